// The export guide: its topics, the page of the selected topic, the icons, "Done", and the texts that
// name the user's computer.
#include "app/ModelFixture.h"
#include "ui/AppIcons.h"
#include "ui/ComputerTexts.h"
#include "ui/ExportGuideView.h"
#include "ui/GuideIcon.h"
#include "ui/GuideTopic.h"
#include "ui/RootView.h"
#include "ui/SheetDialog.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;

namespace {

const GuideTopic& topic(const QString& title) {
    const auto& all = GuideTopic::all();
    // Compares the title alone, through the projection, so the caller must pass the exact wording,
    // including the part in brackets.
    const auto found = std::ranges::find(all, title, &GuideTopic::title);
    EXPECT_NE(found, all.end()) << title.toStdString();
    return *found;
}

TEST(GuideTopics, TwelveTopicsInOrderWithTheirApplicationsAndColours) {
    QStringList titles;
    for (const GuideTopic& entry : GuideTopic::all()) {
        titles << entry.title;
    }
    // The order matters beyond this test: the view tests below select topics by row number, for
    // example 3 for Telegram and 5 for Instagram.
    EXPECT_EQ(titles, QStringList({"WhatsApp (iPhone)", "WhatsApp (Android)", "iMessage and SMS", "Telegram",
                                   "Messenger (Facebook)", "Instagram", "LINE", "WeChat", "Signal", "Email",
                                   "Photos and videos", "Documents"}));
    // The entries of topics() carry neither applications nor a colour, yet must equal their
    // counterparts in all(). Equality therefore has to leave those two fields out, since
    // Instagram, for one, has a colour in all() and none here.
    for (std::size_t i = 0; i < GuideTopic::all().size(); ++i) {
        const GuideTopic& bare = GuideTopic::topics()[i];
        EXPECT_EQ(bare, GuideTopic::all()[i]);
        EXPECT_TRUE(bare.apps.empty());
        EXPECT_FALSE(bare.color);
        EXPECT_EQ(bare.steps, GuideTopic::all()[i].steps);
    }
    EXPECT_EQ(topic("WhatsApp (Android)").apps.front(), "net.whatsapp.WhatsApp");
    EXPECT_EQ(topic("Telegram").apps.at(1), "org.telegram.desktop");
    EXPECT_EQ(*topic("Instagram").color, (GuideTopic::Colour{0.88, 0.19, 0.42}));
    EXPECT_TRUE(topic("Messenger (Facebook)").apps.empty());
    EXPECT_FALSE(topic("Email").color);
    EXPECT_TRUE(topic("Documents").apps.empty());
    EXPECT_FALSE(topic("Documents").color);
    EXPECT_EQ(topic("Documents").symbol, "doc.text.fill");
    // The steps that send the user to a website name its address.
    EXPECT_TRUE(topic("Telegram").steps.front().contains("desktop.telegram.org"));
    EXPECT_TRUE(topic("Messenger (Facebook)").steps.front().contains("facebook.com"));
}

TEST(GuideTopics, TextsNameThisComputerOnThisPlatform) {
    // The words of a Mac that only the iMessage topic (which needs one) keeps.
    const QStringList macWords = {"Mac", "macOS", "Finder", "AirDrop", "Image Capture", "Shift-Command",
                                  "Apple Mail", "a PC"};
    for (const GuideTopic& entry : GuideTopic::all()) {
        QStringList texts = entry.steps;
        // A topic without a tip adds an empty string, in which none of the words can be found.
        texts << entry.summary << entry.tip.value_or("");
        for (const QString& text : texts) {
            for (const QString& word : macWords) {
                // Off the Mac the exception covers one word in one topic. "Mac" may appear in the
                // iMessage texts, but "Finder" there would still fail, and so would "Mac" in any
                // other topic.
                const bool allowed = ComputerTexts::kMacBuild || (entry.title == "iMessage and SMS" && word == "Mac");
                // Word boundaries keep "Mac" from matching inside a longer word such as "Machine";
                // escaping makes the word match literally.
                const QRegularExpression whole("\\b" + QRegularExpression::escape(word) + "\\b");
                EXPECT_TRUE(allowed || !text.contains(whole)) << text.toStdString();
            }
        }
    }
    if (!ComputerTexts::kMacBuild) {
        EXPECT_EQ(topic("iMessage and SMS").summary, "Use Quillery to export the conversation from Messages on a Mac.");
        EXPECT_EQ(topic("LINE").steps[2], "Save or send the .txt file to your computer.");
        EXPECT_EQ(QString(ComputerTexts::kStartFootnote).contains("Mac"), false);
    }
}

struct GuideIcons : ::testing::Test {
    QTemporaryDir scratch;
    // Member initialisers run when the fixture is constructed, before SetUp overwrites the
    // variables, so these two hold the values from outside the test.
    QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");

