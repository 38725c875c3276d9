#pragma once

namespace wf {

// Whether the program may watch the keyboard and change the text the user types.
class AccessPermission {
public:
    virtual ~AccessPermission() = default;
    // With prompt, the platform may also ask the user for the access.
    virtual bool hasInputAccess(bool prompt) = 0;
};

} // namespace wf
