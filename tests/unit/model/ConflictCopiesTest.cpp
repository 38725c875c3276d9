/*
 * Checks how the conflict copies that sync engines leave beside a file are recognised by name,
 * listed and moved into a backup folder. isCopyOf looks at names alone, beside applies it to a
 * real folder, and putAway moves one copy and returns its new path or, as a text, the reason it
 * could not. The second test is a single sequence in one temporary folder, so its steps depend on
 * those before them.
 */
#include "model/ConflictCopies.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>

namespace wf {
namespace {

namespace fs = std::filesystem;

TEST(ConflictCopiesTest, TheNamesEachSyncEngineGivesAndNoOthers)
{
    struct Case {
        const char* name;
        bool copy;
    };
    // One form needs eight digits, six digits and a device part in capitals, directly before the
    // extension. The other stands in brackets: with a person's name the date is enough, without
    // one the time is needed too, and a name that is empty is refused. \xE2\x80\x99 is the curly
    // apostrophe in UTF-8, accepted like the straight one.
    const Case cases[] = {
        {"snippets.sync-conflict-20240305-120000-ABCDEF7.json", true},
        {"snippets (conflicted copy 2024-03-05 120000).json", true},
        {"snippets (Ann's conflicted copy 2024-03-05).json", true},
        {"snippets (Ann Lee\xE2\x80\x99s conflicted copy 2024-03-05).json", true},
        {"snippets (Ann's conflicted copy 2024-03-05 (1)).json", true},
        {"snippets.json", false},
        // Syncthing's own temporary files while it pulls a version.
        {".syncthing.snippets.json.tmp", false},
        {"~syncthing~snippets.json.tmp", false},
        {"snippets.sync-conflict-20240305-120000-ABCDEF7.json.tmp", false},
        {"snippets.sync-conflict-2024-03-05-120000-ABCDEF7.json", false},
        {"snippets.sync-conflict-20240305-120000.json", false},
        {"snippets.sync-conflict-20240305-120000-abcdef7.json", false},
        {"settings.sync-conflict-20240305-120000-ABCDEF7.json", false},
        {"my snippets.sync-conflict-20240305-120000-ABCDEF7.json", false},
        {"snippets.sync-conflict-20240305-120000-ABCDEF7.yaml", false},
        {"snippets (conflicted copy 2024-03-05).json", false},
        {"snippets (copy 2024-03-05 120000).json", false},
        {"snippets ('s conflicted copy 2024-03-05).json", false},
        {"snippets (Ann's conflicted copy 2024-03-05).json.bak", false},
        {"snippets-2024-03-05.json", false},
        {"snippets.json.unreadable-20240305T120000Z", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConflictCopies::isCopyOf(c.name, "snippets.json"), c.copy) << c.name;
    }
    EXPECT_TRUE(ConflictCopies::isCopyOf("team.sync-conflict-20240305-120000-ABCDEF7.json", "team.json"));
    EXPECT_FALSE(
        ConflictCopies::isCopyOf("snippets.sync-conflict-20240305-120000-ABCDEF7.json", "team.json"));
}

TEST(ConflictCopiesTest, TheCopiesBesideAFileArePutAwayUnderNamesOfTheirOwn)
{
    TempFolder folder;
    const fs::path file = folder.path() / "snippets.json";
    const fs::path syncthing = folder.path() / "snippets.sync-conflict-20240305-120000-ABCDEF7.json";
    const fs::path dropbox = folder.path() / "snippets (Ann's conflicted copy 2024-03-05).json";
    TempFolder::write(file, "[]");
    TempFolder::write(syncthing, "first");
    TempFolder::write(dropbox, "second");
    TempFolder::write(folder.path() / "notes.sync-conflict-20240305-120000-ABCDEF7.json", "other");
    // A folder whose name fits the pattern must not be listed as a copy.
    fs::create_directory(folder.path() / "snippets.sync-conflict-20240305-130000-ABCDEF7.json");
    // The expected order is that of the names and not of writing: after "snippets", a space (0x20)
    // sorts before a dot (0x2E).
    EXPECT_EQ(ConflictCopies::beside(file), (std::vector<fs::path>{dropbox, syncthing}));

    const fs::path backups = folder.path() / "backups";
    // The backup folder has not been created at this point, so putAway has to make it.
    const auto first = ConflictCopies::putAway(syncthing, backups);
    ASSERT_TRUE(std::holds_alternative<fs::path>(first)) << std::get<std::string>(first);
    EXPECT_EQ(std::get<fs::path>(first), backups / syncthing.filename());
    EXPECT_EQ(TempFolder::read(std::get<fs::path>(first)), "first");
    // The same name again (the engine made it anew): the one put away first stays.
    TempFolder::write(syncthing, "again");
    const auto second = ConflictCopies::putAway(syncthing, backups);
    ASSERT_TRUE(std::holds_alternative<fs::path>(second));
    // The number goes before the extension, so the file put away keeps its type.
    EXPECT_EQ(std::get<fs::path>(second).filename(), "snippets.sync-conflict-20240305-120000-ABCDEF7-2.json");
    EXPECT_EQ(TempFolder::read(std::get<fs::path>(second)), "again");
    EXPECT_EQ(TempFolder::read(std::get<fs::path>(first)), "first");
    // Both moves have taken the copy away from beside the file, so just the other one is left.
    EXPECT_EQ(ConflictCopies::beside(file), (std::vector<fs::path>{dropbox}));

    // Nowhere to go: the copy stays and the reason names the folder.
    TempFolder::write(folder.path() / "blocked", "a file, not a folder");
    // "blocked" is a regular file, so no folder can be made there. A failed move must leave the
    // copy in place, or its content would be lost.
    const auto refused = ConflictCopies::putAway(dropbox, folder.path() / "blocked");
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_NE(std::get<std::string>(refused).find("blocked"), std::string::npos);
    EXPECT_TRUE(fs::exists(dropbox));
}

} // namespace
} // namespace wf
