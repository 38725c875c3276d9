#include "ui/AccessSettingsOpener.h"

#include "ui/InputSourceConsentDialog.h"
#include "ui/InputSourcePlan.h"

#include <QProcess>
#include <QPushButton>
#include <QStringList>

namespace wf {

AccessSettingsOpener::AccessSettingsOpener(AppController& controller,
                                           std::unique_ptr<GnomeInputSources> sources,
                                           EngineFinder findEngine, QObject* parent)
    : QObject(parent), m_controller(controller), m_sources(std::move(sources)),
      m_findEngine(std::move(findEngine))
{
}

AccessSettingsOpener::~AccessSettingsOpener()
{
    // The dialog may belong to another widget or to none. The QPointer is null if it has already
    // gone.
    delete m_dialog;
}

void AccessSettingsOpener::open(QWidget* parent)
{
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    if (m_finding) {
        return;
    }
    const LayoutVariant* variant =
        m_sources ? InputSourcePlan::offer(m_sources->sources(), m_sources->mruSources()) : nullptr;
    if (!variant) {
        m_controller.openInputAccessHelp();
        return;
    }
    m_finding = true;
    m_findEngine(variant->engineName,
                 [self = QPointer(this), variant, parentWidget = QPointer(parent)](bool found) {
                     if (!self) {
                         return;
                     }
                     self->m_finding = false;
                     if (found) {
                         self->ask(*variant, parentWidget);
                     } else {
                         self->m_controller.openInputAccessHelp();
                     }
                 });
}

void AccessSettingsOpener::ask(const LayoutVariant& variant, QWidget* parent)
{
    // Shown without a nested event loop; the answer arrives as a signal.
    m_dialog = new InputSourceConsentDialog(variant, parent);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &QMessageBox::buttonClicked, this, [this, &variant](QAbstractButton* button) {
        // Answered: the dialog closes, and a new "Open Settings" asks afresh.
        const bool accepted = m_dialog && button == m_dialog->addButton();
        m_dialog.clear();
        if (accepted) {
            addSource(variant);
        } else {
            m_controller.openInputAccessHelp();
        }
    });
    m_dialog->open();
}

void AccessSettingsOpener::addSource(const LayoutVariant& variant)
{
    // Read again: the list may have changed while the dialog was up.
    const auto sources = m_sources->sources();
    const bool added = InputSourcePlan::hasWrenfold(sources) ||
                       m_sources->setSources(InputSourcePlan::withVariant(sources, variant));
    if (!added) {
        // GSettings refused the list (a locked key): the help page says how to add it by hand.
        m_controller.openInputAccessHelp();
        return;
    }
    // Where GNOME's keyboard settings are missing, nothing else opens: the question already said
    // how to choose the source, and a help page would take the focus from where the user types.
    // Its messages, up to its display going away with the session, are not Wrenfold's to log.
    QProcess settings;
    settings.setProgram(QString::fromLatin1(kKeyboardSettingsProgram));
    settings.setArguments({QStringLiteral("keyboard")});
    settings.setStandardOutputFile(QProcess::nullDevice());
    settings.setStandardErrorFile(QProcess::nullDevice());
    settings.startDetached();
}

} // namespace wf
