#pragma once

#include "ibus/LayoutVariant.h"

#include <span>
#include <string_view>

namespace wf {

// Every layout the component offers an engine for, in the order IBus lists them.
std::span<const LayoutVariant> layoutVariants();

// The variant standing in for GNOME's xkb input source `sourceId` ("de", "us+dvorak"); null when
// none types exactly what that layout types.
const LayoutVariant* variantForXkbSource(std::string_view sourceId);

// The variant of the engine named `engineName`; null for a name that is not ours.
const LayoutVariant* variantForEngine(std::string_view engineName);

} // namespace wf
