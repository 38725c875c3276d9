/*
 * Checks the link's wire format in both directions: messages are encoded and decoded again and
 * must compare equal, and hand-written bytes must be refused with an exact reason. A decode call
 * returns a variant of the message or a LinkError, so a test asks which one it got before it
 * compares. The refusal tests run through tables of bytes and expected description. As the wording
 * is compared in full, a reworded error in the codec has to be changed here too.
 */
#include "link/LinkCodec.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>

namespace wf::link {
namespace {

// The id must be a well-formed UUID, because the result of Uuid::parse is dereferenced without a
// check. Fields not set here, such as matchCase, keep their defaults.
Snippet snippet(const char* id, std::string abbreviation, std::string content)
{
    Snippet s;
    s.id = *Uuid::parse(id);
    s.abbreviation = std::move(abbreviation);
    s.content = std::move(content);
    return s;
}

TEST(LinkCodec, MessagesComeBackAsTheyWent)
{
    // The texts need care in JSON: a two-byte UTF-8 letter in one abbreviation, and a newline, a
    // tab and double quotes that must be escaped and come back as single characters.
    const StateMessage state{
        true,
        true,
        {snippet("3F2504E0-4F89-41D3-9A0C-0305E82C3301", ".ty", "Thank you!"),
         snippet("9B1DEB4D-3B7D-4BAD-9BDD-2B0D7B3DCB6D", "caf\xC3\xA9", "{cursor}\n\t\"x\"")},
        "",
        {}};
    const auto decoded = LinkCodec::decodeState(LinkCodec::encode(state));
    ASSERT_TRUE(std::holds_alternative<StateMessage>(decoded)) << std::get<LinkError>(decoded).description;
    EXPECT_EQ(std::get<StateMessage>(decoded), state);

    const HelloMessage hello{"fcitx5"};
    // std::get throws when decoding gave a LinkError, so a refusal still fails the test, though
    // without printing the reason.
    EXPECT_EQ(std::get<HelloMessage>(LinkCodec::decodeHello(LinkCodec::encode(hello))), hello);

    const ExpansionMessage expansion{*Uuid::parse("3F2504E0-4F89-41D3-9A0C-0305E82C3301")};
    EXPECT_EQ(std::get<ExpansionMessage>(LinkCodec::decodeExpansion(LinkCodec::encode(expansion))),
              expansion);

    // The last name is split into two literals because a hex escape takes in all hex digits that
    // follow it: joined with "diteur", \xA9d would be read as one escape.
    const StateMessage excluding{false,
                                 true,
                                 {},
                                 "",
                                 {"featherpad", "org.keepassxc.KeePassXC",
                                  "\xC3\xA9"
                                  "diteur"}};
    const auto decodedExcluding = LinkCodec::decodeState(LinkCodec::encode(excluding));
    ASSERT_TRUE(std::holds_alternative<StateMessage>(decodedExcluding));
    EXPECT_EQ(std::get<StateMessage>(decodedExcluding), excluding);

    // An empty program name is valid in a focus message, while an empty entry among the excluded
    // programs is refused further down.
    for (const FocusMessage& focus : {FocusMessage{"mousepad"}, FocusMessage{""}}) {
        EXPECT_EQ(std::get<FocusMessage>(LinkCodec::decodeFocus(LinkCodec::encode(focus))), focus);
    }
    // Empty text and no text are different messages and must stay so. As "text":null is refused in
    // the test below, an absent text has to travel in some other form. The last text has exactly
    // kMaxClipboardBytes bytes, so the limit itself is still accepted.
    for (const ClipboardMessage& clipboard :
         {ClipboardMessage{"copied\n\"x\" \xC3\xA9"}, ClipboardMessage{""}, ClipboardMessage{std::nullopt},
          ClipboardMessage{std::string(kMaxClipboardBytes, 'c')}}) {
        EXPECT_EQ(std::get<ClipboardMessage>(LinkCodec::decodeClipboard(LinkCodec::encode(clipboard))),
                  clipboard);
    }
}

TEST(LinkCodec, RefusesMalformedClipboardMessages)
{
    // The limit stands here as digits while the oversized case is built from kMaxClipboardBytes,
    // so a change of the constant has to be followed up here.
    const std::string problem = "clipboard message's \"text\" is not a text of at most 1048576 bytes";
    // In the pieced-together case the raw string stops just after the opening quote of the text;
    // the filler, the closing quote and the brace follow. One byte over the limit is enough to be
    // refused.
    struct Case {
        std::string bytes;
        std::string description;
    } cases[] = {
        {R"({"kind":"clipboard","version":1,"text":7})", problem},
        {R"({"kind":"clipboard","version":1,"text":null})", problem},
        {R"({"kind":"clipboard","version":1,"text":")" + std::string(kMaxClipboardBytes + 1, 'c') + "\"}",
         problem},
        {R"({"kind":"clipboard","version":2,"text":"x"})", "message is not of link version 1"},
        {R"({"kind":"state","version":1,"text":"x"})", "message is not a clipboard message"},
    };
    for (const auto& c : cases) {
        const auto decoded = LinkCodec::decodeClipboard(c.bytes);
        ASSERT_TRUE(std::holds_alternative<LinkError>(decoded)) << c.bytes.substr(0, 80);
        EXPECT_EQ(std::get<LinkError>(decoded).description, c.description) << c.bytes.substr(0, 80);
    }
}

TEST(LinkCodec, RefusesMalformedExclusionsAndFocusReports)
{
    const std::string head =
        R"({"kind":"state","version":1,"paused":false,"backendActive":true,"snippets":[],)";
    const std::string listProblem =
        "state message's \"excludedPrograms\" is not an array of at most 10000 names";
    // Starts with a space because the entry's position goes in front, counted from 1: in ["a",7]
    // the 7 is "excluded program 2".
    const std::string nameProblem =
        " is not a program name (text of at most 255 bytes, no control characters) or is empty";
    std::string tooMany = head + R"("excludedPrograms":[)";
    // The bound is inclusive, so this writes one name more than allowed: p0 to p10000 are 10001
    // names against a limit of 10000.
    for (std::size_t i = 0; i <= kMaxExcludedPrograms; ++i) {
        tooMany += (i ? ",\"p" : "\"p") + std::to_string(i) + "\"";
    }
    tooMany += "]}";
    // The \n in the fifth case is inside a raw string, so the codec receives a JSON escape and
    // meets the control character only after unescaping it. The 256 letters are one byte more than
    // a name may have.
    struct Case {
        std::string bytes;
        std::string description;
    } states[] = {
        {head + R"("excludedPrograms":"featherpad"})", listProblem},
        {tooMany, listProblem},
        {head + R"("excludedPrograms":["a",7]})", "excluded program 2" + nameProblem},
        {head + R"("excludedPrograms":[""]})", "excluded program 1" + nameProblem},
        {head + R"("excludedPrograms":["a\nb"]})", "excluded program 1" + nameProblem},
        {head + R"("excludedPrograms":[")" + std::string(256, 'x') + "\"]}",
         "excluded program 1" + nameProblem},
    };
    for (const auto& c : states) {
        const auto decoded = LinkCodec::decodeState(c.bytes);
        ASSERT_TRUE(std::holds_alternative<LinkError>(decoded)) << c.bytes.substr(0, 120);
        EXPECT_EQ(std::get<LinkError>(decoded).description, c.description) << c.bytes.substr(0, 120);
    }
    const std::string focusProblem = "focus message's \"program\" is not a program name (text of at most 255 "
                                     "bytes, no control characters)";
    // A program that is absent, null, a control character or 256 bytes long gives one and the same
    // reason. Wrong version and wrong kind are reported as such, although "x" would be a valid
    // name.
    Case focuses[] = {
        {R"({"kind":"focus","version":1})", focusProblem},
        {R"({"kind":"focus","version":1,"program":null})", focusProblem},
        {R"({"kind":"focus","version":1,"program":"\u0007"})", focusProblem},
        {R"({"kind":"focus","version":1,"program":")" + std::string(256, 'x') + "\"}", focusProblem},
        {R"({"kind":"focus","version":2,"program":"x"})", "message is not of link version 1"},
        {R"({"kind":"hello","version":1,"program":"x"})", "message is not a focus message"},
    };
    for (const auto& c : focuses) {
        const auto decoded = LinkCodec::decodeFocus(c.bytes);
        ASSERT_TRUE(std::holds_alternative<LinkError>(decoded)) << c.bytes.substr(0, 120);
        EXPECT_EQ(std::get<LinkError>(decoded).description, c.description) << c.bytes.substr(0, 120);
    }
}

