/*
 * Checks which files a folder listing returns and in what order. Folders, hidden entries and links
 * are laid out on the disk, and the listed paths are compared by their names relative to the root.
 */
#include "scanning/Listing.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace orvanta::Scanner;
namespace fs = std::filesystem;

// Runs of digits compare as numbers, so 2 precedes 10. Case is ignored: apple precedes Banana,
// although capital B has the lower character code.
TEST(Listing, NaturalOrder) {
    EXPECT_LT(naturalCompare("message_2.json", "message_10.json"), 0);
    EXPECT_LT(naturalCompare("apple", "Banana"), 0);
    EXPECT_EQ(naturalCompare("Photo.JPG", "photo.jpg"), 0);
    EXPECT_GT(naturalCompare("b", "a"), 0);
}

TEST(Listing, RegularFilesOnlyHiddenLeftOutSorted) {
    const orvanta::test::ScratchFolder scratch("orvanta-listing");
    const fs::path& root = scratch.path();
    fs::create_directories(root / "Chats" / "inbox");
    fs::create_directories(root / ".hidden");
    fs::create_directories(root / "outside");
    for (const char* name : {"Chats/inbox/message_10.json", "Chats/inbox/message_2.json", "b.txt", "A.txt",
                             ".DS_Store", ".hidden/secret.txt", "outside/x.txt"}) {
        std::ofstream(root / name) << name;
    }
    fs::create_symlink(root / "b.txt", root / "link.txt");
    fs::create_directory_symlink(root / "outside", root / "linked-folder");
    const auto files = listFiles(root);
    std::vector<std::string> names;
    for (const auto& file : files) {
        names.push_back(fs::relative(file, root).string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A.txt", "b.txt", "Chats/inbox/message_2.json",
                                               "Chats/inbox/message_10.json", "outside/x.txt"}));
    EXPECT_TRUE(listFiles(root / "missing").empty());
}

// Five files too many show that the list is cut at kFileLimit and not refused as a whole.
TEST(Listing, StopsAtTheLimit) {
    const orvanta::test::ScratchFolder scratch("orvanta-listing-limit");
    const fs::path& root = scratch.path();
    for (std::size_t i = 0; i < kFileLimit + 5; ++i) {
        std::ofstream(root / ("f" + std::to_string(i)));
    }
    EXPECT_EQ(listFiles(root).size(), kFileLimit);
}
