/*
 * Tests the settings from JSON text up to the file on disk. SettingsCodec turns text into Settings
 * or a DecodeError, Settings offers typed getters and setters over the members, and SettingsStore
 * loads and saves them under a folder. The store tests share a fixture with a temporary folder and
 * a simulated clock, whose fixed start time reappears in the name given to an unreadable file that
 * is moved aside. They write the file first where one is needed, then make the store and save
 * through it.
 */
#include "model/Settings.h"

#include "model/AtomicFile.h"
#include "model/SettingsCodec.h"
#include "model/SettingsStore.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimMainQueue.h"
#include "support/TempFolder.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace wf {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// This is 2026-12-22 05:06:07, which the store tests expect back as the suffix 20261222-050607.
const system_clock::time_point kStart = sys_days{year{2026} / 12 / 22} + hours{5} + minutes{6} + seconds{7};

std::string decodeError(std::string_view json)
{
    const auto result = SettingsCodec::decode(json);
    // get_if gives null when the variant holds Settings. The fixed text "(decoded)" then lets
    // accepted and refused inputs share one table.
    const auto* error = std::get_if<DecodeError>(&result);
    return error == nullptr ? "(decoded)" : error->description;
}

struct FileCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::string bytes;
    std::string error;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing parameter would be
// printed as a dump of the struct's raw bytes.
void PrintTo(const FileCase& c, std::ostream* out)
{
    *out << c.name;
}

class SettingsDecode : public testing::TestWithParam<FileCase> {};

