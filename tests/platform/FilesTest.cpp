/*
 * Tests file access on real files in scratch folders: opening a file as a block of bytes, hashing
 * it by path or from the opened file, and removing entries below a root folder. The two ways of
 * hashing have to agree on digest, byte count and stamp. The stamp ties an opened file to the
 * state it was opened in, and a file that has changed since then gets no digest. Sizes are built
 * from the platform constants, so that both the read and the mapped path are taken.
 */
#include "platform/ConfinedFolder.h"
#include "platform/MappedFile.h"
#include "platform/Sha256.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

using namespace orvanta::platform;

TEST(Sha256, KnownDigestsOfFiles) {
    const orvanta::test::ScratchFolder scratch("orvanta-sha256");
    // Each size aims at another path through the hashing: no bytes at all, less than one buffer, 3
    // * 1,048,576 + 7 = 3,145,735 bytes so that the last piece is a short one, and a size past
    // kReadAlongsideFrom.
    const struct {
        const char* name;
        std::string bytes;
        const char* digest;
    } cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Three whole pieces of the 1 MiB buffer and a few bytes.
        {"long", std::string((3 << 20) + 7, 'a'),
         "7d8aedf62548b6943c912ca5192d7a2c13322cd689d7a47d4b3944b4bb2e30c6"},
        // Read on a second thread: more pieces than it has buffers.
        {"large", std::string(kReadAlongsideFrom + 7, 'a'),
         "6af949f5020b482780e0f171ead84b53d96a1d3b390a1bf37648dbbeb3e8e17c"},
    };
    for (const auto& c : cases) {
        const auto file = scratch.write(c.name, c.bytes);
        const auto digest = sha256File(file);
        ASSERT_TRUE(digest) << c.name;
        EXPECT_EQ(digest->sha256, c.digest) << c.name;
        EXPECT_EQ(digest->bytes, static_cast<std::int64_t>(c.bytes.size())) << c.name;
        // The same from the bytes of the opened file, read or mapped.
        const auto opened = MappedFile::open(file);
        ASSERT_TRUE(opened) << c.name;
        const auto ofBytes = sha256Of(*opened);
        ASSERT_TRUE(ofBytes) << c.name;
        EXPECT_EQ(ofBytes->sha256, c.digest) << c.name;
        EXPECT_EQ(ofBytes->bytes, digest->bytes) << c.name;
        // Nothing writes to the file between the two hashings, so the stamps have to be equal as
        // well.
        EXPECT_EQ(ofBytes->stamp, digest->stamp) << c.name;
    }
    EXPECT_FALSE(sha256File(scratch / "missing"));
}

TEST(MappedFile, ReadsWholeFilesAndRefusesOthers) {
    const orvanta::test::ScratchFolder scratch("orvanta-mapped");
    const auto& folder = scratch.path();
    // The length is given because the bytes hold a zero; without it the string would end after
    // "hello", at 5 bytes instead of 11.
    scratch.write("a.bin", std::string("hello\0world", 11));
    scratch.write("empty.bin", "");
    auto file = MappedFile::open(folder / "a.bin");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->bytes(), std::string_view("hello\0world", 11));
    // The contents must stay readable through the new owner after a move.
    MappedFile moved = std::move(*file);
    EXPECT_EQ(moved.size(), 11u);
    auto empty = MappedFile::open(folder / "empty.bin");
    // An empty file opens and has zero bytes; a missing file or a folder gives no MappedFile at
    // all.
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_FALSE(MappedFile::open(folder / "missing.bin"));
    EXPECT_FALSE(MappedFile::open(folder));
    // A file that says it is empty and is not (the system's own files): read to its end.
    std::ifstream command("/proc/self/cmdline", std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(command), {}};
    auto told = MappedFile::open("/proc/self/cmdline");
    ASSERT_TRUE(told);
    // Guards the next comparison: two empty strings would be equal and prove nothing about reading
    // to the end.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(told->bytes(), expected);
    // Nothing but regular files, and no wait for a FIFO's writer.
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    // /dev/zero has no end, so reading it as if it were a file would never finish.
    for (const std::filesystem::path& other : {folder / "fifo", std::filesystem::path("/dev/zero")}) {
        EXPECT_FALSE(MappedFile::open(other)) << other;
        EXPECT_FALSE(sha256File(other)) << other;
    }
}

TEST(ConfinedFolder, RemovesAFolderWithoutFollowingTheLinksInIt) {
    const orvanta::test::ScratchFolder scratch("orvanta-remove");
    scratch.write("outside/kept.txt", "kept");
    scratch.write("root/tree/a.txt", "a");
    scratch.write("root/tree/deeper/b.txt", "b");
    // These links, and the two below, lead out of the root. If the removal followed one of them,
    // kept.txt would be gone and the check of its contents would fail.
    std::filesystem::create_directory_symlink(scratch / "outside", scratch / "root/tree/deeper/folder-link");
    std::filesystem::create_symlink(scratch / "outside/kept.txt", scratch / "root/tree/file-link");
    std::filesystem::create_directory_symlink(scratch / "outside", scratch / "root/link");
    const ConfinedFolder root(scratch / "root");

    // A link may be the last part of the path but not one before it: "link/kept.txt" is refused,
    // while "link" by itself removes the link and leaves its target.
    EXPECT_THROW(root.remove("link/kept.txt"), std::filesystem::filesystem_error) << "a link on the way";
    root.remove("link");
    root.remove("tree");
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "root"));
    EXPECT_EQ(orvanta::test::readFile(scratch / "outside/kept.txt"), "kept");
    // Removing the same name twice is an error, not a silent success.
    EXPECT_THROW(root.remove("tree"), std::filesystem::filesystem_error) << "nothing there";
    EXPECT_THROW(root.remove("../outside"), std::filesystem::filesystem_error);
}

