#pragma once

struct _XDisplay;

namespace wf {

// What happens when the X server goes away. Xlib ends the process with exit() on whichever thread
// saw the loss, and exit() on a thread other than the main one runs the exit hooks there, where the
// pending save is not made, while the main thread goes on. So only the main thread ends the process:
// a connection that another thread uses hands the ending over to it and lets that thread's calls fail.
class X11ConnectionLoss {
public:
    // Takes over from the toolkit's process-wide handler, which ends the process itself; on the main
    // thread, once the toolkit has made its own connection.
    static void takeOver();
    // The display's loss, seen on another thread, ends the process on the main thread.
    static void endOnMainThread(_XDisplay* display);
};

} // namespace wf
