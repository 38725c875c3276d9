// A Qt 6 window with one focused text field of the kind named on the command line:
// text (multi-line), line, password, pin. Native on Wayland, xcb on X11, as the session says.
// The window's accessible description is the field's true text, which AT-SPI hides in a
// password field.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString kind = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("text");
    QWidget window;
    window.setWindowTitle(QStringLiteral("wf-e2e-fields ") + kind);
    auto* layout = new QVBoxLayout(&window);
    QWidget* field = nullptr;
    if (kind == QLatin1String("text")) {
        auto* text = new QPlainTextEdit(&window);
        QObject::connect(text, &QPlainTextEdit::textChanged, &window,
                         [&window, text] { window.setAccessibleDescription(text->toPlainText()); });
        field = text;
    } else if (kind == QLatin1String("line") || kind == QLatin1String("password") ||
               kind == QLatin1String("pin")) {
        auto* line = new QLineEdit(&window);
        if (kind != QLatin1String("line")) {
            line->setEchoMode(QLineEdit::Password);
        }
        if (kind == QLatin1String("pin")) {
            line->setInputMethodHints(line->inputMethodHints() | Qt::ImhDigitsOnly);
        }
        QObject::connect(line, &QLineEdit::textChanged, &window,
                         [&window](const QString& text) { window.setAccessibleDescription(text); });
        field = line;
    } else {
        std::fprintf(stderr, "unknown field kind %s: use text, line, password or pin\n", argv[1]);
        return 2;
    }
    field->setAccessibleName(QStringLiteral("wf-e2e-field"));
    layout->addWidget(field);
    window.resize(600, 300);
    window.show();
    field->setFocus();
    return app.exec();
}
