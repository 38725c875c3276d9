/*
 * Builds the question put to a GNOME user before an input source is added: the variant's own name,
 * the layout it matches and the setting that would change. It only asks; the caller shows it and
 * compares the button clicked with addButton() and declineButton() to learn the answer.
 */
#include "ui/InputSourceConsentDialog.h"

#include <QPushButton>

namespace wf {

InputSourceConsentDialog::InputSourceConsentDialog(const LayoutVariant& variant, QWidget* parent)
    : QMessageBox(parent)
{
    const QString source = QString::fromStdString(variant.longName());
    const QString layout = QString::fromStdString(variant.layoutName);
    setObjectName(QStringLiteral("inputSourceConsent"));
    setIcon(QMessageBox::Question);
    setWindowTitle(QStringLiteral("Set Up Wrenfold"));
    setText(QStringLiteral("Add the input source \u201C%1\u201D?").arg(source));
    // Both names go in with one arg() call, which fills %1 and %2 in a single pass, so a percent
    // sign within a name is not taken for a place to fill.
    setInformativeText(
        QStringLiteral(
            "On GNOME, Wrenfold sees what you type through an input source. \u201C%1\u201D types exactly "
            "like your layout \u201C%2\u201D and expands your snippets.\n\n"
            "Wrenfold will add it at the top of your input sources (the GNOME setting "
            "org.gnome.desktop.input-sources). Your other input sources stay as they are; nothing "
            "else is changed. GNOME\u2019s keyboard settings, where installed, open afterwards; you "
            "can remove it there again.\n\n"
            "If it is not selected yet, choose it in the keyboard menu of the top bar or with "
            "Super+Space.")
            .arg(source, layout));
    // The base class is named because this class's own addButton() getter hides the overloads of
    // QMessageBox.
    m_add = QMessageBox::addButton(QStringLiteral("Add Input Source"), QMessageBox::AcceptRole);
    m_add->setObjectName(QStringLiteral("addInputSource"));
    m_decline = QMessageBox::addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    m_decline->setObjectName(QStringLiteral("declineInputSource"));
    setDefaultButton(m_add);
    // With buttons of its own the box is told which one Escape stands for, so leaving that way
    // counts as declining.
    setEscapeButton(m_decline);
}

} // namespace wf
