/*
 * Turns a folder of AutoKey phrases into a list of snippets, and tells whether a single file looks
 * like AutoKey settings. A folder is read in two passes: the first gathers and sorts the settings
 * files, the second parses each one, loads the text file beside it and renders its macros as
 * placeholders. Two outcomes are kept apart throughout: a DecodeError gives up the whole import,
 * while an entry in `skipped` drops one item with its reason. All reads of one import draw on a
 * shared byte budget, so the order of files decides where that budget runs out.
 */
#include "model/import/AutoKeyImport.h"

#include "model/import/ForeignDateFormat.h"
#include "model/import/ImportBytes.h"
#include "model/import/ImportedContent.h"
#include "text/Utf.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace wf {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::json;

constexpr int kMaxNestingLevels = 100;
constexpr std::string_view kSettingsSuffix = ".json";

std::string inQuotes(std::string_view text)
{
    // Appended piece by piece: GCC 12 at -O3 warns wrongly about the operator+ chain.
    std::string quoted = "\u201C";
    quoted.append(text).append("\u201D");
    return quoted;
}

// Gives the root object, or nothing with the cause in `problem`, worded to follow a file name.
// `problem` may be null, as when recognizes() needs no more than a yes or no.
std::optional<Json> parsedObject(std::string_view bytes, std::string* problem)
{
    try {
        // The callback sees each value as it is parsed, so too deep a document is abandoned midway
        // by the throw instead of being built first. Returning true keeps the value.
        Json root = Json::parse(bytes, [](int depth, Json::parse_event_t, Json&) {
            if (depth > kMaxNestingLevels) {
                throw std::length_error("nested too deeply");
            }
            return true;
        });
        if (root.is_object()) {
            return root;
        }
        if (problem != nullptr) {
            *problem = "is not a JSON object";
        }
    } catch (const Json::parse_error& error) {
        if (problem != nullptr) {
            *problem = "is not valid JSON (at byte " + std::to_string(error.byte) + ")";
        }
    } catch (const Json::out_of_range& error) {
        if (problem != nullptr) {
            *problem = "holds a number too large to read";
        }
    } catch (const std::length_error&) {
        if (problem != nullptr) {
            *problem = "is nested too deeply (more than " + std::to_string(kMaxNestingLevels) + " levels)";
        }
    } catch (const Json::exception& error) {
        // parse_error and out_of_range derive from this type, so their handlers have to stand
        // above it or their more exact messages would be lost.
        if (problem != nullptr) {
            *problem = "could not be read as JSON";
        }
    }
    return std::nullopt;
}

std::string typeOf(const Json& settings)
{
    const auto type = settings.find("type");
    // A missing "type" and one that is not a string both give an empty text, which matches none of
    // the types the callers compare with.
    return type != settings.end() && type->is_string() ? type->get<std::string>() : "";
}

// The phrase text with <cursor> and <date format=...> macros as placeholders.
bool render(const std::string& phrase, ImportedContent& content, std::string& reason)
{
    static const std::vector<std::string> kOtherMacros{"script", "system", "file", "choice"};
    bool cursorPlaced = false;
    for (std::size_t i = 0; i < phrase.size();) {
        // A "<" with no ">" after it counts as plain text, like every other character.
        const std::size_t close = phrase[i] == '<' ? phrase.find('>', i) : std::string::npos;
        if (close == std::string::npos) {
            content.addText(phrase[i++]);
            continue;
        }
        // For "<date format=%H:%M>" the macro is "date format=%H:%M", the name is "date" and the
        // format handed on is "%H:%M".
        const std::string macro = phrase.substr(i + 1, close - i - 1);
        const std::string name = macro.substr(0, macro.find(' '));
        if (macro == "cursor") {
            if (!cursorPlaced) {
                content.addPlaceholder("{cursor}");
            }
            // A later <cursor> is dropped without a trace in the text, as the content gets one
            // cursor placeholder at most.
            cursorPlaced = true;
        } else if (name == "date" && macro.rfind("date format=", 0) == 0) {
            const std::string format = macro.substr(std::string_view("date format=").size());
            const auto text = ForeignDateFormat::templateOfStrftime(format, 0, reason);
            if (!text) {
                return false;
            }
            content.append(*text);
        } else if (name.size() < macro.size() &&
                   std::find(kOtherMacros.begin(), kOtherMacros.end(), name) != kOtherMacros.end()) {
            reason = "uses the macro <" + name + ">";
            return false;
        } else {
            // Anything else in angle brackets, such as "<b>", is ordinary text and is kept with
            // its brackets.
            content.addText(std::string_view(phrase).substr(i, close - i + 1));
        }
        i = close + 1;
    }
    return true;
}

