#pragma once

namespace wf {

// Whether the clipboard may be given back, once its time has come.
struct RestoreStep {
    enum class Kind {
        now,
        // Look at the focus again after `seconds`.
        askAgain,
        // Give it back after `seconds`, asking nothing more.
        after,
    };
    Kind kind = Kind::now;
    double seconds = 0;
    bool operator==(const RestoreStep&) const = default;
};

} // namespace wf
