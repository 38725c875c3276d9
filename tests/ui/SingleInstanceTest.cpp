/*
 * Checks that one program start owns a folder and that later starts reach it through a local
 * socket. claim answers true for the owner; a later start gets false and makes the owner emit
 * activationRequested. Some tests use two instances in the same process, others write raw bytes to
 * the socket to see how the owner reads them. Both ends share one event loop, so the owner's
 * reactions are awaited with polling checks.
 */
#include "ui/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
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
    void oversizedMessagesDropTheClient_data();
    void oversizedMessagesDropTheClient();
    void aMessageInPiecesStillCounts();
};

void SingleInstanceTest::laterStartsAskTheFirst()
{
    QTemporaryDir folder;
    wf::SingleInstance first(folder.path());
    QVERIFY(first.claim());
    QSignalSpy asked(&first, &wf::SingleInstance::activationRequested);

    // Two rounds, because the owner has to go on listening after the first request. Each later
    // instance is gone before the next one starts.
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
    // A plain file with the socket's name stands for what a crashed run leaves behind. The owner
    // has to clear it away and listen there, which the request from the later start proves.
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
    // Running without the single-instance check is better than not starting, so claim answers true
    // when the folder can't be used.
    QVERIFY(instance.claim());
}

void SingleInstanceTest::oversizedMessagesDropTheClient_data()
{
    QTest::addColumn<QByteArray>("sent");
    // 1 << 20 is 1,048,576 bytes without a line end, so the owner has to give up by size and can't
    // wait for the line to finish.
    QTest::newRow("a megabyte with no line end") << QByteArray(1 << 20, 'a');
    // The valid message behind the long line must not count either: the client is dropped for the
    // 4096 bytes before it.
    QTest::newRow("a long line, then the real message")
        << QByteArray(4096, 'a') + QByteArrayLiteral("\nactivate\n");
}

void SingleInstanceTest::oversizedMessagesDropTheClient()
{
    QFETCH(QByteArray, sent);
    QTemporaryDir folder;
    wf::SingleInstance first(folder.path());
    QVERIFY(first.claim());
    QSignalSpy asked(&first, &wf::SingleInstance::activationRequested);

    QLocalSocket flood;
    flood.connectToServer(QDir(folder.path()).filePath(QStringLiteral("wrenfold.socket")));
    QVERIFY(flood.waitForConnected(1000));
    flood.write(sent);
    // The owner closes the connection, not the test. Waiting for that first makes the zero below
    // meaningful.
    QTRY_COMPARE(flood.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(asked.count(), 0);

    // The first still answers the next start.
    wf::SingleInstance later(folder.path());
    QVERIFY(!later.claim());
    QTRY_COMPARE(asked.count(), 1);
}

void SingleInstanceTest::aMessageInPiecesStillCounts()
{
    QTemporaryDir folder;
    wf::SingleInstance first(folder.path());
    QVERIFY(first.claim());
    QSignalSpy asked(&first, &wf::SingleInstance::activationRequested);

    QLocalSocket client;
    client.connectToServer(QDir(folder.path()).filePath(QStringLiteral("wrenfold.socket")));
    QVERIFY(client.waitForConnected(1000));
    // The pieces join to "activate\nactivate\n". The second one ends the first message and starts
    // the next, so the owner has to keep "ac" until "tivate\n" arrives.
    for (const char* piece : {"acti", "vate\nac", "tivate\n"}) {
        client.write(piece);
        client.flush();
        // Runs the event loop so that the owner reads each piece by itself; sent without a pause,
        // they could arrive as one.
        QTest::qWait(20);
    }
    QTRY_COMPARE(asked.count(), 2);
    QCOMPARE(client.state(), QLocalSocket::ConnectedState);
}

// No widgets are used here, so a core application is enough and the test needs no display.
QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
