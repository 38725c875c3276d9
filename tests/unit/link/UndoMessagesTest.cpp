/*
 * Checks two optional members of the link messages: the setting for undoing with Backspace in the
 * state, and the mark on an expansion that was taken back. Both must survive encode and decode,
 * and a value that is not a JSON boolean is refused with an exact reason.
 */
#include "link/LinkCodec.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>

namespace wf::link {
namespace {

const char* const kId = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";

TEST(UndoMessages, TheSettingAndATakenBackExpansionTravel)
{
    StateMessage state;
    // The default is true, as the message without the member shows below, so only false proves
    // that the value really travels.
    state.undoWithBackspace = false;
    const auto decoded = LinkCodec::decodeState(LinkCodec::encode(state));
    ASSERT_TRUE(std::holds_alternative<StateMessage>(decoded)) << std::get<LinkError>(decoded).description;
    EXPECT_FALSE(std::get<StateMessage>(decoded).undoWithBackspace);
    // An app that does not send the member means the default.
    const auto older =
        LinkCodec::decodeState(R"({"kind":"state","version":1,"paused":false,"backendActive":true,)"
                               R"("snippets":[]})");
    ASSERT_TRUE(std::holds_alternative<StateMessage>(older));
    EXPECT_TRUE(std::get<StateMessage>(older).undoWithBackspace);

    // Both values are compared as whole messages, so the id has to survive next to the flag.
    for (const bool undone : {false, true}) {
        const ExpansionMessage expansion{*Uuid::parse(kId), undone};
        const auto back = LinkCodec::decodeExpansion(LinkCodec::encode(expansion));
        ASSERT_TRUE(std::holds_alternative<ExpansionMessage>(back));
        EXPECT_EQ(std::get<ExpansionMessage>(back), expansion);
    }
}

TEST(UndoMessages, MalformedMembersAreRefusedWithTheReason)
{
    // The number 1 does not pass for true. The member's name in JSON differs from that of the
    // field undoWithBackspace.
    const auto state =
        LinkCodec::decodeState(R"({"kind":"state","version":1,"paused":false,"backendActive":true,)"
                               R"("snippets":[],"undoExpansionWithBackspace":1})");
    ASSERT_TRUE(std::holds_alternative<LinkError>(state));
    EXPECT_EQ(std::get<LinkError>(state).description,
              "state message's \"undoExpansionWithBackspace\" is not true or false");
    const auto expansion = LinkCodec::decodeExpansion(
        std::string(R"({"kind":"expansion","version":1,"id":")") + kId + R"(","undone":"yes"})");
    ASSERT_TRUE(std::holds_alternative<LinkError>(expansion));
    EXPECT_EQ(std::get<LinkError>(expansion).description,
              "expansion message's \"undone\" is not true or false");
}

} // namespace
} // namespace wf::link
