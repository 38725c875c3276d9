#pragma once

#include "model/import/ImportError.h"
#include "model/import/ImportProgress.h"
#include "model/import/ImportedList.h"

#include <filesystem>
#include <variant>

namespace wf {

// All of an import that may run away from the main thread: reads the chosen file within the
// size limit and decodes it, reporting how far it has come. Touches nothing else.
class ImportFile {
public:
    static std::variant<ImportedList, ImportError> read(const std::filesystem::path& file,
                                                        ImportProgress& progress);
};

} // namespace wf
