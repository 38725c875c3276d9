#pragma once

#include "platform/UrlOpener.h"

#include <string>
#include <vector>

namespace wf {

// Records every address it was asked to open.
class SimUrlOpener : public UrlOpener {
public:
    bool openUrl(const std::string& address) override;

    const std::vector<std::string>& opened() const { return m_opened; }

private:
    std::vector<std::string> m_opened;
};

} // namespace wf
