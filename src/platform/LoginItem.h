#pragma once

#include "platform/PlatformError.h"

#include <cstdint>
#include <optional>

namespace wf {

// The entry that starts the program when the user logs in.
class LoginItem {
public:
    static constexpr std::int64_t kStatusNotRegistered = 0;
    static constexpr std::int64_t kStatusEnabled = 1;
    static constexpr std::int64_t kStatusNotFound = 2;

    virtual ~LoginItem() = default;
    virtual std::int64_t status() = 0;
    virtual std::optional<PlatformError> registerItem() = 0;
    virtual std::optional<PlatformError> unregisterItem() = 0;
};

} // namespace wf
