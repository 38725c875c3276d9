// "Open Settings" on GNOME with the IBus engine installed: the consent dialog, over a GSettings
// keyfile store of the test's own, read back by the real gsettings program.
// clang-format off
// GIO first: Qt's "signals" keyword would break its headers.
#include <gio/gio.h>
// clang-format on

#include "UiFixture.h"
#include "ui/AccessSettingsOpener.h"
#include "ui/EditorView.h"
#include "ui/GnomeInputSources.h"
#include "ui/IbusComponentLocation.h"
#include "ui/IbusEngineLookup.h"
#include "ui/InputSourceConsentDialog.h"
#include "ui/InputSourcePlan.h"
#include "ui/MenuContent.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using wf::InputSource;
using wf::UiFixture;

namespace {

using Sources = std::vector<InputSource>;

// Writes a list of type and id pairs under the key, replacing what was there. The array type is
// given outright, so an empty list still makes a valid value. The setting takes over the floating
// value that the builder returns, hence no unref for it.
void store(const char* key, const Sources& sources)
{
    GSettings* settings = g_settings_new(wf::GnomeInputSources::kSchema);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ss)"));
    for (const auto& source : sources) {
        g_variant_builder_add(&builder, "(ss)", source.type.c_str(), source.id.c_str());
    }
    QVERIFY(g_settings_set_value(settings, key, g_variant_builder_end(&builder)));
    g_object_unref(settings);
}

// What another program sees in the store.
QString storedSources()
{
    // The child process inherits the environment set in initTestCase and so reads the same keyfile
    // store.
    QProcess gsettings;
    gsettings.start(QStringLiteral("gsettings"),
                    {QStringLiteral("get"), QString::fromLatin1(wf::GnomeInputSources::kSchema),
                     QStringLiteral("sources")});
    if (!gsettings.waitForFinished() || gsettings.exitCode() != 0) {
        // The error is returned as text, so that the comparison in the calling test fails and
        // shows the reason.
        return QStringLiteral("gsettings failed: ") + QString::fromUtf8(gsettings.readAllStandardError());
    }
    return QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed();
}

} // namespace

// Each test fills the store, clicks the banner's button and looks at three outcomes: the dialog,
// the stored sources, and what was opened. The opener and the editor are members so that they
// outlive the helper that builds them; init() drops them before each test, and some tests call it
// themselves to end a round early.
class InputSourceConsentTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void offer_data();
    void offer();
    void acceptingAddsTheSourceAndOpensKeyboardSettings();
    void acceptingWithoutKeyboardSettingsOpensNothingElse();
    void decliningChangesNothing();
    void noOfferWithoutTheEngineOrWithItsSourceThere_data();
    void noOfferWithoutTheEngineOrWithItsSourceThere();
    void engineFoundWhereIbusDaemonLooks();
    void engineAskedOfTheRunningDaemon();
    void openerGoneBeforeTheAnswer();

private:
    // Clicks "Open Settings" in the editor's banner and gives the dialog it shows, if any.
    wf::InputSourceConsentDialog* openSettings(UiFixture& fixture, bool engineInstalled);
    // The same, with the engine looked for as the program does where its environment names no folder.
    void clickOpenSettings(UiFixture& fixture, wf::AccessSettingsOpener::EngineFinder findEngine);
    bool launched() const { return QFile::exists(m_launchedFile); }

    QTemporaryDir m_home;
    QString m_launchedFile;
    // Declared before the editor, which is built with a reference to it, so that the editor is
    // destroyed first.
    std::unique_ptr<wf::AccessSettingsOpener> m_opener;
    std::unique_ptr<wf::EditorView> m_editor;
};

void InputSourceConsentTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Before GSettings first runs: it keeps its backend for the life of the process.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    // This backend keeps its file below XDG_CONFIG_HOME, so the settings of the user running the
    // test stay untouched.
    qputenv("GSETTINGS_BACKEND", "keyfile");
    // The keyboard settings program is recorded, not run: GNOME's own is not needed to see the call.
    const QString bin = m_home.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    m_launchedFile = m_home.filePath(QStringLiteral("launched"));
    QFile program(
        QDir(bin).filePath(QString::fromLatin1(wf::AccessSettingsOpener::kKeyboardSettingsProgram)));
    QVERIFY(program.open(QIODevice::WriteOnly));
    // The script writes its arguments into the file named by %1, which lets a test check how it
    // was called.
    program.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(m_launchedFile).toUtf8());
    // Closed before it is ever run: this flushes the script, and Linux refuses to execute a file
    // that is still open for writing.
    program.close();
    QVERIFY(program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", QFile::encodeName(bin) + ":" + qgetenv("PATH"));
    // Only the daemons this test starts answer, and only where they say.
    qunsetenv("IBUS_ADDRESS");
    qunsetenv("IBUS_ADDRESS_FILE");
    qunsetenv("IBUS_COMPONENT_PATH");
    // Checked up front because g_settings_new, used by store, ends the whole process if the schema
    // is missing.
    QVERIFY2(wf::GnomeInputSources::open() != nullptr, "the GNOME desktop schemas are not installed");
}

void InputSourceConsentTest::init()
{
    // The editor goes first, as it was built on the opener. Removing the file makes launched()
    // start out false for the next round.
    m_editor.reset();
    m_opener.reset();
    QFile::remove(m_launchedFile);
}

// The finder answers during the click itself, so the dialog, if there is one, already exists on
// return. Null means that none was offered.
wf::InputSourceConsentDialog* InputSourceConsentTest::openSettings(UiFixture& fixture, bool engineInstalled)
{
    clickOpenSettings(fixture, [engineInstalled](const std::string&, std::function<void(bool)> done) {
        done(engineInstalled);
    });
    return m_opener->consentDialog();
}

