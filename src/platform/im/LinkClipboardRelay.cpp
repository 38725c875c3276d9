#include "platform/im/LinkClipboardRelay.h"

namespace wf {

LinkClipboardRelay::LinkClipboardRelay(LinkService& link, Pasteboard& pasteboard)
    : m_link(link), m_pasteboard(pasteboard)
{
    QObject::connect(&m_link, &LinkService::clipboardInterestChanged, &m_link, [this] { send(); });
}

void LinkClipboardRelay::send()
{
    if (!m_link.componentAttached() || !m_link.clipboardWanted()) {
        m_sentAt.reset();
        return;
    }
    const std::int64_t generation = m_pasteboard.contentGeneration();
    if (m_sentAt == generation) {
        return;
    }
    m_sentAt = generation;
    auto text = m_pasteboard.string(kPlainTextType);
    // A text too large for the link places nothing, as a clipboard without text does.
    if (text && text->size() > link::kMaxClipboardBytes) {
        text.reset();
    }
    m_link.publishClipboard(link::ClipboardMessage{std::move(text)});
}

} // namespace wf
