#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace wf {

// A warning over a window, in plain text (names from files are never read as markup), that
// frees itself when closed.
class WarningAlert {
public:
    // Not yet shown: the caller may set its modality first.
    static QMessageBox* create(QWidget* parent, const QString& text, const QString& details);
};

} // namespace wf
