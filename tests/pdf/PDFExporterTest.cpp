/*
 * Runs PDFExporter::make on built inputs and checks what comes out. Refusals and stop requests are
 * checked through the exceptions that make throws; the other tests open the returned bytes in a
 * test::PdfReading and compare page count, text and positions with what the input should give. The
 * mixed selection from story() serves several tests, some of which change its settings first,
 * while contentsNumber and headingOn together tie a contents row on the first page to the heading
 * it points at.
 */
#include "pdf/PDFExporter.h"

#include "ExportFixtures.h"
#include "PdfReading.h"
#include "TestSupport.h"
#include "model/Text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

namespace orvanta {
namespace {

using test::contains;
using test::item;
using test::utc;

// Gives the message of the EvidenceError that make throws, or an empty string when make returns
// normally; another type of exception passes through and fails the test. The input is taken by
// value, so the object moved from is a copy and callers can go on changing and reusing theirs.
std::string errorOf(ExportInput input) {
    try {
        PDFExporter::make(std::move(input));
    } catch (const EvidenceError& error) {
        return error.what();
    }
    return "";
}

TEST(PDFExporterTest, RefusesAnEmptySelectionAndItemsWithoutTheirFile) {
    EXPECT_EQ(errorOf(ExportInput{}), "Nothing is selected.");

    ExportInput input = test::inputOf({item(ItemKind::message, utc(2024, 3, 5), "Ann", "a", "chat", 1),
                                       item(ItemKind::message, utc(2024, 3, 6), "Ann", "b", "chat", 2)});
    // Added after inputOf has run, so the file "gone" has no entry in input.files, while the two
    // chat items before it keep theirs.
    input.items.push_back(item(ItemKind::message, utc(2024, 3, 7), "Ann", "c", "gone", 1));
    EXPECT_EQ(errorOf(input), "The source file for an item is missing. Scan the folder again.");
    input.items.pop_back();
    // The selection is back to its two chat items, and now their own entry is taken away, so an
    // empty file table must lead to the same message.
    input.files.clear();
    EXPECT_EQ(errorOf(input), "The source file for an item is missing. Scan the folder again.");

    // An attachment that was not scanned is no error: it simply has no number.
    ExportInput attached = test::inputOf({item(ItemKind::message, utc(2024, 3, 5), "Ann", "a", "chat", 1)});
    attached.items[0].attachmentID = "not scanned";
    EXPECT_EQ(errorOf(attached), "");
}

// A chat of three months with calls, a system line, an e-mail and loose files.
ExportInput story() {
    std::vector<Evidence> items;
    int position = 1;
    // Days 1, 4, 7 and so on to 28 are ten days a month with two messages each, so three months
    // make the 60 messages expected on the cover. With one call a month the positions run from 1
    // to 63. Changing these loops means changing the expected counts too.
    for (int month = 3; month <= 5; ++month) {
        for (int day = 1; day <= 28; day += 3) {
            items.push_back(item(ItemKind::message, utc(2024, month, day, 9), "Ann",
                                 "Morning Bo, the Vidal flat on day " + std::to_string(day) +
                                     " looks good, shall we go and see it together after work?",
                                 "chat", position++));
            items.push_back(item(ItemKind::message, utc(2024, month, day, 10), "Bo",
                                 "Yes please! I will ask Rosa Vidal for the keys.", "chat", position++));
        }
        Evidence call = item(ItemKind::call, utc(2024, month, 20, 21), "Bo", "Call", "chat", position++);
        call.duration = 600;
        items.push_back(call);
    }
    // A message without a sender stands for a system line. It takes position 64 in the chat, yet
    // the cover is expected to count 60 messages, not 61.
    items.push_back(
        item(ItemKind::message, utc(2024, 4, 2, 8), "", "Bo changed the subject", "chat", position++));
    Evidence email = item(ItemKind::email, utc(2024, 4, 15, 12), "Rosa Vidal",
                          "Dear both, the keys are ready.", "mail", 4);
    email.heading = "From: Rosa Vidal <rosa@example.com>\nSubject: Keys";
    items.push_back(email);
    // No position is passed, and the line expected for the photo has a source number but no entry
    // number. The estimated date adds the note on that line and accounts for the one item without
    // a recorded date.
    Evidence photo = item(ItemKind::photo, utc(2024, 5, 2, 12), "", "", "photo");
    photo.dateIsEstimated = true;
    items.push_back(photo);
    items.push_back(item(ItemKind::document, utc(2024, 5, 3, 12), "Travel", "Vidal tickets", "doc"));
    // No two dates are equal, so std::sort gives one fixed order although it is not stable. The
    // files first occur as chat, mail, photo, doc, which is the order of the expected source
    // numbers 1 to 4.
    std::sort(items.begin(), items.end(),
              [](const Evidence& a, const Evidence& b) { return a.date < b.date; });

    ExportInput input = test::inputOf(items);
    input.files["chat"].path = "Chats/WhatsApp Chat with Bo.txt";
    // Two different halves of 32 characters make the 64 of a SHA-256 in hex, so a lost or swapped
    // half would show.
    input.files["chat"].sha256 = std::string(32, 'a') + std::string(32, 'b');
    input.files["chat"].bytes = 845000;
    input.settings.title = "Ann and Bo";
    input.settings.applicant = "Ann Lee";
    input.settings.partner = "Bo Chen";
    input.settings.reference = "GWF-123";
    input.settings.ownerName = "Ann";
    // One phrase on each line. The case differs from the texts on purpose of the check: "vidal"
    // must also hide "Vidal", and "Rosa Vidal" must turn into two markers, one for each phrase.
    input.settings.hiddenText = "vidal\nRosa";
    input.settings.timeZoneID = "Europe/London";
    return input;
}

// The page number that the contents row of `title` shows at the right end of the column, or 0.
int contentsNumber(const test::PdfReading& pdf, double pageWidth, const std::string& title) {
    for (const auto& row : pdf.find(0, title)) {
        // The title may also occur elsewhere on the page; only a match 50 points from the left
        // edge, where the column begins, counts as a contents row.
        if (std::abs(row.left - 50) > 1) {
            continue;
        }
        // Higher numbers are tried first because find also matches inside longer text. In a row
        // that ends in 12, the "2" has the same right edge as the whole number, so counting
        // upwards would return 2.
        for (int page = pdf.pageCount(); page >= 1; --page) {
            for (const auto& found : pdf.find(0, std::to_string(page))) {
                // On a page 595 points wide the number has to end near 545, and its top has to lie
                // within 2 points of the title's, which keeps numbers of neighbouring rows out.
                if (std::abs(found.right - (pageWidth - 50)) < 1.5 && std::abs(found.top - row.top) < 2) {
                    return page;
                }
            }
        }
    }
    return 0;
}

// Whether the heading stands at the column's left edge on the page (1-based).
bool headingOn(const test::PdfReading& pdf, int page, const std::string& heading) {
    for (const auto& found : pdf.find(page - 1, heading)) {
        // The limit of 70 points from the top leaves out matches in the running header, which
        // could otherwise pass for the heading.
        if (std::abs(found.left - 50) < 1 && found.top >= 70) {
            return true;
        }
    }
    return false;
}

TEST(PDFExporterTest, StoppedMakeThrowsStopped) {
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(PDFExporter::make(test::inputOf({item(ItemKind::message, utc(2024, 3, 5), "Ann", "Hi")}),
                                   stopped.get_token()),
                 Stopped);

    // Asked to stop while it lays out a long selection.
    std::vector<Evidence> items;
    // The messages are 600 seconds apart, so 4000 of them cover just under 28 days and stay within
    // March.
    for (int i = 0; i < 4000; ++i) {
        items.push_back(item(ItemKind::message, utc(2024, 3, 1) + 600.0 * i, i % 2 ? "Ann" : "Bo",
                             "Message number " + std::to_string(i), "chat", i + 1));
    }
    std::stop_source stop;
    // The stop comes from another thread while make runs here, so the selection must be large
    // enough to keep make busy for longer than 20 ms; with few items it would return normally and
    // nothing would be thrown. The thread is declared after the stop source it refers to, so it is
    // joined before that source is destroyed.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.request_stop();
    });
    EXPECT_THROW(PDFExporter::make(test::inputOf(items), stop.get_token()), Stopped);
}

