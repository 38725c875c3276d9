#include "ui/SaveFailureNotice.h"

namespace wf {

SaveFailureNotice::SaveFailureNotice(SnippetStore& store, QObject* parent) : QObject(parent), m_store(store)
{
    // The store tells only of a change of state, so each failure state is told once.
    m_subscription = m_store.saveStateChanged().subscribe([this] {
        if (const auto& error = m_store.saveError()) {
            emit failed(QStringLiteral("Wrenfold could not save your snippets"),
                        QString::fromStdString(error->description()));
        }
    });
}

} // namespace wf
