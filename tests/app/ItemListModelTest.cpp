// The hand-pick list's item model: month sections, titles, check states bound to the hand-picks, and
// the second lines with hidden phrases.
#include "ModelFixture.h"
#include "app/ItemListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Reads the list back in plain form: idsOf turns each row into one string, a month key for a
// header and an item id otherwise, so one comparison covers grouping, order and completeness.
// indexOf goes through rowOf, which gives -1 for an id that has no row, so it is meant for ids on
// the list.
struct ItemListModelTest : ModelFixture {
    std::vector<std::string> idsOf(const ItemListModel& list) {
        std::vector<std::string> ids;
        for (int row = 0; row < list.rowCount(); ++row) {
            const QModelIndex index = list.index(row);
            // The row kind decides which role may be read, as a header has no item to give an id.
            if (index.data(ItemListModel::RowKindRole).value<ItemListModel::RowKind>() ==
                ItemListModel::RowKind::month) {
                ids.push_back(index.data(ItemListModel::MonthKeyRole).toString().toStdString());
            } else {
                ids.push_back(index.data(ItemListModel::ItemRole).value<Evidence>().id());
            }
        }
        return ids;
    }
    QModelIndex indexOf(const ItemListModel& list, const std::string& id) { return list.index(list.rowOf(id)); }
};

