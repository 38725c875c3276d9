#include "model/import/SnippetImporter.h"

#include "model/import/AutoKeyImport.h"
#include "model/import/BeeftextImport.h"
#include "model/import/EspansoImport.h"
#include "model/import/ImportBytes.h"
#include "model/import/JsonListReader.h"

#include <exception>
#include <new>

namespace wf {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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
    const auto bytes = ImportBytes::read(settings, AutoKeyImport::kMaxSettingsBytes);
    const auto* read = std::get_if<ImportBytes>(&bytes);
    return read != nullptr && AutoKeyImport::recognizes(settings, read->view());
}

std::variant<ImportedList, DecodeError> own(std::string_view bytes, std::size_t readableBytes,
                                            ImportProgress* progress)
{
    if (progress != nullptr) {
        progress->setUnknown();
    }
    auto decoded = readableBytes >= bytes.size() + SnippetCodec::kReadPadding
                       ? SnippetCodec::decodeList(bytes, readableBytes)
                       : SnippetCodec::decodeList(bytes);
    if (auto* error = std::get_if<DecodeError>(&decoded)) {
        return std::move(*error);
    }
    auto& snippets = std::get<std::vector<Snippet>>(decoded);
    if (snippets.size() > ImportedList::kMaxEntries) {
        return DecodeError{ImportedList::tooManyEntries()};
    }
    return ImportedList{
        .format = std::string(SnippetImporter::kOwnFormat), .snippets = std::move(snippets), .skipped = {}};
}

std::variant<ImportedList, DecodeError> byContent(const fs::path& file, std::string_view bytes,
                                                  ImportProgress* progress, std::size_t readableBytes)
{
    const char first = firstSignificant(bytes);
    if (first == '[') {
        return own(bytes, readableBytes, progress);
    }
    if (first == '{') {
        if (AutoKeyImport::recognizes(file, bytes)) {
            return AutoKeyImport::readFolder(file.parent_path(), progress);
        }
        // A fault met before the member that tells the format is the file's real problem.
        auto member = JsonListReader::firstMember(bytes, {"combos", "matches"});
        if (auto* error = std::get_if<DecodeError>(&member)) {
            return std::move(*error);
        }
        const std::string& found = std::get<std::string>(member);
        if (found == "combos") {
            return BeeftextImport::read(bytes, progress);
        }
        if (found == "matches") {
            return EspansoImport::read(bytes, progress);
        }
        return own(bytes, readableBytes, progress);
    }
    if (isAutoKeyPhraseText(file)) {
        return AutoKeyImport::readFolder(file.parent_path(), progress);
    }
    if (hasExtension(file, {".yml", ".yaml"})) {
        return EspansoImport::read(bytes, progress);
    }
    if (auto espanso = EspansoImport::readIfMatchFile(bytes, progress)) {
        return std::move(*espanso);
    }
    return own(bytes, readableBytes, progress);
}

} // namespace

std::variant<ImportedList, DecodeError> SnippetImporter::decode(const fs::path& file, std::string_view bytes,
                                                                ImportProgress* progress,
                                                                std::size_t readableBytes)
{
    try {
        return byContent(file, bytes, progress, readableBytes);
    } catch (const std::bad_alloc&) {
        return DecodeError{"there is not enough free memory to read the file"};
    } catch (const std::exception& exception) {
        return DecodeError{std::string("the file could not be read: ") + exception.what()};
    }
}

} // namespace wf
