// Any bytes through the import of other expanders' files, under each kind of name: it must
// answer with a list or with an error that says something.
#include "model/import/SnippetImporter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static constexpr std::array<const char*, 4> kNames{"match.yml", "combos.json", "phrase.txt", "file"};
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto imported = wf::SnippetImporter::decode(kNames[data[0] % kNames.size()], bytes);
    if (const auto* error = std::get_if<wf::DecodeError>(&imported);
        error != nullptr && error->description.empty()) {
        std::abort();
    }
    return 0;
}
