#pragma once

#include "model/SnippetStore.h"
#include "platform/ChangeSignal.h"

#include <QFrame>

class QLabel;

namespace wf {

// A line in the editor's banner area while the snippets cannot be saved: why, and where.
class SaveErrorBanner : public QFrame {
    Q_OBJECT
public:
    SaveErrorBanner(SnippetStore& store, QWidget* parent);

private:
    void redraw();

    SnippetStore& m_store;
    QLabel* m_text;
    ChangeSignal::Subscription m_subscription;
};

} // namespace wf
