#pragma once

#include "imcore/FieldState.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wf::im {

// What the focused field has shown of its own text since the focus came, judged against the keys
// typed into it. Frameworks may say a field reports its text when it never does (terminals) or
// does so a key late (Chromium), and may keep the last field's text after the focus moves: only a
// report that shows the key just typed proves the field's reports can be waited for.
class FieldReports {
public:
    // How far behind the keys a late report may be and still vouch for the text before them.
    static constexpr std::size_t kMaxCharactersBehind = 2;

    // A character the field took from typing (the key went on, or the input method committed it).
    void typed(std::string_view character);
    // A BackSpace took back the last character typed.
    void erased();
    // The caret moved, the field was edited by the input method, or the context was reset: the
    // keys no longer say what stands before the caret. What the field has proved of itself holds.
    void lostTrack();
    // The field reported its text.
    void reported(const FieldState& field);
    // The focus moved to another field, or away: nothing the last one showed holds for the next.
    void focusMoved();

    // A report since the focus came showed the key just typed: the field's text is the truth.
    bool live() const { return m_live; }
    // Whether the field's latest report agrees with `typed`, the last characters typed into it:
    // true when it has not reported since the focus came, or its text before the caret ends with
    // `typed` less at most kMaxCharactersBehind of its last characters (none of it if it is that
    // short). False when the field says something else stands there.
    bool agreesWith(const std::vector<std::string>& typed) const;
    // The end of the text before the caret in the latest report since the focus came, if any.
    std::optional<std::string_view> latestTextBeforeCaret() const;

private:
    // The last characters typed, a few more than an abbreviation's end needs.
    std::vector<std::string> m_recent;
    bool m_live = false;
    bool m_typedSinceFocus = false;
    bool m_reportedSinceFocus = false;
    // The end of the text before the caret in the latest report.
    std::string m_lastTextBeforeCaret;
};

} // namespace wf::im
