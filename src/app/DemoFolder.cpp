/*
 * Writes a fictional evidence folder from texts held in the code and from pictures loaded or drawn
 * at run time. The functions that write turn their path into a Place, an opened parent folder and
 * a name below it; helpers then make the bytes in memory and hand them to writeBytes. make clears
 * the old folder first and ends with others, which can also be run alone. Pictures come from
 * exampleImage, with a drawing to fall back on. People, file names and the phone number recur in
 * the texts, paths and settings, so a change to one has to reach the rest.
 */
#include "app/DemoFolder.h"

#include "model/Records.h"
#include "model/Text.h"
#include "platform/ConfinedFolder.h"
#include "platform/MovieWriter.h"
#include "platform/PdfCanvas.h"
#include "platform/PictureFiles.h"
#include "platform/Pictures.h"
#include "platform/Typesetter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace orvanta::DemoFolder {

namespace fs = std::filesystem;
using platform::Area;
using platform::Bitmap;
using platform::Colour;
using platform::ConfinedFolder;

namespace {

// A file's place: a path of plain components below a folder that no link can lead out of.
struct Place {
    // Held by reference, so a Place and those derived from it must not outlive the ConfinedFolder;
    // inFolderOf and make keep it on their stack until the writing is done.
    const ConfinedFolder& folder;
    std::string relative;

    // Joins by text alone, so the name may itself hold several components: "Demo" / "a/b" gives
    // "Demo/a/b".
    Place operator/(std::string_view name) const { return {folder, relative + "/" + std::string(name)}; }
};

// Fills a new file and gives it its place afterwards. When write throws, put is not reached, so
// half the bytes never end up at the place.
void writeBytes(const Place& place, std::string_view bytes) {
    ConfinedFolder::NewFile file = place.folder.create();
    file.write(bytes);
    place.folder.put(file, place.folder.place(place.relative));
}

// Runs the body on the file's place below its own folder.
template <typename Body> void inFolderOf(const fs::path& file, Body body) {
    // A bare name such as "a.pdf" has no parent path, so the current directory serves as its
    // folder; "out/a.pdf" opens "out" and leaves "a.pdf" as the relative part.
    const ConfinedFolder folder(file.has_parent_path() ? file.parent_path() : fs::path("."));
    body(Place{folder, file.filename().string()});
}

Colour grey(double white) {
    return {white, white, white, 1};
}

const Colour kBlack = grey(0);
const Colour kWhite = grey(1);

// Dates are day first: 14/01 and 21/02 can be read no other way, while 05/01 alone would leave it
// open. The line about the blue scarf has no timestamp and continues the message above it. The
// attachment's name must stay the one make gives the photo beside the chat.
constexpr std::string_view kChat = R"chat([05/01/2025, 09:00:00] Jamie Rowan: Did you land safely?
[05/01/2025, 09:03:00] Tess Kato: Yes! Just got my bags. See you at arrivals.
[05/01/2025, 09:04:00] Tess Kato: <attached: 00000003-PHOTO-2025-01-05-09-04-00.jpg>
[14/01/2025, 21:10:00] Jamie Rowan: Miss you already. Call tomorrow after work?
[14/01/2025, 21:12:00] Tess Kato: Of course. 8pm your time.
[10/02/2025, 18:20:00] Jamie Rowan: Train tickets for Friday are booked.
[10/02/2025, 18:25:00] Tess Kato: I'll meet you at the station.
Bring the blue scarf, it's cold here.
[21/02/2025, 08:00:00] Tess Kato: Happy anniversary ❤️ Two years today.
[21/02/2025, 08:30:00] Jamie Rowan: Two years! Dinner at the place we met?
[12/03/2025, 12:00:00] Tess Kato: My mum asked when you're visiting again. Call me on +1 555 0100 after work.
[12/03/2025, 12:10:00] Jamie Rowan: Tell her April. I'll book the flights tonight.
[02/04/2025, 07:45:00] Jamie Rowan: Boarding now. See you in 11 hours!
[02/04/2025, 19:05:00] Tess Kato: You're here!
)chat";

