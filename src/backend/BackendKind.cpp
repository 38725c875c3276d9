/*
 * Gives each backend a name and finds the backend by that name, comparing with the same function's
 * result so that both directions agree; the match is exact, capitals included.
 */
#include "backend/BackendKind.h"

namespace wf {

std::string_view backendName(BackendKind kind)
{
    switch (kind) {
    case BackendKind::x11:
        return "x11";
    case BackendKind::inputMethod:
        return "input-method";
    }
    return "x11";
}

std::optional<BackendKind> backendFromName(std::string_view name)
{
    for (const BackendKind kind : {BackendKind::x11, BackendKind::inputMethod}) {
        if (name == backendName(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

} // namespace wf
