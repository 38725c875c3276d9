#pragma once

#include "ibus/LayoutVariant.h"

#include <QMessageBox>

namespace wf {

// Asks before anything is added to GNOME's input sources, naming exactly what changes.
class InputSourceConsentDialog : public QMessageBox {
    Q_OBJECT
public:
    InputSourceConsentDialog(const LayoutVariant& variant, QWidget* parent);

    QPushButton* addButton() const { return m_add; }
    QPushButton* declineButton() const { return m_decline; }

private:
    QPushButton* m_add;
    QPushButton* m_decline;
};

} // namespace wf
