#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>

struct xcb_connection_t;

namespace wf {

// Sees the requests for our clipboard and primary selection on the toolkit's connection before
// the toolkit answers them, so we know who asked for what; it answers them as ever.
class SelectionRequestFilter final : public QAbstractNativeEventFilter {
public:
    enum class Asked { text, other };

    explicit SelectionRequestFilter(xcb_connection_t* connection);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Called with the requesting window and what it asked for.
    std::function<void(std::uint32_t requestor, Asked asked)> onRequest;

private:
    std::uint32_t atom(const char* name);

    xcb_connection_t* m_connection;
    std::uint32_t m_clipboard = 0;
    std::uint32_t m_textTargets[6] = {};
};

} // namespace wf
