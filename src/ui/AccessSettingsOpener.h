#pragma once

#include "app/AppController.h"
#include "ibus/LayoutVariant.h"
#include "ui/GnomeInputSources.h"
#include "ui/InputSourceConsentDialog.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace wf {

// What "Open Settings" and the menu's access entry do. On GNOME with the IBus engine installed
// but not chosen, it first offers to add the engine for the layout in use, then opens GNOME's
// keyboard settings where they are installed; otherwise, when the user declines, or when GNOME
// refuses the change, the controller's own way (the help page).
class AccessSettingsOpener : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kKeyboardSettingsProgram = "gnome-control-center";

    // Says, now or later, whether ibus-daemon can find the named engine.
    using EngineFinder = std::function<void(const std::string& engineName, std::function<void(bool)> done)>;

    // `sources` may be none (not GNOME).
    AccessSettingsOpener(AppController& controller, std::unique_ptr<GnomeInputSources> sources,
                         EngineFinder findEngine, QObject* parent = nullptr);
    ~AccessSettingsOpener() override;

    void open(QWidget* parent);

    // The dialog while it is shown.
    InputSourceConsentDialog* consentDialog() const { return m_dialog; }

private:
    void ask(const LayoutVariant& variant, QWidget* parent);
    void addSource(const LayoutVariant& variant);

    AppController& m_controller;
    std::unique_ptr<GnomeInputSources> m_sources;
    EngineFinder m_findEngine;
    QPointer<InputSourceConsentDialog> m_dialog;
    // While the engine is looked for: a second click waits for the same answer.
    bool m_finding = false;
};

} // namespace wf
