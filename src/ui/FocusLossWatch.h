#pragma once

class QEvent;
class QWidget;

namespace wf {

// Tells when a small window of ours, shown to take a few keys, loses the focus to another window
// the user chose. Only a window that had the focus can lose it: the focus may arrive after the
// window shows.
class FocusLossWatch {
public:
    // The window is shown again, or hidden on purpose: what came before does not count.
    void reset() { m_hadFocus = false; }
    // Called with each of the window's change events; true when this one took its focus away.
    bool lost(const QWidget& window, const QEvent* event);

private:
    bool m_hadFocus = false;
};

} // namespace wf
