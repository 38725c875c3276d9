#include "engine/Expander.h"

#include "engine/SyntheticMarker.h"
#include "platform/InputEvent.h"

#include <utility>

namespace wf {

std::shared_ptr<Expander> Expander::create(KeyEventPoster& poster, Pasteboard& pasteboard,
                                           PasteChordSource& pasteChords, MainQueue& mainQueue)
{
    return std::shared_ptr<Expander>(new Expander(poster, pasteboard, pasteChords, mainQueue));
}

Expander::Expander(KeyEventPoster& poster, Pasteboard& pasteboard, PasteChordSource& pasteChords,
                   MainQueue& mainQueue)
    : m_poster(poster), m_pasteboard(pasteboard), m_pasteChords(pasteChords), m_mainQueue(mainQueue)
{
}

void Expander::press(Key key, ModifierSet modifiers)
{
    // A key-down that could not be made still gets its key-up.
    m_poster.postKey(key, true, modifiers, kSyntheticMarker);
    m_poster.postKey(key, false, modifiers, kSyntheticMarker);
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
        press(Key::backspace, {});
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
    // Asked now: the application that will paste is the one with the focus at this moment.
    const PasteChord chord = m_pasteChords.chordForFocusedApplication();
    if (chord.fromPrimarySelection) {
        m_pasteboard.mirrorToPrimarySelection();
    }
    press(chord.key, chord.modifiers);
    m_mainQueue.runAfter(kCursorDelaySeconds, [self = shared_from_this(), cursorOffsetFromEnd, changeCount] {
        self->moveCursor(cursorOffsetFromEnd, changeCount);
    });
}

void Expander::moveCursor(std::int64_t cursorOffsetFromEnd, std::int64_t changeCount)
{
    for (std::int64_t i = 0; i < cursorOffsetFromEnd; ++i) {
        press(Key::leftArrow, {});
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
