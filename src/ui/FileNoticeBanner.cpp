#include "ui/FileNoticeBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace wf {

namespace {

constexpr int kMarginPixels = 10;
constexpr int kImagePixels = 18;

} // namespace

FileNoticeBanner::FileNoticeBanner(QWidget* parent) : QFrame(parent), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("fileNoticeBanner"));
    setStyleSheet(QStringLiteral("QFrame#fileNoticeBanner { background-color: palette(button); }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMarginPixels, kMarginPixels, kMarginPixels, kMarginPixels);
    auto* image = new QLabel(this);
    image->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(QSize(kImagePixels, kImagePixels)));
    layout->addWidget(image, 0, Qt::AlignTop);
    m_text->setObjectName(QStringLiteral("fileNoticeText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text, 1);
    auto* dismiss = new QPushButton(QStringLiteral("Dismiss"), this);
    dismiss->setObjectName(QStringLiteral("dismissFileNotice"));
    dismiss->setAutoDefault(false);
    connect(dismiss, &QPushButton::clicked, this, &QWidget::hide);
    layout->addWidget(dismiss, 0, Qt::AlignTop);
    setVisible(false);
}

void FileNoticeBanner::show(const QString& text)
{
    m_text->setText(text);
    setVisible(true);
}

} // namespace wf
