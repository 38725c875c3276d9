#include "engine/Expander.h"
#include "platform/sim/SimPlatform.h"
#include "support/TypingSchedule.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wf {
namespace {

TEST(FormattedPaste, KeysTypedDuringTheExpansionFollowTheSnippetInBothForms)
{
    struct Case {
        const char* name;
        std::vector<TypedMeanwhile> typed;
    };
    const Case cases[] = {{"BeforeTheErase", {{"<&", false}}},
                          {"BeforeThePaste", {{}, {"<&", false}}},
                          {"Both", {{"<", false}, {"&", false}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlatform platform;
        test::TypingSchedule schedule{platform.mainQueue};
        schedule.answers = c.typed;
        const auto expander =
            Expander::create(platform.keyPoster, platform.pasteboard, platform.pasteChords, schedule);
        RenderedSnippet rendered{"Bold", 0};
        rendered.html = "<b>Bold</b>";
        ASSERT_TRUE(expander->run(2, rendered));
        platform.mainQueue.advance(0);
        EXPECT_EQ(platform.pasteboard.string(kPlainTextType), "Bold<&");
        EXPECT_EQ(platform.pasteboard.string(kHtmlType), "<b>Bold</b>&lt;&amp;");
    }
}

} // namespace
} // namespace wf
