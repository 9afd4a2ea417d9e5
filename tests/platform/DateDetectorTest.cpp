/*
 * Feeds short texts to a date detector and compares the piece of text it matched, its byte range
 * and its Unix time with what is expected. The matches come through detect(), which builds a new
 * detector at each call, so the detector is made after the test has set its time zone and, where
 * it sets one, its ICU locale. Both settings belong to scope objects that must outlive the calls
 * to detect().
 */
#include "platform/DateDetector.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

using namespace orvanta;
using platform::DateDetector;
using platform::DetectedDate;

namespace {

// ICU's default locale is shared by the whole process, so it has to be put back when the scope
// ends; otherwise the tests that run later would read numeric dates in this one's order.
class LocaleScope {
public:
    // saved_ is initialised before the body runs, so it holds the locale from before the change.
    explicit LocaleScope(const char* name) : saved_(icu::Locale::getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~LocaleScope() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }

private:
    icu::Locale saved_;
};

// The hour defaults to noon because a date without a time is expected to stand for 12:00 in the
// current zone: "12 March 2024" gives 2024-03-12 12:00:00.
std::optional<double> unix(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    return unixFromDate(test::utc(year, month, day, hour, minute, second));
}

std::vector<DetectedDate> detect(std::string_view text) {
    const auto detector = DateDetector::make();
    // ASSERT_TRUE can't be used in a function that returns a value, so a detector that fails to
    // build is recorded here and an empty list returned.
    EXPECT_TRUE(detector);
    return detector ? detector->matches(text) : std::vector<DetectedDate>{};
}

} // namespace

TEST(DateDetector, Phrasings) {
    const test::ZoneScope zone("UTC");
    const LocaleScope locale("en_GB");
    struct Case {
        const char* text;
        const char* matched;
        std::optional<double> instant;
    };
    // The matched text leaves out what is not part of the date: the full stop after "2:30 PM", but
    // not the one in "a.m.", and the zone marks "Z" and "GMT". 25:00 is no time of day, so the
    // match stops at the date and the instant falls back to noon. 30 February is still matched,
    // with no instant. In 03/13/2024 the 13 can't be a month, so the month is read first even
    // under en_GB.
    const Case cases[] = {
        {"Flight on 12 March 2024.", "12 March 2024", unix(2024, 3, 12)},
        {"Issued March 12, 2024", "March 12, 2024", unix(2024, 3, 12)},
        {"12 Mar 2024", "12 Mar 2024", unix(2024, 3, 12)},
        {"DEP 02APR2025 LHR", "02APR2025", unix(2025, 4, 2)},
        {"12-Mar-2024", "12-Mar-2024", unix(2024, 3, 12)},
        {"the 12th of March, 2024", "12th of March, 2024", unix(2024, 3, 12)},
        {"Sept. 5th 2023", "Sept. 5th 2023", unix(2023, 9, 5)},
        {"on 2024-03-12", "2024-03-12", unix(2024, 3, 12)},
        {"2024/3/5", "2024/3/5", unix(2024, 3, 5)},
        {"2024.3.5", "2024.3.5", unix(2024, 3, 5)},
        {"12-03-2024", "12-03-2024", unix(2024, 3, 12)},
        {"12/03/2024", "12/03/2024", unix(2024, 3, 12)},
        {"12.03.2024", "12.03.2024", unix(2024, 3, 12)},
        {"03/13/2024", "03/13/2024", unix(2024, 3, 13)},
        {"Tuesday, 12 March 2024", "Tuesday, 12 March 2024", unix(2024, 3, 12)},
        {"Tue, Mar 12, 2024 at 2:30 PM.", "Tue, Mar 12, 2024 at 2:30 PM", unix(2024, 3, 12, 14, 30)},
        {"2024-03-12T14:30:05Z", "2024-03-12T14:30:05", unix(2024, 3, 12, 14, 30, 5)},
        {"12 March 2024, 09:15 GMT", "12 March 2024, 09:15", unix(2024, 3, 12, 9, 15)},
        {"12/03/2024 3pm", "12/03/2024 3pm", unix(2024, 3, 12, 15)},
        {"12.03.2024 12:05 a.m.", "12.03.2024 12:05 a.m.", unix(2024, 3, 12, 0, 5)},
        {"12 March 2024 25:00", "12 March 2024", unix(2024, 3, 12)},
        {"30 February 2024", "30 February 2024", std::nullopt},
        {"2024-13-01", "2024-13-01", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = detect(c.text);
        ASSERT_EQ(found.size(), 1u) << c.text;
        EXPECT_EQ(found[0].text, c.matched) << c.text;
        EXPECT_EQ(found[0].unixSeconds, c.instant) << c.text;
    }
    // Near misses: too few digits or parts for a date, and words that merely begin like a month
    // ("Marching", "mayhem").
    for (const char* text : {"version 1.2.3", "call 555-1234", "12/2024", "score 3-2", "Marching on",
                             "room 12 mayhem", "no dates here"}) {
        EXPECT_TRUE(detect(text).empty()) << text;
    }
}

TEST(DateDetector, OrderOfAmbiguousNumbersFollowsTheLocale) {
    const test::ZoneScope zone("UTC");
    {
        const LocaleScope locale("en_US");
        EXPECT_EQ(detect("04/03/2024")[0].unixSeconds, unix(2024, 4, 3));
        // 13 can't be a month, so the day comes first in spite of the locale. With dots, as in the
        // next line, the day comes first under en_US too.
        EXPECT_EQ(detect("13/03/2024")[0].unixSeconds, unix(2024, 3, 13));
        EXPECT_EQ(detect("04.03.2024")[0].unixSeconds, unix(2024, 3, 4));
    }
    const LocaleScope locale("de_DE");
    EXPECT_EQ(detect("04/03/2024")[0].unixSeconds, unix(2024, 3, 4));
}

TEST(DateDetector, MatchesInTextOrderWithTheirPlaces) {
    const test::ZoneScope zone("America/New_York");
    const std::string text = "Café — 2 May 2024 to 2024-06-30 10:00, back 3 June";
    const auto found = detect(text);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].text, "2 May 2024");
    // Places are counted in UTF-8 bytes: "é" takes two and the dash three, so the text before the
    // date is 3 + 2 + 1 + 3 + 1 = 10 bytes, though only 7 characters.
    EXPECT_EQ(found[0].begin, 10u);
    EXPECT_EQ(text.substr(found[1].begin, found[1].end - found[1].begin), "2024-06-30 10:00");
    EXPECT_EQ(found[2].text, "3 June");
    // Wall-clock times of this machine's zone: 10:00 in New York in June is 14:00 UTC.
    EXPECT_EQ(found[0].unixSeconds, unix(2024, 5, 2, 16));
    EXPECT_EQ(found[1].unixSeconds, unix(2024, 6, 30, 14));
    // "3 June" names no year, so the test asks that there is an instant, not which one.
    ASSERT_TRUE(found[2].unixSeconds);
}
