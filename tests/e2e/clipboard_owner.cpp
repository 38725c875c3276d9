// Owns the X clipboard with the given formats and stays alive, as a copying application does:
//   wf_e2e_clipboard_owner [--on-line] text/plain=FILE text/html=FILE image/png=FILE
// Prints "owned" once the clipboard is ours. With --on-line it first prints "ready" and copies
// only when a line arrives on stdin, so a test can copy at a moment of its choosing.
#include <QByteArray>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    auto* data = new QMimeData;
    const bool onLine = argc > 1 && std::strcmp(argv[1], "--on-line") == 0;
    for (int i = onLine ? 2 : 1; i < argc; ++i) {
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
