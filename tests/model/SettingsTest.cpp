/*
 * Checks that Settings survive being written as JSON and read back, and that reading refuses what
 * does not fit. Tests of valid data encode, decode and compare whole objects or the fields at
 * stake. Tests of refusal start from a valid encoding and alter one key through a small text
 * editor, so that a failure points at that key. That editor works on the compact layout which the
 * first test pins down.
 */
#include "model/Settings.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <simdjson.h>

using namespace orvanta;

namespace {

// Counts the members of the root object. The object is a view into the parser's document, so the
// parser has to live until the loop ends. A root that is not an object makes value() throw, which
// fails the test.
std::size_t keyCount(const std::string& json) {
    simdjson::dom::parser parser;
    simdjson::dom::object object = parser.parse(json).get_object().value();
    std::size_t count = 0;
    for ([[maybe_unused]] auto field : object) {
        ++count;
    }
    return count;
}

// The stored form with one key's value replaced (or the key removed when value is empty).
std::string withValue(const std::string& json, const std::string& key, const std::string& value) {
    // The colon directly after the closing quote is part of the search, so this finds a key only
    // in JSON written without blanks there.
    const std::string quoted = "\"" + key + "\":";
    const auto start = json.find(quoted);
    EXPECT_NE(start, std::string::npos) << key;
    std::size_t end = start + quoted.size();
    int depth = 0;
    bool inString = false;
    // Moves end to the comma or brace that closes the value. Commas inside strings or square
    // brackets are passed over; curly braces are not counted, so the value must be a scalar or an
    // array without objects.
    for (; end < json.size(); ++end) {
        const char c = json[end];
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so that an escaped quote does not end the
                // string early.
                ++end;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if ((c == ',' || c == '}') && depth == 0) {
            break;
        }
    }
    // Removal must take exactly one comma along. In {"a":1,"b":2}, removing a cuts from 1 up to 7
    // and leaves {"b":2}; removing b cuts from 6, the comma before it, up to 12 and leaves
    // {"a":1}. The last key therefore needs another key before it.
    if (value.empty()) {
        std::size_t from = start;
        std::size_t to = end;
        if (json[end] == ',') {
            ++to;
        } else {
            --from; // the comma before the last key
        }
        return json.substr(0, from) + json.substr(to);
    }
    return json.substr(0, start + quoted.size()) + value + json.substr(end);
}

} // namespace

TEST(Settings, DefaultsEncodeAndRoundTrip) {
    const Settings defaults;
    EXPECT_EQ(defaults.timeZoneID, systemTimeZoneID());
    EXPECT_EQ(defaults.rangeStart, defaults.rangeEnd);
    // The default range starts at the current time, so the check allows 5 seconds between
    // construction and comparison.
    EXPECT_NEAR(defaults.rangeStart, now(), 5);
    const std::string json = defaults.encode();
    // The same 19 keys are listed by name in DecodingIsStrict; a new field changes both places.
    EXPECT_EQ(keyCount(json), 19u);
    EXPECT_EQ(json.find("\": "), std::string::npos) << json;
    EXPECT_EQ(json.find(", \""), std::string::npos) << json;
    EXPECT_EQ(json.find('\n'), std::string::npos) << json;
    for (const char* fragment :
         {"\"title\":\"Relationship evidence\"", "\"messagesPerMonth\":5", "\"photosPerMonth\":0",
          "\"maxFileMB\":0", "\"paper\":\"A4\"", "\"arrangement\":\"Timeline\"",
          "\"dateOrder\":\"Automatic\"", "\"limitDates\":false", "\"excludedSources\":[]",
          "\"excludedItems\":[]", "\"addedItems\":[]"}) {
        EXPECT_NE(json.find(fragment), std::string::npos) << fragment;
    }
    const auto decoded = Settings::decode(json);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, defaults);
}

TEST(Settings, DatesAreNumbersThatReadBackExactly) {
    Settings settings;
    // This date is 8464 days of 86400 seconds after 1 January 2001, which gives 731289600. A whole
    // number must be written without a fraction, as the search below expects.
    settings.rangeStart = test::utc(2024, 3, 5);
    settings.rangeEnd = 731289600.123456789;
    const std::string json = settings.encode();
    EXPECT_NE(json.find("\"rangeStart\":731289600,"), std::string::npos) << json;
    const auto decoded = Settings::decode(json);
    ASSERT_TRUE(decoded);
    // Compared with ==, not with a tolerance: the written digits must lead back to the very same
    // double.
    EXPECT_EQ(decoded->rangeEnd, settings.rangeEnd);
    EXPECT_EQ(decoded->rangeStart, settings.rangeStart);
    // Far beyond any real date, but what decodes must encode into a form that decodes again.
    for (double far : {8.1934446796637258e+19, -4.000000000000097e+20, 1e300, 5e-324}) {
        settings.rangeStart = far;
        const auto again = Settings::decode(settings.encode());
        ASSERT_TRUE(again) << settings.encode();
        EXPECT_EQ(again->rangeStart, far);
    }
}

