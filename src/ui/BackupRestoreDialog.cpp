/*
 * Lists the stored snippet backups and replaces the current snippets with a chosen one. The list
 * is read once, on construction, and a row number serves as the index into it. Choosing a row
 * leads through confirmRestore, which asks without blocking, to restore, which reads the backup,
 * keeps the current snippets and only then changes the store. A failure in either of the first two
 * steps shows a warning and leaves both the store and the dialog as they were.
 */
#include "ui/BackupRestoreDialog.h"

#include "ui/WarningAlert.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

namespace wf {

namespace {

constexpr int kMinimumWidthPixels = 420;

// Only 1 takes the singular, so an empty store reads "0 snippets".
QString snippetCount(std::size_t count)
{
    return count == 1 ? QStringLiteral("1 snippet") : QStringLiteral("%1 snippets").arg(count);
}

} // namespace

BackupRestoreDialog::BackupRestoreDialog(SnippetBackups& backups, SnippetStore& store, QWidget* parent)
    : QDialog(parent), m_backups(backups), m_store(store), m_listed(backups.list())
{
    setWindowTitle(QStringLiteral("Restore from Backup"));
    setMinimumWidth(kMinimumWidthPixels);
    auto* rows = new QVBoxLayout(this);
    auto* intro = new QLabel(
        m_listed.empty() ? QStringLiteral("There are no backups yet. Wrenfold keeps a copy of your snippets "
                                          "before the first change of each day.")
                         : QStringLiteral("Wrenfold keeps a copy of your snippets before the first change "
                                          "of each day. Choose the copy to go back to:"),
        this);
    intro->setWordWrap(true);
    rows->addWidget(intro);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("backupList"));
    // Items are added in the order of m_listed, so row n stands for m_listed[n]. Sorting or
    // filtering the widget alone would make confirmRestore pick the wrong backup.
    for (const auto& backup : m_listed) {
        auto* item = new QListWidgetItem(describe(backup), m_list);
        if (std::holds_alternative<DecodeError>(backup.snippetCount)) {
            // An unreadable backup stays in the list with its reason but cannot be chosen.
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        }
    }
    rows->addWidget(m_list, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // The button box's accepted signal is not connected, so pressing this button leaves the dialog
    // open while the question is up.
    m_restoreButton = buttons->addButton(QStringLiteral("Restore\u2026"), QDialogButtonBox::AcceptRole);
    m_restoreButton->setObjectName(QStringLiteral("restoreBackup"));
    m_restoreButton->setEnabled(false);
    rows->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_restoreButton, &QPushButton::clicked, this, &BackupRestoreDialog::confirmRestore);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when nothing is current, and item would then return null, so the range is
        // tested first.
        m_restoreButton->setEnabled(row >= 0 && (m_list->item(row)->flags() & Qt::ItemIsEnabled));
    });
    // A double click bypasses the Restore button, so confirmRestore repeats the check on the row.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &BackupRestoreDialog::confirmRestore);
}

QString BackupRestoreDialog::describe(const SnippetBackups::Backup& backup)
{
    const QDate date = QDate::fromString(QString::fromStdString(backup.date), Qt::ISODate);
    // The C locale gives English month names whatever the user's own locale is.
    QString text = QLocale::c().toString(date, QStringLiteral("dd MMM yyyy"));
    if (!backup.time.empty()) {
        // A stored time of 14:07:09 is shown as "2:07 PM"; the seconds are dropped.
        const QTime time = QTime::fromString(QString::fromStdString(backup.time), QStringLiteral("HH:mm:ss"));
        text += QStringLiteral(", ") + QLocale::c().toString(time, QStringLiteral("h:mm AP")) +
                QStringLiteral(" (before a restore)");
    }
    // snippetCount holds either a number or the error that reading gave, and the return after this
    // block relies on that.
    if (const auto* count = std::get_if<std::size_t>(&backup.snippetCount)) {
        return text + QStringLiteral(" \u2014 ") + snippetCount(*count);
    }
    return text + QStringLiteral(" \u2014 cannot be read: ") +
           QString::fromStdString(std::get<DecodeError>(backup.snippetCount).description);
}

void BackupRestoreDialog::confirmRestore()
{
    const int row = m_list->currentRow();
    if (row < 0 || !(m_list->item(row)->flags() & Qt::ItemIsEnabled)) {
        return;
    }
    // Copied, because the lambda below keeps it until the question is answered, after this method
    // has returned.
    const SnippetBackups::Backup backup = m_listed[static_cast<std::size_t>(row)];
    // The text before the dash names the backup, so section drops the count: "2:07 PM (before a
    // restore) — 12 snippets" loses its last part. The count in the question is that of the
    // current snippets.
    auto* question = new QMessageBox(QMessageBox::Question, QStringLiteral("Wrenfold"),
                                     QStringLiteral("Replace your %1 with the copy from %2?")
                                         .arg(snippetCount(m_store.snippets().size()),
                                              describe(backup).section(QStringLiteral(" \u2014 "), 0, 0)),
                                     QMessageBox::Cancel, this);
    question->setObjectName(QStringLiteral("confirmRestore"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setTextFormat(Qt::PlainText);
    question->setInformativeText(
        QStringLiteral("The snippets you have now are kept as a backup first, so you can "
                       "go back to them with Restore from Backup\u2026 again."));
    QPushButton* replace = question->addButton(QStringLiteral("Replace"), QMessageBox::AcceptRole);
    replace->setObjectName(QStringLiteral("replaceSnippets"));
    // Only this button restores; Cancel just closes the question.
    connect(replace, &QPushButton::clicked, this, [this, backup] { restore(backup); });
    question->setWindowModality(Qt::WindowModal);
    question->show();
}

void BackupRestoreDialog::restore(const SnippetBackups::Backup& backup)
{
    // Reading comes first, so a broken backup is found before anything is written.
    auto snippets = SnippetBackups::read(backup);
    if (const auto* error = std::get_if<DecodeError>(&snippets)) {
        WarningAlert::create(this, QStringLiteral("The backup could not be read."),
                             QString::fromStdString(error->description) +
                                 QStringLiteral(". No snippet was changed; choose another backup."))
            ->show();
        return;
    }
    const auto current = m_store.exportData();
    const auto* bytes = std::get_if<std::string>(&current);
    // Holds a message if either the export or the keeping failed, and is empty once the copy is
    // kept. The error is taken out only when there are no bytes, as std::get would throw
    // otherwise.
    const auto failure = bytes != nullptr
                             ? m_backups.keepBeforeRestore(*bytes)
                             : std::optional<std::string>(std::get<StoreError>(current).description);
    if (failure) {
        WarningAlert::create(
            this, QStringLiteral("Your snippets could not be kept as a backup, so nothing was restored."),
            QString::fromStdString(*failure) +
                QStringLiteral(". Check that the backups folder is writable, then try again."))
            ->show();
        return;
    }
    // Reached only with the backup decoded and the current snippets kept, so the replacement can
    // be undone from the list.
    m_store.setSnippets(std::get<std::vector<Snippet>>(std::move(snippets)));
    accept();
}

} // namespace wf