TEST(PDFExporterTest, MakesTheWholeDocument) {
    for (PaperSize paper : {PaperSize::a4, PaperSize::letter}) {
        SCOPED_TRACE(std::string(toText(paper)));
        ExportInput input = story();
        input.settings.paper = paper;
        const PDFExporter::Output output = PDFExporter::make(input);
        test::PdfReading pdf(output.data);
        ASSERT_TRUE(pdf.opened());
        EXPECT_EQ(pdf.pageCount(), output.pageCount);
        EXPECT_GE(output.pageCount, 4);
        EXPECT_EQ(pdf.creator(), "Orvanta");
        // Widths are in points. A4 is 595.28 points wide when converted exactly, which the
        // tolerance of 0.01 would reject: the page is expected to be a whole 595.
        const double width = paper == PaperSize::letter ? 612 : 595;
        EXPECT_NEAR(pdf.pageWidth(0), width, 0.01);

        const std::string count = std::to_string(output.pageCount);
        for (int i = 0; i < pdf.pageCount(); ++i) {
            const std::string text = pdf.pageText(i);
            EXPECT_TRUE(contains(text, "Page " + std::to_string(i + 1) + " of " + count)) << i;
            // The line with title and names must be missing on the cover and present on each later
            // page, so both cases are checked by comparing with i > 0.
            EXPECT_EQ(contains(text, "Ann and Bo · Ann Lee & Bo Chen"), i > 0) << i;
            EXPECT_EQ(contains(text, "GWF-123"), true) << i; // on the cover as a detail, above in the header
        }

        const std::string cover = pdf.pageText(0);
        EXPECT_TRUE(contains(cover, "Applicant: Ann Lee"));
        EXPECT_TRUE(contains(cover, "Partner / sponsor: Bo Chen"));
        EXPECT_TRUE(contains(cover, "Reference: GWF-123"));
        EXPECT_TRUE(contains(cover, "Period: March 2024 – May 2024"));
        EXPECT_TRUE(contains(
            cover, "Includes: 60 messages from 1 conversation, 3 calls, 1 photo, 1 document, 1 email"))
            << cover;

        // Every contents row points at the page where its heading stands.
        for (const std::string heading :
             {"March 2024", "April 2024", "May 2024", "How this file was prepared"}) {
            // A row that is not found gives 0 and fails the check below, as does 1, since the
            // cover holds the contents and no section may start there.
            const int page = contentsNumber(pdf, width, heading);
            EXPECT_GT(page, 1) << heading;
            EXPECT_TRUE(headingOn(pdf, page, heading)) << heading << " on " << page;
        }

        const std::string all = pdf.text();
        EXPECT_TRUE(contains(all, "Ann · 9:00 AM · Source 1, entry 1"));
        EXPECT_TRUE(contains(all, "Email · 12:00 PM · Source 2, entry 4"));
        EXPECT_TRUE(contains(all, "Photo · 12:00 PM · Source 3 · date estimated from the file"));
        EXPECT_TRUE(contains(all, "Travel · [REDACTED] tickets · Source 4"));
        EXPECT_TRUE(contains(all, "Bo changed the subject"));
        // Lowercasing the whole text catches a hidden phrase left in any spelling and place,
        // including the heading of the e-mail, which holds both names.
        EXPECT_FALSE(contains(lowercased(all), "vidal"));
        EXPECT_FALSE(contains(lowercased(all), "rosa"));
        EXPECT_TRUE(contains(all, "I will ask [REDACTED] [REDACTED] for the keys."));

        // Text that wraps on the page comes back with line breaks, so these become spaces before
        // longer passages are looked up.
        const std::string joined = replaceAll(all, "\n", " ");
        // 845,000 bytes must read as 845 KB, so a KB is 1000 bytes here; with 1024 it would be
        // 825.
        EXPECT_TRUE(contains(joined, "Source 1 · Chats/WhatsApp Chat with Bo.txt SHA-256 " +
                                         std::string(32, 'a') + std::string(32, 'b') + " · 845 KB"));
        EXPECT_TRUE(contains(joined, "Hidden text 2 word(s) or phrase(s) were replaced with [REDACTED]"));
        EXPECT_TRUE(contains(joined, "1 item(s) have no recorded date"));
        EXPECT_TRUE(contains(joined, "they are shown in Europe/London time."));
        EXPECT_TRUE(contains(joined, "The applicant’s original files were read but never changed."));
    }
}

