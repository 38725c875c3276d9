// Owns the X clipboard with the given formats and stays alive, as a copying application does:
//   wf_e2e_clipboard_owner [--on-line] [--answer-after-ms N | --silent] text/plain=FILE ...
// Prints "owned" once the clipboard is ours. With --on-line it first prints "ready" and copies
// only when a line arrives on stdin, so a test can copy at a moment of its choosing. With
// --answer-after-ms it answers every request N ms late (a busy or remote application); with
// --silent never (a hung one).
#include <QByteArray>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Takes its time over every answer: the list of formats and each format's bytes.
class SlowMimeData final : public QMimeData {
public:
    explicit SlowMimeData(std::chrono::milliseconds delay) : m_delay(delay) {}

    QStringList formats() const override
    {
        std::this_thread::sleep_for(m_delay);
        return QMimeData::formats();
    }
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
    int first = 1;
    const bool onLine = argc > first && std::strcmp(argv[first], "--on-line") == 0;
    first += onLine ? 1 : 0;
    QMimeData* data = nullptr;
    if (argc > first + 1 && std::strcmp(argv[first], "--answer-after-ms") == 0) {
        data = new SlowMimeData(std::chrono::milliseconds(std::atoi(argv[first + 1])));
        first += 2;
    } else if (argc > first && std::strcmp(argv[first], "--silent") == 0) {
        // A day is for ever to a test.
        data = new SlowMimeData(std::chrono::hours(24));
        first += 1;
    } else {
        data = new QMimeData;
    }
    for (int i = first; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        const auto equals = argument.indexOf('=');
        QFile file(QString::fromLocal8Bit(argument.mid(equals + 1)));
        if (equals <= 0 || !file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "clipboard owner: cannot read %s\n", argv[i]);
            return 2;
        }
        data->setData(QString::fromLatin1(argument.left(equals)), file.readAll());
    }
    if (onLine) {
        std::printf("ready\n");
        std::fflush(stdout);
        char line[16];
        if (std::fgets(line, sizeof line, stdin) == nullptr) {
            return 0;
        }
    }
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    std::printf("owned\n");
    std::fflush(stdout);
    return QGuiApplication::exec();
}
