/*
 * Checks the picker's part of the link: the shortcut inside the state message, the request with
 * its optional caret rectangle, and the choice that answers it. Each is sent through encode and
 * decode and compared, then malformed JSON is refused with an exact reason. One table serves three
 * decoders, so the last test has to work out from the text of a case which decoder to call.
 */
#include "link/LinkCodec.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>

namespace wf::link {
namespace {

// A plain pointer, so it has to be wrapped in std::string before it can be joined to a literal
// with +.
const char* const kId = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";

TEST(PickerMessages, ComeBackAsTheyWent)
{
    const StateMessage state{false, true, {}, "Ctrl+Alt+Space", {}};
    const auto decodedState = LinkCodec::decodeState(LinkCodec::encode(state));
    ASSERT_TRUE(std::holds_alternative<StateMessage>(decodedState))
        << std::get<LinkError>(decodedState).description;
    EXPECT_EQ(std::get<StateMessage>(decodedState), state);

    // A caret is optional in a request. Its position may be negative, as in -20, whereas a
    // negative width is refused below.
    for (const PickerRequestMessage& request :
         {PickerRequestMessage{"fcitx5-7", std::nullopt},
          PickerRequestMessage{"fcitx5-8", CaretRect{-20, 300, 2, 18}}}) {
        EXPECT_EQ(std::get<PickerRequestMessage>(LinkCodec::decodePickerRequest(LinkCodec::encode(request))),
                  request);
    }

    const PickerChoiceMessage choice{"fcitx5-7", *Uuid::parse(kId), "Kind regards,\n{cursor}Anna"};
    EXPECT_EQ(std::get<PickerChoiceMessage>(LinkCodec::decodePickerChoice(LinkCodec::encode(choice))),
              choice);
}

TEST(PickerMessages, AStateWithoutAShortcutHasNone)
{
    // The message has no "pickerShortcut" member, which is accepted and read as an empty shortcut
    // rather than an error.
    const auto decoded = LinkCodec::decodeState(
        R"({"kind":"state","version":1,"paused":false,"backendActive":true,"snippets":[]})");
    ASSERT_TRUE(std::holds_alternative<StateMessage>(decoded));
    EXPECT_EQ(std::get<StateMessage>(decoded).pickerShortcut, "");
}

TEST(PickerMessages, MalformedOnesAreRefusedWithTheReason)
{
    const std::string state =
        R"({"kind":"state","version":1,"paused":false,"backendActive":true,"snippets":[],)";
    const std::string choice = R"({"kind":"pickerChoice","version":1,"request":"r",)";
    // The caret must be four whole numbers that fit, with no negative size. 18446744073709551615
    // is 2^64 - 1 and would turn into -1, a believable x, if it were simply converted to a signed
    // type; 9223372036854775808 is one more than the largest signed 64-bit value. 1e999 fits no
    // double, so the message as a whole is refused before the caret is looked at.
    struct Case {
        std::string bytes;
        std::string description;
    } cases[] = {
        {state + R"("pickerShortcut":7})",
         "state message's \"pickerShortcut\" is not a text of at most 64 bytes"},
        {state + R"("pickerShortcut":")" + std::string(65, 'x') + "\"}",
         "state message's \"pickerShortcut\" is not a text of at most 64 bytes"},
        {R"({"kind":"pickerRequest","version":1})",
         "picker request message lacks a \"request\" of 1 to 64 bytes"},
        {R"({"kind":"pickerRequest","version":1,"request":""})",
         "picker request message lacks a \"request\" of 1 to 64 bytes"},
        {R"({"kind":"pickerChoice","version":1,"id":")" + std::string(kId) + R"(","content":"x"})",
         "picker choice message lacks a \"request\" of 1 to 64 bytes"},
        {choice + R"("id":"x","content":"x"})",
         "picker choice message lacks an \"id\" that is a UUID or its \"content\" (text)"},
        {choice + R"("id":")" + std::string(kId) + R"("})",
         "picker choice message lacks an \"id\" that is a UUID or its \"content\" (text)"},
        {R"({"kind":"pickerRequest","version":1,"request":"r"})", "message is not a pickerChoice message"},
        {R"({"kind":"pickerRequest","version":1,"request":"r","caret":[1,2,3]})",
         "picker request message's \"caret\" is not [x, y, width, height] in pixels"},
        {R"({"kind":"pickerRequest","version":1,"request":"r","caret":[1,2,-3,4]})",
         "picker request message's \"caret\" is not [x, y, width, height] in pixels"},
        {R"({"kind":"pickerRequest","version":1,"request":"r","caret":[1,2,3,4.5]})",
         "picker request message's \"caret\" is not [x, y, width, height] in pixels"},
        {R"({"kind":"pickerRequest","version":1,"request":"r","caret":[1,99999999999,3,4]})",
         "picker request message's \"caret\" is not [x, y, width, height] in pixels"},
        {R"({"kind":"pickerRequest","version":1,"request":"r","caret":[18446744073709551615,2,3,4]})",
         "picker request message's \"caret\" is not [x, y, width, height] in pixels"},
        {R"({"kind":"pickerRequest","version":1,"request":"r","caret":[1,9223372036854775808,3,4]})",
         "picker request message's \"caret\" is not [x, y, width, height] in pixels"},
        {R"({"kind":"pickerRequest","version":1,"request":"r","caret":[1e999,2,3,4]})",
         "message holds a number too large to read"},
    };
    for (const auto& c : cases) {
        std::string description;
        // A request goes to its own decoder only if it ends right after the version, has an empty
        // "request" or mentions a caret. The complete request without a caret falls through to
        // decodePickerChoice on purpose, to be refused for its kind. A new case has to match the
        // branch meant for it, or it is tested against the wrong decoder. In the first two
        // branches std::get throws if the message is accepted.
        if (c.bytes.find("\"kind\":\"state\"") != std::string::npos) {
            description = std::get<LinkError>(LinkCodec::decodeState(c.bytes)).description;
        } else if (c.bytes.find("pickerRequest\",\"version\":1}") != std::string::npos ||
                   c.bytes.find("pickerRequest\",\"version\":1,\"request\":\"\"") != std::string::npos ||
                   c.bytes.find("caret") != std::string::npos) {
            description = std::get<LinkError>(LinkCodec::decodePickerRequest(c.bytes)).description;
        } else {
            const auto decoded = LinkCodec::decodePickerChoice(c.bytes);
            ASSERT_TRUE(std::holds_alternative<LinkError>(decoded)) << c.bytes;
            description = std::get<LinkError>(decoded).description;
        }
        EXPECT_EQ(description, c.description) << c.bytes;
    }
}

} // namespace
} // namespace wf::link