constexpr std::string_view kNotes = "Notes for myself: remember to print two copies.\n";

// The text field comes in two shapes: a plain string, and a list that mixes strings with styled
// parts, here "So jealous. " and a bold "Send photos". The call is a service entry of 1520
// seconds, which is 25 minutes 20 seconds.
constexpr std::string_view kTelegram = R"json({
  "name": "Tess Kato",
  "type": "personal_chat",
  "id": 1000001,
  "messages": [
    {
      "id": 1,
      "type": "message",
      "date": "2025-05-03T20:00:00",
      "from": "Tess Kato",
      "from_id": "user2",
      "text": "Landed in Lisbon! Hotel is lovely."
    },
    {
      "id": 2,
      "type": "message",
      "date": "2025-05-03T20:05:00",
      "from": "Jamie Rowan",
      "from_id": "user1",
      "text": [
        "So jealous. ",
        {
          "type": "bold",
          "text": "Send photos"
        }
      ]
    },
    {
      "id": 3,
      "type": "message",
      "date": "2025-05-03T20:07:00",
      "from": "Tess Kato",
      "from_id": "user2",
      "photo": "photos/photo_1@03-05-2025_20-07-00.jpg",
      "text": ""
    },
    {
      "id": 4,
      "type": "service",
      "date": "2025-05-04T21:30:00",
      "actor": "Jamie Rowan",
      "actor_id": "user1",
      "action": "phone_call",
      "duration_seconds": 1520
    }
  ]
}
)json";

// Newest first, times in milliseconds since 1970 (UTC), text stored one byte per character.
constexpr std::string_view kMessenger = R"json({
  "participants": [
    {
      "name": "Tess Kato"
    },
    {
      "name": "Jamie Rowan"
    }
  ],
  "messages": [
    {
      "sender_name": "Jamie Rowan",
      "timestamp_ms": 1749060000000,
      "call_duration": 840,
      "content": "Jamie started a video chat."
    },
    {
      "sender_name": "Tess Kato",
      "timestamp_ms": 1749052800000,
      "photos": [
        {
          "uri": "your_facebook_activity/messages/inbox/tesskato_10001/photos/101.jpg",
          "creation_timestamp": 1749052800
        }
      ]
    },
    {
      "sender_name": "Tess Kato",
      "timestamp_ms": 1749049200000,
      "content": "Found the caf\u00c3\u00a9 from our first date \u00e2\u009d\u00a4"
    }
  ],
  "title": "Tess Kato",
  "is_still_participant": true,
  "thread_path": "inbox/tesskato_10001",
  "magic_words": []
}
)json";

// Tabs separate the fields, and the day stands on a line of its own above its messages. The 09:20
// message is in quotes and runs over two lines.
constexpr std::string_view kLine = "[LINE] Chat history with Tess Kato\n"
                                   "Saved on: 2025/07/01 10:00\n"
                                   "\n"
                                   "Sat, 2025/06/14\n"
                                   "09:15\tTess Kato\tGood morning! Flight is on time.\n"
                                   "09:20\tJamie Rowan\t\"See you at gate 3.\n"
                                   "I'll bring coffee.\"\n"
                                   "21:00\tJamie Rowan\t☎ Call time 0:45:10\n";

// The subject's encoded word reads "Booking confirmed – 2 guests".
constexpr std::string_view kEmail = "From: Harbour Hotel <bookings@example.com>\n"
                                    "To: Jamie Rowan <jamie@example.com>\n"
                                    "Subject: =?UTF-8?B?Qm9va2luZyBjb25maXJtZWQg4oCTIDIgZ3Vlc3Rz?=\n"
                                    "Date: Fri, 20 Jun 2025 14:02:11 +0100\n"
                                    "MIME-Version: 1.0\n"
                                    "Content-Type: text/plain; charset=utf-8\n"
                                    "Content-Transfer-Encoding: quoted-printable\n"
                                    "\n"
                                    "Dear Jamie Rowan and Tess Kato,\n"
                                    "\n"
                                    "Your double room for 4=E2=80=936 July 2025 is confirmed. Booking DEMO-77.\n";

