/*
 * Checks the path from mailbox bytes to a finished email item. Importer::emails cuts a file into
 * raw messages that point into the caller's bytes, splitHeaders separates header fields from the
 * body, and plainText picks and decodes the readable part; Importer::email joins these steps with
 * emailDate and decodeHeader. Tests of body text go through message() and textOf(), which skip the
 * mailbox and date steps. A message without a readable date gives no item, so tests of whole items
 * put kDate among the headers.
 */
#include "model/Importer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace orvanta;
using test::utc;

namespace {

// The blank line put in here is what ends the headers, so the headers argument must not end with a
// newline of its own.
std::string message(const std::string& headers, const std::string& body) {
    return headers + "\n\n" + body;
}

// Runs the two steps that turn a whole message into its text, without the date that
// Importer::email insists on.
std::string textOf(const std::string& text) {
    const auto parts = Importer::splitHeaders(text);
    return Importer::plainText(parts.headers, parts.body);
}

// Ends with its own newline so that it can be placed between other header lines. The offset is not
// applied: the expected time stays 19:30.
const std::string kDate = "Date: Tue, 4 Mar 2025 19:30:00 +0100\n";

} // namespace

TEST(Email, LooksLikeEmail) {
    // The test wants a sender, a date, and either a subject or a recipient, in any letter case.
    EXPECT_TRUE(Importer::looksLikeEmail("Received: from mx.example.org\nFrom: a@example.org\n"
                                         "Date: Tue, 4 Mar 2025 19:30 +0100\nSubject: Hi\n\nBody"));
    EXPECT_TRUE(Importer::looksLikeEmail("FROM: a@example.org\r\nDATE: x\r\nTO: b@example.org\r\n"));
    // The mailbox line "From " serves as the sender here, as there is no "From:" field.
    EXPECT_TRUE(Importer::looksLikeEmail("From a@example.org Tue Mar  4 19:30:00 2025\ndate: x\nto: y\n"));
    // The three refusals lack, in turn, a date, a subject or recipient (Cc does not count), and a
    // From.
    EXPECT_FALSE(Importer::looksLikeEmail("Received: x\nFrom: a@example.org\nSubject: Hi\n\nBody"));
    EXPECT_FALSE(Importer::looksLikeEmail("From: a\nDate: x\nCc: y\n"));
    EXPECT_FALSE(Importer::looksLikeEmail("Sender: a\nDate: x\nSubject: y\n"));
    // Only the first 8000 characters count; an e-acute written as two code points is one character.
    std::string padding;
    for (int i = 0; i < 7990; ++i) {
        // One character but three bytes, so a limit counted in bytes or code points would give
        // other results below.
        padding += "e\u0301";
    }
    // The two header lines are 19 characters, so "date:" begins after 7989 and ends at 7994,
    // within the limit. The name is found even though it does not start a line.
    EXPECT_TRUE(Importer::looksLikeEmail("From: a\nSubject: b\n" + padding.substr(0, 7970 * 3) + "date:"));
    // Here 19 + 7990 = 8009 characters come before "date:", which puts it out of reach.
    EXPECT_FALSE(Importer::looksLikeEmail("From: a\nSubject: b\n" + padding + "date:"));
    EXPECT_FALSE(Importer::looksLikeEmail(""));
}

