#pragma once

#include "engine/RenderedSnippet.h"
#include "platform/KeyEventPoster.h"
#include "platform/MainQueue.h"
#include "platform/PasteChord.h"
#include "platform/Pasteboard.h"

#include <cstdint>
#include <memory>
#include <optional>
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
                                            PasteChordSource& pasteChords, MainQueue& mainQueue);

    bool isBusy() const { return m_isBusy; }
    void setBusy(bool busy) { m_isBusy = busy; }

    void run(std::int64_t deleteCount, const RenderedSnippet& rendered);

private:
    Expander(KeyEventPoster& poster, Pasteboard& pasteboard, PasteChordSource& pasteChords,
             MainQueue& mainQueue);
    void press(Key key, ModifierSet modifiers);
    std::vector<PasteboardItem> snapshot();
    void paste(std::int64_t cursorOffsetFromEnd, std::int64_t changeCount);
    void moveCursor(std::int64_t cursorOffsetFromEnd, std::int64_t changeCount);
    void restore(std::int64_t changeCount);

    KeyEventPoster& m_poster;
    Pasteboard& m_pasteboard;
    PasteChordSource& m_pasteChords;
    MainQueue& m_mainQueue;
    bool m_isBusy = false;
    // The user's clipboard as the latest run saved it, and the change count of that run's own
    // write; none once it has been given back or someone else wrote to the clipboard.
    std::vector<PasteboardItem> m_saved;
    std::optional<std::int64_t> m_ownChangeCount;
};

} // namespace wf
