#include "model/Importer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <simdjson.h>
#include <unicode/timezone.h>

#include <memory>

using namespace orvanta;
using test::utc;

namespace {

// createTimeZone hands over ownership, which the unique_ptr takes. For an ID it does not know, ICU
// returns a zone that behaves like GMT, so a misspelt name would not fail here.
std::unique_ptr<icu::TimeZone> zoneNamed(const char* id) {
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
}

// Milliseconds since 1970 of a UTC wall-clock time.
std::string millis(int year, int month, int day, int hour, int minute) {
    // Converted to an integer before multiplying, so the JSON gets plain digits without a decimal
    // point.
    return std::to_string(static_cast<long long>(unixFromDate(utc(year, month, day, hour, minute))) * 1000);
}

Importer::MetaFile read(std::string_view json, const char* zone = "UTC") {
    // The temporary zone lives until the end of this statement, which covers the whole call to
    // meta.
    return Importer::meta(json, "ab12", *zoneNamed(zone));
}

// Keeps the two kinds of failure apart: EvidenceError is valid JSON of the wrong shape, and the
// prefix "json: " marks text the parser itself refused. Other exceptions pass through and fail the
// test.
std::string metaError(std::string_view json) {
    try {
        read(json);
    } catch (const EvidenceError& error) {
        return error.what();
    } catch (const simdjson::simdjson_error& error) {
        return std::string("json: ") + error.what();
    }
    return "(no error)";
}

} // namespace

TEST(Meta, OldestFirstWithPositionsFromTheLastElement) {
    const std::string json = R"({"participants":[{"name":"Rosa"},{"name":"Bo"}],"messages":[)"
                             R"({"sender_name":"Bo","timestamp_ms":)" +
                             millis(2025, 1, 5, 9, 6) +
                             R"(,"content":"third"},)"
                             R"({"sender_name":"Rosa","timestamp_ms":)" +
                             millis(2025, 1, 5, 9, 5) +
                             R"(,"content":"second"},)"
                             R"({"sender_name":"Bo","timestamp_ms":)" +
                             millis(2025, 1, 5, 9, 4) + R"(,"content":"first"}]})";
    const Importer::MetaFile file = read(json);
    // Without a title in the file, the participants' names are joined to make one.
    EXPECT_EQ(file.title, "Rosa & Bo");
    EXPECT_EQ(file.participants, (std::vector<std::string>{"Rosa", "Bo"}));
    ASSERT_EQ(file.items.size(), 3u);
    Evidence first;
    first.kind = ItemKind::message;
    first.date = utc(2025, 1, 5, 9, 4);
    first.sender = "Bo";
    first.text = "first";
    first.fileID = "ab12";
    first.position = 1;
    // Comparing the whole item also covers the fields left at their defaults above, as far as its
    // equality looks at them.
    EXPECT_EQ(file.items[0], first);
    EXPECT_EQ(file.items[1].text, "second");
    EXPECT_EQ(file.items[1].position, 2);
    EXPECT_EQ(file.items[2].text, "third");
    EXPECT_EQ(file.items[2].position, 3);
}

TEST(Meta, InstantsShiftedByTheZoneOffsetAtThatInstant) {
    struct Case {
        const char* zone;
        std::string stamp;
        Date expected;
    };
    // The expected value is the local clock time held as if in UTC. In March 06:59 is shifted by
    // -5 hours to 01:59 and 07:00 by -4 to 03:00. In November 05:59 gives 01:59 and 06:00 gives
    // 01:00, so a later instant can have an earlier date.
    const Case cases[] = {
        {"Europe/Lisbon", millis(2025, 1, 5, 9, 4), utc(2025, 1, 5, 9, 4)},
        {"America/New_York", millis(2025, 1, 5, 9, 4), utc(2025, 1, 5, 4, 4)},
        // New York springs forward at 07:00 UTC on 9 March 2025 and falls back at 06:00 UTC on 2 November.
        {"America/New_York", millis(2025, 3, 9, 6, 59), utc(2025, 3, 9, 1, 59)},
        {"America/New_York", millis(2025, 3, 9, 7, 0), utc(2025, 3, 9, 3, 0)},
        {"America/New_York", millis(2025, 11, 2, 5, 59), utc(2025, 11, 2, 1, 59)},
        {"America/New_York", millis(2025, 11, 2, 6, 0), utc(2025, 11, 2, 1, 0)},
        {"Europe/Lisbon", millis(2025, 7, 1, 12, 0), utc(2025, 7, 1, 13, 0)},
        {"Asia/Kolkata", millis(2025, 7, 1, 12, 0), utc(2025, 7, 1, 17, 30)},
    };
    for (const Case& c : cases) {
        const auto file = read(R"({"messages":[{"timestamp_ms":)" + c.stamp + R"(,"content":"x"}]})", c.zone);
        ASSERT_EQ(file.items.size(), 1u);
        EXPECT_EQ(file.items[0].date, c.expected) << c.zone << " " << c.stamp;
    }
    // A fraction of a second stays.
    const auto file = read(R"({"messages":[{"timestamp_ms":1500.5,"content":"x"}]})");
    // 1500.5 ms is 1.5005 s; cutting to whole milliseconds or seconds would lose the end.
    EXPECT_DOUBLE_EQ(file.items.at(0).date, dateFromUnix(1.5005));
}

