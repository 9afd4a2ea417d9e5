/*
 * Checks what goes into a document's input when exportInput selects from a scan itself, and when
 * the caller hands it items already chosen. The helpers build a scan of four sources whose dates
 * interleave, so a result in date order differs from one in source order. The first test goes
 * through the selecting form with exclusions and limits, the second through the form that takes a
 * list as given. Both compare ids, files and the number of conversations.
 */
#include "pdf/ExportInput.h"

#include "model/Selection.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace orvanta;
using test::utc;

namespace {

// The file and position come back joined in the item's id, so "chat-a" and 1 are read as
// "chat-a:1" in the expectations.
Evidence item(ItemKind kind, std::string file, std::int64_t position, Date date) {
    Evidence e;
    e.kind = kind;
    e.date = date;
    e.sender = "Ann";
    e.fileID = std::move(file);
    e.position = position;
    return e;
}

Source source(std::string id, SourceKind kind, std::vector<Evidence> items) {
    Source s;
    s.id = id;
    s.kind = kind;
    // The record carries the same id as the items' file, which lets the scan's file list be
    // matched to them.
    s.files.push_back(FileRecord{id + ".txt", id, 100});
    s.items = std::move(items);
    return s;
}

// Two chats, a mailbox and a group of photos, one item a day from 1 March 2024.
ScanResult someScan() {
    ScanResult scan;
    scan.sources.push_back(source("chat-a", SourceKind::whatsapp,
                                  {item(ItemKind::message, "chat-a", 1, utc(2024, 3, 1)),
                                   item(ItemKind::call, "chat-a", 2, utc(2024, 3, 4))}));
    scan.sources.push_back(
        source("chat-b", SourceKind::telegram, {item(ItemKind::call, "chat-b", 1, utc(2024, 3, 5))}));
    scan.sources.push_back(
        source("mail", SourceKind::emails, {item(ItemKind::email, "mail", 1, utc(2024, 3, 2))}));
    scan.sources.push_back(
        source("photo", SourceKind::photos, {item(ItemKind::photo, "photo", 1, utc(2024, 3, 3))}));
    return scan;
}

std::vector<std::string> ids(const std::vector<Evidence>& items) {
    std::vector<std::string> result;
    for (const Evidence& e : items) {
        result.push_back(e.id());
    }
    return result;
}

} // namespace

TEST(ExportInputTest, SelectedItemsSettingsFilesAndConversations) {
    const ScanResult scan = someScan();
    Settings settings;
    settings.title = "Ann and Bo";
    // Names one of the two chats' items by its id; as it is the sole item of chat-b, that
    // conversation drops out of the count too.
    settings.excludedItems = {"chat-b:1"};

    const ExportInput all = exportInput(scan, settings);
    EXPECT_EQ(all.items, Selection::selected(scan, settings));
    // The call of 4 March comes last, after the e-mail of the 2nd and the photo of the 3rd,
    // although it sits in the first source.
    EXPECT_EQ(ids(all.items), (std::vector<std::string>{"chat-a:1", "mail:1", "photo:1", "chat-a:2"}));
    EXPECT_EQ(all.settings, settings);
    EXPECT_EQ(all.files, scan.files());
    EXPECT_EQ(all.conversationCount, 1); // the e-mail and the photo are no conversation

    settings.excludedItems.clear();
    EXPECT_EQ(exportInput(scan, settings).conversationCount, 2);
    // Counted among the items taken only.
    const ExportInput first = exportInput(scan, settings, 3);
    EXPECT_EQ(ids(first.items), (std::vector<std::string>{"chat-a:1", "mail:1", "photo:1"}));
    EXPECT_EQ(first.conversationCount, 1);
    // The limit cuts the items but not the files: all four records remain for three items.
    EXPECT_EQ(first.files.size(), 4u);
    EXPECT_EQ(exportInput(scan, settings, 0).items.size(), 0u);
    // A limit beyond the five items takes them all, and 0 takes none rather than meaning no limit.
    EXPECT_EQ(exportInput(scan, settings, 99).items.size(), 5u);
}

TEST(ExportInputTest, ItemsAlreadySelectedAreTakenAsGiven) {
    const ScanResult scan = someScan();
    const Settings settings;
    // Whatever the caller holds, in its order: nothing is selected again.
    const std::vector<Evidence> held{item(ItemKind::call, "chat-b", 1, utc(2024, 3, 5)),
                                     item(ItemKind::message, "elsewhere", 7, utc(2024, 1, 1)),
                                     item(ItemKind::message, "chat-a", 1, utc(2024, 3, 1))};
    const ExportInput input = exportInput(held, scan, settings);
    EXPECT_EQ(input.items, held);
    // The file "elsewhere" is not in the scan but still counts, so the number comes from the items
    // held; the first two alone give 2.
    EXPECT_EQ(input.conversationCount, 3);
    EXPECT_EQ(input.files, scan.files());
    EXPECT_EQ(exportInput(held, scan, settings, 2).conversationCount, 2);
}
