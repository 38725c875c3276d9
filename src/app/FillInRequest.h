#pragma once

#include "engine/FillInTemplate.h"
#include "model/Snippet.h"

#include <cstdint>
#include <functional>

namespace wf {

// A snippet that asks for fields before it goes in: its copy as it was when it fired, what it
// asks, and how many characters of abbreviation still stand before the caret (0 when chosen
// from the picker).
struct FillInRequest {
    Snippet snippet;
    FillInTemplate form;
    std::int64_t deleting = 0;
};

using FillInHandler = std::function<void(FillInRequest request)>;

} // namespace wf
