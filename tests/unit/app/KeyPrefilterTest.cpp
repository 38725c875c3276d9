// The prefilter that takes ordinary keys in off the main thread must leave every outcome as it was:
// the same typing, on two simulated desktops, one prefiltered and one not, gives the same text and
// the same posted keys after every step.
#include "AppFixture.h"
#include "engine/Expander.h"
#include "support/SnippetOf.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace wf::testing {
namespace {

// Hides the prefilter from its taps, so every event reaches the controller as it comes.
class UnfilteredTaps final : public EventTapFactory {
public:
    // Holds the factory by reference, so the wrapped one has to outlive this one; Desktop sees to
    // that by declaring platform before unfiltered.
    explicit UnfilteredTaps(EventTapFactory& taps) : m_taps(taps) {}

    // A null from the inner factory is passed on as null, so a refused tap looks the same on both
    // desktops.
    std::unique_ptr<EventTap> createTap(std::uint64_t eventMask, EventTapCallback callback) override
    {
        auto tap = m_taps.createTap(eventMask, std::move(callback));
        return tap ? std::make_unique<Tap>(std::move(tap)) : nullptr;
    }

private:
    // Forwards enable() and overrides nothing else of EventTap; the rest falls back to the base
    // class, and that is what keeps the inner tap's prefilter out of reach.
    struct Tap final : EventTap {
        explicit Tap(std::unique_ptr<EventTap> inner) : m_inner(std::move(inner)) {}
        void enable() override { m_inner->enable(); }
        std::unique_ptr<EventTap> m_inner;
    };
    EventTapFactory& m_taps;
};

using test::snippet;

// The order of the members matters: platform is built from the folder's path, unfiltered from the
// platform's taps, and the controller, which uses them all, is destroyed first.
struct Desktop {
    explicit Desktop(bool prefiltered)
        : platform(folder.path(), startMoment()), unfiltered(platform.eventTaps)
    {
        platform.accessPermission.setGranted(true);
        PlatformServices services = platform.services();
        // The plain desktop gets the same services with the third, the tap factory, swapped. The
        // initialiser is positional, so it has to follow the member order of PlatformServices.
        controller = AppController::create(
            prefiltered
                ? services
                : PlatformServices{services.mainQueue, services.clock, unfiltered, services.keyPoster,
                                   services.pasteboard, services.pasteChords, services.expansionSchedule,
                                   services.accessPermission, services.loginItem, services.urlOpener,
                                   services.systemLog, services.dataFolder, services.inputAccessHelpAddress,
                                   services.fileWatcher, services.focusedApp, services.configFolder,
                                   services.stateFolder});
        // Four snippets: act() takes a size of 4 to mean that its extra one is not in the list.
        controller->store().setSnippets(
            {snippet(".ty", "T"), snippet("sig", "S!"), snippet("é.", "E"), snippet("ab", "X")});
        platform.mainQueue.advance(1.0);
    }

    TempFolder folder;
    SimPlatform platform;
    UnfilteredTaps unfiltered;
    std::shared_ptr<AppController> controller;
};

// One step of the user's, the same on both desktops.
void act(Desktop& desktop, int action, const Snippet& extra)
{
    // The accented letter comes both as one character and as e with a combining accent, so both
    // spellings meet the abbreviation "é.".
    static const char* const kTyped[] = {".", "t",         "y", "s",   "i",    "g",  "a",  "b",  " ",
                                         "é", "e\xcc\x81", "x", ".ty", " sig", "é.", "ab", " gs"};
    constexpr int kTypedCount = static_cast<int>(sizeof kTyped / sizeof kTyped[0]);
    auto& platform = desktop.platform;
    auto& controller = *desktop.controller;
    if (action < kTypedCount) {
        platform.keyboard.type(kTyped[action]);
        return;
    }
    // With 17 typed entries, action 17 is case 0 and action 24 is case 7; 26 to 28 fall to the
    // default, which makes "s" more frequent.
    switch (action - kTypedCount) {
    case 0:
        platform.keyboard.press(Key::backspace);
        break;
    case 1:
        platform.keyboard.pressWithText(u"a", Modifier::control);
        break;
    case 2:
        platform.keyboard.press(Key::leftArrow);
        break;
    case 3:
        platform.mouse.press();
        break;
    case 4:
        controller.setPaused(!controller.paused());
        break;
    case 5:
        platform.mainQueue.advance(Expander::kRestoreDelaySeconds + 0.1);
        break;
    case 6:
        platform.mainQueue.advance(AppController::kExpansionDelaySeconds);
        break;
    case 7:
        // An abbreviation that ends in what is typed most, added and taken away again.
        if (const auto& snippets = controller.store().snippets(); snippets.size() == 4) {
            // The size swings between 4 and 5. Removing the last snippet relies on merge having
            // put the extra one at the end.
            controller.store().merge({extra});
        } else {
            controller.store().remove(snippets.back().id);
        }
        break;
    case 8:
        platform.keyboard.pressWithText(u"");
        break;
    default:
        platform.keyboard.type("s");
        break;
    }
}

TEST(KeyPrefilterTest, PrefilteredTypingEndsExactlyAsUnfilteredTypingAfterEveryStep)
{
    constexpr int kSeeds = 12;
    constexpr int kSteps = 400;
    constexpr int kActions = 29;
    // Made once and given to both desktops, so they merge the very same snippet, id included.
    const Snippet extra = snippet("gs", "G");
    for (int seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Desktop prefiltered(true);
        Desktop plain(false);
        // A fixed seed repeats the same run on the same standard library; the distribution may
        // pick other steps on another.
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        std::uniform_int_distribution<int> pick(0, kActions - 1);
        std::vector<int> steps;
        for (int step = 0; step < kSteps; ++step) {
            const int action = pick(random);
            steps.push_back(action);
            act(prefiltered, action, extra);
            act(plain, action, extra);
            // Stops at the first difference, since later ones would merely follow from it.
            ASSERT_EQ(prefiltered.platform.field.textWithCaret(), plain.platform.field.textWithCaret())
                << "after step " << step << " (action " << action << ")";
            // Equal text is not enough: the same field could come about through different posted
            // keys.
            ASSERT_EQ(prefiltered.platform.keyPoster.transcript(), plain.platform.keyPoster.transcript())
                << "after step " << step << " (action " << action << ")";
        }
        // The run was no idle one: abbreviations fired on the way.
        EXPECT_NE(plain.platform.keyPoster.transcript().find("⌘V"), std::string::npos);
    }
}

} // namespace
} // namespace wf::testing
