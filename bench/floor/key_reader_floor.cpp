// The least a program can do to see every key typed on an X display: XInput 2 raw key presses
// selected on the root window and read in a blocking loop, nothing done with them. bench/key-cpu
// measures its CPU per key beside the program's, as the floor for this machine and harness.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <cstdio>
#include <cstdlib>
#include <xcb/xcb.h>

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "key_reader_floor: no X display\n");
        return 1;
    }
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        std::fprintf(stderr, "key_reader_floor: no XInput 2.2\n");
        return 1;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    XSetEventQueueOwner(display, XCBOwnsEventQueue);
    xcb_connection_t* connection = XGetXCBConnection(display);
    while (xcb_generic_event_t* next = xcb_wait_for_event(connection)) {
        std::free(next);
    }
    return 0;
}
