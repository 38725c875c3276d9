/*
 * Follows the store's save state: redraw() puts the description of the current error into the
 * label and shows the frame while there is one, hiding it otherwise.
 */
#include "ui/SaveErrorBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

namespace wf {

namespace {

constexpr int kMarginPixels = 10;
constexpr int kImagePixels = 18;

} // namespace

SaveErrorBanner::SaveErrorBanner(SnippetStore& store, QWidget* parent)
    : QFrame(parent), m_store(store), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("saveErrorBanner"));
    // Selected by the object name set above, so that the background does not apply to the labels
    // inside.
    setStyleSheet(QStringLiteral("QFrame#saveErrorBanner { background-color: palette(button); }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMarginPixels, kMarginPixels, kMarginPixels, kMarginPixels);
    auto* image = new QLabel(this);
    image->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(QSize(kImagePixels, kImagePixels)));
    layout->addWidget(image, 0);
    m_text->setObjectName(QStringLiteral("saveErrorText"));
    // Error text is shown as it is, never as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text, 1);
    m_subscription = m_store.saveStateChanged().subscribe([this] { redraw(); });
    // Saving may have failed before the banner existed, and no signal would tell of that.
    redraw();
}

void SaveErrorBanner::redraw()
{
    const auto& error = m_store.saveError();
    m_text->setText(error ? QString::fromStdString(error->description()) : QString());
    setVisible(error.has_value());
}

} // namespace wf
