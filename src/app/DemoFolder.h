// The built-in example: a materials folder with one file of every kind the scan reads, and one it
// does not, written afresh each time it is asked for.
#pragma once

#include "model/Settings.h"
#include "platform/Bitmap.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::DemoFolder {

// The settings the example is shown with: its two people, every message and photo, the phone number
// hidden; the dates of now and the system's time zone.
Settings settings();

// Removes whatever is at the folder's place and writes the whole example there, following no symbolic
// link below the folder's parent. Throws what writing throws (std::filesystem::filesystem_error, the
// movie writer's std::runtime_error or EvidenceError); what was written before stays.
void make(const std::filesystem::path& at);

// The second half of the folder: the Telegram, Messenger, LINE and e-mail files, the screenshot and
// the movie. Throws like make.
void others(const std::filesystem::path& folder);

// The folder of shipped example images: "Example" beside the program or in its installed data folder
// (share/orvanta beside the program's folder), else the folder that OV_EXAMPLE_DIR names, whether it
// exists or not; none without either.
std::optional<std::filesystem::path> exampleDir();

// The image of that base name (".jpg" in exampleDir), at most 4096 pixels on its longer side; none
// when there is no such folder or file, or it does not decode.
std::optional<platform::Bitmap> exampleImage(std::string_view name);

// A one-page A4 PDF: the first line in Helvetica 16 point with its baseline 82 points below the top,
// each further line in 12 point 28 points lower. Nothing is written when the PDF cannot be drawn.
void document(const std::filesystem::path& file, const std::vector<std::string>& lines);

struct Message {
    bool mine = false; // sent by the phone's user
    std::string text;
};

// A phone's chat screenshot with the contact, top to bottom: a PNG of 1170 × 2532 pixels with the
// capture date 2 June 2025 21:14 and the user comment "Screenshot". Nothing is written when it cannot
// be drawn.
void screenshot(const std::filesystem::path& file, std::string_view contact,
                const std::vector<Message>& messages);

// Two seconds of H.264 at 640 × 360 in a QuickTime movie whose creation date is the text: a slow zoom
// over the image "beach-day", or a sun crossing the sky without it. Throws when the movie cannot be
// begun ("Could not write video." when the writer gives no reason).
void video(const std::filesystem::path& file, std::string_view date);

} // namespace orvanta::DemoFolder
