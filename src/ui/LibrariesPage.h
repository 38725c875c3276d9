#pragma once

#include "model/LibraryChoice.h"
#include "model/Settings.h"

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

// The preferences page of the other snippets files in use beside the user's own: each with
// whether Wrenfold may write it, Add… and Remove. Removing one leaves its file as it is.
class LibrariesPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPathColumn = 0;
    static constexpr int kReadOnlyColumn = 1;

    // `ownFile` is the user's own snippets file, which cannot be added as a library of itself.
    explicit LibrariesPage(std::filesystem::path ownFile, QWidget* parent = nullptr);

    // Adds the page as a tab of its own.
    static void addTo(PreferencesDialog& preferences, std::filesystem::path ownFile);

    void load(const Settings& settings);
    void apply(Settings& settings) const;

    // Lists the file as a library (the Add… button's choice); the reason when it cannot be one.
    std::optional<QString> addFile(const QString& path, bool readOnly);
    void removeRow(int row);
    const std::vector<LibraryChoice>& choices() const { return m_choices; }
    QTableWidget* table() const { return m_table; }

private:
    void chooseFile();
    void redraw();
    void readOnlyToggled(int row, bool readOnly);

    std::filesystem::path m_ownFile;
    std::vector<LibraryChoice> m_choices;
    QTableWidget* m_table;
    QPushButton* m_add;
    QPushButton* m_remove;
    QLabel* m_problem;
    bool m_redrawing = false;
};

} // namespace wf
