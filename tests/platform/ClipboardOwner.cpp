// Another application's clipboard, served by Qt's own X code: owns the clipboard (or the primary
// selection) with the given formats and stays until another owner takes over.
//   clipboard_owner [--primary] [--stall] [--answer-after-ms N] [--image FILE] [TYPE=FILE]...
// --stall takes ownership and then never answers a request; --answer-after-ms answers each
// request (the list of types, each type's bytes) N ms late, one at a time, as a busy
// application does. Prints "ready" once it owns.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "clipboard_owner: cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    return file.readAll();
}

// Takes its time over every answer.
class SlowMimeData final : public QMimeData {
public:
    explicit SlowMimeData(int milliseconds) : m_delay(milliseconds) {}

    QStringList formats() const override
    {
        std::this_thread::sleep_for(m_delay);
        return QMimeData::formats();
    }
    // Asked on the way to every answer: only the answers themselves are slow.
    bool hasFormat(const QString& mimeType) const override { return QMimeData::formats().contains(mimeType); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        std::this_thread::sleep_for(m_delay);
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::chrono::milliseconds m_delay;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QClipboard::Mode mode = QClipboard::Clipboard;
    bool stall = false;
    QStringList arguments = application.arguments().mid(1);
    QMimeData* data = nullptr;
    if (arguments.size() >= 2 && arguments[0] == "--answer-after-ms") {
        data = new SlowMimeData(arguments[1].toInt());
        arguments = arguments.mid(2);
    } else {
        data = new QMimeData;
    }
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == "--primary") {
            mode = QClipboard::Selection;
        } else if (argument == "--stall") {
            stall = true;
        } else if (argument == "--image" && i + 1 < arguments.size()) {
            data->setImageData(QImage::fromData(contents(arguments[++i])));
        } else if (argument.contains('=')) {
            const qsizetype equals = argument.indexOf('=');
            data->setData(argument.left(equals), contents(argument.mid(equals + 1)));
        } else {
            std::fprintf(stderr, "clipboard_owner: unknown argument %s\n", qPrintable(argument));
            return 2;
        }
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data, mode);
    QObject::connect(clipboard, &QClipboard::changed, &application, [&](QClipboard::Mode changed) {
        if (changed == mode &&
            !(mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard())) {
            application.quit();
        }
    });
    std::puts("ready");
    std::fflush(stdout);
    if (stall) {
        // Blocks the thread that would answer: requests wait for ever, as with a hung application.
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
    return application.exec();
}
