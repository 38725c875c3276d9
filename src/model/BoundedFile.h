#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <variant>

namespace wf {

// Whole-file reads of the program's own files and of files other programs leave for it: never
// blocks on a pipe or device, and never reads more than one byte past the limit, however large
// the file is or grows meanwhile.
class BoundedFile {
public:
    // Why a file was not read.
    struct Refusal {
        enum class Reason { Unreadable, NotRegularFile, TooLarge };
        Reason reason = Reason::Unreadable;
        // The system's error number, for an unreadable file.
        int error = 0;
    };

    static std::variant<std::string, Refusal> read(const std::filesystem::path& file, std::size_t maxBytes);
};

} // namespace wf