TEST(LinkCodec, TheCaseRuleTravelsWithItsSnippet)
{
    Snippet following = snippet("3F2504E0-4F89-41D3-9A0C-0305E82C3301", ".ty", "thank you");
    following.matchCase = true;
    const StateMessage state{
        false, true, {following, snippet("9B1DEB4D-3B7D-4BAD-9BDD-2B0D7B3DCB6D", ".b", "b")}, "", {}};
    const std::string wire = LinkCodec::encode(state);
    // Written for the one snippet that has it, as in the file.
    ASSERT_NE(wire.find("matchCase"), std::string::npos);
    // First and last occurrence are at the same place only if the word appears once, so the member
    // is left out for the snippet whose flag is false.
    EXPECT_EQ(wire.find("matchCase"), wire.rfind("matchCase"));
    const auto decoded = LinkCodec::decodeState(wire);
    ASSERT_TRUE(std::holds_alternative<StateMessage>(decoded)) << std::get<LinkError>(decoded).description;
    const auto& snippets = std::get<StateMessage>(decoded).snippets;
    ASSERT_EQ(snippets.size(), 2U);
    EXPECT_TRUE(snippets[0].matchCase);
    EXPECT_FALSE(snippets[1].matchCase);
}

TEST(LinkCodec, RefusesMalformedStateMessages)
{
    const std::string id = "\"3F2504E0-4F89-41D3-9A0C-0305E82C3301\"";
    const std::string head = R"({"kind":"state","version":1,"paused":false,"backendActive":true,)";
    // Some cases hold more than one fault and so pin the order of the checks. Spaces one byte over
    // the size limit are called too large, not bad JSON, so size comes before parsing.
    // {"kind":"state","version":2} lacks its members too, yet the version is reported. In the
    // nested case the message, the snippets array and the snippet make three levels, so the second
    // bracket of the content is level 5, and depth is reported instead of the wrong type.
    struct Case {
        std::string bytes;
        std::string description;
    } cases[] = {
        {"", "message is not JSON"},
        {"[1,2", "message is not JSON"},
        {"\xFF{}", "message is not UTF-8"},
        {"[]", "message is not a JSON object"},
        {R"({"kind":"state","version":2})", "message is not of link version 1"},
        {R"({"kind":"state","version":"1"})", "message is not of link version 1"},
        {R"({"kind":"state"})", "message is not of link version 1"},
        {R"({"kind":"hello","version":1})", "message is not a state message"},
        {R"({"version":1})", "message is not a state message"},
        {R"({"kind":"state","version":1,"paused":0,"backendActive":true,"snippets":[]})",
         "state message lacks \"paused\" or \"backendActive\" (true or false)"},
        {head + R"("snippets":{}})", "state message lacks the \"snippets\" array"},
        {head + R"("snippets":[7]})", "snippet 1 is not an object"},
        {head + R"("snippets":[{"id":)" + id + R"(,"abbreviation":".a","content":1}]})",
         "snippet 1 lacks \"id\", \"abbreviation\" or \"content\" (text)"},
        {head + R"("snippets":[{"id":)" + id +
             R"(,"abbreviation":".a","content":""},{"id":"x","abbreviation":".b","content":""}]})",
         "snippet 2: \"id\" is not a UUID"},
        {head + R"("snippets":[{"id":)" + id + R"(,"abbreviation":".a","content":[[[[[1]]]]]}]})",
         "message nested deeper than 4 levels"},
        {std::string(kMaxMessageBytes + 1, ' '), "message larger than 67108864 bytes"},
        {head + R"("snippets":[{"id":)" + id + R"(,"abbreviation":".a","content":1e999}]})",
         "message holds a number too large to read"},
        {head + R"("snippets":[{"id":)" + id + R"(,"abbreviation":".a","content":"","matchCase":1}]})",
         "snippet 1: \"matchCase\" is not true or false"},
        {R"({"kind":"state","version":-1e999})", "message holds a number too large to read"},
        {R"({"kind":"state","version":)" + std::string(400, '9') + "}",
         "message holds a number too large to read"},
    };
    // A version of -1e999 or of 400 nines is beyond the range of a double and is refused as an
    // unreadable number, not as a wrong version.
    for (const auto& c : cases) {
        const auto decoded = LinkCodec::decodeState(c.bytes);
        ASSERT_TRUE(std::holds_alternative<LinkError>(decoded)) << c.bytes.substr(0, 80);
        EXPECT_EQ(std::get<LinkError>(decoded).description, c.description) << c.bytes.substr(0, 80);
    }
}

