#include "platform/x11/X11ConnectionLoss.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

// Xlib last: its macros would break the Qt headers.
#include <X11/Xlib.h>

namespace wf {

namespace {

// Xlib's handlers reach nothing but static storage.
std::thread::id gMainThread;
std::atomic<bool> gTold = false;
std::atomic<bool> gHandedOver = false;

// Returns, so that the display's own exit handler decides how the process ends.
int tellLoss(Display*)
{
    if (!gTold.exchange(true)) {
        std::fputs("Wrenfold: the connection to the X server was lost.\n", stderr);
    }
    return 0;
}

void endProcess(Display* display, void*)
{
    if (std::this_thread::get_id() == gMainThread) {
        std::exit(1);
    }
    // exit() here would run the exit hooks on this thread while the main thread goes on.
    if (!gHandedOver.exchange(true)) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { std::exit(1); }, Qt::QueuedConnection);
    }
    // Xlib keeps the display locked for an exit that does not come on this thread; the main thread
    // may still call on it, and must get a failure, not wait for ever.
    XUnlockDisplay(display);
}

} // namespace

void X11ConnectionLoss::takeOver()
{
    gMainThread = std::this_thread::get_id();
    XSetIOErrorHandler(tellLoss);
}

void X11ConnectionLoss::endOnMainThread(Display* display)
{
    XSetIOErrorExitHandler(display, endProcess, nullptr);
}

} // namespace wf
