#pragma once

#include "platform/UrlOpener.h"

namespace wf {

// Opens addresses and local files with the desktop's handler (xdg-open and friends).
class QtUrlOpener final : public UrlOpener {
public:
    bool openUrl(const std::string& address) override;
};

} // namespace wf
