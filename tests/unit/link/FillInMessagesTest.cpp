/*
 * Checks how LinkCodec carries form requests and picker choices as JSON. Messages are encoded and
 * decoded again and must compare equal, hand-written or cross-decoded ones show what programs with
 * differing knowledge of the format make of each other, and malformed ones must give a LinkError
 * with an exact description. Decoding returns a variant, so each test checks which alternative it
 * holds before reading it.
 */
#include "link/LinkCodec.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>

namespace wf::link {
namespace {

const char* const kId = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";

TEST(FillInMessages, ComeBackAsTheyWent)
{
    // One request goes without a caret and one with a negative x. A position may be negative and
    // must survive the trip, whereas a negative width is refused in the malformed cases below.
    for (const FillInRequestMessage& request :
         {FillInRequestMessage{"ibus-7", *Uuid::parse(kId), std::nullopt},
          FillInRequestMessage{"fcitx5-8", *Uuid::parse(kId), CaretRect{-20, 300, 2, 18}}}) {
        const auto decoded = LinkCodec::decodeFillInRequest(LinkCodec::encode(request));
        // The streamed part is evaluated only when the check fails, which is when the variant
        // holds the error it reads.
        ASSERT_TRUE(std::holds_alternative<FillInRequestMessage>(decoded))
            << std::get<LinkError>(decoded).description;
        EXPECT_EQ(std::get<FillInRequestMessage>(decoded), request);
    }
    // The closed choice leaves id and content at their defaults because encoding a closed one
    // omits both; with values set, it would not come back equal.
    for (const PickerChoiceMessage& choice :
         {PickerChoiceMessage{"ibus-7", *Uuid::parse(kId), "Dear Sam,", false},
          PickerChoiceMessage{"ibus-7", {}, {}, true}}) {
        const auto decoded = LinkCodec::decodePickerChoice(LinkCodec::encode(choice));
        ASSERT_TRUE(std::holds_alternative<PickerChoiceMessage>(decoded))
            << std::get<LinkError>(decoded).description;
        EXPECT_EQ(std::get<PickerChoiceMessage>(decoded), choice);
    }
}

TEST(FillInMessages, TheWireStaysReadableBothWays)
{
    // A choice from a program that knows nothing of closing is a choice.
    const auto plain = LinkCodec::decodePickerChoice(
        std::string(R"({"kind":"pickerChoice","version":1,"request":"r","id":")") + kId +
        R"(","content":"x"})");
    ASSERT_TRUE(std::holds_alternative<PickerChoiceMessage>(plain));
    // A missing "closed" reads as false, which keeps the shorter message valid.
    EXPECT_FALSE(std::get<PickerChoiceMessage>(plain).closed);
    // A form request is no picker request, so a program that does not know it opens no picker.
    const std::string request = LinkCodec::encode(FillInRequestMessage{"r", *Uuid::parse(kId), std::nullopt});
    EXPECT_TRUE(std::holds_alternative<LinkError>(LinkCodec::decodePickerRequest(request)));
    // A closed request carries no snippet, so a component that does not know closing drops it
    // instead of inserting something.
    const std::string closed = LinkCodec::encode(PickerChoiceMessage{"r", *Uuid::parse(kId), "x", true});
    // The message was given an id and content on purpose: finding neither in the bytes shows that
    // encode leaves them out when closed is true.
    EXPECT_EQ(closed.find("content"), std::string::npos);
    EXPECT_EQ(closed.find(kId), std::string::npos);
}

TEST(FillInMessages, MalformedOnesAreRefusedWithTheReason)
{
    // Stops after a comma with the object still open; each case that uses it adds its remaining
    // members and the closing brace.
    const std::string request = R"({"kind":"fillInRequest","version":1,"request":"r",)";
    // The cases also pin which fault is named. The choice with "closed":"yes" lacks id and content
    // too, yet the error is about "closed", so that is checked first. With "closed":false an id
    // and content are required, while "closed":true still needs its request.
    struct Case {
        std::string bytes;
        bool isChoice;
        std::string description;
    } cases[] = {
        {R"({"kind":"fillInRequest","version":1,"id":")" + std::string(kId) + "\"}", false,
         "fill-in request message lacks a \"request\" of 1 to 64 bytes"},
        {request + R"("id":"x"})", false, "fill-in request message lacks an \"id\" that is a UUID"},
        {request + R"("caret":[1,2,3,4]})", false, "fill-in request message lacks an \"id\" that is a UUID"},
        {request + R"("id":")" + kId + R"(","caret":[1,2,-3,4]})", false,
         "fill-in request message's \"caret\" is not [x, y, width, height] in pixels"},
        {R"({"kind":"fillInRequest","version":2,"request":"r","id":")" + std::string(kId) + "\"}", false,
         "message is not of link version 1"},
        {R"({"kind":"pickerChoice","version":1,"request":"r","closed":"yes"})", true,
         "picker choice message's \"closed\" is not true or false"},
        {R"({"kind":"pickerChoice","version":1,"request":"r","closed":false})", true,
         "picker choice message lacks an \"id\" that is a UUID or its \"content\" (text)"},
        {R"({"kind":"pickerChoice","version":1,"closed":true})", true,
         "picker choice message lacks a \"request\" of 1 to 64 bytes"},
    };
    for (const auto& c : cases) {
        std::string description;
        // The two decoders return different variant types, so each branch unpacks its own and only
        // the description is shared.
        if (c.isChoice) {
            const auto decoded = LinkCodec::decodePickerChoice(c.bytes);
            ASSERT_TRUE(std::holds_alternative<LinkError>(decoded)) << c.bytes;
            description = std::get<LinkError>(decoded).description;
        } else {
            const auto decoded = LinkCodec::decodeFillInRequest(c.bytes);
            ASSERT_TRUE(std::holds_alternative<LinkError>(decoded)) << c.bytes;
            description = std::get<LinkError>(decoded).description;
        }
        // Compares the full text, so rewording an error in the codec means changing it here too;
        // the bytes are printed to tell which case failed.
        EXPECT_EQ(description, c.description) << c.bytes;
    }
}

} // namespace
} // namespace wf::link
