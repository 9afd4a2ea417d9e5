#include "scanning/EmailItems.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::Scanner;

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
    stop.request_stop();
    EXPECT_THROW(emailItems(mbox, file, stop.get_token()), Stopped);
}
