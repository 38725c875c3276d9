#include "platform/x11/SelectionRequestFilter.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <xcb/xcb.h>

namespace wf {

SelectionRequestFilter::SelectionRequestFilter(xcb_connection_t* connection) : m_connection(connection)
{
    m_clipboard = atom("CLIPBOARD");
    const char* text[] = {"UTF8_STRING",   "STRING",     "TEXT",
                          "COMPOUND_TEXT", "text/plain", "text/plain;charset=utf-8"};
    for (std::size_t i = 0; i < std::size(text); ++i) {
        m_textTargets[i] = atom(text[i]);
    }
}

std::uint32_t SelectionRequestFilter::atom(const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const std::uint32_t value = reply != nullptr ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

bool SelectionRequestFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !onRequest) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events made by SendEvent; masking it lets those match too.
    if ((event->response_type & ~0x80) != XCB_SELECTION_REQUEST) {
        return false;
    }
    const auto* request = static_cast<const xcb_selection_request_event_t*>(message);
    if (request->selection != m_clipboard && request->selection != XCB_ATOM_PRIMARY) {
        return false;
    }
    const bool text = std::find(std::begin(m_textTargets), std::end(m_textTargets), request->target) !=
                      std::end(m_textTargets);
    onRequest(request->requestor, text ? Asked::text : Asked::other);
    return false;
}

} // namespace wf
