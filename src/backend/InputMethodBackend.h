#pragma once

#include "backend/Backend.h"
#include "platform/im/IdleTypingServices.h"
#include "platform/im/InputMethodAccess.h"
#include "platform/im/LinkClipboardRelay.h"
#include "platform/im/LinkFocusedApp.h"
#include "platform/im/LinkService.h"
#include "platform/linux/DesktopEntryNames.h"
#include "platform/x11/X11Pasteboard.h"

#include <QMetaObject>

#include <memory>

class QGuiApplication;

namespace wf {

// Expansion through a component inside the user's input method (the Fcitx5 addon, the IBus
// engine), which the program feeds over the link; input access means such a component is
// attached. In an X11 session the program also sends the components the clipboard's text.
class InputMethodBackend final : public Backend {
public:
    InputMethodBackend(LinkService& link, QGuiApplication& application);
    ~InputMethodBackend() override;
    InputMethodBackend(const InputMethodBackend&) = delete;
    InputMethodBackend& operator=(const InputMethodBackend&) = delete;

    InputServices inputServices() override;

private:
    IdleTypingServices m_idle;
    InputMethodAccess m_access;
    DesktopEntryNames m_appNames;
    LinkFocusedApp m_focusedApp;
    std::unique_ptr<X11Pasteboard> m_clipboard;
    std::unique_ptr<LinkClipboardRelay> m_clipboardRelay;
    QMetaObject::Connection m_clipboardChanges;
};

} // namespace wf
