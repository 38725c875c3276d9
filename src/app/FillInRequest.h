#pragma once

#include "engine/FillInTemplate.h"
#include "model/Snippet.h"
#include "text/CaseMapping.h"

#include <cstdint>
#include <functional>

namespace wf {

// A snippet that asks for fields before it goes in: its copy as it was when it fired, what it
// asks, and how many characters of abbreviation still stand before the caret (0 when chosen
// from the picker), and the spelling it was typed in, which the text follows.
struct FillInRequest {
    Snippet snippet;
    FillInTemplate form;
    std::int64_t deleting = 0;
    text::CaseMapping::Form typedCase = text::CaseMapping::Form::asStored;
};

using FillInHandler = std::function<void(FillInRequest request)>;

} // namespace wf
