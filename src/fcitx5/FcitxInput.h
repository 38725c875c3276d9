#pragma once

#include "imcore/FieldState.h"
#include "imcore/KeyInput.h"

#include <fcitx-utils/key.h>
#include <fcitx/inputcontext.h>
#include <string>

// Fcitx5's view of a key and a field, in the input-method core's terms.
namespace wf::fcitx5 {

im::KeyInput keyInput(const fcitx::Key& key);
// The text a character key types; empty for keys that type nothing.
std::string keyText(const fcitx::Key& key);
im::FieldState fieldState(fcitx::InputContext& context);

} // namespace wf::fcitx5
