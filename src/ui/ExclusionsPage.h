#pragma once

#include "model/Settings.h"

#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class QListWidget;
class QPushButton;

namespace wf {

class PreferencesDialog;

// The preferences page of the applications in which nothing expands: the list, with Remove.
class ExclusionsPage : public QWidget {
    Q_OBJECT
public:
    explicit ExclusionsPage(QWidget* parent = nullptr);

    // Adds the page as a tab of its own.
    static void addTo(PreferencesDialog& preferences);

    void load(const Settings& settings);
    void apply(Settings& settings) const;

private:
    void removeSelected();

    QListWidget* m_list;
    QPushButton* m_remove;
    std::vector<std::pair<std::string, std::string>> m_apps;
};

} // namespace wf
