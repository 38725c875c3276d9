#include "engine/Expander.h"
#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wf {
namespace {

// Answers what the user typed before the erasing and before the paste, in that order.
class TypedBetweenSteps final : public ExpansionSchedule {
public:
    explicit TypedBetweenSteps(MainQueue& queue) : m_queue(queue) {}

    void whenMayErase(double, std::function<void()> erase) override { erase(); }
    TypedMeanwhile typedMeanwhile() override
    {
        if (answers.empty()) {
            return {};
        }
        TypedMeanwhile answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    void whenMayPaste(double, std::function<void()> paste) override { m_queue.runAfter(0, std::move(paste)); }
    void whenPasteFetched(double, std::function<void(const TypedWhilePasting&)> moveCursor) override
    {
        m_queue.runAfter(0, [moveCursor = std::move(moveCursor)] { moveCursor({}); });
    }
    void whenMayRestore(double, std::function<void()>) override {}

    std::vector<TypedMeanwhile> answers;

private:
    MainQueue& m_queue;
};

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
        TypedBetweenSteps schedule{platform.mainQueue};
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
