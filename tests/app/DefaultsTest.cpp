/*
 * Checks how launch arguments written as a dash, a key and a value shadow stored settings for one
 * run, how one text reads as a flag, a number or bytes, and how a folder bookmark is kept in that
 * same store. Two tests let the first Defaults object go out of scope and open a second one on the
 * same file, so the values come from what was kept and not from the object that wrote them. The
 * folder tests put the result of FolderAccess::bookmark into Defaults under kBookmarkKey and read
 * it back through restore.
 */
#include "ModelFixture.h"

#include "app/FolderAccess.h"

#include <QDir>

#include <filesystem>

using namespace orvanta;
using namespace orvanta::test;

namespace {

TEST(DefaultsTest, LaunchArgumentsWinForTheRunWithoutBeingStored) {
    QTemporaryDir scratch;
    const QString file = scratch.filePath("defaults.ini");
    {
        // The list mixes wanted pairs with words that must not pair up: --flag has two dashes and
        // is followed by -OVLight, which has to start its own pair with YES instead of serving as
        // a value.
        Defaults defaults(file, {"orvanta", "-OVDelay", "0.5", "-platform", "offscreen", "--flag", "-OVLight", "YES",
                                 "-OVWindow"});
        // This stores 7, yet the same run keeps reading 0.5 from the argument; the 7 shows once
        // the file is opened without it.
        defaults.setValue("OVDelay", 7);
        defaults.setValue("kept", "stored");
        EXPECT_EQ(defaults.number("OVDelay"), 0.5);
        EXPECT_TRUE(defaults.flag("OVLight"));
        EXPECT_EQ(defaults.text("kept"), "stored");
        // A key without a value after it is no argument.
        EXPECT_FALSE(defaults.value("OVWindow").isValid());
        EXPECT_FALSE(defaults.text("flag").has_value());
        EXPECT_FALSE(defaults.number("missing").has_value());
    }
    Defaults later(file, {"orvanta"});
    EXPECT_EQ(later.number("OVDelay"), 7.0);
    EXPECT_FALSE(later.value("OVLight").isValid());
}

TEST(DefaultsTest, FlagsAndNumbersReadAsTheirTexts) {
    QTemporaryDir scratch;
    // Flag and number are judged separately: 42 is a true flag, 2.5 is a false one although its
    // number is not zero, and blanks around 3 do not matter. Text that is no number reads as 0,
    // while a missing key has no number at all.
    const struct {
        const char* text;
        bool flag;
        double number;
    } cases[] = {{"YES", true, 0}, {"true", true, 0}, {"1", true, 1}, {"42", true, 42},  {"NO", false, 0},
                 {"0", false, 0},  {"", false, 0},    {"x", false, 0}, {"2.5", false, 2.5}, {" 3 ", true, 3}};
    for (const auto& c : cases) {
        Defaults defaults(scratch.filePath("d.ini"), {"orvanta", "-key", c.text});
        EXPECT_EQ(defaults.flag("key"), c.flag) << c.text;
        EXPECT_EQ(defaults.number("key"), c.number) << c.text;
    }
    Defaults stored(scratch.filePath("d.ini"), {"orvanta"});
    stored.setValue("on", true);
    stored.setValue("off", false);
    EXPECT_TRUE(stored.flag("on"));
    EXPECT_FALSE(stored.flag("off"));
    EXPECT_FALSE(stored.flag("absent"));
}

TEST(DefaultsTest, BytesKeepEveryByte) {
    QTemporaryDir scratch;
    // The length is given because the bytes hold a zero, at which a measured C string would end
    // after 7 of the 11. The lone 0xff is not valid UTF-8, so a detour through text would change
    // it.
    const QByteArray bytes("{\"a\":\"\xff\x00\x01\"}", 11);
    {
        Defaults defaults(scratch.filePath("d.ini"), {"orvanta"});
        defaults.setValue("settings", bytes);
    }
    Defaults later(scratch.filePath("d.ini"), {"orvanta"});
    EXPECT_EQ(later.bytes("settings"), bytes);
    Defaults argument(scratch.filePath("d.ini"), {"orvanta", "-settings", "{}"});
    EXPECT_EQ(argument.bytes("settings"), QByteArray("{}"));
}

TEST(FolderAccessTest, BookmarkIsThePathWhileTheFolderExists) {
    QTemporaryDir scratch;
    const std::filesystem::path folder = scratch.filePath("Materials ä").toStdString();
    std::filesystem::create_directory(folder);
    // The folder sub does not exist, so the two dots must resolve without it. A trailing separator
    // left over from that would fail the comparison below, as std::filesystem::path treats a/ and
    // a as different.
    const std::optional<QByteArray> bookmark = FolderAccess::bookmark(folder / "sub" / "..");
    ASSERT_TRUE(bookmark);
    EXPECT_EQ(FolderAccess::resolve(*bookmark), folder);
    EXPECT_TRUE(FolderAccess::startAccess(folder));

    EXPECT_FALSE(FolderAccess::bookmark(folder / "missing"));
    EXPECT_FALSE(FolderAccess::resolve("relative/path"));
    EXPECT_FALSE(FolderAccess::resolve(""));
    // Length 7 keeps the zero byte and the two characters after it; cut at the zero, this would
    // pass as the path /tmp.
    EXPECT_FALSE(FolderAccess::resolve(QByteArray("/tmp\0/x", 7)));

    Defaults defaults(scratch.filePath("d.ini"), {"orvanta"});
    EXPECT_FALSE(FolderAccess::restore(defaults));
    defaults.setValue(FolderAccess::kBookmarkKey, *bookmark);
    EXPECT_EQ(FolderAccess::restore(defaults), folder);
    std::filesystem::remove(folder);
    EXPECT_FALSE(FolderAccess::restore(defaults));
    // A failed restore leaves the stored bookmark as it was.
    EXPECT_EQ(defaults.bytes(FolderAccess::kBookmarkKey), bookmark);
}

TEST(FolderAccessTest, LaunchArgumentNamesTheFolder) {
    QTemporaryDir scratch;
    // restore reads through Defaults, so a plain path given as an argument stands in for a stored
    // bookmark.
    Defaults defaults(scratch.filePath("d.ini"), {"orvanta", "-materialsFolderBookmark", scratch.path()});
    EXPECT_EQ(FolderAccess::restore(defaults), std::filesystem::path(scratch.path().toStdString()));
}

} // namespace