TEST_F(ItemListModelTest, MonthsAscendWithEveryCandidateOnceInCandidateOrder) {
    // Two sources share March 2024; a January item comes last in the scan but heads the list.
    Source first = source("first", SourceKind::whatsapp,
                          {item(ItemKind::message, utc(2024, 3, 20, 9), "Tom", "first", 1),
                           item(ItemKind::message, utc(2024, 4, 2), "Tom", "first", 2)});
    Source second = source("second", SourceKind::telegram,
                           {item(ItemKind::message, utc(2024, 3, 5), "Anna", "second", 1),
                            item(ItemKind::message, utc(2024, 3, 31, 23, 59), "Anna", "second", 2),
                            item(ItemKind::message, utc(2024, 1, 15), "Anna", "second", 3)});
    scanned = scanOf({first, second});
    auto model = openModel();
    ItemListModel list(model.get());
    // Listens to the list's signals from here on and aborts the run when rows, indexes or signals
    // break Qt's model rules, so later changes are checked without assertions of their own.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);

    EXPECT_EQ(list.months(), QStringList({"2024-01", "2024-03", "2024-04"}));
    EXPECT_EQ(idsOf(list), (std::vector<std::string>{"2024-01", "second:3", "2024-03", "second:1", "first:1",
                                                     "second:2", "2024-04", "first:2"}));
    // Row 2 is the second header, after the January header and its single item.
    EXPECT_EQ(list.index(2).data().toString(), "March 2024");
    EXPECT_EQ(list.index(0).data().toString(), "January 2024");
    // A header has no flags at all, so it can be neither ticked nor selected.
    EXPECT_EQ(list.flags(list.index(0)), Qt::NoItemFlags);
    EXPECT_TRUE(list.flags(list.index(1)) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(ItemListModel::monthTitle("2023-12"), "December 2023");
}

TEST_F(ItemListModelTest, TitlesCarryTheKindTheDateAndAnEstimate) {
    const Date date = utc(2024, 3, 5, 19, 41);
    Evidence estimated = item(ItemKind::photo, date, "", "p", 1);
    estimated.dateIsEstimated = true;
    // The sender leads the title only for messages and documents; a call or an email names its
    // kind even though Tom is set. A message without a sender keeps the separator, so its title
    // starts with a blank. Five minutes past midnight reads as 12:05 AM, and the mark for an
    // estimate comes after the time.
    const struct {
        Evidence item;
        const char* title;
    } cases[] = {
        {item(ItemKind::message, date, "Anna B.", "m", 1), "Anna B. · Mar 5, 2024 7:41 PM"},
        {item(ItemKind::message, date, "", "m", 2), " · Mar 5, 2024 7:41 PM"},
        {item(ItemKind::call, date, "Tom", "m", 3), "Call · Mar 5, 2024 7:41 PM"},
        {item(ItemKind::photo, utc(2024, 12, 25, 0, 5), "", "p", 1), "Photo · Dec 25, 2024 12:05 AM"},
        {item(ItemKind::screenshot, date, "", "s", 1), "Screenshot · Mar 5, 2024 7:41 PM"},
        {item(ItemKind::video, date, "", "v", 1), "Video · Mar 5, 2024 7:41 PM"},
        {item(ItemKind::document, date, "Travel", "d", 1), "Travel · Mar 5, 2024 7:41 PM"},
        {item(ItemKind::email, date, "Tom", "e", 1), "Email · Mar 5, 2024 7:41 PM"},
        {estimated, "Photo · Mar 5, 2024 7:41 PM (estimated)"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(ItemListModel::title(entry.item), QString::fromUtf8(entry.title));
    }
}

TEST_F(ItemListModelTest, ThumbnailsOnlyForItemsWithAnImageThatAreNotDocuments) {
    Evidence photo = item(ItemKind::photo, utc(2024, 3, 1), "", "p", 1);
    photo.imageURL = "/materials/beach.jpg";
    Evidence document = item(ItemKind::document, utc(2024, 3, 2), "Travel", "d", 1);
    // The document has an image too, so its missing thumbnail below comes from its kind and not
    // from a missing path.
    document.imageURL = "/materials/ticket.png";
    Evidence plain = item(ItemKind::message, utc(2024, 3, 3), "Tom", "m", 1);
    scanned = scanOf({source("p", SourceKind::photos, {photo}), source("d", SourceKind::documents, {document}),
                      source("m", SourceKind::whatsapp, {plain})});
    auto model = openModel();
    ItemListModel list(model.get());
    // The role carries the path of the image, not a decoded picture.
    EXPECT_EQ(indexOf(list, "p:1").data(ItemListModel::ImageRole).toString(), "/materials/beach.jpg");
    EXPECT_FALSE(indexOf(list, "d:1").data(ItemListModel::ImageRole).isValid());
    EXPECT_FALSE(indexOf(list, "m:1").data(ItemListModel::ImageRole).isValid());
}

TEST_F(ItemListModelTest, CheckboxesPickByHandAndFollowTheSelection) {
    // One message a day in January: with five a month, the proposal leaves most of them out.
    auto model = openModel();
    ItemListModel list(model.get());
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Kept to compare the whole settings later: a tick taken back, or a reset, must leave no trace
    // in any field.
    const Settings before = model->settings();
    // The iterator is used again after the picks below, so candidates() has to return a reference
    // to a list that a pick leaves in place.
    const auto proposed = std::ranges::find_if(model->candidates(), [&](const Evidence& e) {
        return model->isSelected(e);
    });
    ASSERT_NE(proposed, model->candidates().end());
    // This index is kept across every pick in the test, which is valid only as long as the model
    // does not reset; the last check of the test covers that.
    const QModelIndex row = indexOf(list, proposed->id());
    ASSERT_EQ(row.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);

    QSignalSpy changes(&list, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    ASSERT_TRUE(list.setData(row, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(row.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_EQ(model->settings().excludedItems, std::set<std::string>{proposed->id()});
    // At least one signal and not an exact count, so the model may announce a pick in several
    // steps.
    EXPECT_GE(changes.count(), 1);
    ASSERT_TRUE(list.setData(row, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(row.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_EQ(model->settings(), before);

    // An item the proposal left out, ticked, then everything back to the automatic choice.
    const auto leftOut = std::ranges::find_if(model->candidates(), [&](const Evidence& e) {
        return !model->isSelected(e);
    });
    ASSERT_NE(leftOut, model->candidates().end());
    const QModelIndex other = indexOf(list, leftOut->id());
    // One pick in each direction: the unproposed item goes to addedItems and the proposed one to
    // excludedItems, so the reset has to clear both sets.
    list.setData(other, Qt::Checked, Qt::CheckStateRole);
    list.setData(row, Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(model->settings().addedItems.size(), 1u);
    EXPECT_EQ(model->settings().excludedItems.size(), 1u);
    model->resetHandPicks();
    EXPECT_EQ(model->settings(), before);
    // Nothing but the reset touched these rows since, so the list must read its check states from
    // the model and not keep its own.
    EXPECT_EQ(other.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_EQ(row.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    // Picking changes values, never the rows.
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(ItemListModelTest, SecondLinesRedactHiddenPhrasesAndEmailsShowTheirHeading) {
    // The body holds the phrase as well, but an email's second line is its heading, so the body
    // must not appear in either check.
    Evidence mail = item(ItemKind::email, utc(2024, 5, 1), "Tom", "e", 1, "Body about the Secret plan");
    mail.heading = "From: Tom Secret\nTo: Anna\nSubject: Flights";
    Evidence message = item(ItemKind::message, utc(2024, 5, 2), "Tom", "m", 1, "see you at the secret place");
    scanned = scanOf({source("e", SourceKind::emails, {mail}), source("m", SourceKind::whatsapp, {message})});
    auto model = openModel();
    ItemListModel list(model.get());
    EXPECT_EQ(indexOf(list, "e:1").data(ItemListModel::TextRole).toString(), "From: Tom Secret\nTo: Anna\nSubject: Flights");

    QSignalSpy changes(&list, &QAbstractItemModel::dataChanged);
    Settings next = model->settings();
    // The blanks and the line break around the phrase are dropped and case is ignored: secret
    // hides Secret in the heading and secret in the message. Only the phrase is replaced, and the
    // words around it stay.
    next.hiddenText = "  secret \n";
    model->setSettings(next);
    ASSERT_GE(changes.count(), 1);
    // The third argument of dataChanged lists the changed roles. TextRole must be named there, so
    // a view that looks at the list knows to redraw the second lines.
    EXPECT_TRUE(changes.last().at(2).value<QList<int>>().contains(ItemListModel::TextRole));
    EXPECT_EQ(indexOf(list, "e:1").data(ItemListModel::TextRole).toString(),
              "From: Tom [REDACTED]\nTo: Anna\nSubject: Flights");
    EXPECT_EQ(indexOf(list, "m:1").data(ItemListModel::TextRole).toString(), "see you at the [REDACTED] place");
}

// Unlike a pick, which only changes values, excluding a source takes its items off the list, so
// the rows are rebuilt in a single reset.
TEST_F(ItemListModelTest, NoCandidatesNoRowsAndAnUntickedSourceResetsTheList) {
    auto model = openModel();
    ItemListModel list(model.get());
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The chat runs daily from 1 January 2024, which gives 31 messages in January and 9 in
    // February; with two headers that makes 42.
    EXPECT_EQ(list.rowCount(), 42); // January and February headers and forty messages
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    model->setIncluded(model->scan()->sources.front(), false);
    EXPECT_EQ(resets.count(), 1);
    // The month headers go along with their items, so no empty section is left behind.
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(list.months().isEmpty());
    EXPECT_EQ(list.rowOf("chat:1"), -1);
}

} // namespace
