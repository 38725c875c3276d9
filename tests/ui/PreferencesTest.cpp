/*
 * Tests the preferences dialog against real settings files in temporary folders. A typical test
 * presents the dialog, changes a control, accepts, and then compares the file on disk, the problem
 * label or the calls a shortcut service received. Accepting is a gate: a refusal from the shortcut
 * service or from a page keeps the dialog open with the reason. Several checks read the file
 * through a new store, so that they see what was saved and not what is held in memory.
 */
#include "UiFixture.h"
#include "engine/FieldMemory.h"
#include "model/SettingsStore.h"
#include "ui/ExclusionsPage.h"
#include "ui/PreferencesDialog.h"

#include <QCheckBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using wf::UiFixture;

namespace {

// Takes every combination except the one another program holds.
class RecordingShortcut : public wf::GlobalShortcut {
public:
    // An error means refused and nullopt means accepted. A refused text never reaches held, while
    // an empty one does, which is how a cleared shortcut shows up.
    std::optional<wf::PlatformError> setShortcut(const std::string& portableText) override
    {
        if (portableText == taken) {
            return wf::PlatformError{"The shortcut is already taken by another program."};
        }
        held.push_back(portableText);
        return std::nullopt;
    }

    std::string taken = "Ctrl+Alt+T";
    std::vector<std::string> held;
};

// A config folder of its own; `settingsFile` is what its settings file holds from the start.
class Folder {
public:
    // With nullopt neither the file nor its parent folder is made, so a test can tell whether the
    // dialog wrote anything.
    explicit Folder(const std::optional<std::string>& settingsFile)
    {
        if (settingsFile) {
            std::filesystem::create_directories(file().parent_path());
            UiFixture::writeFile(file(), *settingsFile);
        }
    }

    std::filesystem::path config() const { return m_folder.path().toStdString(); }
    // Has to agree with where SettingsStore keeps its file under the folder it is given; otherwise
    // the checks would look at the wrong place.
    std::filesystem::path file() const { return config() / "Wrenfold" / "settings.json"; }

private:
    // Deletes the folder with everything in it when the test ends.
    QTemporaryDir m_folder;
};

// The dialog over that folder's settings, with the recording shortcut service or without one.
struct Preferences {
    explicit Preferences(bool withShortcut, const std::optional<std::string>& settingsFile = std::nullopt)
        : folder(settingsFile), dialog(settings, withShortcut ? &shortcut : nullptr)
    {
    }

    // The order of these members matters. They are built from top to bottom, so the file exists
    // before the store is made, and the store and the shortcut service exist before the dialog
    // that uses them. They go in reverse, the dialog first.
    Folder folder;
    UiFixture fixture;
    wf::SettingsStore settings{fixture.platform.clock, folder.config()};
    RecordingShortcut shortcut;
    wf::PreferencesDialog dialog;
};

void record(wf::PreferencesDialog& dialog, const QString& portableText)
{
    // The portable form does not change with language or platform and is the form the settings
    // file holds.
    dialog.shortcutEdit()->setKeySequence(QKeySequence::fromString(portableText, QKeySequence::PortableText));
}

} // namespace

class PreferencesTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheSavedShortcutAndTheDefault();
    void okTakesTheShortcutAndSavesIt();
    void aTakenShortcutKeepsTheDialogOpenWithTheReason();
    void anotherPageSavesItsOwnMembers();
    void anUnreadableFileIsShownThenKeptAside();
    void theExclusionsPageListsByNameAndRemoves();
    void theFillInBoxSavesTheSettingAndOffForgets();
};

void PreferencesTest::showsTheSavedShortcutAndTheDefault()
{
    // No file and no shortcut service, so the edit field has only the default to show.
    Preferences p(false);
    p.dialog.present();
    QCOMPARE(p.dialog.shortcutEdit()->keySequence().toString(QKeySequence::PortableText),
             QStringLiteral("Ctrl+Alt+Space"));
    QVERIFY(!p.dialog.problem()->isVisible());
    p.dialog.accept();
    // Nothing changed, nothing written.
    QVERIFY(!std::filesystem::exists(p.folder.file()));
}