TEST(MappedFile, AFileTruncatedOrRewrittenWhileMappedReadsOnAndTellsItChanged) {
    const orvanta::test::ScratchFolder scratch("orvanta-changed");
    // Large enough to be mapped.
    const std::string bytes(kMappedFrom + 5 * 4096 + 100, 'x');
    const auto kept = scratch.write("kept.bin", bytes);
    const auto truncated = scratch.write("truncated.bin", bytes);
    const auto rewritten = scratch.write("rewritten.bin", bytes);
    auto keptFile = MappedFile::open(kept);
    auto truncatedFile = MappedFile::open(truncated);
    auto rewrittenFile = MappedFile::open(rewritten);
    ASSERT_TRUE(keptFile && truncatedFile && rewrittenFile);
    // The base line: an untouched file reports no change, so the later true comes from the
    // truncation.
    EXPECT_FALSE(truncatedFile->changed());

    // Touching pages that the truncation took away would end the process; they read as zeros.
    ASSERT_EQ(truncate(truncated.c_str(), 0), 0);
    std::size_t zeros = 0;
    // The file was filled with 'x', so as many zeros as there were bytes means that no old byte is
    // left and that every page could be read.
    for (const char byte : truncatedFile->bytes()) {
        zeros += byte == '\0';
    }
    EXPECT_EQ(zeros, bytes.size());
    EXPECT_TRUE(truncatedFile->changed());

    // Written in place, with the same size (later than the coarse clock's tick).
    usleep(20000);
    // Opening for both reading and writing keeps the contents; writing alone would cut the file to
    // nothing and change its size. The temporary stream is closed at the end of this statement, so
    // the byte is in the file before changed() is asked.
    std::fstream(rewritten, std::ios::in | std::ios::out | std::ios::binary).write("y", 1);
    EXPECT_TRUE(rewrittenFile->changed());

    // The third file is the control: changes to its neighbours must not show in it.
    EXPECT_EQ(keptFile->bytes(), bytes);
    EXPECT_FALSE(keptFile->changed());
    // Bytes that may not be the file's have no digest.
    EXPECT_FALSE(sha256Of(*truncatedFile));
    EXPECT_FALSE(sha256Of(*rewrittenFile));
    EXPECT_TRUE(sha256Of(*keptFile));
    const auto digest = sha256File(kept);
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->stamp, keptFile->stamp());
    EXPECT_EQ(stampOf(kept), keptFile->stamp());
    // The opened file keeps the stamp from when it was opened, while stampOf looks at the path as
    // it is now.
    EXPECT_NE(stampOf(rewritten), rewrittenFile->stamp());
}

TEST(MappedFile, ZeroBytesFollowAMappedFileWhereverItsLastPageEnds) {
    const orvanta::test::ScratchFolder scratch("orvanta-beyond");
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // The sizes move the end of the file about within its last page. If kMappedFrom is a whole
    // number of pages, the fourth size leaves exactly kReadableBeyond bytes of that page, and the
    // fifth ends on a page boundary and leaves none.
    for (const std::size_t size : {kMappedFrom, kMappedFrom + 1, kMappedFrom + page - 10,
                                   kMappedFrom + 3 * page - kReadableBeyond, kMappedFrom + 3 * page}) {
        const auto file = MappedFile::open(scratch.write("f" + std::to_string(size), std::string(size, 'x')));
        ASSERT_TRUE(file) << size;
        const std::string_view bytes = file->bytes();
        // This has to stop the test on failure, because a check below reads kReadableBeyond bytes
        // past the end of the view.
        ASSERT_GE(readableBeyond(bytes), kReadableBeyond) << size;
        // Dropping the front of the view keeps its end, so the room behind it must still be found.
        EXPECT_GE(readableBeyond(bytes.substr(size / 2)), kReadableBeyond) << size;
        EXPECT_EQ(std::string_view(bytes.data() + size, kReadableBeyond), std::string(kReadableBeyond, '\0')) << size;
        // A part that stops before the end has the rest of the file after it.
        EXPECT_EQ(readableBeyond(bytes.substr(0, size - 1)), readableBeyond(bytes) + 1) << size;
    }
    const std::string memory(100, 'x');
    // Memory that belongs to no mapped file is answered with 0, so a caller can ask about any view
    // before it reads ahead.
    EXPECT_EQ(readableBeyond(memory), 0u);
    // A small file is read: nothing is known to follow it.
    const auto small = MappedFile::open(scratch.write("small", std::string(page, 'x')));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->bytes(), std::string(page, 'x'));
    EXPECT_EQ(readableBeyond(small->bytes()), 0u);
}
