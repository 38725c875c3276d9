#include "engine/Expander.h"

#include "engine/SyntheticMarker.h"
#include "platform/InputEvent.h"
#include "text/Graphemes.h"
#include "text/HtmlSubset.h"

#include <utility>

namespace wf {

std::shared_ptr<Expander> Expander::create(KeyEventPoster& poster, Pasteboard& pasteboard,
                                           PasteChordSource& pasteChords, ExpansionSchedule& schedule)
{
    return std::shared_ptr<Expander>(new Expander(poster, pasteboard, pasteChords, schedule));
}

Expander::Expander(KeyEventPoster& poster, Pasteboard& pasteboard, PasteChordSource& pasteChords,
                   ExpansionSchedule& schedule)
    : m_poster(poster), m_pasteboard(pasteboard), m_pasteChords(pasteChords), m_schedule(schedule)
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

bool Expander::run(std::int64_t deleteCount, const RenderedSnippet& rendered,
                   std::function<void(bool reshapesLines)> untouched)
{
    m_isBusy = true;
    // Asked before the first key goes out, so no question to the system sits between the keys.
    const PasteChord chord = m_pasteChords.chordForFocusedApplication();
    // Read last before the keys: what the user typed until now is erased with the abbreviation.
    const TypedMeanwhile typed = m_schedule.typedMeanwhile();
    if (typed.cancelled) {
        m_isBusy = false;
        return false;
    }
    m_poster.setPressIntervalSeconds(chord.pressIntervalSeconds);
    erase(deleteCount, typed.text);
    // Saving the clipboard may wait on its owner: the erasing need not wait with it.
    m_schedule.erasePosted();
    // Inside the previous run's restore window the clipboard still holds that run's snippet:
    // the user's own items are the ones it saved, and this run gives those back instead.
    const bool previousRestorePending =
        m_ownGeneration && m_pasteboard.contentGeneration() == *m_ownGeneration;
    if (!previousRestorePending) {
        m_saved = snapshot();
    }
    m_pasteboard.clearContents();
    m_pasteboard.setString(rendered.text + typed.text, kPlainTextType);
    const std::string html =
        rendered.html.empty() ? "" : rendered.html + text::HtmlSubset::escaped(typed.text);
    if (!html.empty()) {
        m_pasteboard.setString(html, kHtmlType);
    }
    m_pasteboard.setString("", kTransientType);
    const std::int64_t generation = m_pasteboard.contentGeneration();
    m_ownGeneration = generation;
    Pending pending{chord, rendered.text + typed.text, rendered.cursorOffsetFromEnd,
                    text::graphemeCount(typed.text), std::move(untouched)};
    pending.html = html;
    m_schedule.whenMayPaste(kPasteDelaySeconds, [self = shared_from_this(), pending = std::move(pending)] {
        self->paste(pending);
    });
    return true;
}

bool Expander::undo(const UndoSteps& steps)
{
    m_isBusy = true;
    const PasteChord chord = m_pasteChords.chordForFocusedApplication();
    // What the user typed after the BackSpace stands at the caret: erased and typed again after.
    const TypedMeanwhile typed = m_schedule.typedMeanwhile();
    if (typed.cancelled || !m_poster.canType(steps.retype + typed.text)) {
        if (!typed.cancelled) {
            m_schedule.callOff();
        }
        m_isBusy = false;
        return false;
    }
    m_poster.setPressIntervalSeconds(chord.pressIntervalSeconds);
    erase(steps.eraseBefore, typed.text);
    for (std::int64_t i = 0; i < steps.eraseAfter; ++i) {
        press(Key::forwardDelete, {});
    }
    m_poster.postText(steps.retype + typed.text, kSyntheticMarker);
    m_poster.setPressIntervalSeconds(0);
    m_schedule.typingPosted();
    m_poster.flush();
    m_isBusy = false;
    return true;
}

void Expander::erase(std::int64_t deleteCount, const std::string& typedAfter)
{
    const std::int64_t count = deleteCount + text::graphemeCount(typedAfter);
    for (std::int64_t i = 0; i < count; ++i) {
        press(Key::backspace, {});
    }
}

void Expander::paste(Pending pending)
{
    // The selection must be ours before the keys reach the application.
    if (pending.chord.fromPrimarySelection) {
        m_pasteboard.mirrorToPrimarySelection();
    }
    // Asked last before the keys go out: where the erasing has not gone out yet, keys typed
    // meanwhile stand before it, so they go with the abbreviation, and after the snippet.
    const TypedMeanwhile typed = m_schedule.typedMeanwhile();
    if (typed.cancelled) {
        m_poster.discard();
        m_isBusy = false;
        m_schedule.whenMayRestore(
            0, [self = shared_from_this(), generation = *m_ownGeneration] { self->restore(generation); });
        return;
    }
    erase(0, typed.text);
    m_poster.setPressIntervalSeconds(0);
    press(pending.chord.key, pending.chord.modifiers);
    pending.text += typed.text;
    pending.typedAfter += text::graphemeCount(typed.text);
    // Known once the text is complete, below.
    auto generation = std::make_shared<std::int64_t>(*m_ownGeneration);
    // Told before the keys go out, so what it does at once goes in the same batch.
    m_schedule.whenPasteFetched(kCursorDelaySeconds, [self = shared_from_this(), pending,
                                                      generation](const TypedWhilePasting& typed) {
        // Without a cursor placeholder the caret stays after what the user typed.
        const bool moves = pending.cursorOffsetFromEnd > 0 && !typed.caretMoved;
        // An application that drops a burst of the same key gets the caret's steps spaced too.
        self->m_poster.setPressIntervalSeconds(pending.chord.pressIntervalSeconds);
        self->moveCursor(moves ? pending.cursorOffsetFromEnd + pending.typedAfter + typed.charactersAfter : 0,
                         *generation);
        self->m_poster.setPressIntervalSeconds(0);
        // What the user typed meanwhile comes after this: nothing for a BackSpace to take back.
        if (pending.untouched && pending.typedAfter == 0 && typed.charactersAfter == 0 && !typed.caretMoved) {
            pending.untouched(pending.chord.reshapesLines);
        }
    });
    m_poster.flush();
    // The application asks for the text only once the keys have reached it: nothing between the
    // last look at the typing and the keys, the text completed after.
    if (!typed.text.empty()) {
        m_pasteboard.setString(pending.text, kPlainTextType);
        if (!pending.html.empty()) {
            m_pasteboard.setString(pending.html + text::HtmlSubset::escaped(typed.text), kHtmlType);
        }
        m_ownGeneration = m_pasteboard.contentGeneration();
        *generation = *m_ownGeneration;
        if (pending.chord.fromPrimarySelection) {
            m_pasteboard.mirrorToPrimarySelection();
        }
    }
}

void Expander::moveCursor(std::int64_t cursorOffsetFromEnd, std::int64_t generation)
{
    for (std::int64_t i = 0; i < cursorOffsetFromEnd; ++i) {
        press(Key::leftArrow, {});
    }
    m_poster.flush();
    m_isBusy = false;
    m_schedule.whenMayRestore(kRestoreDelaySeconds,
                              [self = shared_from_this(), generation] { self->restore(generation); });
}

void Expander::restore(std::int64_t generation)
{
    // A later run took the saved items over and gives them back itself.
    if (m_ownGeneration != generation) {
        return;
    }
    m_ownGeneration.reset();
    std::vector<PasteboardItem> saved = std::move(m_saved);
    m_saved.clear();
    // Someone copied meanwhile: theirs stays.
    if (m_pasteboard.contentGeneration() != generation) {
        return;
    }
    m_pasteboard.clearContents();
    if (!saved.empty()) {
        m_pasteboard.writeItems(saved);
    }
}

} // namespace wf
