#pragma once

#include "imcore/FieldState.h"

#include <cstdint>
#include <optional>
#include <string_view>

// Reading a text field's reported state.
namespace wf::im {

// Never expanded: a password or PIN field, or one whose text is all U+25CF (how some toolkits
// report a hidden entry without saying its purpose).
bool isSecretField(const FieldState& field);

// The text before the caret, or none when the app reports no surrounding text, a selection is
// open, or the caret lies outside the text.
std::optional<std::string_view> textBeforeCaret(const FieldState& field);

// Unicode scalars in UTF-8 text (each lead byte or stray byte counts once).
std::int64_t scalarCount(std::string_view utf8);

} // namespace wf::im
