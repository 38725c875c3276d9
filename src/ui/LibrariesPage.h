#pragma once

#include "model/LibraryChoice.h"
#include "model/Settings.h"
#include "platform/ChangeSignal.h"

#include <QString>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace wf {

class PreferencesDialog;
class SnippetLibraries;

// The preferences page of the other snippets files in use beside the user's own: each with
// whether Wrenfold may write it, whether it reads, Add…, Remove and the order they take precedence
// in. Removing one leaves its file as it is.
class LibrariesPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPathColumn = 0;
    static constexpr int kReadOnlyColumn = 1;
    static constexpr int kStateColumn = 2;

    // `ownFile` is the user's own snippets file, which cannot be added as a library of itself;
    // `libraries`, those open, tell how each listed one reads.
    explicit LibrariesPage(std::filesystem::path ownFile, SnippetLibraries* libraries = nullptr,
                           QWidget* parent = nullptr);

    // Adds the page as a tab of its own.
    static void addTo(PreferencesDialog& preferences, std::filesystem::path ownFile,
                      SnippetLibraries* libraries = nullptr);

    void load(const Settings& settings);
    void apply(Settings& settings) const;

    // Lists the file as a library (the Add… button's choice); the reason when it cannot be one.
    std::optional<QString> addFile(const QString& path, bool readOnly);
    void removeRow(int row);
    // Moves the row one place up (-1) or down (+1): earlier libraries fire first.
    void moveRow(int row, int step);
    const std::vector<LibraryChoice>& choices() const { return m_choices; }
    QTableWidget* table() const { return m_table; }

private:
    void chooseFile();
    void redraw();
    void redrawButtons();
    void followLibraries();
    void redrawStates();
    void readOnlyToggled(int row, bool readOnly);

    std::filesystem::path m_ownFile;
    std::vector<LibraryChoice> m_choices;
    QTableWidget* m_table;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_up;
    QPushButton* m_down;
    QLabel* m_problem;
    // Why listed libraries cannot be read, with what to do.
    QLabel* m_unreadable;
    SnippetLibraries* m_libraries;
    ChangeSignal::Subscription m_librariesSubscription;
    std::vector<ChangeSignal::Subscription> m_stateSubscriptions;
    bool m_redrawing = false;
};

} // namespace wf
