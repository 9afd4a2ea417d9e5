/*
 * Checks where temporaryFolder puts its folder and what isPrivateFolder accepts. The tests steer
 * the choice through TMPDIR, XDG_CACHE_HOME and HOME, build folders with chosen modes in a scratch
 * folder, and compare paths and permissions afterwards. A private TMPDIR is used first, then the
 * cache folder, then the one under HOME. Something unsuitable at the expected place is left as it
 * is, and a fresh folder is made beside it.
 */
#include "platform/TemporaryFolder.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

using namespace orvanta::platform;
using orvanta::test::EnvironmentScope;
using orvanta::test::ScratchFolder;
namespace fs = std::filesystem;

namespace {

// lstat looks at a link itself and not at its target. The mask keeps the sticky and set-id bits,
// so 01777 stays distinct from 0777.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// The mode is set by chmod because the one given at creation is narrowed by the umask. This also
// resets a folder that already exists; parents made on the way keep their default mode.
fs::path makeFolder(const fs::path& path, mode_t mode) {
    fs::create_directories(path);
    chmod(path.c_str(), mode);
    return path;
}

// No TMPDIR, and the cache folder inside the scratch folder.
struct CacheIn {
    // TMPDIR has to go, since a private one would be used ahead of the cache folder.
    EnvironmentScope temporary{"TMPDIR", std::nullopt};
    EnvironmentScope cache;
    explicit CacheIn(const fs::path& folder) : cache("XDG_CACHE_HOME", folder.string()) {}
};

} // namespace

TEST(TemporaryFolder, PrivateMeansARealFolderOfTheUserClosedToOthers) {
    const ScratchFolder scratch("orvanta-private");
    const uid_t me = geteuid();
    const fs::path closed = makeFolder(scratch / "closed", 0700);
    EXPECT_TRUE(isPrivateFolder(closed, me));
    // Asking on behalf of another user id tests ownership without having to change the owner,
    // which needs root.
    EXPECT_FALSE(isPrivateFolder(closed, me + 1)) << "another user's folder";
    // Each mode gives group or others at least one bit. A lone execute bit, as in 0701, is already
    // too much.
    for (const mode_t open : {0750, 0705, 0770, 0701, 0702, 0710, 01777}) {
        makeFolder(scratch / "open", open);
        EXPECT_FALSE(isPrivateFolder(scratch / "open", me)) << std::oct << open;
    }
    fs::create_directory_symlink(closed, scratch / "link");
    EXPECT_FALSE(isPrivateFolder(scratch / "link", me)) << "a link to a private folder";
    scratch.write("file", "");
    // With mode 0600 the file is closed to others, so it can be refused only for not being a
    // folder.
    chmod((scratch / "file").c_str(), 0600);
    EXPECT_FALSE(isPrivateFolder(scratch / "file", me));
    EXPECT_FALSE(isPrivateFolder(scratch / "missing", me));
}

TEST(TemporaryFolder, MadeInTheCacheFolderWithModeSevenHundred) {
    const ScratchFolder scratch("orvanta-cache");
    const CacheIn cache(scratch / "home" / "cache");
    const fs::path folder = temporaryFolder();
    EXPECT_EQ(folder, scratch / "home" / "cache" / "Orvanta");
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(scratch / "home" / "cache"), 0700u) << "missing parents are private too";
    // The second call finds the folder made by the first and accepts it.
    EXPECT_EQ(temporaryFolder(), folder);

    // Without a cache folder of its own, the home folder's; a relative one counts as none.
    const EnvironmentScope relative("XDG_CACHE_HOME", "relative/cache");
    const EnvironmentScope home("HOME", (scratch / "me").string());
    EXPECT_EQ(temporaryFolder(), scratch / "me" / ".cache" / "Orvanta");
}

TEST(TemporaryFolder, APrivateTemporaryDirectoryIsUsedAndASharedOneIsNot) {
    const ScratchFolder scratch("orvanta-tmpdir");
    const EnvironmentScope cache("XDG_CACHE_HOME", (scratch / "cache").string());
    {
        // The inner block ends this setting before the shared folder is tried.
        const EnvironmentScope temporary("TMPDIR", makeFolder(scratch / "mine", 0700).string());
        EXPECT_EQ(temporaryFolder(), scratch / "mine" / "Orvanta");
    }
    const EnvironmentScope temporary("TMPDIR", makeFolder(scratch / "shared", 01777).string());
    EXPECT_EQ(temporaryFolder(), scratch / "cache" / "Orvanta");
    EXPECT_FALSE(fs::exists(scratch / "shared" / "Orvanta"));
}

TEST(TemporaryFolder, AFolderThatIsNotPrivateIsLeftAloneForAFreshOne) {
    const ScratchFolder scratch("orvanta-refused");
    const fs::path elsewhere = makeFolder(scratch / "elsewhere", 0700);
    // plant puts something unsuitable at the path where the folder would be made.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
    };
    std::vector<Case> cases = {
        {"open to others", [](const fs::path& at) { makeFolder(at, 0777); }},
        {"a link to a private folder", [&](const fs::path& at) { fs::create_directory_symlink(elsewhere, at); }},
        {"a file", [](const fs::path& at) { std::ofstream{at}; }},
    };
    // Giving a folder to another user takes root, so this case runs for root alone.
    if (geteuid() == 0) {
        cases.push_back({"another user's", [](const fs::path& at) {
                             makeFolder(at, 0700);
                             ASSERT_EQ(chown(at.c_str(), 65534, 65534), 0);
                         }});
    }
    int index = 0;
    for (const Case& planted : cases) {
        // A cache folder per case keeps the fresh folder of one case out of the next.
        const fs::path cacheFolder = makeFolder(scratch / ("cache" + std::to_string(index++)), 0700);
        const CacheIn cache(cacheFolder);
        planted.plant(cacheFolder / "Orvanta");
        // symlink_status does not follow links, so a planted link is compared as a link.
        const auto before = fs::symlink_status(cacheFolder / "Orvanta");

        const fs::path folder = temporaryFolder();
        EXPECT_EQ(folder.parent_path(), cacheFolder) << planted.what;
        EXPECT_TRUE(folder.filename().string().starts_with("Orvanta-")) << planted.what << ": " << folder;
        EXPECT_TRUE(isPrivateFolder(folder, geteuid())) << planted.what;
        EXPECT_EQ(temporaryFolder(), folder) << planted.what << ": one fresh folder for the run";
        const auto after = fs::symlink_status(cacheFolder / "Orvanta");
        EXPECT_EQ(after.type(), before.type()) << planted.what;
        EXPECT_EQ(after.permissions(), before.permissions()) << planted.what;
    }
    // Had the planted link been followed, something would now be inside its target.
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST(TemporaryFolder, NoFolderWhereNoneCanBeMade) {
    const ScratchFolder scratch("orvanta-unusable");
    scratch.write("file", "");
    const CacheIn cache(scratch / "file" / "cache");
    // A parent of the wanted path is a regular file, so the folder cannot be created, not even by
    // root.
    EXPECT_THROW(temporaryFolder(), fs::filesystem_error);
}