TEST(LinkCodec, RefusesMalformedHelloAndExpansionMessages)
{
    // Absent, empty and 65-byte names share one reason, as 1 to 64 bytes are allowed. The last
    // case has no component either, but its kind is what gets reported.
    struct Case {
        std::string bytes;
        std::string description;
    } hellos[] = {
        {R"({"kind":"hello","version":1})", "hello message lacks a \"component\" name of 1 to 64 bytes"},
        {R"({"kind":"hello","version":1,"component":""})",
         "hello message lacks a \"component\" name of 1 to 64 bytes"},
        {R"({"kind":"hello","version":1,"component":")" + std::string(65, 'x') + "\"}",
         "hello message lacks a \"component\" name of 1 to 64 bytes"},
        {R"({"kind":"expansion","version":1,"id":"x"})", "message is not a hello message"},
    };
    for (const auto& c : hellos) {
        const auto decoded = LinkCodec::decodeHello(c.bytes);
        ASSERT_TRUE(std::holds_alternative<LinkError>(decoded)) << c.bytes;
        EXPECT_EQ(std::get<LinkError>(decoded).description, c.description);
    }
    // The id has to be a text with a whole UUID: none at all, just its first eight digits, or a
    // number are refused alike.
    Case expansions[] = {
        {R"({"kind":"expansion","version":1})", "expansion message lacks an \"id\" that is a UUID"},
        {R"({"kind":"expansion","version":1,"id":"3F2504E0"})",
         "expansion message lacks an \"id\" that is a UUID"},
        {R"({"kind":"expansion","version":1,"id":42})", "expansion message lacks an \"id\" that is a UUID"},
    };
    for (const auto& c : expansions) {
        const auto decoded = LinkCodec::decodeExpansion(c.bytes);
        ASSERT_TRUE(std::holds_alternative<LinkError>(decoded)) << c.bytes;
        EXPECT_EQ(std::get<LinkError>(decoded).description, c.description);
    }
}

} // namespace
} // namespace wf::link
