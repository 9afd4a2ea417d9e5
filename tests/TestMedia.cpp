#include "TestMedia.h"

#include "platform/Vips.h"

#include <exiv2/exiv2.hpp>
#include <vips/vips8>

#include <unistd.h>

namespace orvanta::test {

std::filesystem::path scratchFolder(const std::string& name) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("orvanta-test-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

namespace {

Exiv2::ExifData exifData(const Exif& exif) {
    Exiv2::ExifData data;
    if (exif.dateTimeOriginal) {
        data["Exif.Photo.DateTimeOriginal"] = *exif.dateTimeOriginal;
    }
    if (exif.dateTime) {
        data["Exif.Image.DateTime"] = *exif.dateTime;
    }
    if (exif.make) {
        data["Exif.Image.Make"] = *exif.make;
    }
    if (exif.userComment) {
        data["Exif.Photo.UserComment"] = "charset=Ascii " + *exif.userComment;
    }
    return data;
}

bool empty(const Exif& exif) {
    return !exif.dateTimeOriginal && !exif.dateTime && !exif.make && !exif.userComment;
}

} // namespace

void writeImage(const std::filesystem::path& file, int width, int height, const Exif& exif) {
    platform::startVips();
    vips::VImage image = vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3))
                             .linear(1.0, 128.0)
                             .cast(VIPS_FORMAT_UCHAR);
    const std::string extension = file.extension().string();
    const bool heif = extension == ".heic" || extension == ".heif";
    std::string block; // the image refers to it until written
    if (heif && !empty(exif)) {
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exifData(exif));
        block = std::string("Exif\0\0", 6) + std::string(blob.begin(), blob.end());
        image = image.copy();
        image.set(VIPS_META_EXIF_NAME, nullptr, block.data(), block.size());
    }
    image.write_to_file(file.c_str());
    if (!heif && !empty(exif)) {
        auto written = Exiv2::ImageFactory::open(file.string());
        written->readMetadata();
        written->setExifData(exifData(exif));
        written->writeMetadata();
    }
}

} // namespace orvanta::test
