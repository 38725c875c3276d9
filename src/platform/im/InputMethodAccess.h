#pragma once

#include "platform/AccessPermission.h"
#include "platform/im/LinkService.h"

namespace wf {

// Input access under the input-method backend: a component of the user's input method is
// loaded and attached to the program.
class InputMethodAccess final : public AccessPermission {
public:
    explicit InputMethodAccess(const LinkService& link) : m_link(link) {}
    bool hasInputAccess(bool) override { return m_link.componentAttached(); }

private:
    const LinkService& m_link;
};

} // namespace wf
