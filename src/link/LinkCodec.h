#pragma once

#include "link/LinkProtocol.h"

#include <string>
#include <string_view>
#include <variant>

namespace wf::link {

// Why a message was dropped, for the log line.
struct LinkError {
    std::string description;
};

// The JSON form of the link's messages. Decoding never throws and accepts only well-formed
// messages of this version within the bounds of LinkProtocol.h.
class LinkCodec {
public:
    LinkCodec() = delete;

    static std::string encode(const StateMessage& message);
    static std::string encode(const HelloMessage& message);
    static std::string encode(const ExpansionMessage& message);
    static std::string encode(const PickerRequestMessage& message);
    static std::string encode(const PickerChoiceMessage& message);
    static std::string encode(const FillInRequestMessage& message);
    static std::string encode(const FocusMessage& message);
    static std::string encode(const ClipboardMessage& message);

    static std::variant<StateMessage, LinkError> decodeState(std::string_view bytes);
    static std::variant<HelloMessage, LinkError> decodeHello(std::string_view bytes);
    static std::variant<ExpansionMessage, LinkError> decodeExpansion(std::string_view bytes);
    static std::variant<PickerRequestMessage, LinkError> decodePickerRequest(std::string_view bytes);
    static std::variant<PickerChoiceMessage, LinkError> decodePickerChoice(std::string_view bytes);
    static std::variant<FillInRequestMessage, LinkError> decodeFillInRequest(std::string_view bytes);
    static std::variant<FocusMessage, LinkError> decodeFocus(std::string_view bytes);
    static std::variant<ClipboardMessage, LinkError> decodeClipboard(std::string_view bytes);

    // A program's name the link carries: at most kMaxProgramBytes, no control characters.
    static bool isProgramName(std::string_view name);
};

} // namespace wf::link