void PreferencesTest::okTakesTheShortcutAndSavesIt()
{
    Preferences p(true);
    p.dialog.present();
    record(p.dialog, QStringLiteral("Meta+Shift+K"));
    p.dialog.accept();
    QVERIFY(!p.dialog.isVisible());
    QCOMPARE(p.shortcut.held, std::vector<std::string>{"Meta+Shift+K"});
    // The whole file is compared, so this also proves that members left at their defaults are not
    // written out.
    QCOMPARE(UiFixture::readFile(p.folder.file()),
             std::string("{\n  \"pickerShortcut\": \"Meta+Shift+K\"\n}\n"));

    // Cleared: no shortcut at all, which is not the default.
    p.dialog.present();
    QCOMPARE(p.dialog.shortcutEdit()->keySequence().toString(QKeySequence::PortableText),
             QStringLiteral("Meta+Shift+K"));
    p.dialog.shortcutEdit()->clear();
    p.dialog.accept();
    // Clearing is passed on as an empty text, so the service hears of it too.
    QCOMPARE(p.shortcut.held.back(), std::string());
    // A second store reads the file anew. Had the empty text been dropped on saving, it would
    // return the default Ctrl+Alt+Space here.
    QCOMPARE(wf::SettingsStore(p.fixture.platform.clock, p.folder.config()).settings().pickerShortcut(),
             std::string());
}

void PreferencesTest::aTakenShortcutKeepsTheDialogOpenWithTheReason()
{
    Preferences p(true);
    p.dialog.present();
    // The one combination RecordingShortcut refuses.
    record(p.dialog, QStringLiteral("Ctrl+Alt+T"));
    p.dialog.accept();
    QVERIFY(p.dialog.isVisible());
    QVERIFY(p.dialog.problem()->isVisible());
    QCOMPARE(p.dialog.problem()->text(), QStringLiteral("The shortcut is already taken by another program."));
    QVERIFY(!std::filesystem::exists(p.folder.file()));
    // The refusal leaves the settings in memory as they were, not just the file.
    QCOMPARE(p.settings.settings().pickerShortcut(), std::string("Ctrl+Alt+Space"));

    // Without a shortcut service of its own the text is still checked before it is kept.
    wf::PreferencesDialog stored(p.settings, nullptr);
    stored.present();
    // Shift alone is not enough as a modifier, so the text is refused even with no service to ask.
    record(stored, QStringLiteral("Shift+Space"));
    stored.accept();
    QVERIFY(stored.isVisible());
    QVERIFY(stored.problem()->text().contains(QStringLiteral("it needs Ctrl, Alt or Super")));
    QVERIFY(!std::filesystem::exists(p.folder.file()));
}

void PreferencesTest::anotherPageSavesItsOwnMembers()
{
    // The page below knows only "count"; "later" stands for a member it has never heard of.
    Preferences p(false, R"({"count": 3, "later": [1]})");
    auto* page = new QLineEdit();
    p.dialog.addPage(
        page, QStringLiteral("Other"),
        [page](const wf::Settings& s) { page->setText(QString::number(s.integer("count").value_or(0))); },
        [page](wf::Settings& s) -> std::optional<QString> {
            // toInt returns 0 for text it cannot read, so only the flag tells a typed 0 from
            // "many".
            bool ok = false;
            const int count = page->text().toInt(&ok);
            if (!ok) {
                return QStringLiteral("Enter a number.");
            }
            s.setInteger("count", count);
            return std::nullopt;
        });
    p.dialog.present();
    QCOMPARE(page->text(), QStringLiteral("3"));
    page->setText(QStringLiteral("many"));
    p.dialog.accept();
    QCOMPARE(p.dialog.problem()->text(), QStringLiteral("Enter a number."));
    page->setText(QStringLiteral("9"));
    p.dialog.accept();
    QVERIFY(!p.dialog.isVisible());
    // "later" survives the save although no page touched it; the page changes its own member and
    // leaves the rest.
    QCOMPARE(UiFixture::readFile(p.folder.file()),
             std::string("{\n  \"count\": 9,\n  \"later\": [\n    1\n  ]\n}\n"));
}

