/*
 * Generates PDF files and checks what can be read from them: page count, page text and creation
 * date. A document that cannot be opened gives a false result, while a bad page index on an open
 * document gives empty text. The last test opens and reads the documents from several threads at
 * once.
 */
#include "platform/PdfDocument.h"
#include "TestMedia.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fstream>

using namespace orvanta;
using platform::PdfDocument;

TEST(PdfDocument, PagesTextAndCreationDate) {
    const test::ScratchFolder folder("orvanta-pdf");
    // The local time is one hour ahead of UTC, so 10:00 at +01'00' must come back as 09:00 UTC.
    test::writePdf(folder / "ticket.pdf", {.pages = {"Booking confirmation\n12 March 2024", "Second page"},
                                           .creationDate = "D:20240312100000+01'00'"});
    const auto ticket = PdfDocument::open(folder / "ticket.pdf");
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->pageCount(), 2);
    EXPECT_EQ(ticket->pageText(0), "Booking confirmation\n12 March 2024");
    EXPECT_EQ(ticket->pageText(1), "Second page");
    EXPECT_EQ(ticket->pageText(2), "");
    EXPECT_EQ(ticket->pageText(-1), "");
    // 2024-03-12 09:00:00 UTC
    EXPECT_EQ(ticket->creationDate(), 1710234000.0);

    // With default settings writePdf makes one page without text or date; the explicit empty page
    // list further down makes a document with no pages at all.
    test::writePdf(folder / "blank.pdf", {});
    const auto blank = PdfDocument::open(folder / "blank.pdf");
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->pageCount(), 1);
    EXPECT_EQ(blank->pageText(0), "");
    EXPECT_FALSE(blank->creationDate());

    test::writePdf(folder / "empty.pdf", {.pages = {}});
    const auto empty = PdfDocument::open(folder / "empty.pdf");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->pageCount(), 0);
    EXPECT_EQ(empty->pageText(0), "");
}

TEST(PdfDocument, PasswordsAndDamage) {
    const test::ScratchFolder folder("orvanta-pdf-locked");
    // A user password is needed just to open the file, so open fails without it. An owner password
    // alone only limits permissions, so the restricted file below still opens and gives its text.
    test::writePdf(folder / "locked.pdf",
                   {.pages = {"Secret"}, .userPassword = "user", .ownerPassword = "owner"});
    test::writePdf(folder / "restricted.pdf", {.pages = {"Open to read"}, .ownerPassword = "owner"});
    folder.write("damaged.pdf", "%PDF-1.4\nnot really a document");
    folder.write("empty.pdf", "");
    EXPECT_FALSE(PdfDocument::open(folder / "locked.pdf"));
    const auto restricted = PdfDocument::open(folder / "restricted.pdf");
    ASSERT_TRUE(restricted);
    EXPECT_EQ(restricted->pageText(0), "Open to read");
    EXPECT_FALSE(PdfDocument::open(folder / "damaged.pdf"));
    EXPECT_FALSE(PdfDocument::open(folder / "empty.pdf"));
    EXPECT_FALSE(PdfDocument::open(folder / "missing.pdf"));
    EXPECT_FALSE(PdfDocument::open(folder.path()));
}

TEST(PdfDocument, TextOfManyDocumentsAtOnce) {
    const test::ScratchFolder scratch("orvanta-pdf-threads");
    constexpr int documents = 12;
    for (int i = 0; i < documents; ++i) {
        test::writePdf(scratch / ("d" + std::to_string(i) + ".pdf"),
                       {.pages = {"Statement " + std::to_string(i)}});
    }
    // The threads count successes instead of asserting, so a failed open or a wrong text shows up
    // as a total below 8 * 10 * 12 = 960.
    std::atomic<int> read{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The lambda captures the folder and the counter by reference, which holds because all
        // threads are joined before either goes out of scope.
        threads.emplace_back([&] {
            for (int round = 0; round < 10; ++round) {
                for (int i = 0; i < documents; ++i) {
                    auto pdf = platform::PdfDocument::open(scratch / ("d" + std::to_string(i) + ".pdf"));
                    if (pdf && pdf->pageText(0).find("Statement " + std::to_string(i)) != std::string::npos) {
                        ++read;
                    }
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(read.load(), 8 * 10 * documents);
}
