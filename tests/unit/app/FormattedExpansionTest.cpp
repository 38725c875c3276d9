#include "AppFixture.h"
#include "platform/sim/SimPasteboard.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace wf::testing {
namespace {

using FormattedExpansionTest = AppFixture;

Bytes bytesOf(const std::string& text)
{
    return SimPasteboard::bytes(text);
}

struct FormattedCase {
    const char* name;
    Snippet snippet;
    std::vector<PasteboardItem> clipboard;
    // What the clipboard offers while the snippet goes in.
    std::optional<std::string> html;
    std::string plain;
    std::string field;
};

TEST_F(FormattedExpansionTest, PastesTheHtmlBesideThePlainTextAndGivesTheClipboardBack)
{
    const std::vector<PasteboardItem> userText = {{{kPlainTextType, bytesOf("a<b>")}}};
    const std::vector<PasteboardItem> userHtml = {
        {{kPlainTextType, bytesOf("Hi")},
         {kHtmlType, bytesOf("<meta charset=\"utf-8\"><b onclick=\"x()\">Hi</b><script>x()</script>")},
         {"image/png", Bytes{0x89, 'P', 'N', 'G', 0x00, 0xFF}}}};
    const FormattedCase cases[] = {
        {"PlaceholdersInTheFormatting",
         Snippet{.abbreviation = ".f",
                 .label = "",
                 .content = "Due {date:yyyy-MM-dd}: {cursor}{clipboard}!",
                 .html = "<p><b>Due {date:yyyy-MM-dd}</b>: {cursor}<i>{clipboard}</i>!</p>"},
         userText, "<b>Due 2024-03-05</b>: <i>a&lt;b&gt;</i>!", "Due 2024-03-05: a<b>!",
         "Due 2024-03-05: |a<b>!"},
        {"TheClipboardsOwnHtml",
         Snippet{
             .abbreviation = ".f", .label = "", .content = "[{clipboard}]", .html = "<u>[{clipboard}]</u>"},
         userHtml, "<u>[<b>Hi</b>]</u>", "[Hi]", "[Hi]|"},
        {"APlainSnippetOffersNoHtml", Snippet{.abbreviation = ".f", .label = "", .content = "plain"},
         userHtml, std::nullopt, "plain", "plain|"},
        // The form's answers are in the plain text only: that text goes in alone.
        {"AFormFilledInGoesPlain",
         Snippet{.abbreviation = ".f",
                 .label = "",
                 .content = "Hi {input:Name=Sam}",
                 .html = "<b>Hi</b> {input:Name=Sam}"},
         userText, std::nullopt, "Hi Sam", "Hi Sam|"},
    };
    bool started = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!started) {
            startWith({c.snippet});
            started = true;
        } else {
            controller->store().setSnippets({c.snippet});
        }
        platform.field.setText("");
        platform.pasteboard.copy(c.clipboard);
        if (c.snippet.content.find("{input") != std::string::npos) {
            ASSERT_TRUE(controller->insertFilled(
                FillInRequest{c.snippet, FillInTemplate::read(c.snippet.content, {}, ".f"), 0, {}}, {}));
        } else {
            platform.keyboard.type(".f");
            platform.mainQueue.advance(AppController::kExpansionDelaySeconds);
        }
        EXPECT_EQ(platform.pasteboard.string(kHtmlType), c.html);
        EXPECT_EQ(platform.pasteboard.string(kPlainTextType), c.plain);
        platform.mainQueue.advance(Expander::kPasteDelaySeconds + Expander::kCursorDelaySeconds);
        EXPECT_EQ(platform.field.textWithCaret(), c.field);
        platform.mainQueue.advance(Expander::kRestoreDelaySeconds);
        EXPECT_EQ(platform.pasteboard.items(), c.clipboard);
    }
}

// A Backspace cannot know what the application made of formatted text; the plain one it undoes.
TEST_F(FormattedExpansionTest, ABackspaceLeavesAFormattedPasteAsItWent)
{
    startWith(
        {Snippet{
             .abbreviation = ".f", .label = "", .content = "\u2022 item", .html = "<ul><li>item</li></ul>"},
         Snippet{.abbreviation = ".p", .label = "", .content = "\u2022 item"}});
    const double whole =
        AppController::kExpansionDelaySeconds + Expander::kPasteDelaySeconds + Expander::kCursorDelaySeconds;
    for (const auto& [abbreviation, undone] : {std::pair{".f", false}, std::pair{".p", true}}) {
        SCOPED_TRACE(abbreviation);
        platform.field.setText("");
        platform.keyboard.type(abbreviation);
        platform.mainQueue.advance(whole);
        ASSERT_EQ(platform.field.textWithCaret(), "\u2022 item|");
        platform.keyboard.press(Key::backspace);
        platform.mainQueue.advance(1.0);
        EXPECT_EQ(platform.field.textWithCaret(), undone ? std::string(abbreviation) + "|" : "\u2022 ite|");
    }
}

} // namespace
} // namespace wf::testing
