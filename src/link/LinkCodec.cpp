/*
 * Translates between the link's message structs and their JSON text. Each encode() starts from
 * envelope(), adds its members and finishes in dump(). Each decoder first sends the bytes through
 * open(), which settles size, encoding, depth and envelope, then reads members through typed
 * lookups and returns the first fault as a LinkError. Optional members may be absent, but one that
 * is present with the wrong type refuses the message. The bounds are applied on decoding only, and
 * no state is kept between calls.
 */
#include "link/LinkCodec.h"

#include "text/Utf.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

namespace wf::link {

namespace {

using Json = nlohmann::json;

// These texts travel on the link and open() compares them exactly, so a changed one is refused by
// a peer that still has the former text.
constexpr std::string_view kStateKind = "state";
constexpr std::string_view kHelloKind = "hello";
constexpr std::string_view kExpansionKind = "expansion";
constexpr std::string_view kPickerRequestKind = "pickerRequest";
constexpr std::string_view kPickerChoiceKind = "pickerChoice";
constexpr std::string_view kFillInRequestKind = "fillInRequest";
constexpr std::string_view kFocusKind = "focus";
constexpr std::string_view kClipboardKind = "clipboard";
// Far beyond any screen, and safe to add up in 32 bits.
constexpr std::int64_t kMinCoordinate = -1000000;
constexpr std::int64_t kMaxCoordinate = 1000000;

std::string dump(const Json& json)
{
    // Indent -1 gives compact output on one line. The replace handler writes U+FFFD for bytes that
    // are not UTF-8, where the library's default would throw out of encode().
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json envelope(std::string_view kind)
{
    // A list of pairs that each begin with a text becomes a JSON object, here the two members
    // open() insists on.
    return Json{{"kind", kind}, {"version", kVersion}};
}

// The message's members, or why it is not a message of this kind and version.
std::variant<Json, LinkError> open(std::string_view bytes, std::string_view kind)
{
    // The size is tested first, so it bounds the work of the checks and the parser after it. A
    // message of exactly kMaxMessageBytes passes.
    if (bytes.size() > kMaxMessageBytes) {
        return LinkError{"message larger than " + std::to_string(kMaxMessageBytes) + " bytes"};
    }
    // Tested ahead of the parser, which would report bad encoding inside a text only as a JSON
    // fault.
    if (!text::isValidUtf8(bytes)) {
        return LinkError{"message is not UTF-8"};
    }
    bool tooDeep = false;
    // Values nested past the bound are never built; the message is refused below.
    const auto keep = [&tooDeep](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxNestingLevels) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    Json json;
    // The parser's own faults are caught here, so none leaves the decoder.
    try {
        json = Json::parse(bytes.begin(), bytes.end(), keep);
    } catch (const Json::out_of_range&) {
        // A number such as 1e999 ends up here. This handler has to stand before the next one,
        // because out_of_range derives from Json::exception and would otherwise be reported as not
        // being JSON.
        return LinkError{"message holds a number too large to read"};
    } catch (const Json::exception&) {
        return LinkError{"message is not JSON"};
    }
    // Dropping a value raises no exception: parse() returns normally with a tree that lacks it,
    // and this flag is what tells. It is tested before the tree is looked at, so a cut-down
    // message is not taken for a complete one.
    if (tooDeep) {
        return LinkError{"message nested deeper than " + std::to_string(kMaxNestingLevels) + " levels"};
    }
    if (!json.is_object()) {
        return LinkError{"message is not a JSON object"};
    }
    const auto version = json.find("version");
    // The type is tested before the value is read, since get() on a text would throw and this is
    // past the try block. A version written as a fraction, such as 1.0, is not an integer and is
    // refused. The kind below is read in the same order.
    if (version == json.end() || !version->is_number_integer() || version->get<std::int64_t>() != kVersion) {
        return LinkError{"message is not of link version " + std::to_string(kVersion)};
    }
    const auto found = json.find("kind");
    if (found == json.end() || !found->is_string() || found->get_ref<const std::string&>() != kind) {
        return LinkError{"message is not a " + std::string(kind) + " message"};
    }
    return json;
}

// Gives nothing both for an absent member and for one that is not true or false. Callers that
// allow absence ask contains() first, to tell the two apart.
std::optional<bool> boolean(const Json& json, const char* name)
{
    const auto found = json.find(name);
    if (found == json.end() || !found->is_boolean()) {
        return std::nullopt;
    }
    return found->get<bool>();
}

// Points into json instead of copying, so the result is good only while that value lives
// unchanged. The decoders keep their opened message until they return and copy what they hand
// back. Null stands for absent or not a text.
const std::string* string(const Json& json, const char* name)
{
    const auto found = json.find(name);
    if (found == json.end() || !found->is_string()) {
        return nullptr;
    }
    return &found->get_ref<const std::string&>();
}

// Worded so that a caller can add to it: decodeState() appends "or is empty" for its list, while
// decodeFocus() uses it as it is.
std::string programProblem(std::string_view what)
{
    return std::string(what) + " is not a program name (text of at most " + std::to_string(kMaxProgramBytes) +
           " bytes, no control characters)";
}

} // namespace

std::string LinkCodec::encode(const StateMessage& message)
{
    Json json = envelope(kStateKind);
    json["paused"] = message.paused;
    json["backendActive"] = message.backendActive;
    Json snippets = Json::array();
    for (const auto& snippet : message.snippets) {
        Json element{{"id", snippet.id.toString()},
                     {"abbreviation", snippet.abbreviation},
                     {"content", snippet.content}};
        // Optional, like the file's member: a component of the last release reads the rest.
        if (snippet.matchCase) {
            element["matchCase"] = true;
        }
        snippets.push_back(std::move(element));
    }
    json["snippets"] = std::move(snippets);
    // Left out when empty. decodeState() then leaves the member of its new message untouched, so
    // both ends read absence as no shortcut.
    if (!message.pickerShortcut.empty()) {
        json["pickerShortcut"] = message.pickerShortcut;
    }
    if (!message.excludedPrograms.empty()) {
        json["excludedPrograms"] = message.excludedPrograms;
    }
    // Only false is written; an absent member leaves the default of StateMessage in force at the
    // receiver. Changing that default would therefore change what existing messages mean.
    if (!message.undoWithBackspace) {
        json["undoExpansionWithBackspace"] = false;
    }
    return dump(json);
}

std::string LinkCodec::encode(const HelloMessage& message)
{
    Json json = envelope(kHelloKind);
    json["component"] = message.component;
    return dump(json);
}

std::string LinkCodec::encode(const ExpansionMessage& message)
{
    Json json = envelope(kExpansionKind);
    json["id"] = message.snippetId.toString();
    if (message.undone) {
        json["undone"] = true;
    }
    return dump(json);
}

std::variant<StateMessage, LinkError> LinkCodec::decodeState(std::string_view bytes)
{
    auto opened = open(bytes, kStateKind);
    if (auto* error = std::get_if<LinkError>(&opened)) {
        // The move is spelled out because the error sits inside another variant type and would be
        // copied otherwise.
        return std::move(*error);
    }
    const Json& json = std::get<Json>(opened);
    StateMessage message;
    const auto paused = boolean(json, "paused");
    const auto backendActive = boolean(json, "backendActive");
    // Both are required, with no default: a message that leaves either unsaid is refused whole.
    if (!paused || !backendActive) {
        return LinkError{"state message lacks \"paused\" or \"backendActive\" (true or false)"};
    }
    message.paused = *paused;
    message.backendActive = *backendActive;
    if (json.contains("undoExpansionWithBackspace")) {
        const auto undo = boolean(json, "undoExpansionWithBackspace");
        if (!undo) {
            return LinkError{"state message's \"undoExpansionWithBackspace\" is not true or false"};
        }
        message.undoWithBackspace = *undo;
    }
    const auto snippets = json.find("snippets");
    if (snippets == json.end() || !snippets->is_array()) {
        return LinkError{"state message lacks the \"snippets\" array"};
    }
    // Comes before the reserve below, so the count a sender chooses cannot ask for more than
    // kMaxSnippets places.
    if (snippets->size() > kMaxSnippets) {
        return LinkError{"state message has more than " + std::to_string(kMaxSnippets) + " snippets"};
    }
    message.snippets.reserve(snippets->size());
    for (std::size_t i = 0; i < snippets->size(); ++i) {
        const Json& element = (*snippets)[i];
        // Counted from 1 for the reader of the log: the element at index 0 is called "snippet 1".
        // One bad snippet refuses the whole state, so the receiver never gets a partial list.
        const std::string where = "snippet " + std::to_string(i + 1);
        if (!element.is_object()) {
            return LinkError{where + " is not an object"};
        }
        const auto* id = string(element, "id");
        const auto* abbreviation = string(element, "abbreviation");
        const auto* content = string(element, "content");
        if (!id || !abbreviation || !content) {
            return LinkError{where + " lacks \"id\", \"abbreviation\" or \"content\" (text)"};
        }
        const auto uuid = Uuid::parse(*id);
        if (!uuid) {
            return LinkError{where + ": \"id\" is not a UUID"};
        }
        // Three outcomes: absent gives false, true or false gives itself, and anything else gives
        // no value, which is refused just below.
        const auto matchCase =
            element.contains("matchCase") ? boolean(element, "matchCase") : std::optional<bool>(false);
        if (!matchCase) {
            return LinkError{where + ": \"matchCase\" is not true or false"};
        }
        // Every member given, so no fresh random id is drawn for one that is replaced at once.
        message.snippets.push_back(Snippet{*uuid, *abbreviation, {}, *content, true, 0, {}, *matchCase});
    }
    if (json.contains("pickerShortcut")) {
        const auto* shortcut = string(json, "pickerShortcut");
        // The limit counts bytes, not characters. An empty text passes and means the same as
        // leaving the member out.
        if (!shortcut || shortcut->size() > kMaxShortcutBytes) {
            return LinkError{"state message's \"pickerShortcut\" is not a text of at most " +
                             std::to_string(kMaxShortcutBytes) + " bytes"};
        }
        message.pickerShortcut = *shortcut;
    }
    if (const auto excluded = json.find("excludedPrograms"); excluded != json.end()) {
        if (!excluded->is_array() || excluded->size() > kMaxExcludedPrograms) {
            return LinkError{"state message's \"excludedPrograms\" is not an array of at most " +
                             std::to_string(kMaxExcludedPrograms) + " names"};
        }
        for (std::size_t i = 0; i < excluded->size(); ++i) {
            const Json& name = (*excluded)[i];
            // Emptiness needs its own test because isProgramName() accepts an empty name. The type
            // test stands first, since get_ref() throws on a value that is not a text.
            if (!name.is_string() || name.get_ref<const std::string&>().empty() ||
                !LinkCodec::isProgramName(name.get_ref<const std::string&>())) {
                return LinkError{programProblem("excluded program " + std::to_string(i + 1)) +
                                 " or is empty"};
            }
            message.excludedPrograms.push_back(name.get<std::string>());
        }
    }
    return message;
}

std::variant<HelloMessage, LinkError> LinkCodec::decodeHello(std::string_view bytes)
{
    auto opened = open(bytes, kHelloKind);
    if (auto* error = std::get_if<LinkError>(&opened)) {
        return std::move(*error);
    }
    const auto* component = string(std::get<Json>(opened), "component");
    // Null is tested first, as the later conditions read through the pointer.
    if (!component || component->empty() || component->size() > kMaxComponentNameBytes) {
        return LinkError{"hello message lacks a \"component\" name of 1 to " +
                         std::to_string(kMaxComponentNameBytes) + " bytes"};
    }
    return HelloMessage{*component};
}

std::variant<ExpansionMessage, LinkError> LinkCodec::decodeExpansion(std::string_view bytes)
{
    auto opened = open(bytes, kExpansionKind);
    if (auto* error = std::get_if<LinkError>(&opened)) {
        return std::move(*error);
    }
    const Json& json = std::get<Json>(opened);
    const auto* id = string(json, "id");
    // A missing id, one that is not a text and one that does not parse all end as no value, and so
    // share one refusal.
    const auto uuid = id ? Uuid::parse(*id) : std::nullopt;
    if (!uuid) {
        return LinkError{"expansion message lacks an \"id\" that is a UUID"};
    }
    const auto undone = json.contains("undone") ? boolean(json, "undone") : std::optional<bool>(false);
    if (!undone) {
        return LinkError{"expansion message's \"undone\" is not true or false"};
    }
    return ExpansionMessage{*uuid, *undone};
}

std::string LinkCodec::encode(const PickerRequestMessage& message)
{
    Json json = envelope(kPickerRequestKind);
    json["request"] = message.requestId;
    // Without a known caret the member is left out; caretOf() reads that as no caret, not as an
    // error.
    if (message.caret) {
        json["caret"] =
            Json::array({message.caret->x, message.caret->y, message.caret->width, message.caret->height});
    }
    return dump(json);
}

std::string LinkCodec::encode(const FillInRequestMessage& message)
{
    Json json = envelope(kFillInRequestKind);
    json["request"] = message.requestId;
    json["id"] = message.snippetId.toString();
    if (message.caret) {
        json["caret"] =
            Json::array({message.caret->x, message.caret->y, message.caret->width, message.caret->height});
    }
    return dump(json);
}

std::string LinkCodec::encode(const PickerChoiceMessage& message)
{
    Json json = envelope(kPickerChoiceKind);
    json["request"] = message.requestId;
    // A closed picker has no choice to report, so the message ends here without id and content.
    // decodePickerChoice() does not ask for them in that case.
    if (message.closed) {
        json["closed"] = true;
        return dump(json);
    }
    json["id"] = message.snippetId.toString();
    json["content"] = message.content;
    return dump(json);
}

namespace {

// Null covers a request that is absent, not a text, empty or longer than kMaxRequestIdBytes. The
// pointer leads into json and lives no longer than it does.
const std::string* requestIdOf(const Json& json)
{
    const auto* request = string(json, "request");
    return request && !request->empty() && request->size() <= kMaxRequestIdBytes ? request : nullptr;
}

bool isCoordinate(const Json& n)
{
    // Read as signed, an unsigned number past the signed range would come out negative.
    if (n.is_number_unsigned()) {
        // The parser stores whole numbers without a minus sign as unsigned, so the usual
        // coordinates are settled here. Read as signed, 18446744073709551615 would be -1 and pass
        // for a coordinate. Negative numbers go on to the signed test below, and fractions fail
        // it.
        return n.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMaxCoordinate);
    }
    return n.is_number_integer() && n.get<std::int64_t>() >= kMinCoordinate &&
           n.get<std::int64_t>() <= kMaxCoordinate;
}

// The caret member, when there is one; a present member that is no caret is an error.
std::variant<std::optional<CaretRect>, LinkError> caretOf(const Json& json, std::string_view kind)
{
    const auto caret = json.find("caret");
    if (caret == json.end()) {
        // Absence is a success that holds an empty optional, distinct from the LinkError
        // alternative.
        return std::optional<CaretRect>{};
    }
    const bool fourIntegers =
        caret->is_array() && caret->size() == 4 && std::all_of(caret->begin(), caret->end(), isCoordinate);
    // fourIntegers has to come first: it proves that places 2 and 3 exist and are numbers. [10,
    // 20, 0, 18] passes with its zero width, while [10, 20, -1, 18] is refused. The position
    // itself may be negative.
    if (!fourIntegers || (*caret)[2].get<std::int64_t>() < 0 || (*caret)[3].get<std::int64_t>() < 0) {
        return LinkError{std::string(kind) + " message's \"caret\" is not [x, y, width, height] in pixels"};
    }
    // isCoordinate() has held each number within a million of zero, so reading it as 32 bits loses
    // nothing.
    return std::optional<CaretRect>{
        CaretRect{(*caret)[0].get<std::int32_t>(), (*caret)[1].get<std::int32_t>(),
                  (*caret)[2].get<std::int32_t>(), (*caret)[3].get<std::int32_t>()}};
}

std::string requestIdProblem(std::string_view kind)
{
    return std::string(kind) + " message lacks a \"request\" of 1 to " + std::to_string(kMaxRequestIdBytes) +
           " bytes";
}

} // namespace

std::variant<PickerRequestMessage, LinkError> LinkCodec::decodePickerRequest(std::string_view bytes)
{
    auto opened = open(bytes, kPickerRequestKind);
    if (auto* error = std::get_if<LinkError>(&opened)) {
        return std::move(*error);
    }
    const Json& json = std::get<Json>(opened);
    const auto* request = requestIdOf(json);
    if (!request) {
        return LinkError{requestIdProblem("picker request")};
    }
    auto caret = caretOf(json, "picker request");
    if (auto* error = std::get_if<LinkError>(&caret)) {
        return std::move(*error);
    }
    return PickerRequestMessage{*request, std::get<std::optional<CaretRect>>(caret)};
}

std::variant<FillInRequestMessage, LinkError> LinkCodec::decodeFillInRequest(std::string_view bytes)
{
    auto opened = open(bytes, kFillInRequestKind);
    if (auto* error = std::get_if<LinkError>(&opened)) {
        return std::move(*error);
    }
    const Json& json = std::get<Json>(opened);
    const auto* request = requestIdOf(json);
    if (!request) {
        return LinkError{requestIdProblem("fill-in request")};
    }
    const auto* id = string(json, "id");
    const auto uuid = id ? Uuid::parse(*id) : std::nullopt;
    if (!uuid) {
        return LinkError{"fill-in request message lacks an \"id\" that is a UUID"};
    }
    auto caret = caretOf(json, "fill-in request");
    if (auto* error = std::get_if<LinkError>(&caret)) {
        return std::move(*error);
    }
    return FillInRequestMessage{*request, *uuid, std::get<std::optional<CaretRect>>(caret)};
}

std::variant<PickerChoiceMessage, LinkError> LinkCodec::decodePickerChoice(std::string_view bytes)
{
    auto opened = open(bytes, kPickerChoiceKind);
    if (auto* error = std::get_if<LinkError>(&opened)) {
        return std::move(*error);
    }
    const Json& json = std::get<Json>(opened);
    const auto* request = requestIdOf(json);
    if (!request) {
        return LinkError{requestIdProblem("picker choice")};
    }
    if (const auto closed = json.find("closed"); closed != json.end()) {
        // A wrong type is refused, while false falls through and is treated like an absent member:
        // id and content are then required.
        if (!closed->is_boolean()) {
            return LinkError{"picker choice message's \"closed\" is not true or false"};
        }
        if (closed->get<bool>()) {
            // The id and content are only fillers here, so a receiver has to look at closed before
            // using them.
            return PickerChoiceMessage{*request, Uuid{}, {}, true};
        }
    }
    const auto* id = string(json, "id");
    const auto uuid = id ? Uuid::parse(*id) : std::nullopt;
    const auto* content = string(json, "content");
    if (!uuid || !content) {
        return LinkError{"picker choice message lacks an \"id\" that is a UUID or its \"content\" (text)"};
    }
    return PickerChoiceMessage{*request, *uuid, *content, false};
}

bool LinkCodec::isProgramName(std::string_view name)
{
    // Logged and shown, so no control characters.
    return name.size() <= kMaxProgramBytes && std::none_of(name.begin(), name.end(), [](char c) {
               // Where char is signed, bytes of multi-byte UTF-8 are negative: 0xC3 would be -61,
               // below 0x20. The cast keeps such letters allowed in names.
               return static_cast<unsigned char>(c) < 0x20;
           });
}

std::string LinkCodec::encode(const FocusMessage& message)
{
    Json json = envelope(kFocusKind);
    json["program"] = message.program;
    return dump(json);
}

std::variant<FocusMessage, LinkError> LinkCodec::decodeFocus(std::string_view bytes)
{
    auto opened = open(bytes, kFocusKind);
    if (auto* error = std::get_if<LinkError>(&opened)) {
        return std::move(*error);
    }
    const auto* program = string(std::get<Json>(opened), "program");
    // An empty program passes here, unlike in the excluded list of a state message.
    if (!program || !LinkCodec::isProgramName(*program)) {
        return LinkError{programProblem("focus message's \"program\"")};
    }
    return FocusMessage{*program};
}

std::string LinkCodec::encode(const ClipboardMessage& message)
{
    Json json = envelope(kClipboardKind);
    // Tests whether there is a text, not whether it has length: an empty text is still sent as ""
    // and stays distinct from having none.
    if (message.text) {
        json["text"] = *message.text;
    }
    return dump(json);
}

std::variant<ClipboardMessage, LinkError> LinkCodec::decodeClipboard(std::string_view bytes)
{
    auto opened = open(bytes, kClipboardKind);
    if (auto* error = std::get_if<LinkError>(&opened)) {
        return std::move(*error);
    }
    const Json& json = std::get<Json>(opened);
    // No member means no text and is a valid message. A present member of another type, null
    // included, is refused below.
    if (!json.contains("text")) {
        return ClipboardMessage{};
    }
    const auto* text = string(json, "text");
    if (!text || text->size() > kMaxClipboardBytes) {
        return LinkError{"clipboard message's \"text\" is not a text of at most " +
                         std::to_string(kMaxClipboardBytes) + " bytes"};
    }
    return ClipboardMessage{*text};
}

} // namespace wf::link
