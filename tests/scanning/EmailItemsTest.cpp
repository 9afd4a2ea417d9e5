/*
 * Checks that the text of an mbox becomes a list of dated emails, and that reading it in stretches
 * of different lengths gives the same list as reading it in one go. The mailboxes are built in
 * memory, and the file record passed along lends its hash to the items.
 */
#include "scanning/EmailItems.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::Scanner;

// The second of three messages has no Date header. It yields no item but still uses up position 2,
// so the third keeps position 3.
TEST(EmailItems, PositionsCountEveryMessage) {
    const std::string mbox =
        "From a@example.com Tue Mar  5 10:00:00 2024\n"
        "From: Ann <a@example.com>\nDate: Tue, 5 Mar 2024 10:00:00 +0100\nSubject: one\n\nFirst\n\n"
        "From b@example.com Wed Mar  6 10:00:00 2024\n"
        "From: Ben <b@example.com>\nSubject: no date\n\nSecond\n\n"
        "From a@example.com Thu Mar  7 10:00:00 2024\n"
        "From: Ann <a@example.com>\nDate: Thu, 7 Mar 2024 09:30:00 -0500\nSubject: three\n\nThird\n";
    const FileRecord file{"mail.mbox", std::string(64, 'f'), 10};
    const auto items = emailItems(mbox, file);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].position, 1);
    EXPECT_EQ(items[1].position, 3);
    EXPECT_EQ(items[1].fileID, file.sha256);
    EXPECT_EQ(items[1].kind, ItemKind::email);
    EXPECT_TRUE(emailItems("", file).empty());
    std::stop_source stop;
    // Requested before the call, so the reader has to throw and not return a partial list.
    stop.request_stop();
    EXPECT_THROW(emailItems(mbox, file, stop.get_token()), Stopped);
}

TEST(EmailItems, StretchesReadAsOneReadingDoes) {
    // Messages with and without dates, CR LF line ends before some envelope lines, escaped From lines,
    // an envelope line without a message and one at the very end.
    std::string mbox;
    for (int i = 0; i < 400; ++i) {
        const std::string end = i % 7 == 0 ? "\r\n" : "\n";
        mbox += "From sender@example.com Mon Mar  4 10:00:00 2024" + end;
        if (i % 53 == 0) {
            continue;
        }
        mbox += "From: Ann <a@example.com>" + end;
        if (i % 5 != 0) {
            mbox += "Date: Mon, " + std::to_string(1 + i % 28) + " Mar 2024 10:00:00 +0100" + end;
        }
        mbox += "Subject: " + std::to_string(i) + end + end + "Body " + std::to_string(i) + end;
        if (i % 11 == 0) {
            mbox += ">From the start" + end;
        }
    }
    mbox += "From last@example.com Mon Mar  4 10:00:00 2024";
    const FileRecord file{"mail.mbox", std::string(64, 'f'), 10};
    // A quarter of the largest size is far longer than the mailbox, so this reads it as one
    // stretch, and sums with the value still have room before they overflow.
    const auto whole = emailItems(mbox, file, {}, std::string::npos / 4);
    // Keeps the comparison below from passing on empty lists. Of 400 rounds, 8 write no message
    // and 78 others no date, which leaves 314 dated ones.
    ASSERT_GT(whole.size(), 250u);
    // 40 bytes are fewer than the 48 characters of an envelope line, so borders fall inside lines
    // as well as inside messages.
    for (const std::size_t stretch : {std::size_t{40}, std::size_t{333}, std::size_t{4000}}) {
        EXPECT_EQ(emailItems(mbox, file, {}, stretch), whole) << stretch;
    }
}