TEST(Meta, CallsMediaAndSkippedElements) {
    // One time for every timed element, so the order of the items can come only from their places
    // in the array.
    const std::string t = millis(2025, 1, 5, 9, 4);
    // Written newest first: the last element here is the oldest.
    const std::string json =
        R"({"title":"Trip","participants":{},"messages":[)"
        R"({"sender_name":"Bo","timestamp_ms":)" +
        t +
        R"(,"share":{"link":"https://x.org"}},)"
        R"({"sender_name":"Bo","timestamp_ms":)" +
        t +
        R"(,"audio_files":[{"uri":"a.mp4"}]},)"
        R"({"sender_name":"Bo","timestamp_ms":)" +
        t +
        R"(,"videos":[]},)"
        R"({"sender_name":"Bo","timestamp_ms":)" +
        t +
        R"(,"sticker":{"uri":"s.png"}},)"
        R"({"sender_name":"Bo","timestamp_ms":)" +
        t +
        R"(,"photos":[{"uri":"a.jpg"},{"uri":"b.jpg"}]},)"
        R"({"sender_name":"Bo","timestamp_ms":)" +
        t +
        R"(,"content":"look","photos":[{"uri":5}]},)"
        R"({},{"timestamp_ms":"soon","content":"x"},{"timestamp_ms":true,"content":"x"},)"
        R"({"sender_name":"Rosa","timestamp_ms":)" +
        t +
        R"(,"call_duration":65,"content":"ignored"},)"
        R"({"sender_name":"Rosa","timestamp_ms":)" +
        t + R"(,"call_duration":0}]})";
    const Importer::MetaFile file = read(json);
    EXPECT_EQ(file.title, "Trip");
    // Participants that are not a list count as none and raise no error.
    EXPECT_TRUE(file.participants.empty());
    // Seven of eleven elements remain: three have no numeric time, and the one holding only a
    // share has nothing to show.
    ASSERT_EQ(file.items.size(), 7u);
    EXPECT_EQ(file.items[0].kind, ItemKind::call);
    // A call of zero seconds counts as missed. A longer one gets the fixed text "Call" in place of
    // its own content.
    EXPECT_EQ(file.items[0].text, "Missed call");
    EXPECT_EQ(file.items[0].duration, 0.0);
    EXPECT_EQ(file.items[1].text, "Call");
    EXPECT_EQ(file.items[1].duration, 65.0);
    EXPECT_EQ(file.items[1].position, 2);
    // Three elements without a readable time were passed over (positions 3 to 5).
    EXPECT_EQ(file.items[2].text, "look");
    // The photo's uri is a number, so it gives no name, but the message keeps its text.
    EXPECT_EQ(file.items[2].attachmentName, std::nullopt);
    EXPECT_EQ(file.items[2].position, 6);
    EXPECT_EQ(file.items[3].text, "");
    // Of two photos the first gives the name.
    EXPECT_EQ(file.items[3].attachmentName, "a.jpg");
    EXPECT_EQ(file.items[4].text, "[sticker]");
    // The mere presence of "videos" is enough, as the list in the JSON is empty.
    EXPECT_EQ(file.items[5].text, "[video]");
    EXPECT_EQ(file.items[6].text, "[voice message]");
    // Counted from the end, the share above would be 11; passed-over elements keep their numbers,
    // so gaps remain.
    EXPECT_EQ(file.items[6].position, 10);
}

TEST(Meta, RepairOfBytePerCharacterText) {
    // Each character is taken as one byte and the bytes are decoded as UTF-8: U+00C3 U+00A9 gives
    // C3 A9, which is é. The repair covers the whole text or nothing, so one character that does
    // not fit a byte leaves the rest unrepaired too.
    EXPECT_EQ(Importer::fixMeta("\u00c3\u00a9"), "\u00e9");
    EXPECT_EQ(Importer::fixMeta("Ren\u00c3\u00a9e \u00f0\u009f\u0098\u0080"), "Ren\u00e9e \U0001F600");
    EXPECT_EQ(Importer::fixMeta("\u00e9"), "\u00e9");                           // does not decode: unchanged
    EXPECT_EQ(Importer::fixMeta("\u00c3\u00a9 \u2603"), "\u00c3\u00a9 \u2603"); // a character above 255
    EXPECT_EQ(Importer::fixMeta("plain"), "plain");
    EXPECT_EQ(Importer::fixMeta(""), "");

    const std::string json = R"({"participants":[{"name":"Ren\u00c3\u00a9e"},{"id":1},{"name":"Bo"}],)"
                             R"("messages":[{"sender_name":"Ren\u00c3\u00a9e","timestamp_ms":0,)"
                             R"("content":"caf\u00c3\u00a9"}]})";
    const Importer::MetaFile file = read(json);
    EXPECT_EQ(file.participants, (std::vector<std::string>{"Ren\u00e9e", "Bo"}));
    EXPECT_EQ(file.title, "Ren\u00e9e & Bo");
    EXPECT_EQ(file.items.at(0).sender, "Ren\u00e9e");
    EXPECT_EQ(file.items.at(0).text, "caf\u00e9");
}

