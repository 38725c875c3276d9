#pragma once

#include "model/Snippet.h"
#include "model/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The link between the wrenfold program and its input-method components, on the session bus.
//
// The program owns kBusName and serves kObjectPath with kInterface:
//   method  Attach(s hello) -> (s state)   a component says who it is and gets the whole state
//   method  ReportExpansion(s expansion)   a component expanded a snippet (no reply)
//   signal  StateChanged(s state)          the whole state, after every change of it
//   method  OpenPicker(s request)          a component saw the picker's shortcut (no reply)
//   signal  PickerChoice(s choice)         the snippet chosen for a component's request, or its end
//   method  OpenFillIn(s request)          a typed snippet asks for fields: show its form (no reply)
//   method  ReportFocus(s focus)           a component's field now belongs to this program (no reply)
//   signal  ClipboardChanged(s clipboard)  the clipboard's text, while a snippet places it
// A component is "attached" from its Attach call until its connection leaves the bus.
// Every argument is one JSON text, encoded and checked by LinkCodec on both ends.
namespace wf::link {

inline constexpr std::string_view kBusName = "io.github.wrenfold.Wrenfold";
inline constexpr std::string_view kObjectPath = "/io/github/wrenfold/Link";
inline constexpr std::string_view kInterface = "io.github.wrenfold.Link1";
inline constexpr std::string_view kAttachMethod = "Attach";
inline constexpr std::string_view kReportExpansionMethod = "ReportExpansion";
inline constexpr std::string_view kStateChangedSignal = "StateChanged";
inline constexpr std::string_view kOpenPickerMethod = "OpenPicker";
inline constexpr std::string_view kPickerChoiceSignal = "PickerChoice";
inline constexpr std::string_view kOpenFillInMethod = "OpenFillIn";
inline constexpr std::string_view kReportFocusMethod = "ReportFocus";
inline constexpr std::string_view kClipboardChangedSignal = "ClipboardChanged";

// Raised for any change of a message's meaning; a message of another version is dropped.
inline constexpr int kVersion = 1;

// Bounds on what either end accepts.
inline constexpr std::size_t kMaxMessageBytes = 64 * 1024 * 1024;
inline constexpr std::size_t kMaxSnippets = 200000;
inline constexpr std::size_t kMaxComponentNameBytes = 64;
inline constexpr std::size_t kMaxRequestIdBytes = 64;
inline constexpr std::size_t kMaxShortcutBytes = 64;
inline constexpr int kMaxNestingLevels = 4;
inline constexpr std::size_t kMaxExcludedPrograms = 10000;
inline constexpr std::size_t kMaxProgramBytes = 255;
inline constexpr std::size_t kMaxClipboardBytes = 1024 * 1024;

// What the program publishes: its enabled snippets (only what expanding needs), whether it is
// paused, and whether its input-method backend is the one in use.
struct StateMessage {
    bool paused = false;
    bool backendActive = false;
    std::vector<Snippet> snippets;
    // The snippet picker's shortcut ("Ctrl+Alt+Space"); empty for none. Optional on the wire.
    std::string pickerShortcut;
    // The programs (as the components report them) in which nothing expands. Optional on the wire.
    std::vector<std::string> excludedPrograms;
    // A BackSpace right after an expansion takes it back. Optional on the wire, true when missing.
    bool undoWithBackspace = true;

    friend bool operator==(const StateMessage&, const StateMessage&) = default;
};

// The clipboard's text as the program read it, for {clipboard}; none when it holds no text (or
// more than kMaxClipboardBytes of it).
struct ClipboardMessage {
    std::optional<std::string> text;

    friend bool operator==(const ClipboardMessage&, const ClipboardMessage&) = default;
};

// The program whose field has a component's focus now; empty where the framework does not say.
struct FocusMessage {
    std::string program;

    friend bool operator==(const FocusMessage&, const FocusMessage&) = default;
};

// A component introduces itself ("fcitx5", "ibus").
struct HelloMessage {
    std::string component;

    friend bool operator==(const HelloMessage&, const HelloMessage&) = default;
};

// A component replaced the abbreviation of this snippet, or, `undone`, took that back at once
// (optional on the wire).
struct ExpansionMessage {
    Uuid snippetId;
    bool undone = false;

    friend bool operator==(const ExpansionMessage&, const ExpansionMessage&) = default;
};

// Where the caret of a field is, in screen pixels, as the framework reports it.
struct CaretRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend bool operator==(const CaretRect&, const CaretRect&) = default;
};

// The request of a picker opened from the program's own menu: its choice goes into whichever
// field has the focus next, outside the program's own windows.
inline constexpr std::string_view kFocusedFieldRequest = "focused-field";

// A component asks for the picker; the answer names this request, so only the asker acts on it.
struct PickerRequestMessage {
    std::string requestId;
    // None where the field does not say.
    std::optional<CaretRect> caret;

    friend bool operator==(const PickerRequestMessage&, const PickerRequestMessage&) = default;
};

// A typed abbreviation's snippet asks for fields: the program shows its form, and answers with
// a PickerChoiceMessage for this request, its content the filled-in text.
struct FillInRequestMessage {
    std::string requestId;
    Uuid snippetId;
    // None where the field does not say.
    std::optional<CaretRect> caret;

    friend bool operator==(const FillInRequestMessage&, const FillInRequestMessage&) = default;
};

// The snippet the user chose for a request: the component renders and commits it (disabled
// snippets are not in the state, so the content comes along). Or, with `closed`, the request is
// over with nothing to insert (a form called off); optional on the wire, and such a message has
// no snippet.
struct PickerChoiceMessage {
    std::string requestId;
    Uuid snippetId;
    std::string content;
    bool closed = false;

    friend bool operator==(const PickerChoiceMessage&, const PickerChoiceMessage&) = default;
};

} // namespace wf::link