// The phrase's settings file: ".<name>.json" beside "<name>.txt".
bool isSettingsName(const fs::path& file)
{
    const std::string name = file.filename().string();
    // The size test asks for at least one character between the dot and the suffix, so ".a.json"
    // passes and "..json" does not. It also keeps the subtraction in the next condition from
    // wrapping around.
    return name.size() > 1 + kSettingsSuffix.size() && name.front() == '.' &&
           name.compare(name.size() - kSettingsSuffix.size(), kSettingsSuffix.size(), kSettingsSuffix) == 0 &&
           name != ".folder.json";
}

struct Phrase {
    std::vector<std::string> abbreviations;
    std::string description;
};

// The abbreviations a phrase's settings hold: a list in current versions, one text in old ones.
std::optional<std::string> readPhrase(const Json& settings, Phrase& phrase)
{
    // Returns nothing on success and a description of the fault otherwise. A phrase without
    // abbreviations is a success too: `abbreviations` stays empty and readFolder() skips the
    // phrase.
    if (const auto description = settings.find("description"); description != settings.end()) {
        if (!description->is_string()) {
            return "\"description\" is not a text";
        }
        phrase.description = description->get<std::string>();
    }
    const auto abbreviation = settings.find("abbreviation");
    if (abbreviation == settings.end() || abbreviation->is_null()) {
        return std::nullopt;
    }
    if (!abbreviation->is_object()) {
        return "\"abbreviation\" is not an object";
    }
    // When the list is present it decides alone, even if it is empty; the single text is looked at
    // just when there is no list. Empty abbreviations are dropped in both forms.
    if (const auto list = abbreviation->find("abbreviations"); list != abbreviation->end()) {
        if (!list->is_array()) {
            return "\"abbreviation\": \"abbreviations\" is not a list";
        }
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (!(*list)[i].is_string()) {
                return "\"abbreviation\": \"abbreviations\" item " + std::to_string(i + 1) + " is not a text";
            }
            if (!(*list)[i].get<std::string>().empty()) {
                phrase.abbreviations.push_back((*list)[i].get<std::string>());
            }
        }
    } else if (const auto single = abbreviation->find("abbreviation");
               single != abbreviation->end() && !single->is_null()) {
        if (!single->is_string()) {
            return "\"abbreviation\": \"abbreviation\" is not a text";
        }
        if (!single->get<std::string>().empty()) {
            phrase.abbreviations.push_back(single->get<std::string>());
        }
    }
    return std::nullopt;
}

} // namespace

bool AutoKeyImport::recognizes(const fs::path& file, std::string_view bytes)
{
    // Name and size are tested before the content, so a file that fails them is never parsed.
    // Unlike readFolder(), this accepts ".folder.json" as well.
    if ((!isSettingsName(file) && file.filename() != ".folder.json") ||
        bytes.size() > AutoKeyImport::kMaxSettingsBytes) {
        return false;
    }
    const auto settings = parsedObject(bytes, nullptr);
    if (!settings) {
        return false;
    }
    const std::string type = typeOf(*settings);
    return type == "phrase" || type == "script" || type == "folder";
}

