#include "engine/Expander.h"

#include "engine/SyntheticMarker.h"
#include "platform/InputEvent.h"

#include <utility>

namespace wf {

std::shared_ptr<Expander> Expander::create(KeyEventPoster& poster, Pasteboard& pasteboard,
                                           MainQueue& mainQueue)
{
    return std::shared_ptr<Expander>(new Expander(poster, pasteboard, mainQueue));
}

Expander::Expander(KeyEventPoster& poster, Pasteboard& pasteboard, MainQueue& mainQueue)
    : m_poster(poster), m_pasteboard(pasteboard), m_mainQueue(mainQueue)
{
}

void Expander::press(std::int64_t virtualKeyCode, std::uint64_t flags)
{
    // A key-down that could not be made still gets its key-up.
    m_poster.postKey(virtualKeyCode, true, flags, kSyntheticMarker);
    m_poster.postKey(virtualKeyCode, false, flags, kSyntheticMarker);
}

std::vector<PasteboardItem> Expander::snapshot()
{
    std::vector<PasteboardItem> saved;
    const std::size_t count = m_pasteboard.itemCount();
    saved.reserve(count);
    for (std::size_t item = 0; item < count; ++item) {
        PasteboardItem entry;
        for (const auto& type : m_pasteboard.types(item)) {
            if (auto bytes = m_pasteboard.data(item, type)) {
                entry[type] = std::move(*bytes);
            }
        }
        saved.push_back(std::move(entry));
    }
    return saved;
}

void Expander::run(std::int64_t deleteCount, const RenderedSnippet& rendered)
{
    m_isBusy = true;
    auto saved = snapshot();
    for (std::int64_t i = 0; i < deleteCount; ++i) {
        press(keycode::kBackspace, 0);
    }
    m_pasteboard.clearContents();
    m_pasteboard.setString(rendered.text, kPlainTextType);
    m_pasteboard.setString("", kTransientType);
    const std::int64_t changeCount = m_pasteboard.changeCount();
    m_mainQueue.runAfter(
        kPasteDelaySeconds,
        [self = shared_from_this(), offset = rendered.cursorOffsetFromEnd, changeCount,
         saved = std::move(saved)]() mutable { self->paste(offset, changeCount, std::move(saved)); });
}

void Expander::paste(std::int64_t cursorOffsetFromEnd, std::int64_t changeCount,
                     std::vector<PasteboardItem> saved)
{
    press(keycode::kV, kEventFlagMaskCommand);
    m_mainQueue.runAfter(kCursorDelaySeconds, [self = shared_from_this(), cursorOffsetFromEnd, changeCount,
                                               saved = std::move(saved)]() mutable {
        self->moveCursor(cursorOffsetFromEnd, changeCount, std::move(saved));
    });
}

void Expander::moveCursor(std::int64_t cursorOffsetFromEnd, std::int64_t changeCount,
                          std::vector<PasteboardItem> saved)
{
    for (std::int64_t i = 0; i < cursorOffsetFromEnd; ++i) {
        press(keycode::kLeftArrow, 0);
    }
    m_isBusy = false;
    m_mainQueue.runAfter(kRestoreDelaySeconds,
                         [self = shared_from_this(), changeCount, saved = std::move(saved)] {
                             self->restore(changeCount, saved);
                         });
}

void Expander::restore(std::int64_t changeCount, const std::vector<PasteboardItem>& saved)
{
    // Someone copied meanwhile: theirs stays.
    if (m_pasteboard.changeCount() != changeCount) {
        return;
    }
    m_pasteboard.clearContents();
    if (!saved.empty()) {
        m_pasteboard.writeItems(saved);
    }
}

} // namespace wf