void InputSourceConsentTest::clickOpenSettings(UiFixture& fixture,
                                               wf::AccessSettingsOpener::EngineFinder findEngine)
{
    // Built anew for each click, so no earlier question or answer carries over into this one.
    m_opener = std::make_unique<wf::AccessSettingsOpener>(*fixture.controller, wf::GnomeInputSources::open(),
                                                          std::move(findEngine));
    m_editor = std::make_unique<wf::EditorView>(*fixture.controller, *m_opener);
    m_editor->show();
    auto* button = m_editor->findChild<QPushButton*>(QStringLiteral("openSettings"));
    QVERIFY(button != nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Sources and recently used sources are written as "type:id" with spaces between them, in order;
// the last column names the engine to be offered.
void InputSourceConsentTest::offer_data()
{
    QTest::addColumn<QString>("sources");
    QTest::addColumn<QString>("mru");
    QTest::addColumn<QString>("offered");
    // With no recent use recorded, the choice falls to the configured sources.
    QTest::newRow("the one layout") << "xkb:de"
                                    << ""
                                    << "wrenfold-de";
    // Recent use decides: "ru" leads that list although "us" leads the configured one.
    QTest::newRow("the layout in use, not the first") << "xkb:us xkb:ru"
                                                      << "xkb:ru xkb:us"
                                                      << "wrenfold-ru";
    // The plus sign between layout and variant becomes a hyphen in the engine's name.
    QTest::newRow("a variant") << "xkb:us+dvorak"
                               << ""
                               << "wrenfold-us-dvorak";
    // The most recent source is an engine, not a layout, so the search goes on to the next entry,
    // "fr".
    QTest::newRow("an engine in use: its layout beside it") << "ibus:anthy xkb:fr"
                                                            << "ibus:anthy xkb:fr"
                                                            << "wrenfold-fr";
    // "de" was used last but is no longer among the sources, so it is passed over and "gb" is
    // taken.
    QTest::newRow("used before, since removed") << "xkb:gb"
                                                << "xkb:de xkb:gb"
                                                << "wrenfold-gb";
    // The layout in use has no engine. The offer does not fall back to "us", which would type
    // differently from what the user has.
    QTest::newRow("a layout without a stand-in") << "xkb:de+neo xkb:us"
                                                 << "xkb:de+neo"
                                                 << "";
    // One of the program's engines among the sources is enough to stop the offer, even one for
    // another layout than the "de" in use.
    QTest::newRow("already there") << "xkb:de ibus:wrenfold-us"
                                   << ""
                                   << "";
    QTest::newRow("no sources") << ""
                                << ""
                                << "";
}

void InputSourceConsentTest::offer()
{
    QFETCH(QString, sources);
    QFETCH(QString, mru);
    QFETCH(QString, offered);
    const auto parse = [](const QString& text) {
        Sources list;
        for (const QString& item : text.split(u' ', Qt::SkipEmptyParts)) {
            // Splits at the first colon: "ibus:wrenfold-us" gives the type "ibus" and the id
            // "wrenfold-us". Skipping empty parts above makes an empty text an empty list, not a
            // list of one blank source.
            list.push_back({item.section(u':', 0, 0).toStdString(), item.section(u':', 1).toStdString()});
        }
        return list;
    };
    const wf::LayoutVariant* variant = wf::InputSourcePlan::offer(parse(sources), parse(mru));
    // No offer comes back as a null pointer, so the name is read only when there is a variant.
    QCOMPARE(variant ? QString::fromStdString(variant->engineName) : QString(), offered);
}

void InputSourceConsentTest::acceptingAddsTheSourceAndOpensKeyboardSettings()
{
    store("sources", {{"xkb", "us"}, {"xkb", "de"}, {"ibus", "anthy"}});
    // German is the most recently used layout, so it is offered although "us" is first among the
    // sources.
    store("mru-sources", {{"xkb", "de"}, {"xkb", "us"}});
    UiFixture fixture(false);
    wf::InputSourceConsentDialog* dialog = openSettings(fixture, true);
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->text(), QStringLiteral("Add the input source \u201CGerman \u2014 Wrenfold\u201D?"));
    QVERIFY(dialog->informativeText().contains(
        QStringLiteral("Wrenfold will add it at the top of your input sources (the GNOME setting "
                       "org.gnome.desktop.input-sources). Your other input sources stay as they are; nothing "
                       "else is changed.")));
    QVERIFY(dialog->informativeText().contains(QStringLiteral("like your layout \u201CGerman\u201D")));
    // Read while the dialog is still open: asking alone must not write anything.
    QCOMPARE(storedSources(), QStringLiteral("[('xkb', 'us'), ('xkb', 'de'), ('ibus', 'anthy')]"));

    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    // The new source goes to the front and the other three keep their order.
    QCOMPARE(storedSources(),
             QStringLiteral("[('ibus', 'wrenfold-de'), ('xkb', 'us'), ('xkb', 'de'), ('ibus', 'anthy')]"));
    // The program runs as a process of its own and may finish after the click has returned.
    QTRY_VERIFY(launched());
    QFile launchedArguments(m_launchedFile);
    QVERIFY(launchedArguments.open(QIODevice::ReadOnly));
    QCOMPARE(launchedArguments.readAll().trimmed(), QByteArray("keyboard"));
    QVERIFY(fixture.platform.urlOpener.opened().empty());

    // Once it is there, the entry of the menu opens the help page straight away.
    wf::MenuContent menu(*fixture.controller, *m_opener);
    // The sources now hold the engine, so no question is asked, and the count of opened pages goes
    // from none to one.
    menu.actions().first()->trigger();
    QVERIFY(m_opener->consentDialog() == nullptr);
    QCOMPARE(fixture.platform.urlOpener.opened().size(), std::size_t{1});
}

void InputSourceConsentTest::acceptingWithoutKeyboardSettingsOpensNothingElse()
{
    store("sources", {{"xkb", "de"}});
    store("mru-sources", {});
    UiFixture fixture(false);
    wf::InputSourceConsentDialog* dialog = openSettings(fixture, true);
    QVERIFY(dialog != nullptr);
    // A desktop without GNOME's settings program, whatever this machine has installed.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_home.filePath(QStringLiteral("no-programs"))));
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    // Restored right after the click, because storedSources needs PATH to find gsettings.
    qputenv("PATH", path);
    // The source is stored even though no settings program could be started.
    QCOMPARE(storedSources(), QStringLiteral("[('ibus', 'wrenfold-de'), ('xkb', 'de')]"));
    // The question said how to choose the source; a help page would take the focus from the typing.
    QVERIFY(fixture.platform.urlOpener.opened().empty());
    QVERIFY(!launched());
}

void InputSourceConsentTest::decliningChangesNothing()
{
    store("sources", {{"xkb", "us"}});
    store("mru-sources", {});
    UiFixture fixture(false);
    wf::InputSourceConsentDialog* dialog = openSettings(fixture, true);
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->text(),
             QStringLiteral("Add the input source \u201CEnglish (US) \u2014 Wrenfold\u201D?"));
    QTest::mouseClick(dialog->declineButton(), Qt::LeftButton);
    // Nothing was written, neither when asking nor when declining.
    QCOMPARE(storedSources(), QStringLiteral("[('xkb', 'us')]"));
    // The help page says how to add it by hand.
    QCOMPARE(fixture.platform.urlOpener.opened().size(), std::size_t{1});
    QVERIFY(m_opener->consentDialog() == nullptr);
}

