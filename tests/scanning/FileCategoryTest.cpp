/*
 * Checks how a document's category is chosen from keywords in its text and file name, and how much
 * of the text is searched.
 */
#include "scanning/FileCategory.h"

#include <gtest/gtest.h>

using orvanta::Scanner::category;

TEST(FileCategory, FirstListWithAHitWins) {
    struct Case {
        const char* text;
        const char* name;
        const char* category;
    };
    // Order decides: a booking paid by bank transfer is Travel, not Finance. Case is ignored, the
    // name is searched too, and without a hit the answer is Document.
    const Case cases[] = {
        {"Booking confirmation\nPaid by bank transfer", "receipt.pdf", "Travel"},
        {"Current account, sort code 12-34-56", "statement-march.pdf", "Finance"},
        {"Your current account", "letter.pdf", "Home"}, // "rent" inside "current"
        {"Marriage CERTIFICATE", "scan.pdf", "Certificate"},
        {"", "Lease agreement.pdf", "Home"},
        {"Dear Sam, see you soon", "letter.pdf", "Document"},
        {"", "", "Document"},
        {"Your E-TICKET", "x.pdf", "Travel"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(category(c.text, c.name), c.category) << c.text << " / " << c.name;
    }
}

TEST(FileCategory, OnlyTheFirst3000CharactersOfTheText) {
    // Each "é" written as e and a combining accent is one character of two code points.
    std::string text;
    for (int i = 0; i < 2990; ++i) {
        text += "e\u0301";
    }
    // "hotel" ends at character 2995. Counted in code points it would start after 5980 and be
    // missed.
    EXPECT_EQ(category(text + "hotel", "a.pdf"), "Travel");
    // Ten more characters fill the 3000, so "hotel" starts just beyond them.
    EXPECT_EQ(category(text + "0123456789hotel", "a.pdf"), "Document");
    // The limit applies to the text, so a full text does not hide the name.
    EXPECT_EQ(category(text + "0123456789", "hotel.pdf"), "Travel");
}
