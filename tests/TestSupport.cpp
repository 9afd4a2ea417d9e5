#include "TestSupport.h"

#include "platform/Vips.h"

#include <vips/vips8>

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

std::vector<InkBox> writeTextPicture(const std::filesystem::path& file, int width, int height,
                                     const std::vector<DrawnLine>& lines, int pixelSize) {
    platform::startVips();
    using vips::VImage;
    VImage picture = VImage::black(width, height).new_from_image(std::vector<double>{255}).copy_memory();
    std::vector<InkBox> boxes;
    for (const auto& line : lines) {
        // At 72 dpi a point is a pixel; the rendered mask is cropped to the ink.
        const VImage ink = VImage::text(line.text.c_str(),
                                        VImage::option()
                                            ->set("font", ("Noto Sans " + std::to_string(pixelSize)).c_str())
                                            ->set("dpi", 72));
        picture.draw_image((255 - ink).cast(VIPS_FORMAT_UCHAR), line.x, line.y);
        boxes.push_back(InkBox{line.x, line.y, ink.width(), ink.height()});
    }
    picture.write_to_file(file.c_str());
    return boxes;
}

ZoneScope::ZoneScope(const char* zoneID) : saved_(icu::TimeZone::createDefault()) {
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zoneID));
}

ZoneScope::~ZoneScope() {
    icu::TimeZone::setDefault(*saved_);
}

} // namespace orvanta::test
