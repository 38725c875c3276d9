#pragma once

#include "platform/LoginItem.h"

#include <cstdint>
#include <optional>
#include <string>

namespace wf {

// A login item whose status and failures the test scripts.
class SimLoginItem : public LoginItem {
public:
    std::int64_t status() override { return m_status; }
    std::optional<PlatformError> registerItem() override;
    std::optional<PlatformError> unregisterItem() override;

    void setStatus(std::int64_t status) { m_status = status; }
    // The status a successful registration reads back (enabled, or an entry that starts nothing).
    void setStatusAfterRegister(std::int64_t status) { m_statusAfterRegister = status; }
    // While set, registering and unregistering fail with this description and change nothing.
    void setFailure(std::optional<std::string> description) { m_failure = std::move(description); }

private:
    std::int64_t m_status = kStatusNotRegistered;
    std::int64_t m_statusAfterRegister = kStatusEnabled;
    std::optional<std::string> m_failure;
};

} // namespace wf
