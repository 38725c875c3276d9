#pragma once

#include <QFrame>

class QLabel;

namespace wf {

// A line in the editor's banner area about the snippets file (changed outside, merged, kept
// aside): what happened and what was kept, until the user dismisses it.
class FileNoticeBanner : public QFrame {
    Q_OBJECT
public:
    explicit FileNoticeBanner(QWidget* parent);

    void show(const QString& text);

private:
    QLabel* m_text;
};

} // namespace wf
