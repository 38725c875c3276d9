/*
 * Sets up the real controller on the simulated platform for the UI tests, over a temporary folder
 * that goes away with the fixture. The constructor's order matters: the snippets file and the
 * permission are put in place first, then the controller starts, and a given list is set last. The
 * static helpers read and write files, describe a menu as text and find widgets across windows;
 * they use no fixture state.
 */
#pragma once

#include "app/AppController.h"
#include "model/Snippet.h"
#include "platform/sim/SimPlatform.h"
#include "ui/AccessSettingsOpener.h"

#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMetaType>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wf {

// The real controller and store on the simulated platform, over a data folder of its own.
class UiFixture {
public:
    // listLater: started as the program starts, with the list handed over by listArrives().
    explicit UiFixture(bool granted = true, std::optional<std::vector<Snippet>> snippets = std::nullopt,
                       const std::optional<std::string>& fileBeforeStart = std::nullopt,
                       bool listLater = false)
        : m_folder(), platform(std::filesystem::path(m_folder.path().toStdString()))
    {
        // The file has to exist before the controller is created, and a new temporary folder has
        // no subfolder for it yet.
        if (fileBeforeStart) {
            std::filesystem::create_directories(snippetsFile().parent_path());
            writeFile(snippetsFile(), *fileBeforeStart);
        }
        platform.accessPermission.setGranted(granted);
        controller = listLater ? AppController::createLoading(platform.services())
                               : AppController::create(platform.services());
        // Not a GNOME desktop: "Open Settings" takes the controller's way.
        settingsOpener = std::make_unique<AccessSettingsOpener>(
            *controller, nullptr, [](const std::string&, std::function<void(bool)> done) { done(false); });
        // Replaces whatever list the controller started with. An empty vector gives an empty list,
        // while nullopt leaves the list alone.
        if (snippets) {
            store().setSnippets(*snippets);
        }
    }

    SnippetStore& store() { return controller->store(); }
    // The file as the loader thread reads it, handed over.
    void listArrives() { controller->listLoaded(SnippetStore::readFile(snippetsFile())); }
    std::filesystem::path folder() const { return m_folder.path().toStdString(); }
    std::filesystem::path snippetsFile() const { return folder() / "Wrenfold" / "snippets.json"; }

    // The permission changes and the controller's poll notices it.
    void setHasInputAccess(bool granted)
    {
        platform.accessPermission.setGranted(granted);
        // One whole interval brings the next poll due without real waiting.
        platform.mainQueue.advance(AppController::kPermissionPollIntervalSeconds);
    }

    static Snippet snippet(std::string abbreviation, std::string content, std::string label = {},
                           bool enabled = true, std::int64_t useCount = 0)
    {
        Snippet made;
        made.abbreviation = std::move(abbreviation);
        made.content = std::move(content);
        made.label = std::move(label);
        made.enabled = enabled;
        made.useCount = useCount;
        return made;
    }

    // The menu as the user sees it: one line per shown entry, "---" for a separator,
    // (disabled), [x]/[ ] for check items and <shortcut>.
    static QStringList describe(const QMenu& menu)
    {
        QStringList lines;
        for (const QAction* action : menu.actions()) {
            if (!action->isVisible()) {
                continue;
            }
            if (action->isSeparator()) {
                lines << QStringLiteral("---");
                continue;
            }
            // The marks are added from the inside out: a checked, disabled entry "Pause" with
            // Ctrl+P becomes "([x] Pause) <Ctrl+P>".
            QString line = action->text();
            if (action->isCheckable()) {
                line.prepend(action->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] "));
            }
            if (!action->isEnabled()) {
                line = QStringLiteral("(%1)").arg(line);
            }
            if (!action->shortcut().isEmpty()) {
                line += QStringLiteral(" <%1>").arg(action->shortcut().toString(QKeySequence::PortableText));
            }
            lines << line;
        }
        return lines;
    }

    // Every widget of this type and name, in any window.
    template <typename T> static QList<T*> findAll(const QString& name)
    {
        QList<T*> found;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            QList<T*> candidates = top->findChildren<T*>(name);
            // findChildren() searches below top only, so top itself is tested as well.
            if (auto* widget = qobject_cast<T*>(top); widget != nullptr && widget->objectName() == name) {
                candidates << widget;
            }
            for (T* candidate : candidates) {
                // A dialog with a parent is both a top-level widget and a child of its parent, so
                // it can turn up twice.
                if (!found.contains(candidate)) {
                    found << candidate;
                }
            }
        }
        return found;
    }

    static void writeFile(const std::filesystem::path& path, const std::string& bytes);
    static std::string readFile(const std::filesystem::path& path);

private:
    // Declared before platform because members are initialised in this order and platform's path
    // comes from the folder; destruction runs in reverse, so the folder is removed last.
    QTemporaryDir m_folder;

public:
    SimPlatform platform;
    std::shared_ptr<AppController> controller;
    // Built from a reference to the controller, so it is declared after it and destroyed first.
    std::unique_ptr<AccessSettingsOpener> settingsOpener;
};

inline void UiFixture::writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), static_cast<qint64>(bytes.size())) < 0) {
        qFatal("cannot write %s", path.c_str());
    }
}

inline std::string UiFixture::readFile(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    // A file that cannot be opened reads as empty text, just like an empty file; check for
    // existence where the difference matters.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

} // namespace wf

Q_DECLARE_METATYPE(wf::Snippet)
Q_DECLARE_METATYPE(std::vector<wf::Snippet>)
