#pragma once

#include <QString>

#include <string>

namespace wf {

// Writes exported snippets: aside and renamed into place, readable by the user alone, as the
// snippets file is, since snippets may hold private text.
class ExportFile {
public:
    // Empty when written, else the system's reason.
    static QString write(const QString& path, const std::string& bytes);
};

} // namespace wf
