// The clipboard against other X clients: xclip, a Qt and a GTK application own it or read it, as a user's
// applications would.
#include "platform/x11/X11Pasteboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace wf {
namespace {

constexpr int kWaitMilliseconds = 15000;
// One look at a selection whose owner may never answer.
constexpr int kLookMilliseconds = 500;
// Long enough for the server's notices of our own writes to have come in.
constexpr qint64 kSettleMilliseconds = 300;
// Far above the read bound, far below Qt's 5 s wait: a read that blocks on the owner fails this.
constexpr qint64 kStalledReadLimitMilliseconds = 2000;

QByteArray toQt(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

Bytes toBytes(const QByteArray& bytes)
{
    return Bytes(bytes.begin(), bytes.end());
}

// Incompressible pixels, so the PNG is about three bytes per pixel.
QByteArray noisePng(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            line[x] = random.generate() | 0xFF000000u;
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Runs the event loop, which serves our clipboard to the other clients, until `done`.
bool spinUntil(const std::function<bool()>& done, int timeoutMilliseconds = kWaitMilliseconds)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > timeoutMilliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

class PasteboardTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        QClipboard* clipboard = QGuiApplication::clipboard();
        for (const auto mode : {QClipboard::Clipboard, QClipboard::Selection}) {
            if (mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection()) {
                clipboard->clear(mode);
            }
        }
        // Owners of an earlier test are gone before our connection starts counting changes.
        ASSERT_TRUE(spinUntil([] { return !paste("TARGETS") && !paste("TARGETS", "primary"); }));
        QGuiApplication::sync();
        m_pasteboard = std::make_unique<X11Pasteboard>(*qGuiApp);
    }

    void TearDown() override
    {
        for (auto& owner : m_owners) {
            owner->kill();
            owner->waitForFinished();
        }
    }

    QString file(const QByteArray& bytes)
    {
        const QString path = m_folder.filePath(QString::number(m_files++));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    QProcess& start(const QString& program, const QStringList& arguments)
    {
        m_owners.push_back(std::make_unique<QProcess>());
        QProcess& process = *m_owners.back();
        if (program == "xclip") {
            process.setStandardErrorFile(QProcess::nullDevice());
        } else {
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        }
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted()) << program.toStdString();
        return process;
    }

    // Qt stamps its clipboard writes with the latest server time it has seen: let it see the new owner.
    static void letQtSeeTheNewOwner() { QGuiApplication::sync(); }

    // xclip takes the selection with one type; returns once it serves it.
    void xclipOwns(const QString& type, const QByteArray& bytes, const QString& selection = "clipboard")
    {
        start("xclip", {"-quiet", "-selection", selection, "-t", type, "-i", file(bytes)});
        // Asked with a short wait: the owner before may never answer.
        ASSERT_TRUE(spinUntil([&] {
            return offeredTargets(selection, kLookMilliseconds).count(type.toStdString()) != 0;
        })) << "xclip did not take the "
            << selection.toStdString() << " selection";
        letQtSeeTheNewOwner();
    }

    // GTK's X code as the other application; it prints "ready" once it owns the clipboard.
    void gtkOwns(const QStringList& arguments)
    {
        QProcess& process = start("/usr/bin/python3", QStringList{WF_GTK_CLIPBOARD_OWNER} + arguments);
        ASSERT_TRUE(spinUntil([&] { return process.canReadLine() || process.state() != QProcess::Running; }));
        ASSERT_EQ(process.readLine().trimmed(), "ready");
        letQtSeeTheNewOwner();
    }

    // An owner that speaks the protocol itself, each format as slow as asked; it prints "owned" once it
    // owns the clipboard.
    void slowOwnerOwns(const QStringList& arguments)
    {
        QProcess& process = start(WF_SLOW_CLIPBOARD_OWNER, arguments);
        ASSERT_TRUE(spinUntil([&] { return process.canReadLine() || process.state() != QProcess::Running; }));
        ASSERT_EQ(process.readLine().trimmed(), "owned");
        letQtSeeTheNewOwner();
    }

    // Qt's own X code as the other application; it prints "ready" once it owns the selection.
    void qtOwns(const QStringList& arguments)
    {
        QProcess& process = start(WF_CLIPBOARD_OWNER, arguments);
        ASSERT_TRUE(spinUntil([&] { return process.canReadLine() || process.state() != QProcess::Running; }));
        ASSERT_EQ(process.readLine().trimmed(), "ready");
        letQtSeeTheNewOwner();
    }

    // What another application gets when it pastes this target; none when the owner refuses it.
    static std::optional<QByteArray> paste(const QString& target, const QString& selection = "clipboard",
                                           int timeoutMilliseconds = kWaitMilliseconds)
    {
        QProcess xclip;
        xclip.start("xclip", {"-o", "-selection", selection, "-t", target});
        if (!xclip.waitForStarted() ||
            !spinUntil([&] { return xclip.state() == QProcess::NotRunning; }, timeoutMilliseconds)) {
            xclip.kill();
            xclip.waitForFinished();
            return std::nullopt;
        }
        QByteArray out = xclip.readAllStandardOutput();
        if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) {
            return std::nullopt;
        }
        return out;
    }