const std::vector<std::string> kFlightBooking = {
    "E-TICKET ITINERARY RECEIPT (FICTIONAL EXAMPLE)",
    "Passenger: ROWAN/JAMIE",
    "Flight XX 123  02 APR 2025  Departs 08:30",
    "Booking reference: DEMO42",
};

// Order is top to bottom, and true puts a bubble on the right. The tenth and last bubble reaches
// down to 1892 - 9 × 138 - 112 = 538, well above the input bar, which ends at 230.
const std::vector<Message> kScreenshotMessages = {
    {false, "Landed! Taxi queue is huge 😅"},
    {true, "Text me when you’re home"},
    {false, "Home. The flat feels empty without you"},
    {true, "Only 26 days until April ✈️"},
    {false, "Mum says dinner on Sunday is at 7."},
    {true, "Perfect, I’ll bring dessert."},
    {false, "Did you book the flights?"},
    {true, "Yes, 2 April. Sending the receipt"},
    {false, "Call me on +1 555 0100 after work"},
    {true, "Will do. Love you, see you soon ❤️"},
};

// The colour of each image's placeholder.
Colour placeholderColour(std::string_view image) {
    static const std::pair<std::string_view, Colour> kColours[] = {
        {"landing", {0.36, 0.55, 0.80}},   {"anniversary-dinner", {0.85, 0.55, 0.35}},
        {"beach-sunset", {0.40, 0.70, 0.50}}, {"coffee", {0.70, 0.45, 0.70}},
        {"lisbon", {0.95, 0.75, 0.30}},    {"first-date-cafe", {0.55, 0.40, 0.30}},
    };
    for (const auto& [name, colour] : kColours) {
        if (name == image) {
            return colour;
        }
    }
    return grey(0.5);
}

