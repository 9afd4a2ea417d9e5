#include "TestSupport.h"

#include <ctime>

namespace orvanta::test {

Date utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return dateFromUnix(static_cast<double>(timegm(&tm)));
}

} // namespace orvanta::test
