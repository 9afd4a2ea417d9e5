/*
 * Gives the tests files, pictures, dates, threads and process settings to run against. The scope
 * types save process-wide state when made and put it back when destroyed, so nested scopes have to
 * end in reverse order to restore the right value. ScratchFolder likewise ties a folder on disk to
 * its own lifetime.
 */
#include "TestSupport.h"

#include "platform/Vips.h"

#include <pthread.h>
#include <vips/vips8>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvanta {

std::ostream& operator<<(std::ostream& out, const SkippedFile& skipped) {
    return out << "{\"" << skipped.path << "\", \"" << skipped.reason << "\"}";
}

std::ostream& operator<<(std::ostream& out, const FileRecord& file) {
    // The first 12 digits of the hash are enough to tell files apart in a failure message.
    return out << "{\"" << file.path << "\", " << file.sha256.substr(0, 12) << "…, " << file.bytes << "}";
}

} // namespace orvanta

namespace orvanta::test {

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

Date utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so utc(2024, 3, 12) fills in 124, 2 and
    // 12. timegm() then reads the fields as UTC, whatever zone a ZoneScope has set.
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
    // new_from_image() makes a constant white image of the same size; copy_memory() gives it
    // pixels of its own that draw_image() can write to.
    VImage picture = VImage::black(width, height).new_from_image(std::vector<double>{255}).copy_memory();
    std::vector<InkBox> boxes;
    for (const auto& line : lines) {
        // At 72 dpi a point is a pixel; the rendered mask is cropped to the ink.
        const VImage ink = VImage::text(line.text.c_str(),
                                        VImage::option()
                                            ->set("font", ("Noto Sans " + std::to_string(pixelSize)).c_str())
                                            ->set("dpi", 72));
        // The mask is 255 on ink and 0 around it, so subtracting turns it into black on white. The
        // arithmetic widens the pixel format, hence the cast back to bytes.
        picture.draw_image((255 - ink).cast(VIPS_FORMAT_UCHAR), line.x, line.y);
        boxes.push_back(InkBox{line.x, line.y, ink.width(), ink.height()});
    }
    picture.write_to_file(file.c_str());
    return boxes;
}

void onSmallStack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    pthread_t thread;
    auto body = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    if (pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&work)) != 0) {
        throw std::runtime_error("No thread");
    }
    // The thread reads `work` through a pointer to the caller's object, so this call must not
    // return before the thread ends.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

ZoneScope::ZoneScope(const char* zoneID) : saved_(icu::TimeZone::createDefault()) {
    // adoptDefault() takes ownership of the new zone, while setDefault() in the destructor copies,
    // leaving saved_ to free its own.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zoneID));
}

ZoneScope::~ZoneScope() {
    icu::TimeZone::setDefault(*saved_);
}

EnvironmentScope::EnvironmentScope(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* saved = std::getenv(name)) {
        // Copied before the change below, as setenv() and unsetenv() may invalidate the pointer
        // from getenv().
        saved_ = saved;
    }
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

EnvironmentScope::~EnvironmentScope() {
    if (saved_) {
        setenv(name_.c_str(), saved_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

ScratchFolder::ScratchFolder(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    // mkdtemp() writes the chosen name over the X characters, so `pattern` holds the real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder");
    }
    root_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // With an error code, a failed removal does not throw out of the destructor.
    std::filesystem::remove_all(root_, ignored);
}

std::filesystem::path ScratchFolder::write(const std::filesystem::path& relative,
                                           const std::string& bytes) const {
    const auto file = root_ / relative;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the path is returned.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

} // namespace orvanta::test
