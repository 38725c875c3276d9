#pragma once

#include <cstdint>
#include <functional>

namespace wf {

// Which window had the keyboard focus before one of the program's own took it, and the way back.
class WindowFocus {
public:
    virtual ~WindowFocus() = default;
    // Notes the window that has the focus now.
    virtual void remember() = 0;
    // Gives the focus to one of the program's own windows, by its native id.
    virtual void take(std::uint64_t nativeWindow) = 0;
    // Gives the focus back to the remembered window; done(true) once it has it again, done(false)
    // when it is gone or did not take it in time.
    virtual void giveBack(std::function<void(bool returned)> done) = 0;
};

} // namespace wf
