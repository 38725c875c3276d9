#pragma once

#include "backend/BackendKind.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace wf {

// The program's options, read before anything needs a display: --help and --version answer and
// end the program, anything unknown ends it with a usage error, and the options Qt takes itself
// (-platform, -display, -session, ...) are left for Qt.
class CommandLine {
public:
    static constexpr int kUsageErrorExitCode = 2;

    // The arguments as main received them, the program's name first.
    explicit CommandLine(QStringList arguments);

    // The exit code when the program ends here; nothing when it goes on.
    std::optional<int> process(QTextStream& out, QTextStream& err);

    // The backend asked for with --backend, once process() has accepted the arguments.
    std::optional<BackendKind> requestedBackend() const { return m_requestedBackend; }

    // The arguments as main received them.
    static QStringList argumentsOf(int argc, char** argv);

private:
    QStringList m_arguments;
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_backend;
    std::optional<BackendKind> m_requestedBackend;
};

} // namespace wf
