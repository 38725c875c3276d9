/*
 * Picks the reader for a chosen file and returns that reader's result. The first significant
 * character splits the cases: a bracket means the program's own list, a brace leads to checks of
 * the JSON content, and anything else is judged by file name, neighbouring file and YAML content.
 * Whatever no check claims goes to the own decoder, whose result or error then stands. For AutoKey
 * the given bytes serve only to recognize the format, as the whole folder is read instead.
 */
#include "model/import/SnippetImporter.h"

#include "model/AtomicFile.h"
#include "model/import/AutoKeyImport.h"
#include "model/import/BeeftextImport.h"
#include "model/import/EspansoImport.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace wf {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr int kMaxNestingLevels = 100;

// Gives '\0' for empty or blank input, which matches neither bracket nor brace. The byte order
// mark is skipped only for this peek; the readers still get the bytes as they came.
char firstSignificant(std::string_view bytes)
{
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    const auto first = bytes.find_first_not_of(" \t\r\n");
    return first == std::string_view::npos ? '\0' : bytes[first];
}

// The top-level member names of a JSON object, or nothing when the text is not one.
bool hasMember(std::string_view bytes, const char* name)
{
    // Throwing from the callback stops the parse as soon as the nesting passes the limit. That and
    // malformed JSON both end in the catch as "no such member", so the caller goes on to its next
    // check instead of failing here.
    try {
        const Json root = Json::parse(bytes, [](int depth, Json::parse_event_t, Json&) {
            if (depth > kMaxNestingLevels) {
                throw std::length_error("nested too deeply");
            }
            return true;
        });
        return root.is_object() && root.contains(name);
    } catch (const std::exception&) {
        return false;
    }
}

// The comparison is exact, so case counts: ".YAML" does not match ".yaml".
bool hasExtension(const fs::path& file, std::initializer_list<const char*> extensions)
{
    const std::string extension = file.extension().string();
    for (const char* candidate : extensions) {
        if (extension == candidate) {
            return true;
        }
    }
    return false;
}

// "<name>.txt" is an AutoKey phrase when ".<name>.json" beside it says so.
bool isAutoKeyPhraseText(const fs::path& file)
{
    if (!hasExtension(file, {".txt"})) {
        return false;
    }
    std::string name = ".";
    name.append(file.stem().string()).append(".json");
    const fs::path settings = file.parent_path() / name;
    // When this read gives nothing, the text file is not taken for a phrase.
    const auto bytes = AtomicFile::read(settings);
    return bytes && AutoKeyImport::recognizes(settings, *bytes);
}

std::variant<ImportedList, DecodeError> own(std::string_view bytes)
{
    auto decoded = SnippetCodec::decodeList(bytes);
    if (auto* error = std::get_if<DecodeError>(&decoded)) {
        return std::move(*error);
    }
    return ImportedList{.format = std::string(SnippetImporter::kOwnFormat),
                        .snippets = std::move(std::get<std::vector<Snippet>>(decoded)),
                        .skipped = {}};
}

} // namespace

std::variant<ImportedList, DecodeError> SnippetImporter::decode(const fs::path& file, std::string_view bytes)
{
    const char first = firstSignificant(bytes);
    if (first == '[') {
        return own(bytes);
    }
    if (first == '{') {
        if (AutoKeyImport::recognizes(file, bytes)) {
            return AutoKeyImport::readFolder(file.parent_path());
        }
        // The order decides for a file with both members: one with "combos" and "matches" is read
        // as Beeftext.
        if (hasMember(bytes, "combos")) {
            return BeeftextImport::read(bytes);
        }
        if (hasMember(bytes, "matches")) {
            return EspansoImport::read(bytes);
        }
        return own(bytes);
    }
    // Asked before the YAML checks, because a phrase is free text and could itself look like a
    // match file.
    if (isAutoKeyPhraseText(file)) {
        return AutoKeyImport::readFolder(file.parent_path());
    }
    // A YAML extension settles the format, so errors come from the espanso reader. Under other
    // names the content must first prove to be a match file, or the own decoder gets it.
    if (hasExtension(file, {".yml", ".yaml"})) {
        return EspansoImport::read(bytes);
    }
    if (auto espanso = EspansoImport::readIfMatchFile(bytes)) {
        return std::move(*espanso);
    }
    return own(bytes);
}

} // namespace wf