TEST(Settings, EveryFieldRoundTrips) {
    Settings s;
    // Covers what JSON has to escape (quote, newline, backslash) and characters of two and four
    // UTF-8 bytes.
    s.title = "Our \"story\"\n\\ é 😀";
    s.applicant = "Ann";
    s.partner = "Bo";
    s.reference = "REF-1";
    s.ownerName = "Ann";
    s.limitDates = true;
    // A negative count is kept as it is, neither refused nor raised to zero.
    s.messagesPerMonth = -3;
    s.photosPerMonth = 4;
    s.hiddenText = "Rosa\n\tline";
    s.paper = PaperSize::letter;
    s.arrangement = Arrangement::byType;
    s.maxFileMB = 20;
    s.dateOrder = DateOrder::monthFirst;
    s.timeZoneID = "Europe/Berlin";
    s.excludedSources = {"photos", "abc"};
    s.excludedItems = {"x:1"};
    s.addedItems = {"y:2", "z:3"};
    const auto decoded = Settings::decode(s.encode());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, s);
}

TEST(Settings, InvalidUtf8IsWrittenSoThatItReadsBack) {
    Settings s;
    // The lone \xe9 and the three bytes of an unfinished four-byte character each become one
    // U+FFFD, so a cut sequence is replaced as a whole.
    s.title = "Caf\xe9 and \xf0\x9f\x98";
    s.hiddenText = "ok\xff";
    // The bad byte is at the very end here; in the item below it stands before a colon, which must
    // not be swallowed with it.
    s.excludedItems = {"file\xc3:1"};
    const auto decoded = Settings::decode(s.encode());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->title, "Caf\uFFFD and \uFFFD");
    EXPECT_EQ(decoded->hiddenText, "ok\uFFFD");
    EXPECT_EQ(decoded->excludedItems, std::set<std::string>{"file\uFFFD:1"});
    // The other fields are kept.
    EXPECT_EQ(decoded->timeZoneID, s.timeZoneID);
}

TEST(Settings, DecodingIsStrict) {
    const std::string json = Settings().encode();
    for (const char* key :
         {"title", "applicant", "partner", "reference", "ownerName", "limitDates", "rangeStart", "rangeEnd",
          "messagesPerMonth", "photosPerMonth", "hiddenText", "paper", "arrangement", "maxFileMB",
          "dateOrder", "timeZoneID", "excludedSources", "excludedItems", "addedItems"}) {
        // No key is optional: a missing one and a null one both make the whole decode fail, and no
        // default is filled in.
        EXPECT_FALSE(Settings::decode(withValue(json, key, ""))) << "without " << key;
        EXPECT_FALSE(Settings::decode(withValue(json, key, "null"))) << "null " << key;
    }
    struct Case {
        const char* key;
        const char* value;
    };
    // Each value is valid JSON but wrong for its key: an unknown enumerator text, a number given
    // as text, a fraction for a whole number, 0 for a boolean, or a wrong element or container
    // type.
    for (const Case& c : std::initializer_list<Case>{{"paper", "\"a4\""},
                                                     {"arrangement", "\"timeline\""},
                                                     {"dateOrder", "\"Day/Month\""},
                                                     {"messagesPerMonth", "\"5\""},
                                                     {"messagesPerMonth", "5.5"},
                                                     {"limitDates", "0"},
                                                     {"title", "1"},
                                                     {"rangeStart", "\"2024-01-01\""},
                                                     {"excludedItems", "[1]"},
                                                     {"addedItems", "\"a\""}}) {
        EXPECT_FALSE(Settings::decode(withValue(json, c.key, c.value))) << c.key << " = " << c.value;
    }
    EXPECT_FALSE(Settings::decode("[]"));
    EXPECT_FALSE(Settings::decode("not json"));
    EXPECT_FALSE(Settings::decode(""));
}

TEST(Settings, ExtraKeysIgnoredAndRepeatsCollapse) {
    std::string json = Settings().encode();
    // Position 1 is just behind the opening brace, and the trailing comma joins the new member to
    // the first real one. Its nested value must be skipped too.
    json.insert(1, "\"fromALaterVersion\":{\"x\":[1,2]},");
    json = withValue(json, "addedItems", "[\"a:1\",\"b:2\",\"a:1\"]");
    const auto decoded = Settings::decode(json);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->addedItems, (std::set<std::string>{"a:1", "b:2"}));
}

TEST(Settings, SetsCompareAsSets) {
    Settings a;
    Settings b = a;
    // The same two texts go in in opposite order, which must not affect equality.
    a.excludedItems.insert("one");
    a.excludedItems.insert("two");
    b.excludedItems.insert("two");
    b.excludedItems.insert("one");
    EXPECT_EQ(a, b);
    b.addedItems.insert("three");
    EXPECT_NE(a, b);
}
