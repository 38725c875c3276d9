#pragma once

#include "platform/WindowFocus.h"

#include <QObject>
#include <QString>

#include <functional>

namespace wf {

// The way back from one of the program's windows to the window the user was typing in: the
// focus goes back, and the text goes in only once it is there.
class FocusReturn {
public:
    FocusReturn() = delete;

    // Runs `insert` once the window has the focus again, or at once without a way to move the
    // focus; when it does not come back, `failed` gets a message ending with what to do
    // `again` ("type the abbreviation again"). Nothing runs once `guard` is gone.
    static void thenInsert(WindowFocus* focus, QObject* guard, std::function<void()> insert,
                           std::function<void(const QString&)> failed, const QString& again);
};

} // namespace wf
