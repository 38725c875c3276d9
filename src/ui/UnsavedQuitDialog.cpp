/*
 * Asks what to do when quitting would lose unsaved changes, and reports the answer as one of three
 * signals. It neither saves, exports nor quits itself; whoever listens does that and may call
 * present() again, which rebuilds the text from the store's current save error.
 */
#include "ui/UnsavedQuitDialog.h"

#include <QPushButton>

namespace wf {

UnsavedQuitDialog::UnsavedQuitDialog(SnippetStore& store, QWidget* parent)
    : QMessageBox(QMessageBox::Warning, QStringLiteral("Wrenfold"),
                  QStringLiteral("Your latest changes to the snippets are not saved."), QMessageBox::NoButton,
                  parent),
      m_store(store)
{
    setObjectName(QStringLiteral("unsavedQuitDialog"));
    // The editor stays usable, for example to export from it.
    setWindowModality(Qt::NonModal);
    // The text includes error descriptions, which plain text shows as they are, even where they
    // contain something that looks like markup.
    setTextFormat(Qt::PlainText);
    QPushButton* retry = addButton(QStringLiteral("Retry"), QMessageBox::AcceptRole);
    retry->setObjectName(QStringLiteral("retry"));
    QPushButton* exportButton = addButton(QStringLiteral("Export\u2026"), QMessageBox::ActionRole);
    exportButton->setObjectName(QStringLiteral("export"));
    QPushButton* quitAnyway = addButton(QStringLiteral("Quit Anyway"), QMessageBox::DestructiveRole);
    quitAnyway->setObjectName(QStringLiteral("quitAnyway"));
    setDefaultButton(retry);
    // Enter and Escape both lead to Retry by default, so neither key throws the changes away.
    setEscapeButton(retry);
    // Queued: the box closes itself after the click, and a retry that fails shows it again.
    connect(
        this, &QMessageBox::buttonClicked, this,
        [this, retry, exportButton](QAbstractButton* button) {
            if (button == retry) {
                emit retryRequested();
            } else if (button == exportButton) {
                emit exportRequested();
            } else {
                emit quitAnywayRequested();
            }
        },
        Qt::QueuedConnection);
}

void UnsavedQuitDialog::present(const QString& problem)
{
    const auto& error = m_store.saveError();
    // Each optional part brings its own trailing space, so a missing one leaves no gap. With no
    // problem and no save error, the text is just the closing advice.
    setInformativeText(
        (problem.isEmpty() ? QString() : problem + QLatin1Char(' ')) +
        (error ? QString::fromStdString(error->description()) + QLatin1Char(' ') : QString()) +
        QStringLiteral("Retry the save, export the snippets to another place, or quit and lose the changes "
                       "made since the last save."));
    show();
    raise();
    activateWindow();
}

} // namespace wf