std::variant<ImportedList, DecodeError> AutoKeyImport::readFolder(const fs::path& folder,
                                                                  ImportProgress* progress)
{
    std::vector<fs::path> settingsFiles;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        if (progress != nullptr && progress->isCancelled()) {
            return DecodeError{"the import was cancelled"};
        }
        if (isSettingsName(it->path()) && it->is_regular_file(error)) {
            // Tested before the push, so the list of paths cannot grow past the limit however
            // large the folder tree is.
            if (settingsFiles.size() == ImportedList::kMaxEntries) {
                return DecodeError{ImportedList::tooManyEntries()};
            }
            settingsFiles.push_back(it->path());
        }
    }
    // Covers a folder that could not be opened, where the loop body never ran, as well as a walk
    // that broke off.
    if (error) {
        return DecodeError{"the folder " + inQuotes(folder.filename().string()) +
                           " could not be read: " + error.message()};
    }
    // Directory iteration has no specified order; sorting makes the order of snippets, and which
    // fault is met first, repeatable.
    std::sort(settingsFiles.begin(), settingsFiles.end());

    ImportedList list{.format = std::string(kFormat), .snippets = {}, .skipped = {}, .withFields = 0};
    bool anyItem = false;
    // What the folder's files may add up to, as for a single file.
    std::uint64_t bytesLeft = ImportBytes::kMaxFileBytes;
    bool overLimit = false;
    // Reads a file with what is left of the budget as its limit, and charges its size on success.
    // A refusal is recorded in `overLimit`, which callers must test before the result itself,
    // since it also arrives as an ImportError.
    const auto readWithin = [&bytesLeft, &overLimit](const fs::path& file) {
        auto bytes = ImportBytes::read(file, bytesLeft);
        if (const auto* read = std::get_if<ImportBytes>(&bytes)) {
            bytesLeft -= read->view().size();
        } else {
            overLimit = std::get<ImportError>(bytes).kind == ImportError::Kind::Refused;
        }
        return bytes;
    };
    const auto folderTooLarge = [] {
        return DecodeError{"the folder's files are larger than " +
                           std::to_string(ImportBytes::kMaxFileBytes >> 20U) +
                           " MiB together, the most Wrenfold imports at once"};
    };
    for (std::size_t index = 0; index < settingsFiles.size(); ++index) {
        if (progress != nullptr) {
            if (progress->isCancelled()) {
                return DecodeError{"the import was cancelled"};
            }
            progress->setShare(index, settingsFiles.size());
        }
        const fs::path& settingsFile = settingsFiles[index];
        // Shown relative to the chosen folder, so that files of the same name in different
        // subfolders can be told apart.
        const std::string shown = inQuotes(fs::relative(settingsFile, folder, error).string());
        const auto bytes = readWithin(settingsFile);
        if (overLimit) {
            return folderTooLarge();
        }
        if (const auto* failure = std::get_if<ImportError>(&bytes)) {
            return DecodeError{shown + " could not be read: " + failure->description};
        }
        if (std::get<ImportBytes>(bytes).view().size() > AutoKeyImport::kMaxSettingsBytes) {
            return DecodeError{shown + " is larger than " +
                               std::to_string(AutoKeyImport::kMaxSettingsBytes >> 20U) +
                               " MiB, too large for the settings of a phrase"};
        }
        std::string problem;
        const auto settings = parsedObject(std::get<ImportBytes>(bytes).view(), &problem);
        if (!settings) {
            return DecodeError{shown + " " + problem};
        }
        // ".<name>.json" describes "<name>.txt" (a phrase) or "<name>.py" (a script).
        const std::string filename = settingsFile.filename().string();
        // ".greeting.json" has 14 characters; taking 14 - 1 - 5 = 8 from position 1 gives
        // "greeting".
        const std::string name = filename.substr(1, filename.size() - 1 - kSettingsSuffix.size());
        const std::string type = typeOf(*settings);
        if (type == "script") {
            anyItem = true;
            list.skipped.push_back({name, "is a script"});
            continue;
        }
        // Folder settings and unknown types are passed over without an entry, and do not count as
        // an item found.
        if (type != "phrase") {
            continue;
        }
        anyItem = true;
        Phrase phrase;
        if (auto fault = readPhrase(*settings, phrase)) {
            return DecodeError{shown + ": " + *fault};
        }
        const std::string shownName = phrase.description.empty() ? name : phrase.description;
        if (phrase.abbreviations.empty()) {
            list.skipped.push_back({shownName, "has no abbreviation (only a hotkey)"});
            continue;
        }
        // The text is loaded after the abbreviations are known, so a phrase with just a hotkey
        // costs no budget for its text.
        const auto text = readWithin(settingsFile.parent_path() / (name + ".txt"));
        if (overLimit) {
            return folderTooLarge();
        }
        // A phrase text that cannot be read costs this one phrase, whereas an unreadable settings
        // file above ends the import.
        if (!std::holds_alternative<ImportBytes>(text)) {
            list.skipped.push_back({shownName, "has no text file " + inQuotes(name + ".txt")});
            continue;
        }
        const std::string_view phraseText = std::get<ImportBytes>(text).view();
        if (!text::isValidUtf8(phraseText)) {
            return DecodeError{
                inQuotes(fs::relative(settingsFile.parent_path() / (name + ".txt"), folder, error).string()) +
                " is not UTF-8 text"};
        }
        std::string reason;
        ImportedContent built;
        if (!render(std::string(phraseText), built, reason)) {
            list.skipped.push_back({shownName, reason});
            continue;
        }
        const std::string content = built.take();
        // Each abbreviation gets its own snippet with the same content: two abbreviations make two
        // snippets. The label is the description, left empty if there is none; the file name
        // serves for skipped entries alone.
        for (const std::string& abbreviation : phrase.abbreviations) {
            list.snippets.push_back(
                Snippet{.abbreviation = abbreviation, .label = phrase.description, .content = content});
        }
        // Checked again here because one settings file can yield many snippets, so the limit on
        // files does not bound the entries.
        if (list.snippets.size() + list.skipped.size() > ImportedList::kMaxEntries) {
            return DecodeError{ImportedList::tooManyEntries()};
        }
    }
    // A folder whose items were all skipped still returns a list, so the reasons can be shown; the
    // error is for a folder with no phrase or script at all.
    if (!anyItem) {
        return DecodeError{"the folder " + inQuotes(folder.filename().string()) +
                           " holds no AutoKey phrases"};
    }
    return list;
}

} // namespace wf
