#pragma once

#include "model/Snippet.h"
#include "model/SnippetList.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wf {

// Why a snippet or a file could not be read, naming the element and member at fault.
struct DecodeError {
    std::string description;
};

// The JSON form of snippets: one object per snippet, members sorted by name, pretty-printed UTF-8.
class SnippetCodec {
public:
    // Deeper than this, input is refused rather than built in memory.
    static constexpr int kMaxNestingLevels = 100;

    static std::string encode(const Snippet& snippet);
    // The bytes of the snippets file and of an export.
    static std::string encodeList(const std::vector<Snippet>& snippets);
    static std::string encodeList(const SnippetList& snippets);
    // Appends one element of encodeList as it stands in the list, without the separator.
    static void appendElement(std::string& out, const Snippet& snippet);
    // What encodeList writes around and between the elements.
    static constexpr std::string_view kEmptyList = "[]\n";
    static constexpr std::string_view kListStart = "[\n";
    static constexpr std::string_view kSeparator = ",\n";
    static constexpr std::string_view kListEnd = "\n]\n";

    // One snippet object; members other than the six are ignored.
    static std::variant<Snippet, DecodeError> decode(std::string_view json);
    // A whole file: a list of snippet objects, usable only when every element decodes.
    static std::variant<std::vector<Snippet>, DecodeError> decodeList(std::string_view json);
    // The same, for bytes followed by readable memory up to `readableBytes` from their start, at
    // least kReadPadding beyond them: the decoder then reads them in place.
    static std::variant<std::vector<Snippet>, DecodeError> decodeList(std::string_view json,
                                                                      std::size_t readableBytes);
    static constexpr std::size_t kReadPadding = 64;

    // Uses by device as the "useCounts" member holds them (see Snippet::useCounts).
    using DeviceCounts = std::vector<std::pair<std::string, std::int64_t>>;
    static constexpr std::size_t kMaxDevices = 1024;
    static constexpr std::size_t kMaxDeviceIdBytes = 64;
    // A device's count: a whole number from 0 up, else none.
    static std::optional<std::int64_t> deviceCountOf(const nlohmann::json& value);
    // Sorted by device; empty or overlong ids left out; a device given twice keeps its larger count.
    static DeviceCounts tidiedDeviceCounts(DeviceCounts counts);

    // A member name as error messages show it: in straight double quotes.
    static std::string quoted(std::string_view member);
    // What a JSON value is, in the words error messages use ("a text", "a list"...).
    static std::string kindOf(const nlohmann::json& value);
};

} // namespace wf
