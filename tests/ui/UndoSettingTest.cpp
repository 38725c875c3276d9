/*
 * Clicks the undo box in the preferences dialog off and on again, and checks after each accept()
 * that the choice reached settings.json, which starts out absent, so the box first shows the
 * default.
 */
#include "UiFixture.h"
#include "model/SettingsStore.h"
#include "ui/PreferencesDialog.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QtTest>

using wf::UiFixture;

class UndoSettingTest : public QObject {
    Q_OBJECT
private slots:
    void theBoxIsOnByDefaultAndSavesOff();
};

void UndoSettingTest::theBoxIsOnByDefaultAndSavesOff()
{
    QTemporaryDir folder;
    const std::filesystem::path config = folder.path().toStdString();
    UiFixture fixture;
    wf::SettingsStore settings(fixture.platform.clock, config);
    wf::PreferencesDialog dialog(settings, nullptr);

    dialog.present();
    auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("undoExpansionWithBackspace"));
    QVERIFY(box != nullptr);
    QCOMPARE(box->text(), QStringLiteral("Backspace right after an expansion undoes it"));
    QVERIFY(box->isChecked());
    box->click();
    dialog.accept();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(UiFixture::readFile(config / "Wrenfold" / "settings.json"),
             std::string("{\n  \"undoExpansionWithBackspace\": false\n}\n"));
    // A second store on the same folder reads the file afresh, so the first store's memory cannot
    // answer for it.
    QVERIFY(!wf::SettingsStore(fixture.platform.clock, config).settings().undoExpansionWithBackspace());

    dialog.present();
    // The same dialog shown again must start from the saved value.
    QVERIFY(!box->isChecked());
    box->click();
    dialog.accept();
    QVERIFY(wf::SettingsStore(fixture.platform.clock, config).settings().undoExpansionWithBackspace());
}

QTEST_MAIN(UndoSettingTest)
#include "UndoSettingTest.moc"
