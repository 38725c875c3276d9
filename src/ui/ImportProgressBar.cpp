/*
 * Shows how far an import has come in a strip with a caption, a bar and a Cancel button. It starts
 * hidden; showFor() names the file, puts the bar back to zero and shows the strip, and
 * setPermille() then moves the bar. Cancel only emits cancelRequested(), so stopping the import
 * and hiding the strip are left to whoever owns it.
 */
#include "ui/ImportProgressBar.h"

#include "model/import/ImportProgress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace wf {

namespace {

constexpr int kMarginPixels = 10;
constexpr int kBarWidthPixels = 220;

} // namespace

ImportProgressBar::ImportProgressBar(QWidget* parent)
    : QFrame(parent), m_caption(new QLabel(this)), m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("importProgress"));
    // The selector names this one frame because QLabel is a QFrame too: a bare QFrame rule would
    // also draw the border on the caption.
    setStyleSheet(QStringLiteral("QFrame#importProgress { background-color: palette(button);"
                                 " border-top: 1px solid palette(mid); }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMarginPixels, kMarginPixels, kMarginPixels, kMarginPixels);
    // A file name is shown as it is, even when it holds something that looks like markup.
    m_caption->setTextFormat(Qt::PlainText);
    layout->addWidget(m_caption, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    m_bar->setObjectName(QStringLiteral("importProgressBar"));
    m_bar->setFixedWidth(kBarWidthPixels);
    m_bar->setRange(0, ImportProgress::kWhole);
    layout->addWidget(m_bar, 0, Qt::AlignVCenter);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelImport"));
    // Keeps Enter from pressing Cancel should the strip ever sit in a dialog.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &ImportProgressBar::cancelRequested);
    layout->addWidget(cancel, 0, Qt::AlignVCenter);
    hide();
}

void ImportProgressBar::showFor(const QString& fileName)
{
    m_caption->setText(QStringLiteral("Importing \u201C%1\u201D\u2026").arg(fileName));
    setPermille(0);
    show();
}

void ImportProgressBar::setPermille(int permille)
{
    if (permille == ImportProgress::kUnknown) {
        // An empty range is how QProgressBar is told to show a busy bar without a value.
        m_bar->setRange(0, 0);
        return;
    }
    // Set again on each call, since a step of unknown length may have left the range at 0 to 0 and
    // the bar would otherwise stay busy.
    m_bar->setRange(0, ImportProgress::kWhole);
    m_bar->setValue(permille);
}

} // namespace wf
