/*
 * Runs the two stages of an import in order, loading the bytes and then decoding them, and turns
 * the failure of either into an ImportError. The loaded bytes stay in this function, so they
 * outlive the decoding that reads them in place.
 */
#include "model/import/ImportFile.h"

#include "model/import/ImportBytes.h"
#include "model/import/SnippetImporter.h"

namespace wf {

namespace {

// Reading the file is quick beside decoding it.
constexpr int kReadPermille = 100;

} // namespace

std::variant<ImportedList, ImportError> ImportFile::read(const std::filesystem::path& file,
                                                         ImportProgress& progress)
{
    progress.beginStep(0, kReadPermille);
    auto bytes = ImportBytes::read(file, ImportBytes::kMaxFileBytes, &progress);
    if (auto* error = std::get_if<ImportError>(&bytes)) {
        return std::move(*error);
    }
    const ImportBytes& read = std::get<ImportBytes>(bytes);
    progress.beginStep(kReadPermille, ImportProgress::kWhole);
    auto decoded = SnippetImporter::decode(file, read.view(), &progress, read.readableBytes());
    // Asked before the decoder's error, because a decoder stopped by a cancel may report that as
    // an error, which would otherwise be returned as Refused.
    if (progress.isCancelled()) {
        return ImportError{ImportError::Kind::Cancelled, "the import was cancelled"};
    }
    if (auto* error = std::get_if<DecodeError>(&decoded)) {
        return ImportError{ImportError::Kind::Refused, std::move(error->description)};
    }
    progress.setShare(1, 1);
    return std::get<ImportedList>(std::move(decoded));
}

} // namespace wf
