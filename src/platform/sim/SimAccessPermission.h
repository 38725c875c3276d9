#pragma once

#include "platform/AccessPermission.h"

#include <cstdint>

namespace wf {

// The input-access permission as a switch the test flips; counts the requests it showed.
class SimAccessPermission : public AccessPermission {
public:
    bool hasInputAccess(bool prompt) override;

    bool granted() const { return m_granted; }
    void setGranted(bool granted) { m_granted = granted; }
    // Requests shown to the user: queries with prompt while access was missing.
    std::int64_t promptsShown() const { return m_promptsShown; }

private:
    bool m_granted = false;
    std::int64_t m_promptsShown = 0;
};

} // namespace wf
