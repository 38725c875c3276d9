// The application the components' focus reports make: what the tray's exclusion entry names.
#include "platform/im/LinkFocusedApp.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

TEST(LinkFocusedApp, TheLastReportedOtherProgramWithItsDesktopName)
{
    LinkFocusedApp focused("wrenfold", [](const std::string& program) -> std::optional<std::string> {
        if (program == "featherpad") {
            return "FeatherPad";
        }
        return std::nullopt;
    });
    EXPECT_EQ(focused.current(), std::nullopt);
    EXPECT_EQ(focused.lastOther(), std::nullopt);
    struct Step {
        const char* reported;
        std::optional<AppIdentity> current;
        std::optional<AppIdentity> lastOther;
    } steps[] = {
        {"featherpad", AppIdentity{"featherpad", "FeatherPad"}, AppIdentity{"featherpad", "FeatherPad"}},
        // The program's own editor does not hide the application typed into before it.
        {"wrenfold", AppIdentity{"wrenfold", "wrenfold"}, AppIdentity{"featherpad", "FeatherPad"}},
        // No desktop entry: the program's own name.
        {"mousepad", AppIdentity{"mousepad", "mousepad"}, AppIdentity{"mousepad", "mousepad"}},
        // A field whose program the framework does not name: nothing to offer.
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& step : steps) {
        focused.focusReported(step.reported);
        EXPECT_EQ(focused.current(), step.current) << step.reported;
        EXPECT_EQ(focused.lastOther(), step.lastOther) << step.reported;
    }
}

} // namespace
} // namespace wf