TEST(Email, MailboxPositionsCountEveryMessage) {
    const std::string mbox = "From alice@example.org Tue Mar  4 19:30:00 2025\n" + kDate +
                             "Subject: One\n\nFirst\n"
                             "From bob@example.org Tue Mar  4 19:31:00 2025\nSubject: Two\n\nNo date here\n"
                             "From envelope-only\n"
                             "From carol@example.org Wed Mar  5 08:00:00 2025\n"
                             "Date: Wed, 5 Mar 2025 08:00 +0000\nSubject: Three\n\nThird\n";
    // The second message has no Date and yields no item, yet it keeps its number, so the third is
    // still at position 3. The lone envelope line takes no number at all.
    const auto messages = Importer::emails(mbox);
    ASSERT_EQ(messages.size(), 3u); // the envelope line alone is no message
    std::vector<std::int64_t> positions;
    for (const auto& raw : messages) {
        EXPECT_GE(raw.bytes.data(), mbox.data()); // views into the caller's bytes
        // The offset counts from the start of the file. As the messages are views, mbox must stay
        // alive and unchanged while they are used.
        EXPECT_EQ(raw.bytes.data(), mbox.data() + raw.offset);
        if (auto item = Importer::email(raw, "f", raw.position)) {
            positions.push_back(item->position);
        }
    }
    EXPECT_EQ(positions, (std::vector<std::int64_t>{1, 3}));
    // The line break before the next envelope line does not belong to the message.
    EXPECT_EQ(messages[0].text(), kDate + "Subject: One\n\nFirst");
}

TEST(Email, MailboxUnescapingAndLineEnds) {
    // Unescaping removes the mark from a line that starts with ">From", but neither from the first
    // line after the envelope nor from one marked twice. Line ends come out as plain newlines.
    const std::string mbox = "From a@example.org Tue Mar  4 19:30:00 2025\r\n"
                             ">From the first line stays\r\nSubject: x\r\n\r\n"
                             "Hello\r\n>From here on\r\n>>From two levels\r\n"
                             "From b@example.org Tue Mar  4 19:31:00 2025\r\nSecond\r\n";
    const auto messages = Importer::emails(mbox);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text(),
              ">From the first line stays\nSubject: x\n\nHello\nFrom here on\n>>From two levels");
    // No envelope follows the last message, so its final newline stays.
    EXPECT_EQ(messages[1].text(), "Second\n");
    // A file that does not begin with "From " is one message, escapes and all.
    const std::string single = "Subject: x\n\nHi\n>From y\nFrom z\n";
    const auto one = Importer::emails(single);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].text(), single);
    // Empty input still counts as one message, while an envelope line with nothing after it gives
    // none.
    ASSERT_EQ(Importer::emails("").size(), 1u);
    EXPECT_TRUE(Importer::emails("From only-an-envelope").empty());
}

TEST(Email, ReadingARawMessageEqualsReadingItsText) {
    // The body mixes an escaped line with a doubled carriage return, the places where reading the
    // raw bytes directly could drift from reading text(). Both ways must end in a single newline
    // after "From two".
    const std::string mbox = "From a Tue Mar  4 19:30:00 2025\r\n"
                             "Date: Tue, 4 Mar 2025 19:30 +0100\r\nFrom: A\r\nSubject: S\r\n\r\n"
                             "Line one\r\n>From two\r\r\nend\r\n";
    const auto raw = Importer::emails(mbox).at(0);
    const auto direct = Importer::email(raw, "f", 1);
    const auto viaText = Importer::email(raw.text(), "f", 1);
    // Needed before the comparison, because two empty results would also be equal.
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct, viaText);
    EXPECT_EQ(direct->text, "Line one\nFrom two\nend");
}

TEST(Email, SplitHeaders) {
    // Names are put in lower case but not trimmed, hence the key "x-name " with its space. The
    // first Subject wins and "Second" is dropped, while the folded line below it is still added to
    // the first value, giving "Hello world more". The line without a colon is skipped.
    const auto parts = Importer::splitHeaders("Subject: Hello\r\n\tworld  \r\nSubject: Second\r\n"
                                              " more\r\nX-Name : spaced\r\nno colon line\r\n"
                                              "To:   b@example.org\t\r\n\r\nBody\r\n\r\n\r\nrest\r\n");
    EXPECT_EQ(parts.headers.at("subject"), "Hello world more");
    EXPECT_EQ(parts.headers.at("x-name "), "spaced");
    EXPECT_EQ(parts.headers.at("to"), "b@example.org");
    EXPECT_EQ(parts.headers.size(), 3u);
    EXPECT_EQ(parts.body, "Body\n\n\nrest\n");
    // With no blank line everything is header and the body is empty.
    const auto noBody = Importer::splitHeaders("A: 1\n B\nC: 2");
    EXPECT_EQ(noBody.headers, (std::map<std::string, std::string>{{"a", "1 B"}, {"c", "2"}}));
    EXPECT_EQ(noBody.body, "");
    // A continuation before any header is read like any other line.
    EXPECT_EQ(Importer::splitHeaders(" Lead: x\n").headers.count(" lead"), 1u);
}

