#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace wf::test {

// Keys and clicks from another X client, as a user's keyboard or mouse would send them.
inline void xdotool(const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString();
}

// Runs the Qt event queue until `done` holds; false when it still does not after `milliseconds`.
template <typename Predicate> bool pumpUntil(Predicate done, int milliseconds = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace wf::test
