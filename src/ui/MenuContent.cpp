/*
 * Builds the menu's entries once, then keeps their text, marks and visibility current through
 * refresh(), which reads everything afresh from the controller. Changes of the controller or of
 * the list of libraries, the menu's opening and the handlers that change state all end there,
 * while changes of the snippets themselves do so only with the menu visible. Entries that open a
 * window elsewhere or quit just emit a signal, and the owner acts on it.
 */
#include "ui/MenuContent.h"

#include "ui/AccessSettingsOpener.h"

#include <QAction>
#include <QKeySequence>
#include <QMessageBox>

namespace wf {

namespace {

// Shared by the constructor and refresh(), which puts this text back once no process holds the
// link.
const QString kAllowAccessText = QStringLiteral("\u26A0\uFE0F Allow Accessibility access\u2026");

} // namespace

MenuContent::MenuContent(AppController& controller, AccessSettingsOpener& settingsOpener, QWidget* parent)
    : QMenu(QStringLiteral("Wrenfold"), parent), m_controller(controller), m_settingsOpener(settingsOpener)
{
    // The entry and the separator after it are kept as members because refresh() shows and hides
    // them together.
    m_allowAccess = addAction(kAllowAccessText);
    m_allowAccess->setObjectName(QStringLiteral("accessEntry"));
    connect(m_allowAccess, &QAction::triggered, this, &MenuContent::openAccessEntry);
    m_accessSeparator = addSeparator();

    QAction* openSnippets = addAction(QStringLiteral("Open Snippets\u2026"));
    openSnippets->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    openSnippets->setShortcutVisibleInContextMenu(true);
    connect(openSnippets, &QAction::triggered, this, &MenuContent::openSnippetsRequested);
    connect(addAction(QStringLiteral("Insert Snippet\u2026")), &QAction::triggered, this,
            &MenuContent::insertSnippetRequested);

    m_pause = addAction(QStringLiteral("Pause expansion"));
    m_pause->setCheckable(true);
    // Connected to triggered, not toggled: refresh() calls setChecked(), which emits toggled but
    // never triggered, so redrawing the mark cannot run this handler again. Qt has already flipped
    // the mark by now; the new state is taken from the controller instead.
    connect(m_pause, &QAction::triggered, this, [this] {
        m_controller.setPaused(!m_controller.paused());
        refresh();
    });

    // Left without text because refresh() names the application in it.
    m_exclude = addAction(QString());
    m_exclude->setObjectName(QStringLiteral("excludeApp"));
    m_exclude->setCheckable(true);
    connect(m_exclude, &QAction::triggered, this, &MenuContent::toggleExclusion);

    m_launchAtLogin = addAction(QStringLiteral("Launch at login"));
    m_launchAtLogin->setCheckable(true);
    connect(m_launchAtLogin, &QAction::triggered, this, [this] {
        // The mark follows what the platform reports afterwards, not the wish.
        m_controller.setLaunchAtLogin(!m_controller.launchAtLogin());
        refresh();
    });

    connect(addAction(QStringLiteral("Preferences\u2026")), &QAction::triggered, this,
            &MenuContent::preferencesRequested);

    addSeparator();
    m_snippetCount = addAction(QString());
    // Disabled since the line only informs and has nothing to trigger.
    m_snippetCount->setEnabled(false);
    m_keystrokesSaved = addAction(QString());
    m_keystrokesSaved->setEnabled(false);
    addSeparator();

    QAction* quit = addAction(QStringLiteral("Quit Wrenfold"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutVisibleInContextMenu(true);
    connect(quit, &QAction::triggered, this, &MenuContent::quitRequested);

    m_controllerSubscription = m_controller.changed().subscribe([this] { refresh(); });
    // Every expansion changes the list, and the sums take a pass over all of it: count while
    // the menu is seen, not while an expansion is under way behind a closed menu.
    m_storeSubscription = m_controller.store().snippetsChanged().subscribe([this] {
        if (isVisible()) {
            refresh();
        }
    });
    // The line counts every library as well.
    const auto followLibraries = [this] {
        // Emptied first, so that the vector ends with one subscription for each library now listed
        // instead of adding to those of the former list.
        m_libraryStoreSubscriptions.clear();
        for (const auto& library : m_controller.libraries().all()) {
            m_libraryStoreSubscriptions.push_back(library->store().snippetsChanged().subscribe([this] {
                if (isVisible()) {
                    refresh();
                }
            }));
        }
    };
    // The lambda is captured by value: the constructor's local is gone by the time the signal
    // fires.
    m_librariesSubscription = m_controller.libraries().changed().subscribe([this, followLibraries] {
        followLibraries();
        refresh();
    });
    // The signal tells only of later changes, so the libraries already open are followed here.
    followLibraries();
    // Qt emits aboutToShow before the menu is visible, so in this call isVisible() is still false
    // and refresh() looks up the application anew.
    connect(this, &QMenu::aboutToShow, this, &MenuContent::refresh);
    refresh();
}

// A name turns the access entry into a request to quit that process; an empty string returns it to
// the permission prompt, shown only while access is missing.
void MenuContent::setLinkHolder(const QString& holder)
{
    m_linkHolder = holder;
    refresh();
}

QString MenuContent::linkHeldNotice(const QString& holder)
{
    return QStringLiteral(
               "%1 holds the name io.github.wrenfold.Wrenfold on the session bus, so input methods "
               "talk to it instead of Wrenfold and expand nothing. Quit that program: Wrenfold takes "
               "the name back as soon as it is free.")
        .arg(holder);
}

void MenuContent::openAccessEntry()
{
    // The same test as in refresh(), so a click does what the entry's text says: the settings
    // without a holder, the explanation with one.
    if (m_linkHolder.isEmpty()) {
        m_settingsOpener.open(parentWidget());
        return;
    }
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Wrenfold"),
                                  QStringLiteral("Another program holds Wrenfold\u2019s input-method link."),
                                  QMessageBox::Ok);
    alert->setObjectName(QStringLiteral("alert"));
    // show() returns at once and nothing here keeps the pointer, so the box has to delete itself
    // when closed.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setInformativeText(linkHeldNotice(m_linkHolder));
    alert->show();
}

void MenuContent::refresh()
{
    // A process holding the link comes first: no access granted helps while it is there.
    const bool linkHeld = !m_linkHolder.isEmpty();
    const bool showAccess = linkHeld || !m_controller.hasInputAccess();
    m_allowAccess->setText(
        linkHeld ? QStringLiteral("\u26A0\uFE0F Quit %1: it holds Wrenfold\u2019s input-method link\u2026")
                       .arg(m_linkHolder)
                 : kAllowAccessText);
    m_allowAccess->setVisible(showAccess);
    m_accessSeparator->setVisible(showAccess);
    m_pause->setChecked(m_controller.paused());
    m_launchAtLogin->setChecked(m_controller.launchAtLogin());
    // Only when shown: asking which application had the focus last is not free.
    if (!isVisible()) {
        // Refreshes while the menu is open keep the application found at opening, so
        // toggleExclusion() acts on the one the entry names even if the focus has moved since.
        m_excludeApp = m_controller.lastOtherApp();
    }
    m_exclude->setVisible(m_excludeApp.has_value());
    if (m_excludeApp) {
        m_exclude->setText(
            QStringLiteral("Don\u2019t Expand in %1").arg(QString::fromStdString(m_excludeApp->name)));
        m_exclude->setChecked(m_controller.exclusions().contains(m_excludeApp->id));
    }

    const SnippetStore& store = m_controller.store();
    // Counts of a list not read yet would be wrong: the line says it is on its way instead.
    m_keystrokesSaved->setVisible(store.isLoaded());
    if (!store.isLoaded()) {
        m_snippetCount->setText(QStringLiteral("Loading snippets\u2026"));
        return;
    }
    // Adds the user's own snippets and those of each library: 120 of their own with libraries of
    // 30 and 5 read "155 snippets". The casts match %lld, as asprintf does not convert its
    // arguments.
    auto count = static_cast<long long>(store.snippets().size());
    for (const auto& library : m_controller.libraries().all()) {
        count += static_cast<long long>(library->store().snippets().size());
    }
    m_snippetCount->setText(QString::asprintf("%lld snippets \u00B7 %lld expansions", count,
                                              static_cast<long long>(m_controller.totalExpansions())));
    m_keystrokesSaved->setText(QString::asprintf("\u2248 %lld keystrokes saved",
                                                 static_cast<long long>(m_controller.keystrokesSaved())));
}

void MenuContent::toggleExclusion()
{
    // The entry is hidden without an application, and this check keeps the dereference below valid
    // should it be triggered all the same.
    if (!m_excludeApp) {
        return;
    }
    if (const auto error = m_controller.exclusions().toggle(*m_excludeApp)) {
        auto* alert =
            new QMessageBox(QMessageBox::Warning, QStringLiteral("Wrenfold"),
                            QStringLiteral("The list of applications could not be saved."), QMessageBox::Ok);
        alert->setObjectName(QStringLiteral("alert"));
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setInformativeText(QString::fromStdString(error->description));
        alert->show();
    }
    // Runs after a failure too: Qt flipped the mark on the click, and this sets it to what the
    // exclusion list really holds.
    refresh();
}

} // namespace wf
