#pragma once

#include <string>

namespace wf {

// Opens an address with the desktop's handler for it.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool openUrl(const std::string& address) = 0;
};

} // namespace wf
