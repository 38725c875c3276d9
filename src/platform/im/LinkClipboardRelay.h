#pragma once

#include "platform/Pasteboard.h"
#include "platform/im/LinkService.h"

#include <cstdint>
#include <optional>

namespace wf {

// Where the components cannot read the clipboard themselves (the IBus engine has no display
// connection), the program reads its own and sends the text over the link: only while a component
// is attached and some snippet places the clipboard, and only when the clipboard changed: the
// owner calls clipboardChanged on the toolkit's change notice (the X server's selection events),
// so nothing is polled. Each read is bounded by the pasteboard; the components never wait for it.
class LinkClipboardRelay {
public:
    LinkClipboardRelay(LinkService& link, Pasteboard& pasteboard);

    void clipboardChanged() { send(); }

private:
    void send();

    LinkService& m_link;
    Pasteboard& m_pasteboard;
    // The clipboard's generation when its text was last sent; none: nothing sent yet.
    std::optional<std::int64_t> m_sentAt;
};

} // namespace wf
