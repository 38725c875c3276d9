#pragma once

#include "model/Settings.h"
#include "model/SettingsStore.h"
#include "platform/GlobalShortcut.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QKeySequenceEdit;
class QLabel;
class QTabWidget;

namespace wf {

// The program's settings, one tab per theme, saved to the settings file when the user presses OK.
class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the settings in a page's widgets.
    using Load = std::function<void(const Settings&)>;
    // Writes a page's widgets into the settings about to be saved; a message when they cannot be.
    using Apply = std::function<std::optional<QString>(Settings&)>;

    // Without a shortcut service the shortcut is only stored.
    PreferencesDialog(SettingsStore& settings, GlobalShortcut* shortcut, QWidget* parent = nullptr);

    // Another tab, after the ones there are.
    void addPage(QWidget* page, const QString& title, Load load, Apply apply);
    // Shows the saved settings and brings the dialog forward.
    void present();
    // Applies every page and saves; the dialog stays open with the reason when that fails.
    void accept() override;

    QKeySequenceEdit* shortcutEdit() const { return m_shortcutEdit; }
    QCheckBox* rememberFieldValuesBox() const { return m_rememberFieldValues; }
    QLabel* problem() const { return m_problem; }

private:
    struct Page {
        Load load;
        Apply apply;
    };

    std::optional<QString> applyShortcut(Settings& settings);
    void showProblem(const QString& message);
    void tellFileMovedAside();

    SettingsStore& m_settings;
    GlobalShortcut* m_shortcut;
    QTabWidget* m_tabs;
    QKeySequenceEdit* m_shortcutEdit;
    QCheckBox* m_rememberFieldValues;
    QLabel* m_problem;
    std::vector<Page> m_pages;
    ChangeSignal::Subscription m_movedAsideSubscription;
};

} // namespace wf
