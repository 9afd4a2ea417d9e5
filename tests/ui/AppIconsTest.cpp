// Application icons through desktop entries in a fake XDG data folder.
#include "ui/AppIcons.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

// XDG_DATA_HOME and XDG_DATA_DIRS pointed at two folders of a scratch directory for one test.
class FakeApplications : public ::testing::Test {
protected:
    void SetUp() override {
        savedHome_ = qgetenv("XDG_DATA_HOME");
        savedDirs_ = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", scratch_.filePath("home").toUtf8());
        qputenv("XDG_DATA_DIRS", scratch_.filePath("system").toUtf8());
        // Icon lookups are remembered for the whole process, so the cache must be dropped after
        // both variables are set. Otherwise an answer found in an earlier test's folders could be
        // served to this one.
        AppIcons::clearCache();
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", savedHome_);
        qputenv("XDG_DATA_DIRS", savedDirs_);
        AppIcons::clearCache();
    }

    // Writes "<folder>/applications/<id>.desktop" with the lines of its main group.
    QString writeEntry(const QString& folder, const QString& id, const QString& lines) {
        // The folder has to be "home" or "system", the two names SetUp puts in the variables; an
        // entry written elsewhere is never searched.
        const QString dir = scratch_.filePath(folder + "/applications");
        QDir().mkpath(dir);
        const QString path = dir + '/' + id + ".desktop";
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The trailing action group carries an Icon line of its own. A parser that ignored group
        // boundaries and took the last Icon in the file would get "other" and fail the colour
        // checks.
        file.write(("[Desktop Entry]\nType=Application\n" + lines + "\n[Desktop Action New]\nIcon=other\n").toUtf8());
        return path;
    }
    // A 32-pixel square of one colour.
    QString writePicture(const QString& name, QColor colour) {
        QImage picture(32, 32, QImage::Format_ARGB32);
        picture.fill(colour);
        const QString path = scratch_.filePath(name);
        EXPECT_TRUE(picture.save(path));
        return path;
    }
    // Samples the middle of the scaled picture, away from edges where scaling could blend the
    // colour.
    static QColor colourOf(const QIcon& icon) { return icon.pixmap(16, 16).toImage().pixelColor(8, 8); }

    QTemporaryDir scratch_;
    QByteArray savedHome_;
    QByteArray savedDirs_;
};

TEST_F(FakeApplications, FirstInstalledIdentifierWinsAndEveryLookupIsRemembered) {
    const QString entry = writeEntry("system", "org.telegram.desktop", "Icon=" + writePicture("blue.png", Qt::blue));
    // Only the second identifier is installed, so a hit proves that the search moves on past the
    // first.
    const std::vector<QString> ids = {"ru.keepcoder.Telegram", "org.telegram.desktop"};
    const QIcon found = AppIcons::icon(ids);
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(colourOf(found), QColor(Qt::blue));
    EXPECT_TRUE(AppIcons::icon({}).isNull());
    // Asked before the application exists on purpose: this stores the empty answer that must still
    // come back after the entry is written below.
    EXPECT_TRUE(AppIcons::icon({"com.apple.Photos"}).isNull());

    // Installing or removing afterwards changes nothing until the cache is forgotten.
    QFile::remove(entry);
    writeEntry("system", "com.apple.Photos", "Icon=" + writePicture("red.png", Qt::red));
    // The entry is gone from the disk by now, so only the remembered lookup can give an icon.
    EXPECT_FALSE(AppIcons::icon(ids).isNull());
    EXPECT_TRUE(AppIcons::icon({"com.apple.Photos"}).isNull());
    AppIcons::clearCache();
    EXPECT_TRUE(AppIcons::icon(ids).isNull());
    EXPECT_EQ(colourOf(AppIcons::icon({"com.apple.Photos"})), QColor(Qt::red));
}

TEST_F(FakeApplications, EntriesOfTheUserComeFirstAndHiddenOnesCountAsRemoved) {
    writeEntry("system", "org.gnome.Shotwell", "Icon=" + writePicture("green.png", Qt::green));
    writeEntry("home", "org.gnome.Shotwell", "Icon=" + writePicture("yellow.png", Qt::yellow));
    EXPECT_EQ(colourOf(AppIcons::icon({"org.gnome.Shotwell"})), QColor(Qt::yellow));

    writeEntry("system", "thunderbird", "Icon=" + writePicture("green2.png", Qt::green));
    // This entry has no icon and exists only to mask the system one. The lookup must stop at it
    // for this identifier instead of falling back to the green picture.
    writeEntry("home", "thunderbird", "Hidden=true");
    EXPECT_TRUE(AppIcons::icon({"thunderbird"}).isNull());
    // A hidden entry ends the search for its own identifier only; the next identifier in the list
    // is still tried.
    EXPECT_EQ(colourOf(AppIcons::icon({"thunderbird", "org.gnome.Shotwell"})), QColor(Qt::yellow));
}

TEST_F(FakeApplications, IconNamesGoThroughTheIconTheme) {
    // A bare word is looked up in the icon theme, while an absolute path, as in the third entry,
    // is read as a file. Both kinds give a null icon when nothing is there.
    writeEntry("system", "org.example.Phone", "Icon=phone");
    writeEntry("system", "org.example.Missing", "Icon=no-such-icon-anywhere");
    writeEntry("system", "org.example.Gone", "Icon=" + scratch_.filePath("gone.png"));
    EXPECT_FALSE(AppIcons::icon({"org.example.Phone"}).isNull());
    EXPECT_TRUE(AppIcons::icon({"org.example.Missing"}).isNull());
    EXPECT_TRUE(AppIcons::icon({"org.example.Gone"}).isNull());
}

} // namespace
