// The fixed forms give exactly what the date patterns give, over many generated timestamps.
#include "model/TimestampForms.h"

#include "model/Dates.h"
#include "model/EmailReader.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace orvanta;

namespace {

// Builds random timestamp texts, most of them well formed and some damaged. Each draw advances
// random_, so adding or removing one changes all the texts after it. The standard leaves the exact
// results of uniform_int_distribution to the library, so the same seed can give other texts
// elsewhere; the text in a failure message is the sure way to repeat a failure.
class TimestampGenerator {
public:
    explicit TimestampGenerator(unsigned seed) : random_(seed) {}

    // Half the texts begin with the year and half with a day or month. About one in five stays a
    // bare date, because the time is added in eight draws of ten.
    std::string next() {
        std::string text = pick(10) < 5 ? commonDate() : numericDate();
        if (pick(10) < 8) {
            text += pick(20) == 0 ? pickOf({"  ", "\t", "", "T", "\u202F"}) : " ";
            text += time();
        }
        if (pick(25) == 0) {
            text = pickOf({" ", "\n", "\u200E", "x"}) + text;
        }
        if (pick(25) == 0) {
            text += pickOf({" ", "\n", "Z", "+01:00", "-0500", ".", "x"});
        }
        // The empty check keeps pick() from getting a bound of 0. The index counts bytes, so a hit
        // inside U+202F or U+200E leaves invalid UTF-8 in the text. The list has 23 characters,
        // and pick(23) ends at index 22, before the closing zero.
        if (pick(30) == 0 && !text.empty()) {
            // A character changed anywhere.
            text[pick(static_cast<int>(text.size()))] = "0123456789/.-: TAPMapm,"[pick(23)];
        }
        return text;
    }

private:
    // Gives 0 to bound - 1, so bound must be at least 1. A test such as pick(12) == 0 holds about
    // once in twelve draws.
    int pick(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }

    template <typename T> T pickOf(std::initializer_list<T> options) {
        const int index = pick(static_cast<int>(options.size()));
        return *(options.begin() + index);
    }
    // For a list of literals this overload wins over the template and returns a std::string, so
    // callers can join the result with +. The explicit <const char*> picks the template; without
    // it the function would call itself forever.
    std::string pickOf(std::initializer_list<const char*> options) { return pickOf<const char*>(options); }

    // 1 or 2 digits (a leading zero sometimes) for a value in [low, high], now and then one beyond.
    std::string number(int low, int high, int width = 0) {
        // The values beyond the range are low - 1, high + 1 and high + 2: for minutes that is -1,
        // 60 and 61, for months 0, 13 and 14.
        const int value = pick(12) == 0 ? pickOf({low - 1, high + 1, high + 2}) : low + pick(high - low + 1);
        std::string digits = std::to_string(value);
        // Width 2 pads, width 0 pads one time in three and width 1 never does: 5 gives "05",
        // either form, or "5". A value of -1 already has two characters and stays as it is.
        if ((width == 2 || (width == 0 && pick(3) == 0)) && digits.size() < 2) {
            digits = "0" + digits;
        }
        return digits;
    }

    std::string year() {
        // Out of six draws, one takes an edge year or a year of unusual length, one a year from
        // 1000 to 9999, two a two-digit year and two a year from 2000 to 2039.
        switch (pick(6)) {
        case 0:
            return pickOf(
                {"1599", "1600", "1946", "1947", "1999", "2000", "2100", "9999", "0024", "024", "5"});
        case 1:
            return std::to_string(1000 + pick(9000));
        case 2:
        case 3:
            return number(0, 99, 2);
        default:
            return std::to_string(2000 + pick(40));
        }
    }

    // Empty, in seven draws of eight, tells the caller to repeat its first separator. Otherwise
    // the two can differ, as in 5/3.2024.
    std::string separator() { return pick(8) == 0 ? pickOf({"/", ".", "-", ":"}) : ""; }

