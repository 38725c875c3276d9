#include "engine/FillInTemplate.h"

#include "engine/Template.h"
#include "support/TimeZoneTest.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wf {
namespace {

struct FormCase {
    const char* name;
    const char* content;
    FieldValues values;
    const char* fields;
    const char* text;
    std::int64_t cursorOffsetFromEnd;
    std::size_t problems;
};

class FillInTemplateTest : public TimeZoneTest {
protected:
    void SetUp() override
    {
        TimeZoneTest::SetUp();
        m_now = local(2024, 3, 5, 14, 7);
        add(".sig", "Best,\n{input:Name=Sam}");
        add(".loop", "again {snippet:.loop2}");
        add(".loop2", "and {snippet:.loop}");
        add(".off", "never", false);
        add(".deep0", "0{snippet:.deep1}");
        for (int depth = 1; depth < 12; ++depth) {
            add(".deep" + std::to_string(depth),
                std::to_string(depth) + "{snippet:.deep" + std::to_string(depth + 1) + "}");
        }
        add(".deep12", "end");
    }

    void add(std::string abbreviation, std::string content, bool enabled = true)
    {
        Snippet snippet;
        snippet.abbreviation = std::move(abbreviation);
        snippet.content = std::move(content);
        snippet.enabled = enabled;
        m_snippets.push_back(std::move(snippet));
    }

    FillInTemplate read(std::string_view content) const
    {
        return FillInTemplate::read(content, [this](std::string_view abbreviation) -> const Snippet* {
            for (const Snippet& snippet : m_snippets) {
                if (snippet.abbreviation == abbreviation) {
                    return &snippet;
                }
            }
            return nullptr;
        });
    }

    // Rendered from the pieces, and checked against the one content they join into.
    RenderedSnippet render(const FillInTemplate& form, const FieldValues& values) const
    {
        const auto pieces = form.pieces(values);
        const RenderedSnippet rendered = Template::render(pieces, std::string("CLIP"), m_now);
        EXPECT_EQ(Template::render(Template::joined(pieces), std::string("CLIP"), m_now), rendered)
            << Template::joined(pieces);
        return rendered;
    }

    // Each case read, rendered and checked: its fields, its text and how many problems it names.
    template <std::size_t N> void check(const FormCase (&cases)[N]) const
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const FillInTemplate form = read(c.content);
            EXPECT_EQ(fieldsOf(form), c.fields);
            EXPECT_EQ(form.asks(), std::string_view(c.fields) != "");
            EXPECT_EQ(render(form, c.values), (RenderedSnippet{c.text, c.cursorOffsetFromEnd}));
            EXPECT_EQ(form.problems().size(), c.problems)
                << (form.problems().empty() ? "" : form.problems().front());
        }
    }

    static std::string fieldsOf(const FillInTemplate& form)
    {
        static constexpr const char* kKinds[] = {"line", "lines", "choice", "option"};
        std::string out;
        for (const TemplateField& field : form.fields()) {
            out += out.empty() ? "" : "; ";
            out += std::string(kKinds[static_cast<int>(field.kind)]) + " " + field.label;
            if (!field.defaultValue.empty()) {
                out += "=" + field.defaultValue;
            }
            if (field.choices.size() > 1) {
                out += " (" + std::to_string(field.choices.size()) + ")";
            }
        }
        return out;
    }

    std::chrono::system_clock::time_point m_now;
    std::vector<Snippet> m_snippets;
};

TEST_F(FillInTemplateTest, FieldsAreAskedOnceAndPutInWhereverTheyStand)
{
    const FormCase cases[] = {
        {"Defaults",
         "Hi {input:Name=Sam}, size {choice:Size=S|M|L}",
         {},
         "line Name=Sam; choice Size=S (3)",
         "Hi Sam, size S",
         0,
         0},
        {"Values",
         "Hi {input:Name=Sam}, size {choice:Size=S|M|L}",
         {{{"Name", "Ann"}, {"Size", "L"}}, {}},
         "line Name=Sam; choice Size=S (3)",
         "Hi Ann, size L",
         0,
         0},
        {"OneLabelTwice",
         "{input:Name} and {input:Name}",
         {{{"Name", "Bo"}}, {}},
         "line Name",
         "Bo and Bo",
         0,
         0},
        {"ManyLines",
         "Notes:\n{text:Notes=none}",
         {{{"Notes", "a\nb"}}, {}},
         "lines Notes=none",
         "Notes:\na\nb",
         0,
         0},
        {"WithTheRenderersOwn",
         "{date:d.M.} {input:Who}{cursor}!",
         {{{"Who", "me"}}, {}},
         "line Who",
         "5.3. me!",
         1,
         0},
        // What the user typed is never read for placeholders.
        {"ValuesAreVerbatim",
         "[{input:X}]{cursor}",
         {{{"X", "{cursor}{clipboard}{date}"}}, {}},
         "line X",
         "[{cursor}{clipboard}{date}]",
         0,
         0},
        {"AValueNeverClosesAPlaceholderBeforeIt",
         "{cur{input:X}{clip{input:Y}",
         {{{"X", "sor}"}, {"Y", "board}{"}}, {}},
         "line X; line Y",
         "{cursor}{clipboard}{",
         0,
         0},
        {"BraceWritesABrace", "{brace}input:Name} {brace}cursor}", {}, "", "{input:Name} {cursor}", 0, 0},
        {"NoFieldsAsksNothing", "Thanks {clipboard}", {}, "", "Thanks CLIP", 0, 0},
    };
    check(cases);
}

