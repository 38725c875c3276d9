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
    // Inside the previous run's restore window the clipboard still holds that run's snippet:
    // the user's own items are the ones it saved, and this run gives those back instead.
    const bool previousRestorePending = m_ownChangeCount && m_pasteboard.changeCount() == *m_ownChangeCount;
    if (!previousRestorePending) {
        m_saved = snapshot();
    }
    for (std::int64_t i = 0; i < deleteCount; ++i) {
        press(keycode::kBackspace, 0);
    }
    m_pasteboard.clearContents();
    m_pasteboard.setString(rendered.text, kPlainTextType);
    m_pasteboard.setString("", kTransientType);
    const std::int64_t changeCount = m_pasteboard.changeCount();
    m_ownChangeCount = changeCount;
    m_mainQueue.runAfter(kPasteDelaySeconds,
                         [self = shared_from_this(), offset = rendered.cursorOffsetFromEnd, changeCount] {
                             self->paste(offset, changeCount);
                         });
}

void Expander::paste(std::int64_t cursorOffsetFromEnd, std::int64_t changeCount)
{
    press(keycode::kV, kEventFlagMaskCommand);
    m_mainQueue.runAfter(kCursorDelaySeconds, [self = shared_from_this(), cursorOffsetFromEnd, changeCount] {
        self->moveCursor(cursorOffsetFromEnd, changeCount);
    });
}

void Expander::moveCursor(std::int64_t cursorOffsetFromEnd, std::int64_t changeCount)
{
    for (std::int64_t i = 0; i < cursorOffsetFromEnd; ++i) {
        press(keycode::kLeftArrow, 0);
    }
    m_isBusy = false;
    m_mainQueue.runAfter(kRestoreDelaySeconds,
                         [self = shared_from_this(), changeCount] { self->restore(changeCount); });
}

void Expander::restore(std::int64_t changeCount)
{
    // A later run took the saved items over and gives them back itself.
    if (m_ownChangeCount != changeCount) {
        return;
    }
    m_ownChangeCount.reset();
    std::vector<PasteboardItem> saved = std::move(m_saved);
    m_saved.clear();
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