TEST(Email, Dates) {
    // The offset is read past and never applied: +0100 and -0500 both give 19:30. Weekday, seconds
    // and zone may be absent, and the month may be short, "Sept" or written in full. A number-only
    // date, a day of 32 or an unknown month gives no date.
    const std::vector<std::pair<std::string, std::optional<Date>>> cases = {
        {"Tue, 4 Mar 2025 19:30:00 +0100", utc(2025, 3, 4, 19, 30)},
        {"Tue, 4 Mar 2025 19:30:00 -0500", utc(2025, 3, 4, 19, 30)},
        {"Tue, 4 Mar 2025 19:30 +0100", utc(2025, 3, 4, 19, 30)},
        {"4 Sept 2025 7:05:09", utc(2025, 9, 4, 7, 5, 9)},
        {"Thu, 04 December 2025 23:59:59 GMT", utc(2025, 12, 4, 23, 59, 59)},
        {"2025-03-04", std::nullopt},
        {"32 Mar 2025 10:00", std::nullopt},
        {"4 Foo 2025 10:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(Importer::emailDate(value), expected) << value;
    }
}

TEST(Email, ItemAndHeading) {
    const std::string text = "From: =?UTF-8?Q?Ren=C3=A9e?= <renee@example.org>\nTo: Sam <sam@example.org>\n" +
                             kDate + "Subject: =?UTF-8?B?SGVsbG8=?= there\n\nHi Sam\n";
    // The sender and heading hold decoded words, while the body loses its final newline. The
    // item's id is the file ID and the position joined by a colon.
    const auto item = Importer::email(text, "ab12", 7);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->kind, ItemKind::email);
    EXPECT_EQ(item->date, utc(2025, 3, 4, 19, 30));
    EXPECT_FALSE(item->dateIsEstimated);
    EXPECT_EQ(item->sender, "Renée <renee@example.org>");
    EXPECT_EQ(item->text, "Hi Sam");
    EXPECT_EQ(item->id(), "ab12:7");
    EXPECT_EQ(item->heading,
              "From: Renée <renee@example.org>\nTo: Sam <sam@example.org>\nSubject: Hello there");

    const auto bare = Importer::email(kDate + "\nText", "f", 1);
    ASSERT_TRUE(bare);
    // A missing sender leaves its label with nothing after it, a missing recipient drops the whole
    // line, and a missing subject gets a placeholder.
    EXPECT_EQ(bare->heading, "From: \nSubject: (no subject)");
    EXPECT_EQ(bare->sender, "");
    EXPECT_FALSE(Importer::email("From: a\nDate: 2025-03-04\n\nx", "f", 1));
    // The Date line stands after the blank line, so it is body text and the message has no date.
    EXPECT_FALSE(Importer::email("From: a\n\nDate: 4 Mar 2025 10:00\n", "f", 1));
}