void PreferencesTest::theExclusionsPageListsByNameAndRemoves()
{
    UiFixture fixture;
    wf::AppExclusions& exclusions = fixture.controller->exclusions();
    QVERIFY(!exclusions.toggle(wf::AppIdentity{"Mousepad", "Mousepad"}));
    QVERIFY(!exclusions.toggle(wf::AppIdentity{"org.keepassxc.KeePassXC", "KeePassXC"}));
    // Uses the controller's own settings, because its exclusions are the ones checked after OK.
    wf::PreferencesDialog dialog(fixture.controller->settings(), nullptr);
    wf::ExclusionsPage::addTo(dialog);
    dialog.present();
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("excludedApps"));
    auto* remove = dialog.findChild<QPushButton*>(QStringLiteral("removeExcludedApp"));
    QCOMPARE(list->count(), 2);
    // The row shows the display name, not the identifier, and the rows keep the order in which the
    // apps were added: Mousepad is row 0.
    QCOMPARE(list->item(1)->text(), QStringLiteral("KeePassXC"));
    // Without a selected row there is nothing to remove.
    QVERIFY(!remove->isEnabled());
    list->setCurrentRow(0);
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(list->count(), 1);
    // Nothing changes before OK.
    QVERIFY(exclusions.contains("Mousepad"));
    dialog.accept();
    QVERIFY(!exclusions.contains("Mousepad"));
    QVERIFY(exclusions.contains("org.keepassxc.KeePassXC"));
    QCOMPARE(exclusions.apps().front().name, std::string("KeePassXC"));
}

void PreferencesTest::anUnreadableFileIsShownThenKeptAside()
{
    // Valid JSON, but an array where an object is needed.
    Preferences p(true, "[\"not an object\"]");
    p.dialog.present();
    // The problem shows as soon as the dialog opens, before anything is saved.
    QVERIFY(p.dialog.problem()->isVisible());
    QVERIFY(p.dialog.problem()->text().contains(QStringLiteral("must hold one JSON object")));
    record(p.dialog, QStringLiteral("Alt+F2"));
    p.dialog.accept();
    QVERIFY(!p.dialog.isVisible());
    // Saving moves the unreadable file away instead of writing over it, so the user's text is
    // still there, byte for byte.
    const auto aside = p.settings.movedAsidePath();
    QVERIFY(aside.has_value());
    QCOMPARE(UiFixture::readFile(*aside), std::string("[\"not an object\"]"));
    // Retried because the notice may come up only after accept has returned.
    QTRY_COMPARE(UiFixture::findAll<QMessageBox>(QStringLiteral("settingsMovedAsideNotice")).size(), 1);
    QVERIFY(UiFixture::findAll<QMessageBox>(QStringLiteral("settingsMovedAsideNotice"))
                .first()
                ->informativeText()
                .contains(QString::fromStdString(aside->filename().string())));
}

void PreferencesTest::theFillInBoxSavesTheSettingAndOffForgets()
{
    Preferences p(false);
    QTemporaryDir state;
    // Shares the dialog's settings, which is how it learns that remembering was turned off, but
    // keeps its values in a folder of its own.
    wf::FieldMemory memory(p.settings, std::filesystem::path(state.path().toStdString()));
    const wf::Uuid snippet = wf::Uuid::random();
    memory.remember(snippet, wf::FieldValues{{{"Name", "Sam"}}, {}});
    // Lets the pending write finish; without it the file might not exist yet.
    memory.wait();
    QVERIFY(std::filesystem::exists(memory.filePath()));

    p.dialog.present();
    QCheckBox* box = p.dialog.rememberFieldValuesBox();
    QCOMPARE(box->text(), QStringLiteral("Remember what I fill in as the next default"));
    QVERIFY(box->isChecked());
    box->click();
    p.dialog.accept();
    QVERIFY(!p.dialog.isVisible());
    QCOMPARE(UiFixture::readFile(p.folder.file()), std::string("{\n  \"rememberFieldValues\": false\n}\n"));
    memory.wait();
    // Turning the setting off removes what was already saved as well as stopping new values. The
    // wait above gives the deletion time to finish.
    QVERIFY(!std::filesystem::exists(memory.filePath()));
    QCOMPARE(memory.remembered(snippet), wf::FieldValues{});

    p.dialog.present();
    // The box is the same widget as before; presenting again sets it from the saved value, so the
    // next click turns it on.
    QVERIFY(!box->isChecked());
    box->click();
    p.dialog.accept();
    QCOMPARE(wf::SettingsStore(p.fixture.platform.clock, p.folder.config()).settings().rememberFieldValues(),
             true);
}

QTEST_MAIN(PreferencesTest)
#include "PreferencesTest.moc"