// None when the bitmap cannot be made, and photo then writes no file. The two pale discs have
// their centres at 440 and 760, symmetrical about the middle of the 1200 pixels.
std::optional<Bitmap> placeholder(std::string_view image) {
    try {
        Bitmap picture(1200, 900);
        picture.fill({0, 0, 1200, 900}, placeholderColour(image));
        const Colour veil{1, 1, 1, 0.35};
        picture.fillEllipse({330, 260, 220, 220}, veil);
        picture.fillEllipse({650, 260, 220, 220}, veil);
        picture.fill({0, 0, 1200, 200}, veil);
        return picture;
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

// One JPEG at quality 0.8; a dated one carries its capture date and the camera maker.
void write(const Bitmap& image, const Place& place, const std::optional<std::string>& date) {
    platform::ImageProperties exif;
    if (date) {
        exif.dateTimeOriginal = *date;
        exif.make = "Example Camera";
    }
    if (const auto bytes = platform::jpegFile(image, 0.8, exif)) {
        writeBytes(place, *bytes);
    }
}

void photo(const Place& place, std::string_view image, const std::optional<std::string>& date = std::nullopt) {
    auto picture = exampleImage(image);
    if (!picture) {
        picture = placeholder(image);
    }
    if (picture) {
        write(*picture, place, date);
    }
}

void document(const Place& place, const std::vector<std::string>& lines) {
    std::string bytes;
    // Covers the drawing alone. std::filesystem::filesystem_error derives from std::runtime_error,
    // so with writeBytes inside this block a failed write would be swallowed instead of reaching
    // the caller.
    try {
        constexpr double kPageHeight = 842;
        platform::PdfCanvas canvas(595, kPageHeight, "Orvanta");
        platform::Typesetter typesetter;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto font = typesetter.font(i == 0 ? 16 : 12, false, false, "Helvetica");
            // Counted up from the bottom of the page and turned round when drawn: entry 0 has 760
            // and lands 842 - 760 = 82 below the top, entry 1 has 732 and lands at 110.
            const double baseline = 760 - 28.0 * static_cast<double>(i);
            for (const auto& line : typesetter.lines(lines[i], font, 1e6)) {
                line.draw(canvas.canvas(), 60, kPageHeight - baseline);
            }
        }
        bytes = canvas.finish();
    } catch (const std::runtime_error&) {
        return;
    }
    writeBytes(place, bytes);
}

std::string initials(std::string_view name) {
    std::string result;
    std::size_t start = 0;
    // Walks the words between spaces: "Tess Kato" gives "Tess" from 0 to 4, then "Kato" from 5 to
    // 9, hence "TK". Doubled spaces make empty words, which add nothing.
    while (start < name.size()) {
        std::size_t end = name.find(' ', start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        if (end > start) {
            result += graphemePrefix(name.substr(start, end - start), 1);
        }
        start = end + 1;
    }
    return result;
}

// Paints from back to front, in pixels with y counted upwards. Later shapes cover earlier ones, so
// the order of the calls matters.
void drawScreenshot(Bitmap& picture, std::string_view contact, const std::vector<Message>& messages) {
    platform::Typesetter typesetter;
    // The width of a million keeps text from wrapping, so the first line is enough. Text that
    // yields no line gives an empty TextLine, because front() needs at least one.
    const auto line = [&typesetter](std::string_view text, double size, bool bold) {
        const auto lines = typesetter.lines(text, typesetter.font(size, bold, false), 1e6);
        return lines.empty() ? platform::TextLine() : lines.front();
    };
    const auto centred = [&picture](const platform::TextLine& text, double x, double baseline,
                                    const Colour& colour) {
        picture.draw(text, x - text.width() / 2, baseline, colour);
    };

    picture.fill({0, 0, 1170, 2532}, kWhite);
    picture.draw(line("21:14", 50, true), 120, 2412, kBlack);

    picture.fill({0, 2062, 1170, 300}, grey(0.97));
    picture.fillEllipse({510, 2172, 150, 150}, grey(0.72));
    centred(line(initials(contact), 64, true), 585, 2224, kWhite);
    centred(line(contact, 40, false), 585, 2102, kBlack);
    picture.fill({0, 2060, 1170, 2}, grey(0.85));

    centred(line("Today 21:02", 34, false), 585, 1952, grey(0.55));

    const Colour sent{0.04, 0.52, 1.0};
    double top = 1892;
    for (const Message& message : messages) {
        platform::TextLine text = line(message.text, 52, false);
        // 72 is the padding, 36 a side, which leaves 828 for text. A text 1000 wide at size 52 is
        // set again at 52 × 828 / 1000 = 43.056, cut to 43.0; rounding up instead could make it
        // too wide.
        if (text.width() + 72 > 900) {
            // A line too long for the widest bubble is set smaller, so that it stays inside.
            text = line(message.text, std::floor(52 * (900 - 72) / text.width() * 10) / 10, false);
        }
        const double width = std::min(text.width() + 72, 900.0);
        // Sent bubbles end at 1120 and received ones start at 50, a margin of 50 on either side of
        // the 1170 pixels.
        const double x = message.mine ? 1120 - width : 50;
        picture.fillRoundedRectangle({x, top - 112, width, 112}, 54, message.mine ? sent : grey(0.91));
        picture.draw(text, x + 36, top - 112 + 38, message.mine ? kWhite : kBlack);
        top -= 138;
    }

    // Painted after the bubbles, so a long conversation disappears behind the bar. A twelfth
    // bubble still clears it with its lower edge at 262; a thirteenth would reach down to 124.
    picture.fill({0, 0, 1170, 230}, grey(0.97));
    picture.strokeRoundedRectangle({170, 90, 950, 100}, 50, 3, grey(0.8));
    picture.draw(line("iMessage", 44, false), 215, 125, grey(0.55));
    picture.fillEllipse({50, 95, 90, 90}, grey(0.85));
}

void screenshot(const Place& place, std::string_view contact, const std::vector<Message>& messages) {
    std::optional<std::string> bytes;
    // As in document, writing stays outside the block so that its errors pass to the caller.
    try {
        Bitmap picture(1170, 2532);
        drawScreenshot(picture, contact, messages);
        platform::ImageProperties exif;
        exif.dateTimeOriginal = "2025:06:02 21:14:00";
        exif.userComment = "Screenshot";
        bytes = platform::pngFile(picture, exif);
    } catch (const std::runtime_error&) {
        return;
    }
    if (bytes) {
        writeBytes(place, *bytes);
    }
}

void drawFrame(Bitmap& frame, const std::optional<Bitmap>& image, int i) {
    if (image) {
        // A slow zoom and pan.
        const double width = (1.15 + 0.004 * i) * 640;
        // Multiplying first keeps the division in floating point: a 4:3 image is 736 × 552 in
        // frame 0.
        const double height = width * image->height() / image->width();
        // From frame 0 to 19 the width grows from 736 to 784.64 while the left edge moves from 0
        // to -57. The right edge thus stays beyond 727, and the 640 pixels of the frame are
        // covered throughout.
        frame.draw(*image, {-3.0 * i, (360 - height) / 2, width, height});
        return;
    }
    // A sun moving to the right.
    frame.fill({0, 0, 640, 360}, {0.30, 0.60, 0.85});
    frame.fill({0, 0, 640, 120}, {0.95, 0.85, 0.60});
    frame.fillEllipse({80.0 + 20 * i, 220, 60, 60}, {1, 1, 1, 0.9});
}

void video(const Place& place, std::string_view date) {
    try {
        // An older movie goes first, so that a failure further down does not leave it looking like
        // the new one. A removal that fails is ignored.
        place.folder.remove(place.relative);
    } catch (const fs::filesystem_error&) {
    }
    constexpr int kWidth = 640;
    constexpr int kHeight = 360;
    platform::MovieWriter writer(kWidth, kHeight, 10, date);
    if (!writer.start()) {
        if (!writer.error().empty()) {
            throw std::runtime_error(writer.error());
        }
        throw EvidenceError("Could not write video.");
    }
    const std::optional<Bitmap> image = exampleImage("beach-day");
    for (int i = 0; i < 20; ++i) {
        std::optional<Bitmap> frame;
        try {
            frame.emplace(kWidth, kHeight);
        } catch (const std::runtime_error&) {
            // A frame that cannot be allocated is left out; the following ones keep their own
            // index, as i still advances.
            continue;
        }
        drawFrame(*frame, image, i);
        writer.add(*frame, i);
    }
    if (const auto bytes = writer.finish()) {
        writeBytes(place, *bytes);
    }
}

// The photos have to sit where the exports point: Telegram's path starts at the folder of
// result.json, Messenger's uri at facebook-jamie.
void others(const Place& folder) {
    const Place telegram = folder / "Telegram Export";
    writeBytes(telegram / "result.json", kTelegram);
    photo(telegram / "photos" / "photo_1@03-05-2025_20-07-00.jpg", "lisbon");

    const Place conversation = folder / "facebook-jamie/your_facebook_activity/messages/inbox/tesskato_10001";
    writeBytes(conversation / "message_1.json", kMessenger);
    photo(conversation / "photos" / "101.jpg", "first-date-cafe");

    writeBytes(folder / "[LINE] Chat with Tess Kato.txt", kLine);

    std::string email;
    // Mail lines end in CR LF, while kEmail is written with LF alone. The one-character view
    // points at c, which is fine because it is appended within the same turn of the loop.
    for (const char c : kEmail) {
        email += c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
    }
    writeBytes(folder / "Hotel booking.eml", email);

    screenshot(folder / "IMG_0999.png", "Tess Kato", kScreenshotMessages);
    video(folder / "Beach day.mov", "2025-07-05T16:20:00");
}

} // namespace

// The two names are spelled exactly as the senders in the chats, and the hidden number is the one
// in kChat and in the screenshot.
Settings settings() {
    Settings example;
    example.title = "Relationship evidence";
    example.applicant = "Jamie Rowan";
    example.partner = "Tess Kato";
    example.reference = "Example only";
    example.ownerName = "Jamie Rowan";
    example.limitDates = false;
    example.rangeStart = now();
    // Copied, not read again, so both ends are the same instant; the clock could move between two
    // calls of now().
    example.rangeEnd = example.rangeStart;
    example.messagesPerMonth = 0;
    example.photosPerMonth = 0;
    example.hiddenText = "+1 555 0100";
    example.paper = PaperSize::a4;
    example.arrangement = Arrangement::byDate;
    example.maxFileMB = 0;
    example.dateOrder = DateOrder::automatic;
    example.timeZoneID = systemTimeZoneID();
    return example;
}

void make(const fs::path& at) {
    // The parent is opened, not the folder itself, so that the folder can be removed and made anew
    // through it.
    const ConfinedFolder parent(at.has_parent_path() ? at.parent_path() : fs::path("."));
    const Place folder{parent, at.filename().string()};
    try {
        parent.remove(folder.relative);
    } catch (const fs::filesystem_error&) {
        // Nothing there, or what cannot go fails the first write.
    }
    const Place chat = folder / "WhatsApp Chat with Tess";
    writeBytes(chat / "_chat.txt", kChat);
    photo(chat / "00000003-PHOTO-2025-01-05-09-04-00.jpg", "landing");

    const Place photos = folder / "Photos";
    photo(photos / "IMG_0412.jpg", "anniversary-dinner", "2025:02:21 19:30:00");
    photo(photos / "IMG_0588.jpg", "beach-sunset", "2025:04:05 19:05:00");
    // Gets no capture date, so its file name, 12 April 2025 at 16:00:00, is what tells when it was
    // taken.
    photo(photos / "IMG_20250412_160000.jpg", "coffee");

    document(folder / "Flight booking April.pdf", kFlightBooking);
    writeBytes(folder / "todo.txt", kNotes);
    others(folder);
}

void others(const fs::path& folder) {
    inFolderOf(folder, [](const Place& place) { others(place); });
}

std::optional<fs::path> exampleDir() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path beside = program.parent_path();
        // For a program in /usr/bin this tries /usr/bin/Example, then /usr/share/orvanta/Example.
        for (const fs::path& resources : {beside / "Example", beside.parent_path() / "share/orvanta/Example"}) {
            // symlink_status does not follow a link, so a link of that name counts whatever it
            // points to, and with the error argument a failed look-up does not throw.
            if (fs::exists(fs::symlink_status(resources, error))) {
                return resources;
            }
        }
    }
    if (const char* named = std::getenv("OV_EXAMPLE_DIR")) {
        return fs::path(named);
    }
    return std::nullopt;
}

std::optional<Bitmap> exampleImage(std::string_view name) {
    const auto folder = exampleDir();
    if (!folder) {
        return std::nullopt;
    }
    const auto picture = platform::thumbnail(*folder / (std::string(name) + ".jpg"), 4096);
    if (!picture) {
        return std::nullopt;
    }
    try {
        return Bitmap(*picture);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

void document(const fs::path& file, const std::vector<std::string>& lines) {
    inFolderOf(file, [&lines](const Place& place) { document(place, lines); });
}

void screenshot(const fs::path& file, std::string_view contact, const std::vector<Message>& messages) {
    // Capturing by reference holds because inFolderOf runs the body before it returns.
    inFolderOf(file, [&](const Place& place) { screenshot(place, contact, messages); });
}

void video(const fs::path& file, std::string_view date) {
    inFolderOf(file, [date](const Place& place) { video(place, date); });
}

} // namespace orvanta::DemoFolder