TEST(Email, MultipartChoosesTheReadablePart) {
    // Plain text wins although the HTML part comes first; text before the first delimiter and
    // after the closing one is ignored.
    const std::string alternative = message("Content-Type: multipart/alternative; boundary=\"alt\"",
                                            "preamble\n--alt\nContent-Type: text/html\n\n<p>HTML</p>\n"
                                            "--alt\nContent-Type: text/plain; charset=utf-8\n\nPlain text\n"
                                            "--alt--\nepilogue\n");
    EXPECT_EQ(textOf(alternative), "Plain text");

    // Type and parameter names match in any letter case and the boundary needs no quotes. The
    // search goes down into the inner multipart, and the PDF beside it is passed over.
    const std::string mixed = message(
        "Content-Type: Multipart/Mixed; BOUNDARY=outer",
        "--outer\nContent-Type: multipart/alternative; boundary=inner\n\n"
        "--inner\nContent-Type: text/plain\n\nNested plain\n--inner\nContent-Type: text/html\n\n<b>x</b>\n"
        "--inner--\n--outer\nContent-Type: application/pdf\nContent-Transfer-Encoding: base64\n\n"
        "JVBERi0xLjQK\n--outer--\n");
    EXPECT_EQ(textOf(mixed), "Nested plain");

    // A part without a content type is plain text.
    EXPECT_EQ(
        textOf(message("Content-Type: multipart/mixed; boundary=b", "--b\nContent-ID: 1\n\nUntyped\n--b--")),
        "Untyped");

    // With no plain part the HTML is used. The ends of p and div and each form of br become line
    // breaks, while other tags vanish without one.
    const std::string related = message("Content-Type: multipart/related; boundary=r",
                                        "--r\nContent-Type: image/png\n\nPNG\n"
                                        "--r\nContent-Type: text/html; charset=utf-8\n\n"
                                        "<html><body><P>One&nbsp;&amp;&nbsp;two</p><div>Three<BR/>Four"
                                        "<br>Five</div><span class=\"x\">Six</span></body></html>\n--r--\n");
    EXPECT_EQ(textOf(related), "One & two\nThree\nFour\nFive\nSix");

    EXPECT_EQ(textOf(message("Content-Type: multipart/mixed; boundary=b",
                             "--b\nContent-Type: image/png\n\nPNG\n--b--\n")),
              "");
    // Without a boundary the body is read as it is.
    EXPECT_EQ(textOf(message("Content-Type: multipart/mixed", "  raw body \n")), "raw body");
}

TEST(Email, BoundaryWithAByteThatIsNotUtf8) {
    // The boundary holds a Latin-1 byte in the header and in every delimiter of the body.
    const std::string latin =
        message("Content-Type: multipart/alternative; boundary=\"=_caf\xE9_=\"",
                "preamble\n--=_caf\xE9_=\nContent-Type: text/html\n\n<p>HTML</p>\n"
                "--=_caf\xE9_=\nContent-Type: text/plain\n\nPlain text\n--=_caf\xE9_=--\n");
    // The header's boundary and the body's delimiters must match byte for byte. If the stray byte
    // were replaced on one side only, no delimiter would be found.
    EXPECT_EQ(textOf(latin), "Plain text");
    // From here on this string hides the helper message(), so latin has to be built before it.
    const std::string message = "From: Ann <ann@example.com>\n" + kDate + "Subject: s\n" + latin;
    EXPECT_EQ(Importer::email(std::string_view(message), "f", 1)->text, "Plain text");
}

TEST(Email, PartsThatAreNoTextGiveNoText) {
    EXPECT_EQ(
        textOf(message("Content-Type: image/jpeg\nContent-Transfer-Encoding: base64", "/9j/4AAQSkZJRg==")),
        "");
    EXPECT_EQ(textOf(message("Content-Type: application/zip", "PK\x03\x04\x14\x00binary")), "");
    // Text of any kind is read.
    EXPECT_EQ(textOf(message("Content-Type: text/calendar", "BEGIN:VCALENDAR")), "BEGIN:VCALENDAR");
}

TEST(Email, MultipartNestingIsBounded) {
    // Builds from the inside out: the loop counts down, so level 1 ends up outermost. Each level
    // has its own boundary, otherwise an inner delimiter would end an outer part. Each layer ends
    // with a newline, which keeps the next closing delimiter at the start of a line.
    const auto nested = [](int levels) {
        std::string text = "Content-Type: text/plain\n\nDeep text\n";
        for (int level = levels; level > 0; --level) {
            const std::string b = "=_" + std::to_string(level) + "_=";
            text = "Content-Type: multipart/mixed; boundary=" + b + "\n\n--" + b + "\n" + text + "--" + b +
                   "--\n";
        }
        return text;
    };
    // 64 levels are still read; one more gives empty text, with no failure.
    EXPECT_EQ(textOf(nested(64)), "Deep text");
    EXPECT_EQ(textOf(nested(65)), "");
    EXPECT_EQ(textOf(nested(1000)), "");
}

