#pragma once

namespace wf {

// Whether the program may watch the keyboard and post key events.
class AccessPermission {
public:
    virtual ~AccessPermission() = default;
    // With prompt, the platform may also ask the user for the access.
    virtual bool isProcessTrusted(bool prompt) = 0;
};

} // namespace wf
