#pragma once

#include "platform/FocusedApp.h"

namespace wf {

// The application a test says has the focus.
class SimFocusedApp : public FocusedApp {
public:
    void setCurrent(std::optional<AppIdentity> app);
    // How often current() was asked, so a test can see that an empty list asks nothing.
    int questions() const { return m_questions; }

    std::optional<AppIdentity> current() override;
    std::optional<AppIdentity> lastOther() override { return m_current; }

private:
    std::optional<AppIdentity> m_current;
    int m_questions = 0;
};

} // namespace wf