    std::string commonDate() {
        const std::string first = pick(12) == 0 ? pickOf({"/", ":"}) : "-";
        std::string second = separator();
        if (second.empty()) {
            second = first;
        }
        // One year in eight lies between 1590 and 1609, on both sides of 1600; the rest run from
        // 1990 to 2049.
        return std::to_string(pick(8) == 0 ? 1590 + pick(20) : 1990 + pick(60)) + first +
               number(1, 12, pick(6) == 0 ? 0 : 2) + second + number(1, 31, pick(6) == 0 ? 0 : 2);
    }

    std::string numericDate() {
        const std::string first = pickOf({"/", "/", "/", ".", "-"});
        std::string second = separator();
        if (second.empty()) {
            second = first;
        }
        // The first field goes up to 31 and the second to 12, so a first field above 12 is a valid
        // day when the day comes first but no valid month when the month does.
        return number(1, 31) + first + number(1, 12) + second + year() + (pick(15) == 0 ? "," : "");
    }

    std::string time() {
        // The hour runs to 23 whether or not a marker follows, so contradictory times such as
        // 14:05 PM come up too.
        std::string text = number(0, 23) + ":" + number(0, 59, pick(10) == 0 ? 1 : 2);
        if (pick(3) == 0) {
            text += ":" + number(0, 59, pick(10) == 0 ? 1 : 2);
        }
        if (pick(3) == 0) {
            text += pickOf(
                {" AM", " PM", " am", " pm", " Pm", " aM", "AM", "  PM", " A.M.", " P", " PMX", "\u202FPM"});
        }
        return text;
    }

    std::mt19937 random_;
};

} // namespace

TEST(TimestampForms, SameDateAsThePatterns) {
    // Each text is read in all three orders, which makes 36,000 comparisons. ASSERT_EQ ends the
    // test at the first difference.
    TimestampGenerator generator(20240305);
    int answered = 0;
    int read = 0;
    const int count = 12000;
    for (int i = 0; i < count; ++i) {
        const std::string text = generator.next();
        for (const DateOrder order : {DateOrder::automatic, DateOrder::dayFirst, DateOrder::monthFirst}) {
            const auto expected = Importer::detail::dateByPatterns(text, order);
            ASSERT_EQ(Importer::date(text, order), expected) << '"' << text << "\" / " << toText(order);
            answered += Importer::detail::fixedFormDate(text, order).has_value() ? 1 : 0;
            read += expected.has_value() ? 1 : 0;
        }
    }
    // The comparison is only worth something when the fixed forms answer most readable texts.
    EXPECT_GT(answered, read * 3 / 4) << answered << " of " << read;
}

// Going through all hundred endings crosses the change of century wherever it lies. The leap day
// adds a check for 00: 29 February exists in 2000 but not in 1900.
TEST(TimestampForms, TwoDigitYearsAroundTheCenturyWindow) {
    for (int year = 0; year < 100; ++year) {
        const std::string digits = (year < 10 ? "0" : "") + std::to_string(year);
        for (const std::string& text : {"5/3/" + digits + " 10:00", "31/12/" + digits + " 23:59:59",
                                        "1/1/" + digits + " 12:00 AM", "29.2." + digits + " 10:00"}) {
            EXPECT_EQ(Importer::date(text, DateOrder::dayFirst),
                      Importer::detail::dateByPatterns(text, DateOrder::dayFirst))
                << text;
        }
    }
}

TEST(TimestampForms, CalendarAndClockBoundaries) {
    // Years divisible by 100 are leap years only when 400 divides them, hence 1900 beside 2000.
    // Other entries sit just inside or outside a limit: 23:59 and 24:00, 12:59 PM and 13:00 PM,
    // 1599 and 1600.
    const char* texts[] = {
        "29/2/2024 10:00",   "29/2/2023 10:00",    "29/2/1900 10:00",     "29/2/2000 10:00",
        "31/4/2024 10:00",   "1/1/2024 12:00 AM",  "1/1/2024 12:59 PM",   "1/1/2024 0:30 AM",
        "1/1/2024 13:00 PM", "1/1/24 11:59:59 pm", "2024-02-29",          "2023-02-29",
        "1600-01-01 00:00",  "1599-12-31 23:59",   "9999-12-31T23:59:59", "2024-12-31 23:59:59",
        "2024-01-01 24:00",  "2024-01-01 23:60",   "2024:02:29 10:00:00", "2024:02:29 10:00",
        "13-12-2024 10:00",  "12-13-2024 10:00",   "13-12-2024 10:00:00", "31.12.2024 23:59",
        "31.12.24 23:59:59",
    };
    for (const char* text : texts) {
        for (const DateOrder order : {DateOrder::dayFirst, DateOrder::monthFirst}) {
            EXPECT_EQ(Importer::date(text, order), Importer::detail::dateByPatterns(text, order))
                << text << " / " << toText(order);
        }
    }
    // The loop shows only that both readings agree. These two fixed results would also catch a
    // mistake they share, such as reading 12:30 AM as half past noon.
    EXPECT_EQ(Importer::date("29/2/2024 10:00", DateOrder::dayFirst), test::utc(2024, 2, 29, 10));
    EXPECT_EQ(Importer::date("1/1/24 12:30 AM", DateOrder::dayFirst), test::utc(2024, 1, 1, 0, 30));
}

