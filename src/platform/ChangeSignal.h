/*
 * Keeps the handlers in a map that the signal owns and each subscription refers to weakly, so
 * either side may be destroyed first. Subscribing adds a handler under a fresh id, and the
 * returned object removes it again when disconnected, overwritten or destroyed. Handlers run in
 * the order they subscribed, since ids grow and the map is sorted. Nothing here locks, so use from
 * several threads needs outside synchronization.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace wf {

// A change notice of the core's own: observers subscribe, the owner calls notify().
class ChangeSignal {
public:
    using Handler = std::function<void()>;

    // Keeps a handler connected for as long as it lives.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        // The members take their defaults first, so the assignment finds no old handler to
        // disconnect.
        Subscription(Subscription&& other) noexcept { *this = std::move(other); }
        Subscription& operator=(Subscription&& other) noexcept
        {
            if (this != &other) {
                // The handler held so far must go first; once its id is overwritten, nothing could
                // remove it.
                disconnect();
                m_handlers = std::move(other.m_handlers);
                m_id = other.m_id;
                other.m_handlers.reset();
            }
            return *this;
        }
        ~Subscription() { disconnect(); }

        void disconnect()
        {
            // The lock fails once the signal is gone or after an earlier disconnect, so repeated
            // calls do nothing.
            if (auto handlers = m_handlers.lock()) {
                handlers->erase(m_id);
            }
            m_handlers.reset();
        }

    private:
        friend class ChangeSignal;
        Subscription(std::weak_ptr<std::map<std::uint64_t, Handler>> handlers, std::uint64_t id)
            : m_handlers(std::move(handlers)), m_id(id)
        {
        }
        std::weak_ptr<std::map<std::uint64_t, Handler>> m_handlers;
        std::uint64_t m_id = 0;
    };

    [[nodiscard]] Subscription subscribe(Handler handler)
    {
        // Ids are not reused, so notify cannot mistake a newer handler for one removed during the
        // round.
        const auto id = m_nextId++;
        m_handlers->emplace(id, std::move(handler));
        return Subscription(m_handlers, id);
    }

    void notify() const
    {
        // A copy, so a handler may subscribe or disconnect while being called.
        const auto handlers = *m_handlers;
        for (const auto& [id, handler] : handlers) {
            // Skips a handler that an earlier one in this round disconnected, though the copy
            // still holds it. One subscribed during the round is not in the copy and waits for the
            // next call.
            if (m_handlers->count(id) != 0) {
                handler();
            }
        }
    }

private:
    std::shared_ptr<std::map<std::uint64_t, Handler>> m_handlers =
        std::make_shared<std::map<std::uint64_t, Handler>>();
    std::uint64_t m_nextId = 1;
};

} // namespace wf