TEST_F(FillInTemplateTest, OptionalPartsNestAndGoWhenNotTicked)
{
    const char* content = "Hi{optional:Greeting}, friend{optional:Long}, dear friend{/optional}{/optional}.";
    const FormCase cases[] = {
        {"NoneTicked", content, {}, "option Greeting; option Long", "Hi.", 0, 0},
        {"OuterTicked",
         content,
         {{}, {{"Greeting", true}}},
         "option Greeting; option Long",
         "Hi, friend.",
         0,
         0},
        {"InnerAloneIsInsideTheOuter",
         content,
         {{}, {{"Long", true}}},
         "option Greeting; option Long",
         "Hi.",
         0,
         0},
        {"BothTicked",
         content,
         {{}, {{"Greeting", true}, {"Long", true}}},
         "option Greeting; option Long",
         "Hi, friend, dear friend.",
         0,
         0},
        {"FieldInsideAPart",
         "A{optional:PS}\nP.S. {input:PS=soon}{/optional}",
         {{}, {{"PS", true}}},
         "option PS; line PS=soon",
         "A\nP.S. soon",
         0,
         0},
        // Not well formed: left as written, and named.
        {"NeverEnded", "a{optional:X}b", {}, "option X", "a{optional:X}b", 0, 1},
        {"EndsNothing", "a{/optional}b", {}, "", "a{/optional}b", 0, 1},
        {"NoLabel", "a{optional:}b{/optional}", {}, "", "a{optional:}b{/optional}", 0, 2},
    };
    check(cases);
}

TEST_F(FillInTemplateTest, OtherSnippetsGoInPlaceAndThoseThatCannotAreNamed)
{
    const FormCase cases[] = {
        {"TheirFieldsJoinTheForm",
         "Thanks!\n{snippet:.sig}",
         {{{"Name", "Kim"}}, {}},
         "line Name=Sam",
         "Thanks!\nBest,\nKim",
         0,
         0},
        {"EightDeepIsFine", "{snippet:.deep5}", {}, "", "567891011end", 0, 0},
        {"DeeperStops", "{snippet:.deep0}", {}, "", "01234567", 0, 1},
        {"Missing", "a{snippet:.none}b", {}, "", "ab", 0, 1},
        {"Disabled", "a{snippet:.off}b", {}, "", "ab", 0, 1},
        {"Cycle", "{snippet:.loop}", {}, "", "again and ", 0, 1},
        {"UnknownFieldKind", "{inptu:Name} {choice:Size}", {}, "", "{inptu:Name} {choice:Size}", 0, 2},
    };
    check(cases);
}

TEST_F(FillInTemplateTest, ASnippetPuttingItselfInIsACycleAtOnce)
{
    Snippet me;
    me.abbreviation = ".me";
    me.content = "me {snippet:.me}";
    const FillInTemplate form = FillInTemplate::read(
        me.content, [&me](std::string_view) { return &me; }, me.abbreviation);
    ASSERT_EQ(form.problems().size(), 1U);
    EXPECT_NE(form.problems().front().find("puts this one in again"), std::string::npos)
        << form.problems().front();
    EXPECT_EQ(render(form, {}).text, "me ");
}

TEST_F(FillInTemplateTest, ContentWithoutTheNewPlaceholdersRendersAsBefore)
{
    for (const char* content :
         {"plain {text}", "{{date}}", "{{cursor}date}", "{clip{cursor}board}", "x{cursor}{clip{cursor}board}",
          "{name} {cursor}{}", "\xFF{cursor}\xC3", "{Date} {DATE} {Cursor}", "a{cursor}b{clipboard}"}) {
        SCOPED_TRACE(content);
        const FillInTemplate form = read(content);
        EXPECT_FALSE(form.asks());
        EXPECT_EQ(render(form, {}), Template::render(content, std::string("CLIP"), m_now));
    }
}

} // namespace
} // namespace wf
