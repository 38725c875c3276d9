/*
 * Shows the excluded applications and lets the user remove them. load() copies them from the
 * settings into m_apps and the list, removeSelected() changes both copies, and apply() writes
 * m_apps back, so a removal reaches the settings only then. Row n of the list must stay entry n of
 * m_apps.
 */
#include "ui/ExclusionsPage.h"

#include "ui/PreferencesDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace wf {

ExclusionsPage::ExclusionsPage(QWidget* parent)
    : QWidget(parent), m_list(new QListWidget(this)),
      m_remove(new QPushButton(QStringLiteral("Remove"), this))
{
    setObjectName(QStringLiteral("exclusionsPage"));
    auto* rows = new QVBoxLayout(this);
    auto* intro =
        new QLabel(QStringLiteral("Nothing expands in these applications. To add one, use "
                                  "\u201CDon\u2019t Expand in\u2026\u201D in the menu while it is in front."),
                   this);
    intro->setWordWrap(true);
    rows->addWidget(intro);
    m_list->setObjectName(QStringLiteral("excludedApps"));
    rows->addWidget(m_list, 1);
    m_remove->setObjectName(QStringLiteral("removeExcludedApp"));
    m_remove->setEnabled(false);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_remove);
    rows->addLayout(buttons);
    // The row is -1 when no item is current, which turns the button off.
    connect(m_list, &QListWidget::currentRowChanged, this,
            [this](int row) { m_remove->setEnabled(row >= 0); });
    connect(m_remove, &QPushButton::clicked, this, &ExclusionsPage::removeSelected);
}

void ExclusionsPage::addTo(PreferencesDialog& preferences)
{
    // Both callbacks hold this plain pointer, so the page must live as long as they may be called.
    auto* page = new ExclusionsPage();
    preferences.addPage(
        page, QStringLiteral("Exclusions"), [page](const Settings& settings) { page->load(settings); },
        [page](Settings& settings) -> std::optional<QString> {
            page->apply(settings);
            return std::nullopt;
        });
}

void ExclusionsPage::load(const Settings& settings)
{
    m_apps = settings.excludedApps();
    m_list->clear();
    for (const auto& [id, name] : m_apps) {
        // Giving the list as parent appends the item, which keeps the order of m_apps.
        auto* item = new QListWidgetItem(QString::fromStdString(name), m_list);
        item->setToolTip(QString::fromStdString(id));
    }
    m_remove->setEnabled(false);
}

void ExclusionsPage::apply(Settings& settings) const
{
    settings.setExcludedApps(m_apps);
}

void ExclusionsPage::removeSelected()
{
    const int row = m_list->currentRow();
    if (row < 0) {
        return;
    }
    // The same row leaves both copies. takeItem() hands the item over to the caller, hence the
    // delete.
    m_apps.erase(m_apps.begin() + row);
    delete m_list->takeItem(row);
}

} // namespace wf
