/*
 * Feeds ZipArchive with archives built in memory, many of them damaged on purpose, and checks its
 * three stages: the constructor reads the directory, contents() unpacks one entry, and extract()
 * writes the entries below a destination. A broken directory is refused at construction, a bad
 * entry only when it is unpacked, and an excessive total before extraction writes. Tests compare
 * error texts through message() and the files left behind through filesBelow().
 */
#include "scanning/ZipArchive.h"

#include "TestSupport.h"
#include "ZipBuilder.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <fstream>
#include <sstream>

using namespace orvanta;
using test::zipArchive;
using test::ZipMember;
namespace fs = std::filesystem;

namespace {

// Returns the text of the EvidenceError that the action throws, so a test can tell one refusal
// from another. Without an exception the result is "no error", which matches none of the expected
// texts. Exceptions of unrelated types, such as filesystem_error, pass through and fail the test.
std::string message(const std::function<void()>& action) {
    try {
        action();
    } catch (const EvidenceError& error) {
        return error.what();
    }
    return "no error";
}

// Lists folders as well as files, relative to root. Sorting is needed because directory iteration
// has no fixed order. A missing root throws, so an empty result also proves that the folder
// exists.
std::vector<std::string> filesBelow(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        names.push_back(fs::relative(entry.path(), root).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A ZIP file is at least its end record of 22 bytes: 21 bytes are one too few, while 100 letters
// are long enough but hold no signature.
TEST(ZipArchive, DirectoryOfShortAndEmptyArchives) {
    const std::string notZip = "Not a ZIP file Orvanta can read.";
    EXPECT_EQ(message([] { ZipArchive(std::string_view()); }), notZip);
    EXPECT_EQ(message([] { ZipArchive(std::string(21, '\0')); }), notZip);
    EXPECT_EQ(message([] { ZipArchive(std::string(100, 'x')); }), notZip);

    const std::string empty = zipArchive({});
    ASSERT_EQ(empty.size(), 22u);
    EXPECT_TRUE(ZipArchive(empty).entries().empty());
}

TEST(ZipArchive, EndRecordSearchReachesTheLargestComment) {
    // The comment's length is a 16-bit field, so the end record begins at most 22 + 65535 = 65557
    // bytes before the end. One more byte puts it at 65558, out of the search's reach.
    const std::string largest = zipArchive({{"a.txt", "hello", 0}}, std::string(65535, 'c'));
    ASSERT_EQ(ZipArchive(largest).entries().size(), 1u);
    // One byte more behind the record (the length field cannot say so, but the bytes are there).
    const std::string tooFar = largest + "c";
    // The braces are needed: with parentheses the statement would declare a new variable named
    // tooFar.
    EXPECT_EQ(message([&] { ZipArchive{tooFar}; }), "Not a ZIP file Orvanta can read.");
}

TEST(ZipArchive, DirectoryFields) {
    const std::string archive = zipArchive(
        {{"chat/", "", 0}, {"_chat.txt", std::string(1000, 'a'), 8}, {"bad\xff\xfe name.jpg", "x", 0}});
    const ZipArchive zip(archive);
    ASSERT_EQ(zip.entries().size(), 3u);
    EXPECT_EQ(zip.entries()[0].path, "chat/");
    EXPECT_EQ(zip.entries()[1].method, 8);
    EXPECT_EQ(zip.entries()[1].size, 1000);
    EXPECT_LT(zip.entries()[1].compressedSize, 100);
    EXPECT_EQ(zip.entries()[2].path, "bad\uFFFD\uFFFD name.jpg");
    // The next local header follows the previous one's 30 fixed bytes, its 9-letter name _chat.txt
    // and its packed data.
    EXPECT_EQ(zip.entries()[2].localOffset,
              zip.entries()[1].localOffset + 30 + 9 + zip.entries()[1].compressedSize);
}

TEST(ZipArchive, BrokenDirectories) {
    const std::string good = zipArchive({{"one.txt", "1", 0}, {"two.txt", "2", 0}});
    // The end record takes 22 bytes and each directory record 46 plus a 7-letter name. With two
    // local entries of 30 + 7 + 1 bytes in front, the directory begins at 76 and its second record
    // at 129.
    const std::size_t directory = good.size() - 22 - 2 * (46 + 7);
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    // A directory offset that points past the end, or at the last bytes.
    std::string pastEnd = good;
    pastEnd[good.size() - 22 + 16] = '\x7f';
    cases.push_back({"offset past the end", pastEnd});
    // The second record without its signature.
    std::string unsigned_ = good;
    unsigned_[directory + 46 + 7] = 'X';
    cases.push_back({"missing signature", unsigned_});
    // A name length that runs past the end.
    std::string longName = good;
    // Bytes 28 and 29 of a directory record hold the length of the name; 0xff in both makes it
    // 65535.
    longName[directory + 46 + 7 + 28] = '\xff';
    longName[directory + 46 + 7 + 29] = '\xff';
    cases.push_back({"name past the end", longName});
    // More entries declared than there are records: the next one reads the end record.
    std::string moreEntries = good;
    moreEntries[good.size() - 22 + 10] = 3;
    cases.push_back({"count too high", moreEntries});
    // Truncated anywhere inside the directory.
    cases.push_back({"truncated", good.substr(0, directory + 30) + good.substr(good.size() - 22)});
    for (const auto& c : cases) {
        EXPECT_EQ(message([&] { ZipArchive{c.bytes}; }), "Not a ZIP file Orvanta can read.") << c.what;
    }
}

// A stored entry comes back as it is, so "abc" is returned although 999999 bytes are declared. The
// zeros shrink by more than 1000 to one, near DEFLATE's limit of about 1032, and such an honest
// entry must still unpack.
TEST(ZipArchive, ContentsOfStoredAndDeflatedEntries) {
    const std::string text = "The quick brown fox. " + std::string(5000, 'z');
    const std::string archive = zipArchive({{"stored.bin", std::string("\0\1\2\xff", 4), 0},
                                            {"deflated.txt", text, 8},
                                            {"empty.txt", "", 8},
                                            // Stored bytes are returned whatever size is declared.
                                            {"lying-stored.bin", "abc", 0, 999999},
                                            // Close to the largest expansion DEFLATE allows.
                                            {"zeros.bin", std::string(2'000'000, '\0'), 8}});
    const ZipArchive zip(archive);
    EXPECT_EQ(zip.contents(zip.entries()[0]), std::string("\0\1\2\xff", 4));
    EXPECT_EQ(zip.contents(zip.entries()[1]), text);
    EXPECT_EQ(zip.contents(zip.entries()[2]), "");
    EXPECT_EQ(zip.contents(zip.entries()[3]), "abc");
    EXPECT_GT(zip.entries()[4].size, 1000 * zip.entries()[4].compressedSize);
    EXPECT_EQ(zip.contents(zip.entries()[4]), std::string(2'000'000, '\0'));
}

// The directory itself is well formed, so the constructor accepts all nine entries, and each bad
// one is refused by contents() under its own name. The good entry in front still unpacks.
TEST(ZipArchive, HostileEntries) {
    const std::string text(20000, 'q');
    const std::string deflated = test::deflateRaw(text);
    ZipMember damaged{"damaged.txt", text, 8};
    damaged.stored = deflated;
    (*damaged.stored)[0] = '\xff'; // reserved block type
    ZipMember shortStream{"short.txt", text, 8};
    shortStream.stored = deflated.substr(0, deflated.size() / 2);
    // The stream yields 20000 bytes, so declaring a single byte more is enough for a refusal.
    ZipMember moreThanDelivered{"more.txt", text, 8, 20001};
    // A few bytes that claim four gigabytes: refused before anything is allocated.
    ZipMember huge{"huge.txt", "tiny", 8, 0xFFFFFFFF};
    ZipMember method12{"bzip2.txt", "data", 12};
    method12.stored = "data";
    ZipMember badLocal{"local.txt", "x", 0, std::nullopt, std::nullopt, 0xFFFFFFF0};
    ZipMember pastEnd{"past.txt", "x", 0, std::nullopt, 0x7FFFFFFF};
    // Points at the local header of the first entry: overlapping entries read the same bytes.
    ZipMember overlapping{"overlap.txt",
                          "",
                          8,
                          static_cast<std::uint32_t>(text.size()),
                          static_cast<std::uint32_t>(deflated.size()),
                          0};
    const std::string archive = zipArchive({{"good.txt", text, 8},
                                            damaged,
                                            shortStream,
                                            moreThanDelivered,
                                            huge,
                                            method12,
                                            badLocal,
                                            pastEnd,
                                            overlapping});
    const ZipArchive zip(archive);
    const auto& e = zip.entries();
    EXPECT_EQ(zip.contents(e[0]), text);
    EXPECT_EQ(message([&] { zip.contents(e[1]); }), "Could not unpack damaged.txt.");
    EXPECT_EQ(message([&] { zip.contents(e[2]); }), "Could not unpack short.txt.");
    EXPECT_EQ(message([&] { zip.contents(e[3]); }), "Could not unpack more.txt.");
    EXPECT_EQ(message([&] { zip.contents(e[4]); }), "Could not unpack huge.txt.");
    EXPECT_EQ(message([&] { zip.contents(e[5]); }),
              "bzip2.txt uses a ZIP compression Orvanta does not read.");
    EXPECT_EQ(message([&] { zip.contents(e[6]); }), "Could not unpack local.txt.");
    EXPECT_EQ(message([&] { zip.contents(e[7]); }), "Could not unpack past.txt.");
    // The name overlap.txt is three letters longer than good.txt, so the data is found only with
    // the name length in the local header at offset 0, not with the one in the directory.
    EXPECT_EQ(zip.contents(e[8]), text);
}

// Names are resolved before folders are made: media/../chat.txt becomes out/chat.txt and leaves no
// media folder, and a leading slash is dropped. Names that lead outside or to the destination
// itself, the name with a null byte, the folder entry and the __MACOSX entry are passed over
// without ending the extraction.
TEST(ZipArchive, ExtractionSkipsAndResolvesNames) {
    const test::ScratchFolder scratch("orvanta-zip");
    const fs::path destination = scratch.path() / "out";
    const std::string big(3'000'000, 'b'); // several output pieces
    const std::string archive = zipArchive({{"chat/", "", 0},
                                            {"__MACOSX/._chat.txt", "mac", 0},
                                            {"../outside.txt", "escape", 0},
                                            {"media/../../outside2.txt", "escape", 8},
                                            {".", "dot", 0},
                                            {"", "empty", 0},
                                            {"/absolute.txt", "inside", 0},
                                            {"media/../chat.txt", "chat", 8},
                                            {"a/b/c.jpg", "jpeg", 0},
                                            {std::string("nul\0/../../x.txt", 16), "nul", 0},
                                            {"big.txt", big, 8},
                                            {"dup.txt", "first", 0},
                                            {"dup.txt", "second", 8}});
    ZipArchive(archive).extract(destination);
    // Listed from the folder above the destination, so that an entry that climbed out would show.
    // There is no out/chat, because folders appear only where a file needs them, as a and a/b do.
    EXPECT_EQ(filesBelow(scratch.path()),
              (std::vector<std::string>{"out", "out/a", "out/a/b", "out/a/b/c.jpg", "out/absolute.txt",
                                        "out/big.txt", "out/chat.txt", "out/dup.txt"}));
    EXPECT_EQ(test::readFile(destination / "chat.txt"), "chat");
    EXPECT_EQ(test::readFile(destination / "a/b/c.jpg"), "jpeg");
    EXPECT_EQ(test::readFile(destination / "big.txt"), big);
    EXPECT_EQ(test::readFile(destination / "dup.txt"), "second");
    EXPECT_FALSE(fs::exists("/absolute.txt") && test::readFile("/absolute.txt") == "inside");
}

TEST(ZipArchive, ExtractionNeverFollowsLinks) {
    const test::ScratchFolder scratch("orvanta-zip");
    const fs::path destination = scratch.path() / "out";
    const fs::path outside = scratch.path() / "outside";
    fs::create_directories(destination);
    fs::create_directories(outside);
    std::ofstream(outside / "victim.txt") << "keep";
    // One link stands where a file will go, the other where a folder will. Following either would
    // write into outside.
    fs::create_symlink(outside / "victim.txt", destination / "chat.txt");
    fs::create_directory_symlink(outside, destination / "media");

    // A link where a file goes is replaced by the file; what it points to stays.
    ZipArchive(zipArchive({{"chat.txt", "new", 8}})).extract(destination);
    EXPECT_FALSE(fs::is_symlink(destination / "chat.txt"));
    EXPECT_EQ(test::readFile(destination / "chat.txt"), "new");
    EXPECT_EQ(test::readFile(outside / "victim.txt"), "keep");

    // A link where a folder goes is not entered.
    EXPECT_THROW(ZipArchive(zipArchive({{"media/victim.txt", "overwritten", 0}})).extract(destination),
                 fs::filesystem_error);
    EXPECT_EQ(test::readFile(outside / "victim.txt"), "keep");
    EXPECT_EQ(filesBelow(outside), std::vector<std::string>{"victim.txt"});
}

TEST(ZipArchive, FirstFailureEndsExtraction) {
    const test::ScratchFolder scratch("orvanta-zip");
    const fs::path destination = scratch.path() / "out";
    // The third entry needs a folder where the first is a file.
    EXPECT_THROW(
        ZipArchive(
            zipArchive({{"a.txt", "a", 0}, {"b.txt", "b", 8}, {"a.txt/c.txt", "c", 0}, {"d.txt", "d", 0}}))
            .extract(destination),
        fs::filesystem_error);
    // Entries before the failure stay, and d.txt after it is not written.
    EXPECT_EQ(filesBelow(destination), (std::vector<std::string>{"a.txt", "b.txt"}));

    // A damaged entry writes nothing, not even part of itself, and keeps an older file there (the
    // entry after it makes the archive large enough for what the damaged one declares).
    const std::string text(3'000'000, 't');
    ZipMember damaged{"b.txt", text, 8};
    // Only the first 1000 bytes of a stream that would unpack to 3,000,000, so decoding begins
    // well and fails midway, while b.txt from the earlier extraction is in place.
    damaged.stored = test::deflateRaw(text).substr(0, 1000);
    EXPECT_EQ(
        message([&] {
            ZipArchive(zipArchive({damaged, {"e.txt", std::string(3000, 'e'), 0}})).extract(destination);
        }),
        "Could not unpack b.txt.");
    EXPECT_EQ(test::readFile(destination / "b.txt"), "b");
    EXPECT_EQ(message([&] {
                  ZipArchive(zipArchive({{"m.txt", "m", 12}})).extract(destination);
              }),
              "m.txt uses a ZIP compression Orvanta does not read.");
    EXPECT_EQ(filesBelow(destination), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// In whatever order entries finish, the result must be as if they were written one by one in
// archive order: the last same.txt wins, and after a failure just the entries before it remain.
TEST(ZipArchive, ManyEntriesKeepTheOrderOfWriting) {
    const test::ScratchFolder scratch("orvanta-zip");
    const fs::path destination = scratch.path() / "out";
    std::vector<ZipMember> members;
    for (int i = 0; i < 60; ++i) {
        // Large and small entries alternate, so that later ones finish first.
        members.emplace_back("same.txt", std::string(i % 2 ? 10 : 400000, char('a' + i % 26)), 8);
        // Pass i puts same.txt at index 2i and its numbered file at 2i + 1.
        members.emplace_back("file-" + std::to_string(i) + ".txt", std::to_string(i), 0);
    }
    ZipArchive(zipArchive(members)).extract(destination);
    // Pass 59 is odd, so the last same.txt has 10 letters, and 59 % 26 = 7 makes them h.
    EXPECT_TRUE(test::readFile(destination / "same.txt") == std::string(10, char('a' + 59 % 26)));
    EXPECT_EQ(filesBelow(destination).size(), 61u);

    // A failure in the middle leaves exactly the entries before it, and no hidden files.
    const fs::path second = scratch.path() / "second";
    // Index 70 is the same.txt of pass 35, so file-0 to file-34 and the large same.txt of pass 34
    // come before it.
    members[70].method = 12;
    members[70].stored = "stored";
    EXPECT_EQ(message([&] { ZipArchive(zipArchive(members)).extract(second); }),
              members[70].name + " uses a ZIP compression Orvanta does not read.");
    std::vector<std::string> expected;
    for (int i = 0; i < 35; ++i) {
        expected.push_back("file-" + std::to_string(i) + ".txt");
    }
    expected.push_back("same.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesBelow(second), expected);
    // The last same.txt before the failure is entry 34 (large).
    EXPECT_TRUE(test::readFile(second / "same.txt") == std::string(400000, char('a' + 34 % 26)));

    // A stopped extraction puts nothing in place.
    std::stop_source stop;
    stop.request_stop();
    const fs::path third = scratch.path() / "third";
    // The entry with method 12 is still among the members, yet the stop is what gets reported. The
    // destination is created but stays empty.
    EXPECT_THROW(ZipArchive(zipArchive(members)).extract(third, stop.get_token()), Stopped);
    EXPECT_TRUE(filesBelow(third).empty());
}

TEST(ZipArchive, ArchivesThatUnpackToMoreThanTheirBytesAllowAreRefusedBeforeAnyWrite) {
    const test::ScratchFolder scratch("orvanta-zip-bombs");
    // Entries that name the stream of the first one, as in the well-known overlapping bomb.
    const std::string text(100000, 'z');
    const auto deflated = static_cast<std::uint32_t>(test::deflateRaw(text).size());
    std::vector<ZipMember> members{{"_chat.txt", text, 8}};
    for (int i = 0; i < 3; ++i) {
        // Each copy points to offset 0 and brings no data of its own, so the four entries declare
        // 400,000 bytes over one stream that yields 100,000.
        members.push_back({"copy" + std::to_string(i) + ".txt", "", 8, 100000, deflated, 0});
    }
    const std::string bomb = zipArchive(members);
    // Construction succeeds because the directory is well formed. The refusal comes from
    // extract(), before it creates the destination.
    const ZipArchive overlapping(bomb);
    EXPECT_EQ(message([&] { overlapping.extract(scratch / "overlapping"); }),
              "Not a ZIP file Orvanta can read.");
    EXPECT_FALSE(fs::exists(scratch / "overlapping"));
    // Apart, the same entries are fine.
    const std::string archive = zipArchive({{"_chat.txt", text, 8}, {"copy.txt", text, 8}});
    const ZipArchive apart(archive);
    apart.extract(scratch / "apart");
    EXPECT_EQ(filesBelow(scratch / "apart"), (std::vector<std::string>{"_chat.txt", "copy.txt"}));
}

TEST(ZipArchive, ExtractionLeavesFreeSpaceOnItsFileSystem) {
    // A file system of 300 MiB of its own, where this process may mount one (on this thread only).
    const test::ScratchFolder scratch("orvanta-zip-space");
    // The order matters: unshare gives this thread its own view of the mounts, then the whole tree
    // is made private so that later mounts do not spread to other processes, and only then does
    // the tmpfs cover the scratch folder. If one step is not permitted, the test is skipped.
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", scratch.path().c_str(), "tmpfs", 0, "size=300m") != 0) {
        GTEST_SKIP() << "no file system of its own can be mounted here";
    }
    // A megabyte of zeros packs into a kilobyte: 50 of them pass the ratio, but leave less than 256 MiB.
    const auto megabytes = [](int count) {
        std::vector<ZipMember> members;
        for (int i = 0; i < count; ++i) {
            members.push_back({"IMG-" + std::to_string(i) + ".jpg", std::string(1 << 20, '\0'), 8});
        }
        return zipArchive(members);
    };
    // Writing 50 files would leave 300 - 50 = 250 MiB, below the 256 that must stay free; 30 files
    // leave 270.
    const std::string tooMuch = megabytes(50);
    try {
        ZipArchive(tooMuch).extract(scratch / "tooMuch");
        ADD_FAILURE() << "extracted";
    } catch (const fs::filesystem_error& error) {
        // The 50 MiB would fit, so the error comes from the reserve that extract() keeps and not
        // from a full disk.
        EXPECT_EQ(error.code(), std::errc::no_space_on_device);
    }
    // Nothing may be left here, or the second extraction would start with less than the full 300
    // MiB.
    EXPECT_TRUE(fs::is_empty(scratch / "tooMuch"));
    const std::string enough = megabytes(30);
    ZipArchive(enough).extract(scratch / "enough");
    EXPECT_EQ(filesBelow(scratch / "enough").size(), 30u);
    // Unmounted while scratch still exists, because its folder cannot be removed as long as a file
    // system is mounted on it.
    umount(scratch.path().c_str());
}