    static std::set<std::string> offeredTargets(const QString& selection = "clipboard",
                                                int timeoutMilliseconds = kWaitMilliseconds)
    {
        std::set<std::string> targets;
        const QByteArray list = paste("TARGETS", selection, timeoutMilliseconds).value_or(QByteArray());
        for (const QByteArray& line : list.split('\n')) {
            if (!line.isEmpty()) {
                targets.insert(line.toStdString());
            }
        }
        return targets;
    }

    // The snapshot as the expander takes it.
    PasteboardItem snapshot()
    {
        PasteboardItem item;
        if (m_pasteboard->itemCount() == 1) {
            for (const std::string& type : m_pasteboard->types(0)) {
                if (auto bytes = m_pasteboard->data(0, type)) {
                    item[type] = std::move(*bytes);
                }
            }
        }
        return item;
    }

    void writeSnippet(const std::string& text)
    {
        m_pasteboard->clearContents();
        m_pasteboard->setString(text, kPlainTextType);
        m_pasteboard->setString("", kTransientType);
    }

    std::unique_ptr<X11Pasteboard> m_pasteboard;

private:
    QTemporaryDir m_folder;
    int m_files = 0;
    std::vector<std::unique_ptr<QProcess>> m_owners;
};

const QByteArray kText = "Grüße, world ✓\nsecond line";
const QByteArray kHtml = "<meta charset=\"utf-8\"><b>bold</b> &amp; <i>ü</i>";

