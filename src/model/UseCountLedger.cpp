/*
 * Keeps a map from snippet id to pending uses in step with a small JSON file. The constructor
 * fills the map from the file once; after that the map leads, and add() and settle() change it
 * first, then rewrite the whole file from it or delete the file when the map is empty. A failed
 * write or removal comes back as text while the map keeps its change. Nothing here locks, so calls
 * on one ledger must not overlap.
 */
#include "model/UseCountLedger.h"

#include "model/AtomicFile.h"
#include "model/BoundedFile.h"
#include "model/JsonDocument.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <variant>

namespace wf {

namespace {

using Json = nlohmann::json;

constexpr const char* kFolderName = "Wrenfold";
constexpr const char* kFilePrefix = "held-uses-";
constexpr int kMaxNestingLevels = 4;
constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();

// One ledger file per snippets file, named after its path (FNV-1a), which the file also holds
// so that two paths of the same name never share counts.
std::string fileNameFor(const std::filesystem::path& snippetsFile)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : snippetsFile.string()) {
        // The cast keeps bytes above 127 from being sign-extended where char is signed, which
        // would give another hash and so another file name.
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    // Sixteen digits, zero-padded by the format, and the terminating null.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(kFilePrefix) + hex + ".json";
}

// Stops at kMost instead of overflowing. Meant for operands that are not negative: an overflow
// downwards would give kMost as well.
std::int64_t addedUp(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? kMost : sum;
}

} // namespace

// m_path is built from the member, since the parameter has been moved from by then; m_snippetsFile
// must therefore stay declared before m_path.
UseCountLedger::UseCountLedger(const std::filesystem::path& stateFolder, std::filesystem::path snippetsFile)
    : m_snippetsFile(std::move(snippetsFile)), m_path(stateFolder / kFolderName / fileNameFor(m_snippetsFile))
{
    read();
}

std::int64_t UseCountLedger::count(const Uuid& id) const
{
    const auto found = m_counts.find(id);
    return found == m_counts.end() ? 0 : found->second;
}

std::optional<std::string> UseCountLedger::add(const Uuid& id, std::int64_t uses)
{
    // Refusing zero and less keeps every held count positive; the file is not touched.
    if (uses <= 0) {
        return std::nullopt;
    }
    std::int64_t& held = m_counts[id];
    held = addedUp(held, uses);
    return write();
}

std::optional<std::string> UseCountLedger::settle(const Counts& settled)
{
    bool changed = false;
    for (const auto& [id, uses] : settled) {
        const auto found = m_counts.find(id);
        if (found == m_counts.end() || uses <= 0) {
            continue;
        }
        changed = true;
        // Uses added since the settled counts were taken stay held: 5 held and 3 settled leaves 2.
        // With 5 or more settled the entry goes, so no zero stays behind.
        if (uses >= found->second) {
            m_counts.erase(found);
        } else {
            found->second -= uses;
        }
    }
    if (!changed) {
        return std::nullopt;
    }
    if (!m_counts.empty()) {
        return write();
    }
    // Removing a file that does not exist is no error here, so only a real failure is reported.
    std::error_code error;
    std::filesystem::remove(m_path, error);
    if (error) {
        return "the file " + m_path.string() + " could not be removed: " + error.message();
    }
    return std::nullopt;
}

void UseCountLedger::read()
{
    auto bytes = BoundedFile::read(m_path, kMaxFileBytes);
    auto* text = std::get_if<std::string>(&bytes);
    if (!text) {
        return;
    }
    auto parsed = JsonDocument::parse(*text, "the held use counts", kMaxNestingLevels);
    const auto* document = std::get_if<Json>(&parsed);
    if (!document || !document->is_object()) {
        return;
    }
    const auto file = document->find("snippetsFile");
    const auto uses = document->find("uses");
    // The order matters: each find() result is checked against end() before use, and is_string()
    // comes before get_ref(), which throws on another type.
    if (file == document->end() || !file->is_string() ||
        file->get_ref<const std::string&>() != m_snippetsFile || uses == document->end() ||
        !uses->is_object()) {
        return;
    }
    for (const auto& [key, value] : uses->items()) {
        const auto id = Uuid::parse(key);
        if (!id) {
            continue;
        }
        // Unsigned values are tested first because is_number_integer() is true for them too, and
        // one above kMost must be capped before it is converted to a signed type.
        if (value.is_number_unsigned()) {
            const auto count = value.get<std::uint64_t>();
            if (count > 0) {
                m_counts[*id] =
                    count > static_cast<std::uint64_t>(kMost) ? kMost : static_cast<std::int64_t>(count);
            }
        } else if (value.is_number_integer() && value.get<std::int64_t>() > 0) {
            m_counts[*id] = value.get<std::int64_t>();
        }
    }
}

std::optional<std::string> UseCountLedger::write() const
{
    Json uses = Json::object();
    for (const auto& [id, count] : m_counts) {
        uses[id.toString()] = count;
    }
    Json document = Json::object();
    document["snippetsFile"] = m_snippetsFile.string();
    document["uses"] = std::move(uses);
    const std::string bytes = document.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";

    // The error can be ignored: without the folder, the open() below fails and reports the reason.
    std::error_code ignored;
    std::filesystem::create_directories(m_path.parent_path(), ignored);
    // The temporary file sits in the target's own folder, so rename() stays on one file system and
    // swaps the file in one step; a failed write leaves the previous ledger as it was.
    const std::filesystem::path temporary = m_path.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return "the file " + temporary.string() + " could not be made: " + std::strerror(errno);
    }
    const bool wrote = AtomicFile::writeAll(fd, bytes);
    // Saved at once, as close() and unlink() may overwrite errno.
    const int writeError = errno;
    ::close(fd);
    if (!wrote) {
        ::unlink(temporary.c_str());
        return "the file " + temporary.string() + " could not be written: " + std::strerror(writeError);
    }
    if (::rename(temporary.c_str(), m_path.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        return "the file " + m_path.string() + " could not be replaced: " + std::strerror(renameError);
    }
    return std::nullopt;
}

} // namespace wf
