// Which program an IBus client name tells of, as the engine reports it for the exclusions.
#include "ibus/ClientProgram.h"

#include <gtest/gtest.h>

namespace {

TEST(ClientProgram, OnlyGtkModulesNameTheProgram)
{
    struct Case {
        const char* client;
        const char* program;
    } cases[] = {
        {"gtk3-im:mousepad", "mousepad"},
        {"gtk4-im:org.gnome.TextEditor", "org.gnome.TextEditor"},
        {"gtk-im:leafpad", "leafpad"},
        {"gtk3-im:", ""},
        {"QIBusInputContext", ""},
        {"xim", ""},
        {"gnome-shell", ""},
        {"", ""},
        {"gtk3-immousepad", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wf::ibus::clientProgram(c.client), c.program) << c.client;
    }
}

} // namespace
