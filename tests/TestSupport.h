// Helpers shared by the tests.
#pragma once

#include "model/Records.h"

#include <string>

namespace orvanta::test {

// The floating time of a wall-clock date, as the parser stores it (UTC).
Date utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

} // namespace orvanta::test
