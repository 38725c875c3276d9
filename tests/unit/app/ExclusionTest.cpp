/*
 * Checks that abbreviations stay as typed in applications on the exclusion list, that the list
 * survives a restart through the settings file, and that the focused application is looked up only
 * when it matters. Each probe focuses an application, types the same text into an emptied field
 * and compares what is left.
 */
#include "AppFixture.h"

#include <gtest/gtest.h>
#include <string>

namespace wf::testing {
namespace {

constexpr double kExpansionSeconds = 2.0;

const AppIdentity kPasswords{"KeePassXC", "KeePassXC"};
const AppIdentity kEditor{"Mousepad", "Mousepad"};

class ExclusionTest : public AppFixture {
protected:
    // What typing ".ty" leaves in the field of the given application.
    std::string typedIn(const AppIdentity& app)
    {
        platform.focusedApp.setCurrent(app);
        platform.field.setText("");
        // The matcher's buffer may still hold keys from an earlier call; the space sets the
        // abbreviation apart from them.
        platform.keyboard.type(" .ty");
        platform.mainQueue.advance(kExpansionSeconds);
        return platform.field.textWithCaret();
    }
};

TEST_F(ExclusionTest, NothingExpandsInAnExcludedApplicationAndEverythingElsewhere)
{
    start();
    const std::string expanded = typedIn(kEditor);
    // Makes sure the text really expands here, or the comparisons below would prove nothing.
    ASSERT_NE(expanded, " .ty|");

    ASSERT_FALSE(controller->exclusions().toggle(kPasswords));
    EXPECT_EQ(typedIn(kPasswords), " .ty|");
    EXPECT_EQ(typedIn(kEditor), expanded);

    // Toggled again: expanding there once more.
    ASSERT_FALSE(controller->exclusions().toggle(kPasswords));
    EXPECT_EQ(typedIn(kPasswords), expanded);
}

TEST_F(ExclusionTest, TheListLivesInTheSettingsFileAcrossStarts)
{
    start();
    ASSERT_FALSE(controller->exclusions().toggle(kPasswords));
    ASSERT_FALSE(controller->exclusions().toggle(kEditor));
    // The second toggle takes the first application off again, so only the editor is left in the
    // file.
    ASSERT_FALSE(controller->exclusions().toggle(kPasswords));
    const std::string file = TempFolder::read(*platform.configFolder / "Wrenfold" / "settings.json");
    EXPECT_NE(file.find("\"excludedApps\": [\n    \"Mousepad\"\n  ]"), std::string::npos) << file;

    // The first controller has to be gone before the second starts, so that the list can come only
    // from the file.
    controller.reset();
    start();
    ASSERT_EQ(controller->exclusions().apps().size(), 1u);
    EXPECT_EQ(controller->exclusions().apps().front(), kEditor);
    EXPECT_EQ(typedIn(kEditor), " .ty|");
}

TEST_F(ExclusionTest, WithAnEmptyListThePlatformIsNeverAsked)
{
    start();
    typedIn(kEditor);
    typedIn(kPasswords);
    EXPECT_EQ(platform.focusedApp.questions(), 0);
    ASSERT_FALSE(controller->exclusions().toggle(kPasswords));
    // Four keys are typed, but only the last one completes a match.
    typedIn(kEditor);
    // Asked once, for the match, not for every key.
    EXPECT_EQ(platform.focusedApp.questions(), 1);
}

} // namespace
} // namespace wf::testing
