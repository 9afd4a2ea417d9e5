/*
 * Checks the evidence records as plain values: identity, equality, copying, and the conversion of
 * enumerators to texts and back. Items come from one small helper and go into a Source or
 * ScanResult, whose queries (senders, date range, files) are compared with answers worked out by
 * hand. The tests share no state, so they can run in any order.
 */
#include "model/Records.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

// Fields not set here keep their defaults, so a test has to assign only what it is about.
Evidence item(ItemKind kind, std::string sender, Date date = 0) {
    Evidence e;
    e.kind = kind;
    e.sender = std::move(sender);
    e.date = date;
    return e;
}

} // namespace

TEST(Records, EvidenceIdentityAndSystemLines) {
    Evidence e = item(ItemKind::message, "");
    e.fileID = "ab12";
    e.position = 7;
    EXPECT_EQ(e.id(), "ab12:7");
    e.position = 1;
    EXPECT_EQ(e.id(), "ab12:1");
    // A system line needs both a message kind and an empty sender; the next two checks break one
    // condition each.
    EXPECT_TRUE(e.isSystem());
    EXPECT_FALSE(item(ItemKind::call, "").isSystem());
    EXPECT_FALSE(item(ItemKind::message, "Ann").isSystem());
}

TEST(Records, EvidenceEqualityComparesTextBoxesInOrder) {
    Evidence a = item(ItemKind::screenshot, "");
    a.textBoxes = {{"one", 0.1, 0.2, 0.3, 0.4}, {"two", 0, 0, 1, 1}};
    Evidence b = a;
    EXPECT_EQ(a, b);
    // Both boxes are still present with the same values, so only their order can make the records
    // unequal.
    std::swap(b.textBoxes[0], b.textBoxes[1]);
    EXPECT_NE(a, b);
}

TEST(Records, CopiesAreIndependentAndShareOnlyWhatIsEqual) {
    Evidence first = item(ItemKind::message, "Ann");
    first.fileID = std::string(64, 'a');
    first.position = 3;
    first.attachmentName = std::string("IMG-1.jpg");
    first.imageURL = std::filesystem::path("/materials/IMG-1.jpg");
    Evidence copy = first;
    EXPECT_EQ(copy, first);
    // Changes a text, clears an optional and replaces the sender in the copy; the original must
    // keep its values in each case.
    copy.attachmentName = std::string("IMG-2.jpg");
    copy.imageURL.reset();
    copy.sender = "Bo";
    EXPECT_EQ(*first.attachmentName, "IMG-1.jpg");
    EXPECT_EQ(first.imageURL, std::filesystem::path("/materials/IMG-1.jpg"));
    EXPECT_EQ(first.sender, "Ann");
    EXPECT_NE(copy, first);

    // Texts held apart compare by content, and sort as their texts do.
    Evidence other = item(ItemKind::message, std::string("An") + "n");
    other.fileID = std::string(64, 'a');
    other.position = 3;
    other.attachmentName = std::string("IMG-1.jpg");
    other.imageURL = std::filesystem::path("/materials/IMG-1.jpg");
    EXPECT_EQ(other, first);
    EXPECT_EQ(other.id(), std::string(64, 'a') + ":3");
    EXPECT_LT(SharedText("Ann"), SharedText("Bo"));
    EXPECT_TRUE(SharedText().empty());
    EXPECT_EQ(SharedText(""), SharedText());

    // Equal content must give texts that sameAs accepts, even when one request comes from a
    // literal and the other from a std::string.
    SharedTexts senders;
    EXPECT_TRUE(senders("Ann").sameAs(senders(std::string("Ann"))));
    EXPECT_FALSE(senders("Ann").sameAs(senders("Bo")));
}

TEST(Records, SendersInOrderOfFirstAppearance) {
    Source source;
    // Bo appears only in a call and one message has no sender, so neither counts. The second "Ann"
    // adds nothing, while "ann" is a sender of its own because case matters.
    source.items = {item(ItemKind::message, "Ann"), item(ItemKind::call, "Bo"),
                    item(ItemKind::message, ""),    item(ItemKind::message, "Ann"),
                    item(ItemKind::message, "Cy"),  item(ItemKind::message, "ann")};
    EXPECT_EQ(source.senders(), (std::vector<std::string>{"Ann", "Cy", "ann"}));
}

TEST(Records, DateRangeSpansEveryKind) {
    Source source;
    EXPECT_FALSE(source.dateRange().has_value());
    source.items = {item(ItemKind::message, "Ann", 50)};
    EXPECT_EQ(source.dateRange(), (DateRange{50, 50}));
    // The photo at 10 and the call at 90 are added after the message at 50, so the range must
    // widen both ways whatever the item order: 50..50 becomes 10..90.
    source.items.push_back(item(ItemKind::photo, "", 10));
    source.items.push_back(item(ItemKind::call, "", 90));
    EXPECT_EQ(source.dateRange(), (DateRange{10, 90}));
}

TEST(Records, ScanResultFilesLaterRecordWins) {
    ScanResult scan;
    Source first;
    // The result is keyed by the second field. "f2" occurs in both sources, so three records give
    // two entries, and the path from the later source stays.
    first.files = {{"a.txt", "f1", 10}, {"shared.jpg", "f2", 20}};
    Source second;
    second.files = {{"b/shared.jpg", "f2", 20}};
    scan.sources = {first, second};
    const auto files = scan.files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.at("f2").path, "b/shared.jpg");
    EXPECT_EQ(files.at("f1").path, "a.txt");
}

TEST(Records, BadgesOnlyForChatKinds) {
    EXPECT_FALSE(badge(SourceKind::photos).has_value());
    EXPECT_EQ(badge(SourceKind::chatCSV), (Badge{0.45, 0.45, 0.5, "tablecells"}));
    EXPECT_EQ(badge(SourceKind::whatsapp)->symbol, "phone.fill");
    // Walks the enumerators by number, which relies on emails being the last one and on the values
    // having no gaps. A kind placed after emails would not be covered.
    for (int k = 0; k <= static_cast<int>(SourceKind::emails); ++k) {
        const auto kind = static_cast<SourceKind>(k);
        EXPECT_EQ(isChat(kind), badge(kind).has_value()) << toText(kind);
        EXPECT_EQ(fromText<SourceKind>(toText(kind)), kind);
    }
    EXPECT_FALSE(isChat(SourceKind::emails));
    EXPECT_TRUE(isChat(SourceKind::quillery));
}

TEST(Records, TextValuesConvertExactly) {
    // A text must match in case and in blanks; a near miss gives nullopt, not a nearest value.
    EXPECT_EQ(fromText<DateOrder>("Day / Month"), DateOrder::dayFirst);
    EXPECT_EQ(fromText<DateOrder>("day / month"), std::nullopt);
    EXPECT_EQ(fromText<DateOrder>("Day/Month"), std::nullopt);
    EXPECT_EQ(fromText<Arrangement>("Type of evidence"), Arrangement::byType);
    EXPECT_EQ(fromText<PaperSize>("US Letter"), PaperSize::letter);
    EXPECT_EQ(fromText<PaperSize>("a4"), std::nullopt);
    EXPECT_EQ(toText(DateOrder::monthFirst), "Month / Day");
    EXPECT_EQ(toText(ItemKind::email), "email");
    EXPECT_EQ(fromText<ItemKind>("screenshot"), ItemKind::screenshot);
}