TEST_P(SettingsDecode, RefusesWhatIsNotOneObjectWithAReason)
{
    EXPECT_EQ(decodeError(GetParam().bytes), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsDecode,
    testing::Values(
        FileCase{"EmptyObject", "{}", "(decoded)"},
        FileCase{"NotJson", "{\n\"pickerShortcut\": Ctrl}",
                 "the settings file is not valid JSON (at line 2, byte 21)"},
        FileCase{"Truncated", "{\"pickerShortcut\": \"Ctrl",
                 "the settings file ends in the middle of its JSON (at line 1, byte 25)"},
        FileCase{"NotUtf8", "{\"a\": \"\xFF\"}", "the settings file is not UTF-8 text (at line 1, byte 8)"},
        FileCase{"List", "[1, 2]", "the settings file must hold one JSON object { ... }, not a list"},
        FileCase{"Scalar", "\"Ctrl+Alt+Space\"",
                 "the settings file must hold one JSON object { ... }, not a single value"},
        FileCase{"TooDeep", "{\"a\": " + std::string(200, '[') + std::string(200, ']') + "}",
                 "the settings file nests deeper than 100 levels"},
        FileCase{"DeepButAllowed", "{\"a\": " + std::string(90, '[') + std::string(90, ']') + "}",
                 "(decoded)"},
        // The object and 99 lists are 100 levels.
        FileCase{"NestedToTheLimit", "{\"a\": " + std::string(99, '[') + std::string(99, ']') + "}",
                 "(decoded)"},
        FileCase{"NestedOnePastTheLimit", "{\"a\": " + std::string(100, '[') + std::string(100, ']') + "}",
                 "the settings file nests deeper than 100 levels"},
        FileCase{"NumberBeyondDouble", "{\"backupCount\": 1e999}",
                 "the settings file holds the number 1e999, which is too large for Wrenfold to read (at line "
                 "1, byte 17)"},
        FileCase{"NegativeNumberBeyondDoubleInAList", "{\n  \"a\": [true, -1E+999]\n}",
                 "the settings file holds the number -1E+999, which is too large for Wrenfold to read (at "
                 "line 2, byte 17)"},
        FileCase{"IntegerOfFourHundredDigits", "{\"backupCount\": " + std::string(400, '9') + "}",
                 "the settings file holds the number 999999999999999999999999\u2026, which is too large for "
                 "Wrenfold to read (at line 1, byte 17)"},
        FileCase{"NumberBeyondDoubleAlone", "1e999",
                 "the settings file holds the number 1e999, which is too large for Wrenfold to read (at line "
                 "1, byte 1)"},
        FileCase{"TinyNumberIsZero", "{\"a\": 1e-999}", "(decoded)"}),
    [](const auto& info) { return info.param.name; });

TEST(SettingsCodecTest, KeepsUnknownMembersAndWritesEveryMemberSortedByName)
{
    // The value of "big" is 2^64 - 1, which neither a signed 64-bit integer nor a double can hold
    // exactly. Getting the same digits back shows that it was not converted to either.
    const auto decoded = SettingsCodec::decode(
        R"({"zeta": {"nested": [1, 2.5, null]}, "pickerShortcut": "Alt+F1", "big": 18446744073709551615})");
    ASSERT_TRUE(std::holds_alternative<Settings>(decoded));
    Settings settings = std::get<Settings>(decoded);
    // Added last but expected first in the output, because members are written by name and not in
    // order of insertion.
    settings.setInteger("backups", 14);
    EXPECT_EQ(SettingsCodec::encode(settings), "{\n"
                                               "  \"backups\": 14,\n"
                                               "  \"big\": 18446744073709551615,\n"
                                               "  \"pickerShortcut\": \"Alt+F1\",\n"
                                               "  \"zeta\": {\n"
                                               "    \"nested\": [\n"
                                               "      1,\n"
                                               "      2.5,\n"
                                               "      null\n"
                                               "    ]\n"
                                               "  }\n"
                                               "}\n");
}

TEST(SettingsTest, GettersGiveOnlyTheirOwnKindOfValue)
{
    const auto decoded = SettingsCodec::decode(
        R"({"text": "a\u00e9", "int": -3, "huge": 18446744073709551615, "real": 1.5, "yes": true,)"
        R"( "list": ["x", "y"], "mixed": ["x", 1], "null": null})");
    ASSERT_TRUE(std::holds_alternative<Settings>(decoded));
    const Settings& s = std::get<Settings>(decoded);
    EXPECT_EQ(s.text("text"), "a\xC3\xA9");
    EXPECT_EQ(s.text("int"), std::nullopt);
    EXPECT_EQ(s.integer("int"), -3);
    // 2^64 - 1 is above the largest signed 64-bit value, so the getter gives nothing instead of a
    // wrapped negative number.
    EXPECT_EQ(s.integer("huge"), std::nullopt);
    EXPECT_EQ(s.integer("real"), std::nullopt);
    // A boolean is not read as 1, nor is 1.5 above rounded to an integer.
    EXPECT_EQ(s.integer("yes"), std::nullopt);
    EXPECT_EQ(s.flag("yes"), true);
    EXPECT_EQ(s.flag("null"), std::nullopt);
    EXPECT_EQ(s.textList("list"), (std::vector<std::string>{"x", "y"}));
    // One element that is not a string makes the whole list unusable; "x" is not returned alone.
    EXPECT_EQ(s.textList("mixed"), std::nullopt);
    EXPECT_EQ(s.textList("missing"), std::nullopt);
    // The JSON has no pickerShortcut member, so this is the default.
    EXPECT_EQ(s.pickerShortcut(), "Ctrl+Alt+Space");
}

struct BackupCountCase {
    const char* name;
    // The member's JSON text.
    std::string json;
    // The count expected from backupCount(), after the fallback to the default or the cut to the
    // maximum.
    std::size_t count;
};

void PrintTo(const BackupCountCase& c, std::ostream* out)
{
    *out << c.name;
}

class BackupCount : public testing::TestWithParam<BackupCountCase> {};

TEST_P(BackupCount, AValueThatIsNoCountInRangeGivesTheDefault)
{
    Settings settings;
    // Setting the member from JSON text allows values the typed setters could not produce, such as
    // 2.5, 1e999 or the broken text "{".
    settings.setMemberJson(Settings::kBackupCount, GetParam().json);
    EXPECT_EQ(settings.backupCount(), GetParam().count);
}

// Two kinds of bad value are told apart. 5000 is a count that is merely too high and is brought
// down to kMaxBackupCount, while negative, fractional, non-numeric and extremely large values give
// kDefaultBackupCount. Zero is a valid count and must not be mistaken for an unset member.
INSTANTIATE_TEST_SUITE_P(
    Values, BackupCount,
    testing::Values(BackupCountCase{"Seven", "7", 7}, BackupCountCase{"None", "0", 0},
                    BackupCountCase{"AboveTheMost", "5000", Settings::kMaxBackupCount},
                    BackupCountCase{"Negative", "-1", Settings::kDefaultBackupCount},
                    BackupCountCase{"Fraction", "2.5", Settings::kDefaultBackupCount},
                    BackupCountCase{"LargestUnsigned", "18446744073709551615", Settings::kDefaultBackupCount},
                    BackupCountCase{"BeyondUnsigned", "99999999999999999999", Settings::kDefaultBackupCount},
                    BackupCountCase{"BeyondDouble", "1e999", Settings::kDefaultBackupCount},
                    BackupCountCase{"NotJson", "{", Settings::kDefaultBackupCount},
                    BackupCountCase{"Text", "\"7\"", Settings::kDefaultBackupCount}),
    [](const auto& info) { return info.param.name; });

TEST(SettingsTest, SettersRoundTripThroughTheFileForm)
{
    Settings s;
    s.setText(Settings::kPickerShortcut, "Meta+Shift+K");
    // The byte FF never occurs in valid UTF-8, so this text cannot be stored in JSON as it stands.
    s.setText("bad", "a\xFF");
    s.setInteger("count", -9);
    s.setFlag("on", false);
    s.setTextList("apps", {"KeePassXC", "xterm"});
    s.setText("gone", "x");
    // A removed member has to be gone from the file form too, not written as null or as an empty
    // text.
    s.remove("gone");
    const auto decoded = SettingsCodec::decode(SettingsCodec::encode(s));
    ASSERT_TRUE(std::holds_alternative<Settings>(decoded));
    const Settings& back = std::get<Settings>(decoded);
    EXPECT_EQ(back, s);
    EXPECT_EQ(back.pickerShortcut(), "Meta+Shift+K");
    // The invalid byte comes back as U+FFFD, the replacement character, whose UTF-8 form is these
    // three bytes. The comparison above holds as well, so s already compares equal to the replaced
    // text.
    EXPECT_EQ(back.text("bad"), "a\xEF\xBF\xBD");
    EXPECT_EQ(back.integer("count"), -9);
    EXPECT_EQ(back.flag("on"), false);
    EXPECT_EQ(back.textList("apps"), (std::vector<std::string>{"KeePassXC", "xterm"}));
    EXPECT_EQ(back.text("gone"), std::nullopt);
}

// Tests make their own store from m_clock and the temporary folder, so that they can put a file in
// place beforehand.
class SettingsStoreTest : public testing::Test {
protected:
    // The store is given only the folder and adds Wrenfold/settings.json itself. This path is
    // built separately so that the tests check the location as well.
    fs::path file() const { return m_folder.path() / "Wrenfold" / "settings.json"; }

    TempFolder m_folder;
    // Must be declared before m_clock, which takes it in its constructor: members are initialised
    // in the order of declaration.
    SimMainQueue m_queue;
    SimClock m_clock{m_queue, kStart};
};

TEST_F(SettingsStoreTest, NoFileMeansDefaultsAndNothingWrittenUntilASave)
{
    SettingsStore store(m_clock, m_folder.path());
    EXPECT_EQ(store.fileURL(), file());
    EXPECT_EQ(store.settings(), Settings{});
    EXPECT_FALSE(store.loadProblem().has_value());
    // Making a store and reading its defaults must not create the file.
    EXPECT_FALSE(AtomicFile::exists(file()));

    int changes = 0;
    auto subscription = store.changed().subscribe([&] { ++changes; });
    // This is a copy, so the edit below reaches the store only through save.
    Settings s = store.settings();
    s.setText(Settings::kPickerShortcut, "Ctrl+Shift+Space");
    // save returns an optional error, so nullopt means success.
    EXPECT_EQ(store.save(s), std::nullopt);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(TempFolder::read(file()), "{\n  \"pickerShortcut\": \"Ctrl+Shift+Space\"\n}\n");
    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    // The mask drops the file type bits. Only the owner may read and write the settings.
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    // A second store on the same folder has to get the value from the file, since it shares no
    // memory with the first.
    EXPECT_EQ(SettingsStore(m_clock, m_folder.path()).settings().pickerShortcut(), "Ctrl+Shift+Space");
}

TEST_F(SettingsStoreTest, ASaveKeepsMembersItDoesNotKnowAndLeavesNoTemporaryFile)
{
    TempFolder::write(file(), R"({"fromANewerVersion": {"x": [true]}, "pickerShortcut": "Alt+Space"})");
    SettingsStore store(m_clock, m_folder.path());
    EXPECT_EQ(store.settings().pickerShortcut(), "Alt+Space");
    Settings s = store.settings();
    s.setText(Settings::kPickerShortcut, "Ctrl+Alt+K");
    EXPECT_EQ(store.save(s), std::nullopt);
    EXPECT_EQ(TempFolder::read(file()), "{\n"
                                        "  \"fromANewerVersion\": {\n"
                                        "    \"x\": [\n"
                                        "      true\n"
                                        "    ]\n"
                                        "  },\n"
                                        "  \"pickerShortcut\": \"Ctrl+Alt+K\"\n"
                                        "}\n");
    // A default-constructed directory_iterator is the end, so the distance is the number of
    // entries. One entry means that only settings.json is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(SettingsStoreTest, AnUnreadableFileIsReportedAndMovedAsideBeforeTheFirstSave)
{
    const std::string broken = "{\"pickerShortcut\": ";
    TempFolder::write(file(), broken);
    SettingsStore store(m_clock, m_folder.path());
    EXPECT_EQ(store.settings(), Settings{});
    // The broken text is 19 bytes long, and the end is reported one past the last byte.
    EXPECT_EQ(store.loadProblem(), "the settings file ends in the middle of its JSON (at line 1, byte 20)");
    // Loading alone leaves the broken file untouched; it is moved only when a save is about to
    // replace it.
    EXPECT_EQ(TempFolder::read(file()), broken);

    int notices = 0;
    auto subscription = store.fileMovedAside().subscribe([&] { ++notices; });
    // Even a save that changes nothing moves the broken file aside first. With default settings
    // the new file is an empty object.
    EXPECT_EQ(store.save(store.settings()), std::nullopt);
    const fs::path aside = file().parent_path() / "settings.json.unreadable-20261222-050607";
    EXPECT_EQ(store.movedAsidePath(), aside);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(TempFolder::read(aside), broken);
    EXPECT_EQ(TempFolder::read(file()), "{}\n");
    EXPECT_FALSE(store.loadProblem().has_value());

    // The file is now readable, so a second save must not move it or send another notice.
    EXPECT_EQ(store.save(store.settings()), std::nullopt);
    EXPECT_EQ(notices, 1);
}

struct UnusableFileCase {
    const char* name;
    std::string bytes;
    // When not zero, the file is this long and made of holes.
    std::uintmax_t sparseSize;
    // The whole text expected from loadProblem().
    std::string problem;
};

void PrintTo(const UnusableFileCase& c, std::ostream* out)
{
    *out << c.name;
}

// TestWithParam would bring in testing::Test a second time beside the fixture's own base, so only
// the parameter interface is added.
class SettingsStoreUnusableFile : public SettingsStoreTest,
                                  public testing::WithParamInterface<UnusableFileCase> {};

TEST_P(SettingsStoreUnusableFile, IsReportedLeftAsItIsAndKeptAsideAtTheFirstSave)
{
    const auto& c = GetParam();
    TempFolder::write(file(), c.bytes);
    if (c.sparseSize != 0) {
        // Growing the file this way writes no data, so on a file system with sparse files 4 GiB
        // takes almost no disk space.
        fs::resize_file(file(), c.sparseSize);
    }
    // Taken before the store exists, to show that neither loading nor moving the file aside alters
    // its length.
    const auto size = fs::file_size(file());
    SettingsStore store(m_clock, m_folder.path());
    // The file is refused as a whole: in the NumberBeyondDouble case its valid pickerShortcut is
    // not taken over either.
    EXPECT_EQ(store.settings(), Settings{});
    EXPECT_EQ(store.loadProblem(), c.problem);
    EXPECT_EQ(fs::file_size(file()), size);

    Settings s;
    s.setText(Settings::kPickerShortcut, "Alt+K");
    EXPECT_EQ(store.save(s), std::nullopt);
    const fs::path aside = file().parent_path() / "settings.json.unreadable-20261222-050607";
    EXPECT_EQ(store.movedAsidePath(), aside);
    EXPECT_EQ(fs::file_size(aside), size);
    // The contents are compared only for the small files. Reading the sparse one back would pull 4
    // GiB into memory.
    if (c.sparseSize == 0) {
        EXPECT_EQ(TempFolder::read(aside), c.bytes);
    }
    // Only the member set here is in the new file; nothing from the refused one is carried over.
    EXPECT_EQ(TempFolder::read(file()), "{\n  \"pickerShortcut\": \"Alt+K\"\n}\n");
}

// A member whose text fills a settings file to exactly `size` bytes.
std::string settingsOfSize(std::size_t size)
{
    const std::string head = "{\"pickerShortcut\": \"Alt+K\", \"padding\": \"";
    const std::string tail = "\"}";
    // The head is 40 bytes and the tail 2, so a size of 100 gets 58 x's. The size must be at least
    // 42, or the unsigned subtraction wraps round to a huge count.
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

// OneByteOverTheLimit and the test below for a file of exactly kMaxFileBytes fix both sides of the
// size limit.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsStoreUnusableFile,
    testing::Values(
        UnusableFileCase{"NumberBeyondDouble", R"({"backupCount": 1e999, "pickerShortcut": "Alt+Space"})", 0,
                         "the settings file holds the number 1e999, which is too large for Wrenfold to read "
                         "(at line 1, byte 17)"},
        UnusableFileCase{"OneByteOverTheLimit", settingsOfSize(SettingsStore::kMaxFileBytes + 1), 0,
                         "the settings file is larger than 1 MiB"},
        UnusableFileCase{"FourGigabytesOfHoles", "{}", std::uintmax_t{4} << 30U,
                         "the settings file is larger than 1 MiB"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SettingsStoreTest, AFileOfTheMostBytesAllowedIsRead)
{
    TempFolder::write(file(), settingsOfSize(SettingsStore::kMaxFileBytes));
    SettingsStore store(m_clock, m_folder.path());
    EXPECT_FALSE(store.loadProblem().has_value());
    // Shows that the file was really read: the default shortcut is a different one.
    EXPECT_EQ(store.settings().pickerShortcut(), "Alt+K");
}

TEST_F(SettingsStoreTest, AFailedSaveSaysWhyAndKeepsTheSettingsInMemory)
{
    // The folder has to exist before it can be locked, and the save then fails at creating a file
    // inside it.
    fs::create_directories(file().parent_path());
    ASSERT_TRUE(m_folder.lock(file().parent_path()));
    SettingsStore store(m_clock, m_folder.path());
    Settings s;
    s.setText(Settings::kPickerShortcut, "Alt+K");
    const auto error = store.save(s);
    ASSERT_TRUE(error.has_value());
    // The expected reason depends on who runs the test: EPERM for root, whom plain permission bits
    // do not stop, and EACCES for other users.
    EXPECT_EQ(error->description, "Wrenfold could not create a file beside \u201C" + file().string() +
                                      "\u201D: " + std::strerror(::geteuid() == 0 ? EPERM : EACCES) +
                                      ". Check that the folder exists and is "
                                      "writable, then change the settings again.");
    // The new settings stay in force for this run although they could not be written.
    EXPECT_EQ(store.settings().pickerShortcut(), "Alt+K");
    EXPECT_FALSE(AtomicFile::exists(file()));
}

TEST_F(SettingsStoreTest, WithoutAFolderTheSettingsLiveInMemory)
{
    // Without a folder there is nothing to write, so save reports no error and the path is empty,
    // but the settings are still kept.
    SettingsStore store(m_clock, std::nullopt);
    Settings s;
    s.setFlag("x", true);
    EXPECT_EQ(store.save(s), std::nullopt);
    EXPECT_EQ(store.settings().flag("x"), true);
    EXPECT_TRUE(store.fileURL().empty());
}

} // namespace
} // namespace wf