TEST(Email, TransferEncodings) {
    // "Café" in ISO-8859-1 is Q2Fm6Q==.
    EXPECT_EQ(
        textOf(message("Content-Type: text/plain; charset=ISO-8859-1\nContent-Transfer-Encoding: base64",
                       "Q2Fm\n6Q==\n")),
        "Café");
    // The same bytes under another label: a lone E9 is not valid UTF-8 and becomes the replacement
    // character.
    EXPECT_EQ(textOf(message("Content-Type: text/plain; charset=\"utf-8\"\nContent-Transfer-Encoding: BASE64",
                             "Q2Fm6Q==")),
              "Caf\uFFFD");
    // Not base64 after removing white space: the body as written.
    EXPECT_EQ(textOf(message("Content-Transfer-Encoding: base64", "Q2Fm*6Q==")), "Q2Fm*6Q==");
    // Seven characters without padding are not accepted as base64, so the body stays as written.
    EXPECT_EQ(textOf(message("Content-Transfer-Encoding: base64", "SGVsbG8")), "SGVsbG8");
    // The soft break joins "au" and "lait", =ZZ is not hexadecimal and stays, =3d becomes an
    // equals sign, and the last one has no digits and stays.
    EXPECT_EQ(textOf(message("Content-Transfer-Encoding: quoted-printable", "Caf=C3=A9 au=\nlait =ZZ =3d=")),
              "Café aulait =ZZ ==");
}

TEST(Email, QuotedPrintable) {
    // The result is raw bytes, not text: E9 alone comes back unchanged in the last case, and
    // applying a character set is left to a later step.
    EXPECT_EQ(Importer::quotedPrintable("=C3=A9"), "\xC3\xA9");
    EXPECT_EQ(Importer::quotedPrintable("a=\nb"), "ab");
    EXPECT_EQ(Importer::quotedPrintable("=4=\n1"), "A"); // soft breaks go first
    EXPECT_EQ(Importer::quotedPrintable("x=G1=a"), "x=G1=a");
    EXPECT_EQ(Importer::quotedPrintable("=e9="), "\xE9=");
}

TEST(Email, EncodedWords) {
    // White space between two encoded words is dropped, but kept next to ordinary text, so "a and
    // b" holds its spaces. In the Q form an underscore is a space, which is how "Hello_" keeps the
    // gap before "world". Base64 without padding or with a space inside leaves the whole word as
    // written.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"=?UTF-8?B?SGVsbG8=?=", "Hello"},
        {"=?UTF-8?Q?Caf=C3=A9_au_lait?=", "Café au lait"},
        {"=?utf-8?q?Hello_?=   \t=?utf-8?b?d29ybGQ=?=", "Hello world"},
        {"=?utf-8?q?a?= and =?utf-8?q?b?=", "a and b"},
        {"Re: =?utf-8?q?x?=, plain", "Re: x, plain"},
        // Declared sets are read as declared.
        {"=?ISO-8859-1?Q?Ren=E9e?=", "Renée"},
        {"=?iso-8859-1?q?=C3=A9?=", "Ã©"},
        {"=?windows-1252?Q?=93Hi=94_=80?=", "\u201CHi\u201D \u20AC"},
        {"=?KOI8-R?B?8NLJ18XU?=", "Привет"},
        {"=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=", "テスト"},
        // Bytes that do not convert, and unknown sets with bytes that are not UTF-8, stay as written.
        {"=?us-ascii?Q?caf=E9?=", "=?us-ascii?Q?caf=E9?="},
        {"=?x-unknown?Q?caf=E9?=", "=?x-unknown?Q?caf=E9?="},
        {"=?x-unknown?Q?caf=C3=A9?=", "café"},
        {"=?../../etc/x?Q?caf=C3=A9?=", "café"},
        {"=?Shift_JIS?Q?a=80?=", "=?Shift_JIS?Q?a=80?="},
        {"=?utf-8?B?SGVsbG8?=", "=?utf-8?B?SGVsbG8?="},
        {"=?utf-8?B?SGVs bG8=?=", "=?utf-8?B?SGVs bG8=?="},
        {"=?=?utf-8?q?x?=", "=?x"},
        {"=?utf-8?X?y?= =?utf-8?q", "=?utf-8?X?y?= =?utf-8?q"},
        {"=?utf-8?B?" "?=", ""},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(Importer::decodeHeader(value), expected) << value;
    }
}

