/*
 * Builds a warning box with only an OK button, sets it to free itself on close, and hands it back
 * before it is shown.
 */
#include "ui/WarningAlert.h"

#include <QMessageBox>

namespace wf {

QMessageBox* WarningAlert::create(QWidget* parent, const QString& text, const QString& details)
{
    auto* alert =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Wrenfold"), text, QMessageBox::Ok, parent);
    alert->setObjectName(QStringLiteral("alert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(details);
    return alert;
}

} // namespace wf