TEST(PDFExporterTest, ByTypeEveryGroupStartsAPageListedInTheContents) {
    ExportInput input = story();
    input.settings.arrangement = Arrangement::byType;
    const PDFExporter::Output output = PDFExporter::make(input);
    test::PdfReading pdf(output.data);
    // Starts at the cover's page number. Each heading must then lie on a strictly later page than
    // the one before, so two groups sharing a page would fail, as would groups in another order.
    int previous = 1;
    for (const std::string heading :
         {"Communication", "Photos and videos", "Travel", "How this file was prepared"}) {
        // The paper size is left at its default here, and the search relies on that being 595
        // points wide.
        const int page = contentsNumber(pdf, 595, heading);
        EXPECT_GT(page, previous) << heading;
        EXPECT_TRUE(headingOn(pdf, page, heading)) << heading << " on " << page;
        previous = page;
    }
}

TEST(PDFExporterTest, LongMessagesComeOutWhole) {
    // 400 KB of numbered words, and a token of 100,000 digits without a space.
    std::string words;
    int count = 0;
    while (words.size() < 400000) {
        words += "w" + std::to_string(count++) + " ";
    }
    std::string digits;
    for (int i = 0; digits.size() < 100000; ++i) {
        digits += std::to_string(i % 10);
    }
    const PDFExporter::Output output =
        PDFExporter::make(test::inputOf({item(ItemKind::message, utc(2024, 3, 5), "Ann", words, "chat", 1),
                                         item(ItemKind::message, utc(2024, 3, 5), "Bo", digits, "chat", 2)}));
    test::PdfReading pdf(output.data);
    ASSERT_EQ(pdf.pageCount(), output.pageCount);
    // Every word once, in order, and every digit: the lines of digits only after the cover, joined.
    int next = 0;
    std::string joinedDigits;
    // Starts after the cover, whose contents numbers could stand on lines of their own and be
    // taken for part of the long token.
    for (int page = 1; page < pdf.pageCount(); ++page) {
        std::istringstream lines(pdf.pageText(page));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
                joinedDigits += line;
                continue;
            }
            std::istringstream tokens(line);
            for (std::string token; tokens >> token;) {
                // Requiring a digit after the "w" skips ordinary words such as "were" in the
                // document's own text.
                if (token.size() > 1 && token[0] == 'w' &&
                    std::isdigit(static_cast<unsigned char>(token[1]))) {
                    // One comparison finds a lost, repeated, split or misplaced word: if w5 came
                    // twice, the second would meet "w6". It is an ASSERT because after one slip
                    // nearly every later word would fail as well.
                    ASSERT_EQ(token, "w" + std::to_string(next)) << "on page " << page + 1;
                    ++next;
                }
            }
        }
    }
    EXPECT_EQ(next, count);
    EXPECT_EQ(joinedDigits.size(), digits.size());
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 100,000
    // characters; the size check before it tells how many are missing.
    EXPECT_TRUE(joinedDigits == digits);
}

TEST(PDFExporterTest, TheSameInputMakesTheSamePages) {
    const PDFExporter::Output first = PDFExporter::make(story());
    const PDFExporter::Output second = PDFExporter::make(story());
    EXPECT_EQ(first.pageCount, second.pageCount);
    test::PdfReading a(first.data);
    test::PdfReading b(second.data);
    // Compares the text and not the bytes, so a difference outside the page text, such as a
    // creation time, does not count.
    EXPECT_EQ(a.text(), b.text());
}

} // namespace
} // namespace orvanta
