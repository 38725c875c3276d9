#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wf {

using Bytes = std::vector<std::uint8_t>;
// One pasteboard item: the bytes under each of its types.
using PasteboardItem = std::map<std::string, Bytes>;

constexpr const char* kPlainTextType = "text/plain";
constexpr const char* kHtmlType = "text/html";
constexpr const char* kTransientType = "org.nspasteboard.TransientType";

// The system clipboard. Reads are bounded in time: an owner that does not answer offers nothing.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    virtual std::size_t itemCount() = 0;
    virtual std::vector<std::string> types(std::size_t item) = 0;
    virtual std::optional<Bytes> data(std::size_t item, const std::string& type) = 0;
    // The text of the first item under this type, if there is one.
    virtual std::optional<std::string> string(const std::string& type) = 0;
    virtual void clearContents() = 0;
    virtual void setString(const std::string& text, const std::string& type) = 0;
    // The generation of the clipboard's content as we see it: raised by every change of its owner
    // or content, by anyone, so an equal value means nobody has written since.
    virtual std::int64_t contentGeneration() = 0;
    virtual void writeItems(const std::vector<PasteboardItem>& items) = 0;
    // Puts the clipboard's text on the selection that some applications paste instead (X11's
    // primary selection), until the next writeItems gives back what it held.
    virtual void mirrorToPrimarySelection() = 0;
};

} // namespace wf