void InputSourceConsentTest::noOfferWithoutTheEngineOrWithItsSourceThere_data()
{
    // The column "before" is in the notation gsettings prints, as it is compared with the store's
    // contents unchanged.
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("before");
    QTest::newRow("engine not installed") << false << "[('xkb', 'de')]";
    QTest::newRow("source already there") << true << "[('xkb', 'de'), ('ibus', 'wrenfold-de')]";
}

void InputSourceConsentTest::noOfferWithoutTheEngineOrWithItsSourceThere()
{
    QFETCH(bool, installed);
    QFETCH(QString, before);
    // The stored list is picked by whether the row's text mentions the engine, so the two lists
    // here must match the rows above word for word. A new row with other sources needs a change
    // here as well.
    store("sources", before.contains(QStringLiteral("wrenfold"))
                         ? Sources{{"xkb", "de"}, {"ibus", "wrenfold-de"}}
                         : Sources{{"xkb", "de"}});
    store("mru-sources", {});
    UiFixture fixture(false);
    QVERIFY(openSettings(fixture, installed) == nullptr);
    QCOMPARE(storedSources(), before);
    // Where there is nothing to ask, the click leads straight to the help page, once.
    QCOMPARE(fixture.platform.urlOpener.opened().size(), std::size_t{1});
}

void InputSourceConsentTest::engineFoundWhereIbusDaemonLooks()
{
    QTemporaryDir folder;
    const QString withEngine = folder.filePath(QStringLiteral("with"));
    QVERIFY(QDir().mkpath(withEngine));
    QFile xml(QDir(withEngine).filePath(QStringLiteral("wrenfold.xml")));
    QVERIFY(xml.open(QIODevice::WriteOnly));
    // Opening and closing leaves an empty file, which is enough: the check goes by the file's
    // presence and not by its contents.
    xml.close();
    const QString without = folder.filePath(QStringLiteral("without"));
    QVERIFY(QDir().mkpath(without));
    // The folders are separated by colons, and the engine is found although the first of them
    // lacks it.
    QVERIFY(wf::IbusComponentLocation::isInstalled(without + u':' + withEngine));
    QVERIFY(!wf::IbusComponentLocation::isInstalled(without));
    // With no folder named, the system's component folder counts. The expected value is read from
    // this machine, so the test holds whether or not the engine is installed on it.
    QCOMPARE(wf::IbusComponentLocation::isInstalled(QString()),
             QFile::exists(QStringLiteral("/usr/share/ibus/component/wrenfold.xml")));
}

namespace {

// A component description of the kind the built one is, for one engine, under a name of its own:
// the daemon reads every description in its folders.
void writeComponent(const QString& folder, const QString& engine)
{
    // The file is closed when this function returns, so the description is complete on disk before
    // the daemon starts. One arg() call fills both places marked %1, the name and the long name.
    QFile xml(QDir(folder).filePath(QStringLiteral("stand-in.xml")));
    QVERIFY(xml.open(QIODevice::WriteOnly));
    xml.write(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<component><name>test.StandIn</name>"
                       "<description>stand-in</description><exec>/bin/false</exec><version>1</version>"
                       "<author>test</author><license>MIT</license><homepage>https://example.org</homepage>"
                       "<textdomain>test</textdomain><engines><engine><name>%1</name><language>de</language>"
                       "<license>MIT</license><author>test</author><icon></icon><layout>de</layout>"
                       "<longname>%1</longname><description>stand-in</description><rank>0</rank></engine>"
                       "</engines></component>\n")
            .arg(engine)
            .toUtf8());
}

// A finder that passes the question on to the IBus lookup. The answer may come after the click has
// returned, so the tests using it wait for the outcome.
wf::AccessSettingsOpener::EngineFinder askTheDaemon()
{
    return [](const std::string& engineName, std::function<void(bool)> done) {
        wf::IbusEngineLookup::find(engineName, std::move(done));
    };
}

} // namespace

