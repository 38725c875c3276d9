/*
 * Registers the program's own options beside those Qt reads, then turns the arguments into an exit
 * code or leave to go on. The constructor only fills the parser; process() parses the stored list
 * and settles a parse error, help, version, stray arguments and the backend name, in that order,
 * writing to the streams it is given. The backend it accepts is kept for the caller to ask for
 * afterwards. No application object is needed for any of this.
 */
#include "CommandLine.h"

#include "BuildInfo.h"

#include <QString>

#include <cstdio>
#include <utility>

namespace wf {

namespace {

// Names carry no dashes, as QCommandLineOption expects.
struct QtOption {
    const char* name;
    const char* valueName; // nullptr for a switch
};

// The options QGuiApplication and QApplication read from the same arguments; a session manager
// restarts programs with -session, and -platform/-display are how users aim Qt elsewhere.
constexpr QtOption kQtOptions[] = {
    {"platform", "name"},
    {"platformpluginpath", "path"},
    {"platformtheme", "name"},
    {"plugin", "name"},
    {"display", "display"},
    {"geometry", "geometry"},
    {"qwindowgeometry", "geometry"},
    {"qwindowicon", "icon"},
    {"qwindowtitle", "title"},
    {"session", "session"},
    {"style", "style"},
    {"stylesheet", "file"},
    {"reverse", nullptr},
    {"nograb", nullptr},
    {"dograb", nullptr},
    {"sync", nullptr},
    {"widgetcount", nullptr},
};

const char* const kProgramName = "wrenfold";

} // namespace

CommandLine::CommandLine(QStringList arguments)
    : m_arguments(std::move(arguments)), m_help(QStringList{"h", "help"}, "Show this help and exit."),
      m_version(QStringList{"v", "version"}, "Show the version and exit."),
      m_backend("backend",
                "How Wrenfold sees and changes what you type: x11 (XInput 2 and XTEST, the default in an X11 "
                "session) or input-method (the Wrenfold component of Fcitx 5 or IBus, the default in a "
                "Wayland session).",
                "name")
{
    // Qt's own options are single-dash words; "-hv" is then one unknown option, not two.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.setApplicationDescription(
        "System-wide text expander for the Linux desktop.\n\n"
        "Wrenfold sits in the system tray and, in any application, replaces an abbreviation you type\n"
        "with its snippet. In an X11 session it watches the keyboard itself; in a Wayland session it\n"
        "works through its input-method component (Fcitx 5 addon or IBus engine). It takes no files or\n"
        "other arguments.");
    m_parser.addOption(m_help);
    m_parser.addOption(m_version);
    m_parser.addOption(m_backend);
    // Registered only so that the parser accepts them: their values are never read here, and an
    // unregistered one would end in a usage error.
    for (const QtOption& qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        // A value name makes the parser take the next argument too. Without it, the "offscreen" of
        // "-platform offscreen" would count as a stray argument and be refused.
        if (qt.valueName) {
            option.setValueName(QString::fromLatin1(qt.valueName));
        }
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        m_parser.addOption(option);
    }
}

std::optional<int> CommandLine::process(QTextStream& out, QTextStream& err)
{
    const auto usageError = [&err](const QString& message) {
        err << kProgramName << ": " << message << "\n"
            << "Try '" << kProgramName << " --help' for the options it takes.\n";
        err.flush();
        return kUsageErrorExitCode;
    };

    // parse() only reports failure, where QCommandLineParser::process() would print and exit by
    // itself.
    if (!m_parser.parse(m_arguments)) {
        return usageError(m_parser.errorText());
    }
    // Tested before the version and stray arguments, so "--help --version" or "--help file" prints
    // the help and returns 0.
    if (m_parser.isSet(m_help)) {
        // Without an application object Qt cannot name the program in its usage line.
        QString text = m_parser.helpText();
        // Only the first line is replaced; its newline and the option list below stay.
        text.replace(0, text.indexOf('\n'), QString("Usage: %1 [options]").arg(kProgramName));
        out << text << "\n"
            << "Qt's own options (-platform, -display, -style, -session, ...) are passed on to Qt.\n"
            << "See wrenfold(1) for files, placeholders and what the program needs from the session.\n";
        out.flush();
        return 0;
    }
    if (m_parser.isSet(m_version)) {
        out << "Wrenfold " << WF_VERSION << "\n";
        out.flush();
        return 0;
    }
    if (const QStringList extra = m_parser.positionalArguments(); !extra.isEmpty()) {
        return usageError(QString("Unexpected argument '%1': Wrenfold takes no files or other arguments.")
                              .arg(extra.constFirst()));
    }
    if (m_parser.isSet(m_backend)) {
        // If the option is repeated, the last value counts.
        const QString name = m_parser.value(m_backend);
        // Stays empty when --backend is absent, which tells the caller that nothing was asked for.
        m_requestedBackend = backendFromName(name.toStdString());
        if (!m_requestedBackend) {
            return usageError(QString("Unknown backend '%1': choose x11 or input-method.").arg(name));
        }
    }
    return std::nullopt;
}

QStringList CommandLine::argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        // The bytes from main are in the locale's encoding, so they are converted by it.
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

} // namespace wf
