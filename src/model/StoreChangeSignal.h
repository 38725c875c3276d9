#pragma once

#include "model/StoreChange.h"
#include "platform/ChangeSignal.h"

#include <functional>
#include <utility>

namespace wf {

// A change notice that carries what changed; handlers may change the store again while called.
class StoreChangeSignal {
public:
    using Handler = std::function<void(const StoreChange&)>;

    [[nodiscard]] ChangeSignal::Subscription subscribe(Handler handler)
    {
        return m_signal.subscribe([this, handler = std::move(handler)] { handler(*m_current); });
    }

    void notify(const StoreChange& change)
    {
        // A nested notice restores the outer one, so every handler sees its own.
        const StoreChange* outer = std::exchange(m_current, &change);
        m_signal.notify();
        m_current = outer;
    }

private:
    ChangeSignal m_signal;
    const StoreChange* m_current = nullptr;
};

} // namespace wf