void InputSourceConsentTest::engineAskedOfTheRunningDaemon()
{
    // Without a daemon there is nothing to add: the help page says how to set it up.
    store("sources", {{"xkb", "de"}});
    store("mru-sources", {});
    {
        UiFixture fixture(false);
        clickOpenSettings(fixture, askTheDaemon());
        QTRY_COMPARE(fixture.platform.urlOpener.opened().size(), std::size_t{1});
        QVERIFY(m_opener->consentDialog() == nullptr);
        // Ends this round while its fixture is still alive; the next round builds its own opener
        // and editor.
        init();
    }

    // ibus-daemon started as the build-tree recipe starts it: only its own environment names the
    // folder, this process's names none.
    QTemporaryDir components;
    writeComponent(components.path(), QStringLiteral("wrenfold-de"));
    QProcess daemon;
    // A copy of this process's environment, so the daemon shares the XDG_CONFIG_HOME under which
    // its address file is awaited below. The component folder is added to the copy alone.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("IBUS_COMPONENT_PATH"), components.path());
    daemon.setProcessEnvironment(environment);
    // The daemon's messages appear in the test's own output, which helps when it fails to come up.
    daemon.setProcessChannelMode(QProcess::ForwardedChannels);
    daemon.start(QStringLiteral("ibus-daemon"),
                 {QStringLiteral("--panel=disable"), QStringLiteral("--emoji-extension=disable"),
                  QStringLiteral("--cache=none"), QStringLiteral("--config=disable")});
    QVERIFY2(daemon.waitForStarted(), "ibus-daemon (package ibus) is not installed");
    const QDir addresses(m_home.filePath(QStringLiteral("config/ibus/bus")));
    // A started process is not yet a listening one. The address file is the sign that the daemon
    // can be found, and the lookup depends on it.
    QTRY_VERIFY_WITH_TIMEOUT(!addresses.entryList(QDir::Files).isEmpty(), 20000);

    {
        // Clicked twice before the answer: one question.
        UiFixture fixture(false);
        clickOpenSettings(fixture, askTheDaemon());
        // The event loop has not been left to run since the first click, so the daemon's answer is
        // still outstanding here.
        QTest::mouseClick(m_editor->findChild<QPushButton*>(QStringLiteral("openSettings")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_opener->consentDialog() != nullptr, 10000);
        QCOMPARE(m_opener->consentDialog()->text(),
                 QStringLiteral("Add the input source \u201CGerman \u2014 Wrenfold\u201D?"));
        // consentDialog() can name just one dialog, so a second one would go unnoticed; counting
        // all widgets brings it to light.
        const QWidgetList widgets = QApplication::allWidgets();
        QCOMPARE(std::count_if(
                     widgets.begin(), widgets.end(),
                     [](QWidget* widget) { return qobject_cast<wf::InputSourceConsentDialog*>(widget); }),
                 1);
        QVERIFY(fixture.platform.urlOpener.opened().empty());
        init();
    }
    {
        // The daemon lacks the variant of this layout.
        store("sources", {{"xkb", "fr"}});
        UiFixture fixture(false);
        clickOpenSettings(fixture, askTheDaemon());
        QTRY_COMPARE(fixture.platform.urlOpener.opened().size(), std::size_t{1});
        QVERIFY(m_opener->consentDialog() == nullptr);
        QCOMPARE(storedSources(), QStringLiteral("[('xkb', 'fr')]"));
        init();
    }
    daemon.terminate();
    // Waits for the process to end, since destroying a QProcess that is still running kills it.
    QVERIFY(daemon.waitForFinished());
}

void InputSourceConsentTest::openerGoneBeforeTheAnswer()
{
    store("sources", {{"xkb", "de"}});
    store("mru-sources", {});
    UiFixture fixture(false);
    std::function<void(bool)> answer;
    // Keeps the answer back instead of giving it, and checks on the way that the engine asked for
    // belongs to the stored layout "de".
    clickOpenSettings(fixture, [&answer](const std::string& engineName, std::function<void(bool)> done) {
        QCOMPARE(engineName, std::string("wrenfold-de"));
        answer = std::move(done);
    });
    QVERIFY(answer);
    // Destroys the opener while its question is still open.
    init();
    // The late answer must do nothing: no access to the destroyed opener, no dialog and no page.
    // The fixture is still alive, so a page opened by mistake would be recorded.
    answer(true);
    QVERIFY(fixture.platform.urlOpener.opened().empty());
}

QTEST_MAIN(InputSourceConsentTest)
#include "InputSourceConsentTest.moc"
