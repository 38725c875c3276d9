#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;

namespace wf {

// The strip at the foot of the editor while an import is read: what is imported, how far it
// has come, and a Cancel button. Part of the window, so it never takes focus from another app.
class ImportProgressBar : public QFrame {
    Q_OBJECT
public:
    explicit ImportProgressBar(QWidget* parent);

    void showFor(const QString& fileName);
    // Thousandths done, or ImportProgress::kUnknown for a busy bar.
    void setPermille(int permille);

signals:
    void cancelRequested();

private:
    QLabel* m_caption = nullptr;
    QProgressBar* m_bar = nullptr;
};

} // namespace wf
