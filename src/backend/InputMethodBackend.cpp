#include "backend/InputMethodBackend.h"

namespace wf {

InputMethodBackend::InputMethodBackend(LinkService& link) : m_access(link) {}

InputServices InputMethodBackend::inputServices()
{
    return {m_idle, m_idle, m_idle, m_idle, m_idle, m_access, m_focusedApp};
}

} // namespace wf
