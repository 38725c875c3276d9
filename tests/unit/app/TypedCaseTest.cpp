/*
 * Checks that an expansion takes on the case in which its abbreviation was typed, when the snippet
 * asks for that. Each test stores snippets, types keys and advances the main queue so the
 * expansion can run, then compares the field's text, where | marks the caret. The backspaces
 * posted show how many typed characters were erased.
 */
#include "AppFixture.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace wf::testing {
namespace {

class TypedCaseTest : public AppFixture {
protected:
    // BackSpaces posted since the transcript was this long.
    int backspacesSince(std::size_t length) const
    {
        const std::string added = platform.keyPoster.transcript().substr(length);
        int count = 0;
        // The symbol takes several bytes in UTF-8. Stepping by one lands inside it, but its later
        // bytes can't begin a match, so none is counted twice.
        for (std::size_t at = added.find("⌫"); at != std::string::npos; at = added.find("⌫", at + 1)) {
            ++count;
        }
        return count;
    }

    static Snippet following(std::string abbreviation, std::string content)
    {
        return Snippet{.abbreviation = std::move(abbreviation),
                       .label = "",
                       .content = std::move(content),
                       .matchCase = true};
    }
};

TEST_F(TypedCaseTest, TheTextFollowsTheSpellingTheAbbreviationWasTypedIn)
{
    // The backspaces follow what was typed, not what is stored: @ß has two characters, but in
    // capitals it is typed as @SS, so three are erased. A case with 0 backspaces is one where
    // nothing expands.
    const struct {
        const char* name;
        std::string keys;
        std::string field;
        int backspaces;
    } cases[] = {
        {"as stored", "x .ty", "x thank you, ann|!", 3},
        {"a capital first letter", "x .Ty", "x Thank you, ann|!", 3},
        {"capitals", "x .TY", "x THANK YOU, ann|!", 3},
        {"capitals of more characters than stored", "x @SS", "x STRASSE|", 3},
        {"another mix of cases", "x .tY", "x .tY|", 0},
        {"a snippet that keeps to its case", "x .No", "x .No|", 0},
    };
    // .no leaves matchCase unset, so .No is not a spelling of it. In .ty the clipboard text is
    // part of what gets raised, which turns ann into ANN, and the caret lands before the
    // exclamation mark.
    startWith({following(".ty", "thank you, {clipboard}{cursor}!"), following("@\u00DF", "stra\u00DFe"),
               Snippet{.abbreviation = ".no", .label = "", .content = "no"}});
    platform.pasteboard.copyText("ann");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.field.setText("");
        const std::size_t transcript = platform.keyPoster.transcript().size();
        platform.keyboard.type(c.keys);
        platform.mainQueue.advance(1.0);
        EXPECT_EQ(platform.field.textWithCaret(), c.field);
        EXPECT_EQ(backspacesSince(transcript), c.backspaces);
        // The clipboard comes back as the user left it.
        EXPECT_EQ(platform.pasteboard.string(kPlainTextType), "ann");
        // Ends the word, so that keys left unexpanded, such as .tY, don't run into the next case's
        // typing.
        platform.keyboard.type(" ");
    }
    // Of the six cases, three expand .ty; the mixed spelling .tY must not count as a use.
    EXPECT_EQ(useCount(".ty"), 3);
}

TEST_F(TypedCaseTest, TurningTheRuleOnOrOffTakesEffectAtOnce)
{
    startWith({Snippet{.abbreviation = ".ty", .label = "", .content = "thank you"}});
    // A copy of the stored snippet, used for both replacements, so that only matchCase changes.
    Snippet edited = controller->store().snippets()[0];
    edited.matchCase = true;
    controller->store().replaceSnippet(edited);
    platform.keyboard.type(".TY");
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(platform.field.textWithCaret(), "THANK YOU|");

    edited.matchCase = false;
    controller->store().replaceSnippet(edited);
    platform.field.setText("");
    // The space separates this from what was typed before, as setText() only empties the field.
    platform.keyboard.type(" .TY");
    platform.mainQueue.advance(1.0);
    EXPECT_EQ(platform.field.textWithCaret(), " .TY|");
}

TEST_F(TypedCaseTest, AFormTypedInCapitalsErasesTheCapitalsAndRaisesItsText)
{
    std::optional<FillInRequest> asked;
    startWith({following(".dr", "dear {input:Name},")});
    // The handler only keeps the request. Nothing is inserted until insertFilled() is called with
    // the answers.
    controller->setFillInHandler([&asked](FillInRequest request) { asked = std::move(request); });
    platform.keyboard.type("x .DR");
    platform.mainQueue.advance(1.0);
    ASSERT_TRUE(asked);
    ASSERT_TRUE(controller->insertFilled(*asked, FieldValues{{{"Name", "sam"}}, {}}));
    platform.mainQueue.advance(1.0);
    // The answer "sam" is raised along with the snippet's own text, so the spelling typed has to
    // be remembered until the form is filled in.
    EXPECT_EQ(platform.field.textWithCaret(), "x DEAR SAM,|");
}

} // namespace
} // namespace wf::testing
