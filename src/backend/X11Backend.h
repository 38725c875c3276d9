#pragma once

#include "backend/Backend.h"
#include "platform/SystemLog.h"
#include "platform/linux/DesktopEntryNames.h"
#include "platform/x11/X11AccessPermission.h"
#include "platform/x11/X11EventTap.h"
#include "platform/x11/X11ExpansionSchedule.h"
#include "platform/x11/X11FocusedApp.h"
#include "platform/x11/X11GlobalShortcut.h"
#include "platform/x11/X11PasteChordSource.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Session.h"
#include "platform/x11/X11WindowFocus.h"
#include "platform/x11/XTestKeyPoster.h"

#include <memory>

class QGuiApplication;

namespace wf {

// XInput 2 raw events for the typing, XTEST for the keys we post, and the X11 clipboard.
class X11Backend final : public Backend {
public:
    // None when the X display cannot be opened.
    // The log learns of clipboard contents an expansion cannot give back.
    static std::unique_ptr<X11Backend> open(QGuiApplication& application, SystemLog& log);

    InputServices inputServices() override;
    PickerServices pickerServices() override;

private:
    X11Backend(std::unique_ptr<X11Session> session, QGuiApplication& application, SystemLog& log);

    std::unique_ptr<X11Session> m_session;
    X11EventTapFactory m_taps;
    X11Pasteboard m_pasteboard;
    XTestKeyPoster m_keyPoster;
    X11ExpansionSchedule m_expansionSchedule;
    X11PasteChordSource m_pasteChords;
    X11AccessPermission m_accessPermission;
    std::unique_ptr<X11GlobalShortcut> m_shortcut;
    std::unique_ptr<X11WindowFocus> m_focus;
    DesktopEntryNames m_appNames;
    X11FocusedApp m_focusedApp;
};

} // namespace wf
