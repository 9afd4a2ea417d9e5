/*
 * Checks how a loose file gets a date: from digits in its name, from its modification time, or
 * from text that prints a full date. Dates here hold the local clock reading written as though it
 * were UTC, which is why test::utc builds the expected values even for other zones. ZoneScope sets
 * the zone for the length of a test, so the results do not depend on the machine.
 */
#include "scanning/LooseFileDates.h"
#include "TestMedia.h"
#include "TestSupport.h"
#include "platform/MappedFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

using namespace orvanta;

// A time counts when hours, minutes and seconds are all present: "-1822" has no seconds, and the
// date stays at midnight. An impossible part gives no date at all, and a bad date is not passed
// over for a later good one, as the name with month 13 shows. 29 February holds in 2024 and fails
// in 2023.
TEST(DateInName, Table) {
    struct Case {
        const char* name;
        std::optional<Date> date;
    };
    const Case cases[] = {
        {"Screenshot 2024-03-01 at 18.22.05.png", test::utc(2024, 3, 1, 18, 22, 5)},
        {"IMG_20240301_182205.jpg", test::utc(2024, 3, 1, 18, 22, 5)},
        {"PXL_20240301-1822.jpg", test::utc(2024, 3, 1)},
        {"VID-2024-03-01-WA0001.mp4", test::utc(2024, 3, 1)},
        {"Scan_2024-03-01.pdf", test::utc(2024, 3, 1)},
        {"20240229.jpg", test::utc(2024, 2, 29)},
        {"2023-02-29.jpg", std::nullopt},
        {"2024-02-30.jpg", std::nullopt},
        {"2024-13-01 and 2024-03-01.jpg", std::nullopt},
        {"2024-00-10.jpg", std::nullopt},
        {"IMG_20240301_240000.jpg", std::nullopt},
        {"IMG_20240301_186000.jpg", std::nullopt},
        {"IMG_20240301_182260.jpg", std::nullopt},
        {"1999-03-01.jpg", std::nullopt},
        {"holiday.jpg", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Scanner::dateInName(c.name), c.date) << c.name;
    }
}

TEST(FallbackDate, NameBeforeModificationTime) {
    const test::ZoneScope zone("Asia/Kolkata");
    const test::ScratchFolder folder("orvanta-fallback");
    const auto named = folder / "Scan_2024-03-01.pdf";
    const auto plain = folder / "scan.pdf";
    std::ofstream(named) << "x";
    std::ofstream(plain) << "x";
    // 2024-06-01 10:00:00 UTC is 15:30 in India.
    const auto instant = std::filesystem::file_time_type::clock::from_sys(std::chrono::sys_seconds(
        std::chrono::seconds(static_cast<long long>(unixFromDate(test::utc(2024, 6, 1, 10))))));
    // Set after the files are written, since writing would move the time again. Both get the same
    // instant, so the different results come from their names.
    std::filesystem::last_write_time(named, instant);
    std::filesystem::last_write_time(plain, instant);
    EXPECT_EQ(Scanner::fallbackDate(named), test::utc(2024, 3, 1));
    EXPECT_EQ(Scanner::fallbackDate(plain), test::utc(2024, 6, 1, 15, 30));
}

// A caller that has already read the file's time can pass it in. The result must equal the one
// from the file exactly, or the same file would get two dates.
TEST(FallbackDate, AKnownModificationTimeGivesWhatTheFileItselfGives) {
    const test::ZoneScope zone("Asia/Kolkata");
    const test::ScratchFolder folder("orvanta-fallback-known");
    const auto file = folder / "scan.pdf";
    std::ofstream(file) << "x";
    // Times with nanoseconds, after and before 1970.
    for (const timespec time :
         {timespec{1717236000, 123456789}, timespec{-86401, 999999999}, timespec{0, 1}}) {
        // utimensat takes access time first and modification time second. Nanoseconds count
        // forward even before 1970, so -86401 seconds with 999999999 nanoseconds is one nanosecond
        // before -86400.
        const timespec times[2] = {time, time};
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        const auto stamp = platform::stampOf(file);
        ASSERT_TRUE(stamp);
        EXPECT_EQ(Scanner::fallbackDate(file, stamp->modified), Scanner::fallbackDate(file)) << time.tv_sec;
    }
}

// The moment of the call cannot be known exactly, so two readings of the clock enclose it.
TEST(FallbackDate, TheCurrentMomentForAMissingFile) {
    const test::ZoneScope zone("UTC");
    const Date before = now();
    const Date date = Scanner::fallbackDate("/nonexistent/orvanta/file.jpg");
    EXPECT_GE(date, before);
    EXPECT_LE(date, now());
}

// The offset is the one in force on the date being converted, not the one in force today.
TEST(InCurrentZone, ShiftsByTheOffsetAtThatInstant) {
    const test::ZoneScope zone("Europe/Berlin");
    // Winter: one hour; summer: two.
    EXPECT_EQ(Scanner::inCurrentZone(test::utc(2024, 1, 15, 12)), test::utc(2024, 1, 15, 13));
    EXPECT_EQ(Scanner::inCurrentZone(test::utc(2024, 7, 15, 12)), test::utc(2024, 7, 15, 14));
}

TEST(FirstDate, TheFirstDateThatNamesAYear) {
    const test::ZoneScope zone("Asia/Tokyo");
    struct Case {
        std::string text;
        std::optional<Date> date;
    };
    // A date without a year and an impossible date are passed over until a full one follows;
    // without a time it is set to noon. The printed clock time is kept, with no shift for Tokyo.
    // The last two cases mark how far the text is read: after 3980 letters the date ends at
    // character 3994 and is found, after 3995 it ends at 4009 and is not.
    const Case cases[] = {
        {"Departure next Friday. Booked 3 June; issued 12 March 2024 at 10:30, paid 2024-03-13",
         test::utc(2024, 3, 12, 10, 30)},
        {"Valid until 30 February 2024, renewed 1 March 2024", test::utc(2024, 3, 1, 12)},
        {"Statement\n2023-12-31", test::utc(2023, 12, 31, 12)},
        {"No date at all", std::nullopt},
        {"Only 12 March", std::nullopt},
        {"", std::nullopt},
        {std::string(3980, 'x') + " 12 March 2024", test::utc(2024, 3, 12, 12)},
        {std::string(3995, 'x') + " 12 March 2024", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Scanner::firstDate(c.text), c.date) << c.text.substr(0, 80);
    }
}