const std::set<std::string> kProtocolTargets = {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS"};

enum class Program { Xclip, Qt, GtkImage };

struct OwnerCase {
    const char* name;
    // xclip serves one type; Qt serves all of them from one item; GTK serves one image in many types.
    Program program;
    std::vector<std::pair<std::string, std::function<QByteArray()>>> formats;
    // Types the owner makes up itself, so only their presence is known.
    std::vector<std::string> madeUp = {};
};

void PrintTo(const OwnerCase& owner, std::ostream* out)
{
    *out << owner.name;
}

class SnapshotRestoreTest : public PasteboardTest, public testing::WithParamInterface<OwnerCase> {};

TEST_P(SnapshotRestoreTest, SnapshotKeepsEveryFormatAndRestoreGivesItBackByteForByte)
{
    const OwnerCase& owner = GetParam();
    std::map<std::string, QByteArray> source;
    for (const auto& [type, make] : owner.formats) {
        source[type] = make();
    }
    switch (owner.program) {
    case Program::Xclip:
        ASSERT_EQ(source.size(), 1u);
        xclipOwns(QString::fromStdString(source.begin()->first), source.begin()->second);
        break;
    case Program::Qt: {
        QStringList arguments;
        for (const auto& [type, bytes] : source) {
            arguments << QString::fromStdString(type) + "=" + file(bytes);
        }
        if (!owner.madeUp.empty()) {
            arguments << "--image" << file(noisePng(24));
        }
        qtOwns(arguments);
        break;
    }
    case Program::GtkImage:
        gtkOwns({"image", file(noisePng(300))});
        break;
    }

    const PasteboardItem before = snapshot();
    for (const auto& [type, bytes] : source) {
        ASSERT_TRUE(before.count(type)) << type;
        EXPECT_EQ(toQt(before.at(type)), bytes) << type;
    }
    for (const std::string& type : owner.madeUp) {
        EXPECT_TRUE(before.count(type)) << type;
    }
    for (const auto& [type, bytes] : before) {
        EXPECT_EQ(kProtocolTargets.count(type), 0u) << type;
        EXPECT_NE(type, "application/x-qt-image");
    }

    writeSnippet("snippet");
    EXPECT_EQ(paste("UTF8_STRING"), QByteArray("snippet"));

    m_pasteboard->writeItems({before});
    const std::set<std::string> offered = offeredTargets();
    for (const auto& [type, bytes] : before) {
        EXPECT_TRUE(offered.count(type)) << type;
        EXPECT_EQ(paste(QString::fromStdString(type)), toQt(bytes)) << type;
    }
    EXPECT_EQ(offered.count("application/x-qt-image"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, SnapshotRestoreTest,
    testing::Values(OwnerCase{"XclipPlainText", Program::Xclip, {{"text/plain", [] { return kText; }}}},
                    // What xterm and xclip offer by default: text without a text/plain type.
                    OwnerCase{"XclipUtf8StringOnly", Program::Xclip, {{"UTF8_STRING", [] { return kText; }}}},
                    OwnerCase{"XclipHtml", Program::Xclip, {{"text/html", [] { return kHtml; }}}},
                    // Past xclip's one-request limit (about 1 MB): sent in INCR pieces.
                    OwnerCase{"XclipLargePng", Program::Xclip, {{"image/png", [] { return noisePng(700); }}}},
                    OwnerCase{"QtTextHtmlAndPng",
                              Program::Qt,
                              {{"text/plain", [] { return kText; }},
                               {"text/html", [] { return kHtml; }},
                               {"image/png", [] { return noisePng(400); }}}},
                    OwnerCase{"QtImage", Program::Qt, {}, {"image/png", "image/bmp"}},
                    // GTK sends more than 256 KB in INCR pieces.
                    OwnerCase{"GtkImage", Program::GtkImage, {}, {"image/png"}}),
    [](const testing::TestParamInfo<OwnerCase>& info) { return std::string(info.param.name); });

TEST_F(PasteboardTest, GtkTextComesBackAsItsUtf8Text)
{
    const std::string text = kText.toStdString();
    gtkOwns({"text", QString::fromStdString(text)});
    // GTK writes untagged text/plain as ASCII with backslash-u escapes; the tagged types carry the text.
    EXPECT_EQ(m_pasteboard->string(kPlainTextType), text);
    const PasteboardItem before = snapshot();
    ASSERT_TRUE(before.count("text/plain"));
    EXPECT_NE(toQt(before.at("text/plain")), kText);

    writeSnippet("snippet");
    m_pasteboard->writeItems({before});
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "COMPOUND_TEXT"}) {
        EXPECT_EQ(paste(target), toQt(before.at(target))) << target;
    }
    // Qt serves text/plain, STRING and TEXT from one text: the UTF-8 one.
    EXPECT_EQ(paste("text/plain"), kText);
    EXPECT_EQ(m_pasteboard->string(kPlainTextType), text);
}

TEST_F(PasteboardTest, SnippetIsOfferedUnderTheTextNamesWithBothTransientMarkers)
{
    const std::string text = "naïve café ✓";
    writeSnippet(text);

    const std::set<std::string> expected = {"text/plain",
                                            "text/plain;charset=utf-8",
                                            "UTF8_STRING",
                                            "STRING",
                                            "TEXT",
                                            "org.nspasteboard.TransientType",
                                            "x-kde-passwordManagerHint",
                                            "TARGETS",
                                            "MULTIPLE",
                                            "TIMESTAMP",
                                            "SAVE_TARGETS"};
    EXPECT_EQ(offeredTargets(), expected);
    for (const char* target : {"text/plain", "text/plain;charset=utf-8", "UTF8_STRING"}) {
        EXPECT_EQ(paste(target), QByteArray::fromStdString(text)) << target;
    }
    EXPECT_EQ(paste("STRING"), QString::fromStdString(text).toLatin1());
    EXPECT_EQ(paste("org.nspasteboard.TransientType"), QByteArray());
    EXPECT_EQ(paste("x-kde-passwordManagerHint"), QByteArray("secret"));

    // Our own contents are read from memory: over X this thread would have to answer itself.
    EXPECT_EQ(m_pasteboard->string(kPlainTextType), text);
    EXPECT_EQ(m_pasteboard->itemCount(), 1u);
    EXPECT_EQ(m_pasteboard->data(0, kTransientType), Bytes());
}

TEST_F(PasteboardTest, FormattedSnippetIsOfferedAsHtmlBesideTheTextNames)
{
    const std::string text = "Grüße in bold";
    const std::string html = "<p><b>Grüße</b> in bold</p>";
    m_pasteboard->clearContents();
    m_pasteboard->setString(text, kPlainTextType);
    m_pasteboard->setString(html, kHtmlType);
    m_pasteboard->setString("", kTransientType);

    const std::set<std::string> offered = offeredTargets();
    for (const char* target : {"text/html", "text/plain", "text/plain;charset=utf-8", "UTF8_STRING", "STRING",
                               "TEXT", "org.nspasteboard.TransientType", "x-kde-passwordManagerHint"}) {
        EXPECT_EQ(offered.count(target), 1U) << target;
    }
    EXPECT_EQ(paste("text/html"), QByteArray::fromStdString(html));
    for (const char* target : {"text/plain", "text/plain;charset=utf-8", "UTF8_STRING"}) {
        EXPECT_EQ(paste(target), QByteArray::fromStdString(text)) << target;
    }
    EXPECT_EQ(m_pasteboard->string(kHtmlType), html);
}

struct TextCase {
    const char* name;
    const char* type;
    QByteArray bytes;
    std::optional<std::string> plainText;
};

void PrintTo(const TextCase& text, std::ostream* out)
{
    *out << text.name;
}

class PlainTextTest : public PasteboardTest, public testing::WithParamInterface<TextCase> {};

TEST_P(PlainTextTest, PlainTextIsReadAsUtf8WhateverTheOwnerCallsIt)
{
    const TextCase& text = GetParam();
    xclipOwns(text.type, text.bytes);
    EXPECT_EQ(m_pasteboard->string(kPlainTextType), text.plainText);
    const std::optional<std::string> exact = m_pasteboard->string(text.type);
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(QByteArray::fromStdString(*exact), text.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, PlainTextTest,
    testing::Values(TextCase{"Utf8String", "UTF8_STRING", "Grüße", "Grüße"},
                    TextCase{"TaggedPlain", "text/plain;charset=utf-8", "Grüße", "Grüße"},
                    TextCase{"UntaggedPlain", "text/plain", "Grüße", "Grüße"},
                    TextCase{"Latin1String", "STRING", "Gr\374\337e", "Grüße"},
                    TextCase{"InvalidUtf8", "UTF8_STRING", "a\377b", "a\357\277\275b"},
                    TextCase{"HtmlOnly", "text/html", kHtml, std::nullopt}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST_F(PasteboardTest, ContentGenerationSeesForeignCopiesAtOnceAndOurWritesOnce)
{
    const std::int64_t empty = m_pasteboard->contentGeneration();
    writeSnippet("ours");
    const std::int64_t written = m_pasteboard->contentGeneration();
    EXPECT_GT(written, empty);
    // The server's notices of our own ownership arrive later; they must not move the generation again.
    QElapsedTimer settle;
    settle.start();
    spinUntil([&] { return settle.elapsed() > kSettleMilliseconds; });
    EXPECT_EQ(m_pasteboard->contentGeneration(), written);

    // Another program copies while the event loop does not run, as within the restore's half second.
    start("xclip", {"-quiet", "-selection", "clipboard", "-i", file("theirs")});
    QElapsedTimer waiting;
    waiting.start();
    while (m_pasteboard->contentGeneration() == written && waiting.elapsed() < kWaitMilliseconds) {
        QThread::msleep(2);
    }
    EXPECT_NE(m_pasteboard->contentGeneration(), written);
    EXPECT_EQ(m_pasteboard->string(kPlainTextType), "theirs");
}

TEST_F(PasteboardTest, OwnerThatNeverAnswersOffersNothingWithinTheBound)
{
    qtOwns({"--stall", "text/plain=" + file("never served")});

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(m_pasteboard->itemCount(), 0u);
    EXPECT_EQ(m_pasteboard->string(kPlainTextType), std::nullopt);
    EXPECT_LT(elapsed.elapsed(), kStalledReadLimitMilliseconds);

    // The abandoned requests do not spoil the next owner's reading.
    xclipOwns("UTF8_STRING", "answered");
    EXPECT_EQ(m_pasteboard->string(kPlainTextType), "answered");
    EXPECT_EQ(snapshot(), (PasteboardItem{{"UTF8_STRING", toBytes("answered")}}));
}

// The most this process held at once since the last reset; the reset needs Linux 4.0 or later.
std::int64_t peakResidentBytes(bool reset = false)
{
    if (reset) {
        QFile clear("/proc/self/clear_refs");
        if (clear.open(QIODevice::WriteOnly)) {
            clear.write("5");
        }
    }
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
        }
    }
    return 0;
}

constexpr std::int64_t kHugeItemBytes = 200'000'000;
// Under a second as a trickle of one byte every 20 ms.
const QByteArray kSlowBytes = QByteArray("slow\0\xff bytes", 12).repeated(3);

struct SlowOwnerCase {
    const char* name;
    // The owner's slow formats, after a text and an HTML format it hands over at once.
    QStringList slowFormats;
    // Those that cannot arrive within the bound: left out, and named.
    std::vector<std::string> late;
    // A huge item may arrive whole on a fast machine.
    bool mayArrive = false;
};

void PrintTo(const SlowOwnerCase& owner, std::ostream* out)
{
    *out << owner.name;
}

class SlowOwnerTest : public PasteboardTest, public testing::WithParamInterface<SlowOwnerCase> {};

// The snapshot does not wait for what an owner hands over slowly: what arrived in time comes back byte for
// byte, the rest is named in the log, and a large item is never held twice.
TEST_P(SlowOwnerTest, WhatArrivesInTimeComesBackAndTheRestIsNamed)
{
    const SlowOwnerCase& owner = GetParam();
    std::vector<std::string> lines;
    m_pasteboard->onIncompleteRead = [&](const std::string& line) { lines.push_back(line); };
    const std::map<std::string, QByteArray> atOnce = {{"text/plain", kText}, {"text/html", kHtml}};
    QStringList arguments;
    for (const auto& [type, bytes] : atOnce) {
        arguments << QString::fromStdString(type) + "=" + file(bytes);
    }
    for (const QString& argument : owner.slowFormats) {
        // "@type": that type with a few bytes of its own.
        arguments << (argument.startsWith('@') ? argument.mid(1) + "=" + file(kSlowBytes) : argument);
    }
    slowOwnerOwns(arguments);

    const std::int64_t residentBefore = peakResidentBytes(true);
    const PasteboardItem before = snapshot();
    const std::int64_t snapshotPeak = peakResidentBytes() - residentBefore;

    for (const auto& [type, bytes] : atOnce) {
        ASSERT_TRUE(before.count(type)) << type;
        EXPECT_EQ(toQt(before.at(type)), bytes) << type;
    }
    for (const std::string& type : owner.late) {
        if (before.count(type) == 0) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines.front().find(type), std::string::npos) << lines.front();
            continue;
        }
        ASSERT_TRUE(owner.mayArrive) << type << " was waited for";
        // The owner's pattern, whole.
        const Bytes& bytes = before.at(type);
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kHugeItemBytes)) << type;
        std::size_t same = 0;
        while (same < bytes.size() && bytes[same] == same % 251) {
            ++same;
        }
        EXPECT_EQ(same, bytes.size()) << type << " differs from the owner's bytes from here on";
    }
    // The announced size is made room for once, and the bytes handed over, not copied.
    EXPECT_LT(snapshotPeak, kHugeItemBytes * 3 / 2);

    writeSnippet("snippet");
    EXPECT_EQ(paste("UTF8_STRING"), QByteArray("snippet"));
    m_pasteboard->writeItems({before});
    for (const auto& [type, bytes] : atOnce) {
        EXPECT_EQ(paste(QString::fromStdString(type)), bytes) << type;
    }
    const std::set<std::string> offered = offeredTargets();
    for (const std::string& type : owner.late) {
        EXPECT_EQ(offered.count(type), before.count(type)) << type;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Owners, SlowOwnerTest,
    testing::Values(
        // A busy application answers one request at a time, each of these 300 ms after the one before.
        SlowOwnerCase{
            "BusyOwner",
            {"--late", "300", "@image/png", "--late", "300", "@image/bmp", "--late", "300", "@text/rtf"},
            {"image/png", "image/bmp", "text/rtf"}},
        // One byte every 20 ms: under a second for these few bytes, hours for a real image.
        SlowOwnerCase{"TricklingOwner", {"--trickle", "20", "@image/png"}, {"image/png"}},
        SlowOwnerCase{"HugeItem",
                      {"application/octet-stream:" + QString::number(kHugeItemBytes)},
                      {"application/octet-stream"},
                      true}),
    [](const testing::TestParamInfo<SlowOwnerCase>& info) { return std::string(info.param.name); });

TEST_F(PasteboardTest, PrimaryMirrorsTheSnippetAndGetsItsSelectionBack)
{
    qtOwns({"--primary", "text/plain=" + file("selected words")});
    xclipOwns("UTF8_STRING", "copied");
    const PasteboardItem before = snapshot();

    writeSnippet("snippet");
    m_pasteboard->mirrorToPrimarySelection();
    EXPECT_EQ(paste("UTF8_STRING", "primary"), QByteArray("snippet"));
    const std::set<std::string> primaryTargets = offeredTargets("primary");
    EXPECT_TRUE(primaryTargets.count("org.nspasteboard.TransientType"));
    EXPECT_TRUE(primaryTargets.count("x-kde-passwordManagerHint"));

    m_pasteboard->writeItems({before});
    EXPECT_EQ(paste("UTF8_STRING", "primary"), QByteArray("selected words"));
    EXPECT_EQ(paste("UTF8_STRING"), QByteArray("copied"));
}

} // namespace
} // namespace wf
