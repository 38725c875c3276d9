#pragma once

#include "platform/Pasteboard.h"
#include "platform/im/LinkService.h"

#include <QTimer>
#include <cstdint>
#include <optional>

namespace wf {

// Where the components cannot read the clipboard themselves (the IBus engine has no display
// connection), the program reads its own and sends the text over the link: only while a component
// is attached and some snippet places the clipboard, and only when the clipboard changed. Each
// read is bounded by the pasteboard; the components never wait for it. No timer runs while nothing
// needs the clipboard.
class LinkClipboardRelay {
public:
    // Looking for a change is one round trip to the X server.
    static constexpr int kPollMilliseconds = 50;

    LinkClipboardRelay(LinkService& link, Pasteboard& pasteboard);

private:
    void poll();

    LinkService& m_link;
    Pasteboard& m_pasteboard;
    // The pasteboard's change count when its text was last sent; none: send at the next poll.
    std::optional<std::int64_t> m_sentAt;
    QTimer m_timer;
};

} // namespace wf
