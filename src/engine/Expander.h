#pragma once

#include "engine/ExpansionUndo.h"
#include "engine/RenderedSnippet.h"
#include "platform/ExpansionSchedule.h"
#include "platform/KeyEventPoster.h"
#include "platform/PasteChord.h"
#include "platform/Pasteboard.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

// Replaces the just-typed abbreviation in the focused application: erase, paste, move the caret,
// and give the clipboard back half a second later.
class Expander : public std::enable_shared_from_this<Expander> {
public:
    static constexpr double kPasteDelaySeconds = 0.03;
    static constexpr double kCursorDelaySeconds = 0.08;
    static constexpr double kRestoreDelaySeconds = 0.5;

    static std::shared_ptr<Expander> create(KeyEventPoster& poster, Pasteboard& pasteboard,
                                            PasteChordSource& pasteChords, ExpansionSchedule& schedule);

    bool isBusy() const { return m_isBusy; }
    void setBusy(bool busy) { m_isBusy = busy; }

    // False when the expansion was called off before anything was posted (the user moved the
    // caret away from the abbreviation meanwhile).
    // `untouched` runs once the caret is in place when nothing was typed meanwhile, with whether
    // the application may reshape pasted lines.
    bool run(std::int64_t deleteCount, const RenderedSnippet& rendered,
             std::function<void(bool reshapesLines)> untouched = {});
    // Whether the application's layout has keys for the text.
    bool canType(std::string_view text) const { return m_poster.canType(text); }
    // Takes an expansion back once the user's BackSpace, which has reached the application, took
    // the character before the caret: erases the rest of it and types the abbreviation again,
    // all as keys, the clipboard left alone. False when it was called off before any key went out.
    bool undo(const UndoSteps& steps);

private:
    Expander(KeyEventPoster& poster, Pasteboard& pasteboard, PasteChordSource& pasteChords,
             ExpansionSchedule& schedule);
    // What the paste step needs from the run.
    struct Pending {
        PasteChord chord;
        std::string text;
        std::int64_t cursorOffsetFromEnd = 0;
        // Characters the user typed that are pasted after the snippet.
        std::int64_t typedAfter = 0;
        std::function<void(bool reshapesLines)> untouched;
        // The formatted form, the typed characters after it; empty for plain text.
        std::string html{};
    };

    void press(Key key, ModifierSet modifiers);
    void erase(std::int64_t deleteCount, const std::string& typedAfter);
    std::vector<PasteboardItem> snapshot();
    void paste(Pending pending);
    void moveCursor(std::int64_t cursorOffsetFromEnd, std::int64_t generation);
    void restore(std::int64_t generation);

    KeyEventPoster& m_poster;
    Pasteboard& m_pasteboard;
    PasteChordSource& m_pasteChords;
    ExpansionSchedule& m_schedule;
    bool m_isBusy = false;
    // The user's clipboard as the latest run saved it, and the clipboard's generation after that run's
    // own write; none once it has been given back or someone else wrote to the clipboard.
    std::vector<PasteboardItem> m_saved;
    std::optional<std::int64_t> m_ownGeneration;
};

} // namespace wf