TEST(Email, BodiesInTheirDeclaredCharacterSet) {
    // No transfer encoding: the bytes as written in the file.
    EXPECT_EQ(textOf(message("Content-Type: text/plain; charset=iso-8859-1", "caf\xE9 \x80")), "café \u0080");
    EXPECT_EQ(textOf(message("Content-Type: text/plain; charset=windows-1252", "\x93quoted\x94 \x80")),
              "\u201Cquoted\u201D \u20AC");
    // A byte that does not convert costs one replacement character and reading goes on. In a
    // header the same failure leaves the encoded word untouched.
    EXPECT_EQ(textOf(message("Content-Type: text/plain; charset=shift_jis", "\x82\xA0 a\x80z")),
              "\u3042 a\uFFFDz");
    EXPECT_EQ(
        textOf(message("Content-Type: text/plain; charset=ISO-2022-JP", "\x1B$B$3$s$K$A$O\x1B(B, world")),
        "こんにちは, world");
    EXPECT_EQ(textOf(message("Content-Type: text/plain; charset=gb2312\nContent-Transfer-Encoding: base64",
                             "xOO6ww==")),
              "你好");
    // UTF-8, US-ASCII, unknown or absent sets: UTF-8 with replacement characters.
    EXPECT_EQ(textOf(message("Content-Type: text/plain; charset=utf-8", "caf\xC3\xA9 \xE9")), "café \uFFFD");
    EXPECT_EQ(textOf(message("Content-Type: text/plain; charset=us-ascii", "caf\xC3\xA9")), "café");
    EXPECT_EQ(textOf(message("Content-Type: text/plain; charset=x-unknown", "caf\xC3\xA9 \xE9")),
              "café \uFFFD");
    EXPECT_EQ(textOf(message("Subject: x", "caf\xC3\xA9")), "café");
    // Mislabelled: bytes the declared set cannot convert that are UTF-8 read as UTF-8.
    EXPECT_EQ(textOf(message("Content-Type: text/plain; charset=ISO-2022-JP", "caf\xC3\xA9 \xE2\x82\xAC")),
              "café €");
    EXPECT_EQ(textOf(message("Content-Type: text/plain; charset=gb2312", "\xF0\x9F\x98\x80 smile")),
              "\U0001F600 smile");
}

TEST(Email, HtmlReferences) {
    // References are replaced once, so "&amp;lt;" ends as "&lt;" and not as "<". Zero, the
    // surrogate D800 and 1114112, which is one past the last code point 10FFFF, stay as written,
    // as do unknown names and references without digits or a semicolon.
    const std::string html =
        message("Content-Type: text/html",
                "<p>&lt;b&gt; is &quot;bold&quot; &apos;ok&apos;</p>it&#8217;s &#x2019;"
                "&#X41; &amp;lt; &amp;amp; &#38;lt; &copy; &#0; &#xD800; &#1114112; &#; &#12");
    EXPECT_EQ(textOf(html), "<b> is \"bold\" 'ok'\nit\u2019s \u2019A &lt; &amp; &lt; &copy; &#0; &#xD800; "
                            "&#1114112; &#; &#12");
    // Escaped tags survive the tag removal as text.
    EXPECT_EQ(textOf(message("Content-Type: text/html", "a <i>b</i> &lt;i&gt; <> < c")), "a b <i> <> < c");
}