    void SetUp() override {
        qputenv("XDG_DATA_HOME", scratch.filePath("home").toUtf8());
        qputenv("XDG_DATA_DIRS", scratch.filePath("system").toUtf8());
        // Has to follow the two changes above, so that no icon remembered from other folders
        // decides which kind of icon a topic gets.
        AppIcons::clearCache();
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", savedHome);
        qputenv("XDG_DATA_DIRS", savedDirs);
        AppIcons::clearCache();
    }
    // An installed application whose icon is a red square.
    void install(const QString& id) {
        QDir().mkpath(scratch.filePath("system/applications"));
        QImage picture(32, 32, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        const QString image = scratch.filePath(id + ".png");
        // A failed assertion here leaves only this helper, not the calling test, which then goes
        // on and fails at its own checks on the icon.
        ASSERT_TRUE(picture.save(image));
        QFile entry(scratch.filePath("system/applications/" + id + ".desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(("[Desktop Entry]\nType=Application\nName=App\nIcon=" + image + "\n").toUtf8());
    }
    static QColor centre(const QIcon& icon) {
        // Takes the pixel halfway across and four rows from the top, where a badge shows its plain
        // background colour.
        return icon.pixmap(GuideIcon::kSide, GuideIcon::kSide).toImage().pixelColor(GuideIcon::kSide / 2, 4);
    }
};

TEST_F(GuideIcons, BadgesAndSymbolsWithoutApplications) {
    // Nothing is installed in the scratch folders, so the application icon is ruled out and a
    // topic with a colour falls back to its badge. Email and Documents have no colour and fall
    // back further, to a symbol.
    for (const char* title : {"Messenger (Facebook)", "Instagram", "WhatsApp (iPhone)", "Telegram"}) {
        EXPECT_EQ(GuideIcon(topic(title)).kind(), GuideIcon::Kind::badge) << title;
    }
    // The badge is the topic's colour.
    const QColor messenger = centre(GuideIcon(topic("Messenger (Facebook)")).icon());
    // Compares the names because they hold eight bits per channel, as the pixel does, while
    // fromRgbF keeps sixteen. A green of 0.52 becomes 0x85 in both, giving "#0085ff", where
    // comparing the colours directly could fail on the lost precision.
    EXPECT_EQ(messenger.name(), QColor::fromRgbF(0.00f, 0.52f, 1.00f).name());
    EXPECT_EQ(GuideIcon(topic("Documents")).kind(), GuideIcon::Kind::symbol);
    EXPECT_EQ(GuideIcon(topic("Email")).kind(), GuideIcon::Kind::symbol);
    EXPECT_FALSE(GuideIcon(topic("Documents")).icon().isNull());
}

TEST_F(GuideIcons, InstalledApplicationsGiveTheirOwnIcons) {
    // This one identifier has to serve both WhatsApp topics. Telegram's is the second in its
    // topic's list, so it is found only if the search passes over the first one, which is not
    // installed.
    install("net.whatsapp.WhatsApp");
    install("org.telegram.desktop");
    for (const char* title : {"WhatsApp (iPhone)", "WhatsApp (Android)", "Telegram"}) {
        EXPECT_EQ(GuideIcon(topic(title)).kind(), GuideIcon::Kind::application) << title;
        EXPECT_EQ(centre(GuideIcon(topic(title)).icon()), QColor(Qt::red));
    }
    EXPECT_EQ(GuideIcon(topic("Instagram")).kind(), GuideIcon::Kind::badge);
}

struct ExportGuideTest : ModelFixture {
    QListWidget* list(ExportGuideView& guide) { return guide.findChild<QListWidget*>("guideTopics"); }
    QStringList texts(QWidget* page, const char* name) {
        QStringList found;
        // The labels come back in the order of the object tree, so comparing them with a topic's
        // steps checks their sequence as well as their words.
        for (auto* label : page->findChildren<QLabel*>(name)) {
            found << label->text();
        }
        return found;
    }
};

TEST_F(ExportGuideTest, OpensOnTheFirstTopicWithItsStepsTipAndNote) {
    ExportGuideView guide({});
    guide.show();
    // The layout is settled only once the window is exposed; the widths checked below would mean
    // little before that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&guide));
    EXPECT_GE(guide.width(), 760);
    EXPECT_EQ(guide.minimumSize(), QSize(760, 520));
    EXPECT_EQ(list(guide)->width(), 220);
    ASSERT_TRUE(guide.selection());
    EXPECT_EQ(guide.selection()->title, "WhatsApp (iPhone)");
    QWidget* page = guide.page();
    EXPECT_EQ(texts(page, "guideTitle"), QStringList{"WhatsApp (iPhone)"});
    EXPECT_EQ(texts(page, "guideSummary"), QStringList{"Export each chat with its photos as one .zip file."});
    EXPECT_EQ(texts(page, "guideStep"), topic("WhatsApp (iPhone)").steps);
    EXPECT_EQ(page->findChildren<QWidget*>("guideStepNumber").size(), 6);
    EXPECT_EQ(texts(page, "guideTipText"), QStringList{*topic("WhatsApp (iPhone)").tip});
    EXPECT_EQ(texts(page, "guideNote"), QStringList{"Menu names can differ slightly between app versions. Keep your "
                                                    "original exports; Orvanta only reads them."});
    // The page is no wider than 620 and starts at the column's leading edge.
    QWidget* column = page->findChild<QLabel*>("guideTitle")->parentWidget();
    EXPECT_LE(column->width(), 620);
    EXPECT_EQ(column->x(), 0);

    // Topics without a tip show no tip box.
    for (const char* title : {"WhatsApp (Android)", "iMessage and SMS", "Signal", "Email", "Photos and videos",
                                 "Documents"}) {
        // The position in all() serves as the row number, which holds only while the list shows
        // the topics in that same order. "Signal", for example, is row 8.
        list(guide)->setCurrentRow(int(std::ranges::find(GuideTopic::all(), title, &GuideTopic::title) -
                                       GuideTopic::all().begin()));
        EXPECT_EQ(guide.selection()->title, title);
        // The page is fetched again after each selection instead of reusing the earlier pointer,
        // since choosing a topic may replace the page.
        EXPECT_EQ(guide.page()->findChild<QWidget*>("guideTip"), nullptr) << title;
        EXPECT_EQ(texts(guide.page(), "guideStep"), topic(title).steps);
    }

    // Deselecting leaves the detail empty until another topic is chosen.
    list(guide)->clearSelection();
    // No selection is a state of its own: selection() is empty then, so callers must test it
    // before reading a title.
    EXPECT_FALSE(guide.selection());
    EXPECT_EQ(guide.page()->objectName(), "guideEmptyPage");
    list(guide)->setCurrentRow(3);
    EXPECT_EQ(texts(guide.page(), "guideTitle"), QStringList{"Telegram"});
}

TEST_F(ExportGuideTest, DoneClosesTheSheetAndItReopensOnTheFirstTopic) {
    auto model = makeModel();
    RootView root(*model);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    SheetDialog* sheet = root.guideSheet();
    // The second round is the real check of reopening: it starts after the first has left another
    // topic selected and closed the sheet.
    for (int round = 0; round < 2; ++round) {
        model->setShowingGuide(true);
        ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
        auto* guide = qobject_cast<ExportGuideView*>(sheet->content());
        ASSERT_NE(guide, nullptr);
        EXPECT_EQ(guide->selection()->title, "WhatsApp (iPhone)");
        // Moves away from the first topic so that the next round can tell a fresh start from a
        // remembered selection.
        list(*guide)->setCurrentRow(5);
        QTest::mouseClick(guide->findChild<QPushButton*>("guideDoneButton"), Qt::LeftButton);
        // Checked without waiting: the click must close the sheet and lower the model's flag
        // before it returns. A flag left raised would keep the next round's setShowingGuide(true)
        // from being a change.
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_FALSE(model->showingGuide());
    }
}

} // namespace
