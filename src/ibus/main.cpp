// wrenfold-ibus: the engine process ibus-daemon starts (with --ibus) from the component description.
#include "ibus/ComponentName.h"
#include "ibus/EngineHost.h"
#include "ibus/LayoutVariants.h"
#include "ibus/WrenfoldEngine.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ibus.h>

int main(int argc, char** argv)
{
    // Exactly one argument is accepted; anything else prints the hint and exits with 2, while an
    // unreachable daemon exits with 1.
    if (argc != 2 || std::strcmp(argv[1], "--ibus") != 0) {
        std::fprintf(stderr, "wrenfold-ibus is started by ibus-daemon. To use it, choose a \"… — Wrenfold\" "
                             "input source in your desktop's keyboard settings.\n");
        return 2;
    }
    std::setlocale(LC_ALL, "");
    ibus_init();
    IBusBus* bus = ibus_bus_new();
    if (!ibus_bus_is_connected(bus)) {
        std::fprintf(stderr,
                     "wrenfold-ibus: cannot reach ibus-daemon; start it with \"ibus-daemon --xim -d\".\n");
        return 1;
    }
    // ibus-daemon going away ends the engine: it starts a new one when it comes back.
    g_signal_connect(bus, "disconnected", G_CALLBACK(+[](IBusBus*, gpointer) { ibus_quit(); }), nullptr);
    // Made after the connection check, so a failed start sets up no link. Being a local of main,
    // it outlives the loop in which the engines use it.
    wf::ibus::EngineHost host;
    const GType engineType = wf::ibus::registerEngineType(host);
    IBusFactory* factory = ibus_factory_new(ibus_bus_get_connection(bus));
    g_signal_connect(factory, "create-engine", G_CALLBACK(wf::ibus::createEngine),
                     GSIZE_TO_POINTER(engineType));
    // All names share one type; createEngine() receives the name asked for and stores it on the
    // engine.
    for (const auto& variant : wf::layoutVariants()) {
        ibus_factory_add_engine(factory, variant.engineName.c_str(), engineType);
    }
    // Requested once the factory knows every engine, so the daemon finds them all when the name
    // appears. No callback is given, so the outcome is not looked at.
    ibus_bus_request_name_async(bus, wf::kComponentName, 0, -1, nullptr, nullptr, nullptr);
    // Blocks until the "disconnected" handler calls ibus_quit().
    ibus_main();
    g_object_unref(factory);
    g_object_unref(bus);
    return 0;
}
