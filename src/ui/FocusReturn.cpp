#include "ui/FocusReturn.h"

#include <QPointer>

#include <utility>

namespace wf {

void FocusReturn::thenInsert(WindowFocus* focus, QObject* guard, std::function<void()> insert,
                             std::function<void(const QString&)> failed, const QString& again)
{
    if (focus == nullptr) {
        insert();
        return;
    }
    focus->giveBack([guard = QPointer<QObject>(guard), insert = std::move(insert), failed = std::move(failed),
                     again](bool returned) {
        if (!guard) {
            return;
        }
        if (returned) {
            insert();
        } else {
            failed(QStringLiteral(
                       "The window you were typing in did not take the keyboard focus back, so Wrenfold "
                       "inserted nothing. Click into it and %1.")
                       .arg(again));
        }
    });
}

} // namespace wf