TEST(Meta, Errors) {
    // The first five are sound JSON of the wrong shape. One element that is not an object is
    // enough to refuse the whole file, whereas an empty object is merely skipped.
    const std::pair<std::string, std::string> cases[] = {
        {"[]", "Not a Messenger or Instagram message file."},
        {"{}", "Not a Messenger or Instagram message file."},
        {R"({"participants":[]})", "Not a Messenger or Instagram message file."},
        {R"({"messages":{}})", "Not a Messenger or Instagram message file."},
        {R"({"messages":[{},1]})", "Not a Messenger or Instagram message file."},
        {R"({"messages":[] "x":1})", std::string("json: ") + simdjson::error_message(simdjson::TAPE_ERROR)},
        {"", std::string("json: ") + simdjson::error_message(simdjson::EMPTY)},
    };
    for (const auto& [json, expected] : cases) {
        EXPECT_EQ(metaError(json), expected) << json;
    }
    // No usable message is no error.
    const Importer::MetaFile empty = read(R"({"messages":[{}]})");
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(empty.title, "");
}

TEST(Meta, ByteOrderMarkAtTheStart) {
    const std::string file = R"({"participants":[{"name":"Bo"}],"messages":[)"
                             R"({"sender_name":"Bo","timestamp_ms":1709300000000,"content":"Hi"}]})";
    const std::string marked = "\xEF\xBB\xBF" + file;
    EXPECT_TRUE(Importer::isMeta(marked));
    // The mark must change neither the look test nor the parsed result.
    EXPECT_EQ(read(marked), read(file));
    EXPECT_EQ(read(marked).items.at(0).text, "Hi");
}

TEST(Meta, EveryValueIsReadAsAFullParseReadsIt) {
    // A time written with more digits than a double holds.
    const Importer::MetaFile file =
        read(R"({"messages":[{"sender_name":"Bo","timestamp_ms":)" + millis(2025, 1, 5, 9, 4) +
             R"(.0000000000000000000001,"content":"hi","x":[)" + std::string(1000, '[') +
             std::string(1000, ']') + "]}]}");
    // The extra digits round away and leave the exact minute. The unused field nests about a
    // thousand arrays, just under simdjson's default depth limit of 1024.
    ASSERT_EQ(file.items.size(), 1u);
    EXPECT_EQ(file.items[0].date, utc(2025, 1, 5, 9, 4));
    // Values the reader has no use for are read too, as deep as the parser allows, on a small stack.
    std::vector<std::string> errors;
    // 1100 arrays go past the depth limit, and the broken literal sits in a photo field nobody
    // uses; both must still be reported. Results are collected here and compared after the call.
    test::onSmallStack([&] {
        errors.push_back(
            metaError(R"({"messages":[],"x":[)" + std::string(1100, '[') + std::string(1100, ']') + "]}"));
        errors.push_back(metaError(R"({"messages":[{"content":"a","photos":[{"uri":"p.jpg","x":tru}]}]})"));
    });
    EXPECT_EQ(errors, (std::vector<std::string>{
                          std::string("json: ") + simdjson::error_message(simdjson::DEPTH_ERROR),
                          std::string("json: ") + simdjson::error_message(simdjson::T_ATOM_ERROR)}));
}

TEST(Meta, LookTest) {
    // The look needs "participants" together with "messages" or "sender_name", and the latter may
    // stand inside any value.
    EXPECT_TRUE(Importer::isMeta(R"({"participants":[],"messages":[]})"));
    EXPECT_TRUE(Importer::isMeta(R"({"participants":[{"name":"A"}],"x":{"sender_name":"A"}})"));
    EXPECT_FALSE(Importer::isMeta(R"({"participants":[]})"));
    EXPECT_FALSE(Importer::isMeta(R"({"messages":[]})"));
    // Only the start is examined: 3000 spaces push both names out of sight.
    EXPECT_FALSE(Importer::isMeta(std::string(3000, ' ') + R"({"participants":[],"messages":[]})"));
    const std::string start = R"({"participants":[],"messages":[)";
    // The padding makes 2999 bytes, so a cut after 3000 splits the two-byte é. The answer is then
    // no, although both names are present.
    EXPECT_FALSE(Importer::isMeta(start + std::string(3000 - start.size() - 1, ' ') + "\u00e9"));
}