namespace {

// Date header values of the usual shapes, with now and then a field out of range, another spelling,
// other white space or digits of another script.
std::string emailDateValue(std::mt19937& random) {
    const auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    const auto of = [&](std::initializer_list<const char*> options) {
        return std::string(*(options.begin() + pick(static_cast<int>(options.size()))));
    };
    const auto number = [&](int low, int high, bool pad) {
        // The rare branch draws from low - 1 to high + 2, for a day 0 to 33, so it can still land
        // on a valid value.
        const int value = pick(15) == 0 ? low - 1 + pick(high - low + 4) : low + pick(high - low + 1);
        const std::string digits = std::to_string(value);
        return (pad && digits.size() < 2 ? "0" : "") + digits;
    };
    std::string text = pick(4) == 0   ? ""
                       : pick(8) == 0 ? of({"Mon,  ", "Sun ", "Thursday, ", "x1 ", "١ "})
                                      : of({"Tue, ", "Sat, "});
    text += number(1, 31, pick(3) == 0);
    text += pick(12) == 0 ? of({"  ", "\t", "", "\u00A0", "\u202F"}) : " ";
    text += pick(10) == 0 ? of({"MAR", "mar", "Sept", "March", "Marc", "Ma", "Mär", "Xyz", "Dez"})
                          : of({"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov",
                                "Dec"});
    text += pick(12) == 0 ? of({"  ", "\t", ""}) : " ";
    text += pick(10) == 0 ? of({"1599", "1600", "0001", "24", "20245", "9999", "2٠24"})
                          : std::to_string(1990 + pick(50));
    text += pick(12) == 0 ? of({"  ", "\t", "", "\u2003"}) : " ";
    text += number(0, 23, pick(2) == 0) + ":" + number(0, 59, pick(8) != 0);
    // One value in three has no seconds. Where they are present, some are cut short, too long or
    // followed by a letter.
    if (pick(3) != 0) {
        text += ":" + (pick(12) == 0 ? of({"5", "5x", "٣٣", "5٣", "", "123"}) : number(0, 59, true));
    }
    text += pick(5) == 0 ? of({"", " +0100", " -0500 (EST)", " GMT", "Z", "7", "٣"}) : " +0000";
    return text;
}

} // namespace

TEST(TimestampForms, EmailDatesSameAsThePattern) {
    std::mt19937 random(20250304);
    int answered = 0;
    int read = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string value = emailDateValue(random);
        const auto expected = Importer::detail::emailDateByPattern(value);
        ASSERT_EQ(Importer::emailDate(value), expected) << '"' << value << '"';
        answered += Importer::detail::fixedEmailDate(value).has_value() ? 1 : 0;
        read += expected.has_value() ? 1 : 0;
    }
    EXPECT_GT(answered, read * 3 / 4) << answered << " of " << read;
    // The offset does not move the time: 19:30 +0100 stays 19:30, not 18:30. The value also shows
    // that seconds may be left out.
    EXPECT_EQ(Importer::emailDate("Tue, 4 Mar 2025 19:30 +0100"), test::utc(2025, 3, 4, 19, 30));
    // 2023 has no 29 February. The result is no date, not 1 March.
    EXPECT_EQ(Importer::emailDate("29 Feb 2023 10:00:00"), std::nullopt);
}
