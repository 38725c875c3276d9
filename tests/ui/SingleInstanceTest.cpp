#include "ui/SingleInstance.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void laterStartsAskTheFirst();
    void theFolderIsFreeOnceTheFirstIsGone();
    void aLeftoverSocketDoesNotBlock();
    void anUnusableFolderStillStarts();
};

void SingleInstanceTest::laterStartsAskTheFirst()
{
    QTemporaryDir folder;
    wf::SingleInstance first(folder.path());
    QVERIFY(first.claim());
    QSignalSpy asked(&first, &wf::SingleInstance::activationRequested);

    for (int start = 1; start <= 2; ++start) {
        wf::SingleInstance later(folder.path());
        QVERIFY(!later.claim());
        QTRY_COMPARE(asked.count(), start);
    }
}

void SingleInstanceTest::theFolderIsFreeOnceTheFirstIsGone()
{
    QTemporaryDir folder;
    {
        wf::SingleInstance first(folder.path());
        QVERIFY(first.claim());
    }
    wf::SingleInstance next(folder.path());
    QVERIFY(next.claim());
}

void SingleInstanceTest::aLeftoverSocketDoesNotBlock()
{
    QTemporaryDir folder;
    QFile leftover(QDir(folder.path()).filePath(QStringLiteral("wrenfold.socket")));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    wf::SingleInstance first(folder.path());
    QVERIFY(first.claim());
    QSignalSpy asked(&first, &wf::SingleInstance::activationRequested);
    wf::SingleInstance later(folder.path());
    QVERIFY(!later.claim());
    QTRY_COMPARE(asked.count(), 1);
}

void SingleInstanceTest::anUnusableFolderStillStarts()
{
    QTemporaryDir folder;
    // A file where the folder should be: neither lock nor socket can be made there.
    const QString blocked = QDir(folder.path()).filePath(QStringLiteral("not-a-folder"));
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    wf::SingleInstance instance(blocked);
    QVERIFY(instance.claim());
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
