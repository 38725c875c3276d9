#pragma once

#include "model/SnippetStore.h"
#include "model/import/ImportError.h"
#include "model/import/ImportProgress.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace wf {

// A file chosen for import, read whole but never beyond a size limit, followed by readable
// padding so a JSON decoder can read it in place.
class ImportBytes {
public:
    // Larger files are refused before they are read: the snippets file's own limit.
    static constexpr std::uint64_t kMaxFileBytes = SnippetStore::kMaxFileBytes;

    // The bytes, or why not: unreadable (missing, a folder, a device), refused (over `limit`
    // bytes) or cancelled. Never blocks on a pipe or device.
    static std::variant<ImportBytes, ImportError> read(const std::filesystem::path& file,
                                                       std::uint64_t limit = kMaxFileBytes,
                                                       ImportProgress* progress = nullptr);

    std::string_view view() const { return {m_data.get(), m_size}; }
    // How many bytes from the start may be read: the file's and the padding after them.
    std::size_t readableBytes() const { return m_capacity; }

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace wf
