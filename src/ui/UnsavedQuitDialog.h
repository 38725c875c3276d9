#pragma once

#include "model/SnippetStore.h"

#include <QMessageBox>

namespace wf {

// Asks, without blocking, what to do when Quit finds changes the snippets file does not have.
class UnsavedQuitDialog : public QMessageBox {
    Q_OBJECT
public:
    UnsavedQuitDialog(SnippetStore& store, QWidget* parent = nullptr);

    // Shows why the last save failed, and a problem of the last attempt to get out, if any.
    void present(const QString& problem = QString());

signals:
    void retryRequested();
    void exportRequested();
    void quitAnywayRequested();

private:
    SnippetStore& m_store;
};

} // namespace wf
