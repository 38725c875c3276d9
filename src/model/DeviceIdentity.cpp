/*
 * Reads a short hexadecimal id from the state folder, or makes, stores and returns a new one when
 * the file is unreadable or its content fails the check.
 */
#include "model/DeviceIdentity.h"

#include "model/AtomicFile.h"
#include "model/BoundedFile.h"
#include "model/Uuid.h"

#include <algorithm>
#include <system_error>
#include <variant>

namespace wf {

namespace {

constexpr std::size_t kIdBytes = 16;
constexpr std::size_t kMaxFileBytes = 256;

// Exactly 16 digits, with A to F in upper case only.
bool isId(const std::string& text)
{
    return text.size() == kIdBytes && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
}

} // namespace

std::string DeviceIdentity::loadOrCreate(const std::filesystem::path& stateFolder)
{
    const std::filesystem::path file = stateFolder / "Wrenfold" / "device-id";
    auto bytes = BoundedFile::read(file, kMaxFileBytes);
    if (auto* text = std::get_if<std::string>(&bytes)) {
        // The newline written after the id has to go before the length check.
        while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) {
            text->pop_back();
        }
        if (isId(*text)) {
            return *text;
        }
    }
    // The random half of a fresh identifier, hexadecimal: short in the file, unique enough.
    std::string id = Uuid::random().toString();
    std::erase(id, '-');
    id = id.substr(id.size() - kIdBytes);
    // Neither failure stops the call: the caller gets an id even when the disk refuses it.
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    AtomicFile::write(file, id + "\n");
    return id;
}

} // namespace wf
