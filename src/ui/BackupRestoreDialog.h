#pragma once

#include "model/SnippetBackups.h"
#include "model/SnippetStore.h"

#include <QDialog>

#include <vector>

class QListWidget;
class QPushButton;

namespace wf {

// Lists the copies of the snippets file with their dates and snippet counts; the chosen one
// replaces the list after a confirmation, and the list it replaces is kept as a copy first.
class BackupRestoreDialog : public QDialog {
    Q_OBJECT
public:
    BackupRestoreDialog(SnippetBackups& backups, SnippetStore& store, QWidget* parent = nullptr);

    // "22 Dec 2026" or "22 Dec 2026, 13:01 (before a restore)", then the count.
    static QString describe(const SnippetBackups::Backup& backup);

private:
    void confirmRestore();
    void restore(const SnippetBackups::Backup& backup);

    SnippetBackups& m_backups;
    SnippetStore& m_store;
    std::vector<SnippetBackups::Backup> m_listed;
    QListWidget* m_list = nullptr;
    QPushButton* m_restoreButton = nullptr;
};

} // namespace wf
