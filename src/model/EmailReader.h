// E-mail messages and mbox mailboxes to dated items. Everything works on views into the caller's
// bytes (for example a memory-mapped mailbox): a mailbox is split without copying it, and each
// message is decoded on its own when it is read.
#pragma once

#include "model/Records.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::Importer {

// The content test for a text file: looks at the first 8000 characters only.
bool looksLikeEmail(std::string_view text);

// One message of an e-mail file, as a view into the file's bytes.
struct RawEmail {
    std::string_view bytes;    // the message after its mbox envelope line, line ends as in the file
    std::size_t offset = 0;    // where `bytes` starts in the file
    std::int64_t position = 0; // 1-based number among the file's messages
    bool fromMbox = false;     // one level of ">From " at line starts is unescaped when read

    // The message's text: every CR LF as LF, ">From " unescaped in a mailbox.
    std::string text() const;
};

// Walks the messages of a mailbox (or the one message of a file that is no mailbox) one at a time;
// holds nothing but its place in the bytes, which must outlive it.
class EmailSplitter {
public:
    explicit EmailSplitter(std::string_view bytes);
    // The messages of a mailbox that begin in [begin, end): `begin` is the start of an envelope line,
    // `end` the end of the bytes or a line feed before "From ". Numbered from 1 within that stretch.
    EmailSplitter(std::string_view bytes, std::size_t begin, std::size_t end);
    std::optional<RawEmail> next();
    // The messages counted so far.
    std::int64_t count() const { return count_; }

private:
    std::string_view bytes_;
    std::size_t cursor_ = 0;
    std::int64_t count_ = 0;
    bool mbox_ = false;
    bool endsBeforeFrom_ = false;
    bool done_ = false;
};

// Where a mailbox may be cut into about `count` stretches for EmailSplitter: the line feeds before the
// "From " lines where stretches after the first begin. None for a text that is no mailbox.
std::vector<std::size_t> mailboxCuts(std::string_view bytes, std::size_t count);

// Every message of the bytes, in order.
std::vector<RawEmail> emails(std::string_view bytes);

// One message to one item; none when it has no readable Date header.
std::optional<Evidence> email(const RawEmail& message, const SharedText& fileID, std::int64_t position);
// The same for the text of one message (as RawEmail::text gives it).
std::optional<Evidence> email(std::string_view text, const SharedText& fileID, std::int64_t position);

// The written date and time of a Date header value as floating time; offset and weekday ignored.
std::optional<Date> emailDate(std::string_view value);

namespace detail {
// emailDate through the header pattern and a date formatter alone (the reference for its fixed forms).
std::optional<Date> emailDateByPattern(std::string_view value);
} // namespace detail

struct HeadersAndBody {
    std::map<std::string, std::string> headers; // lower-cased name to value; the first occurrence kept
    std::string body;
    bool operator==(const HeadersAndBody&) const = default;
};

// The header block of a message or MIME part and its body.
HeadersAndBody splitHeaders(std::string_view text);

// The readable text of a message or part.
std::string plainText(const std::map<std::string, std::string>& headers, std::string_view body);

} // namespace orvanta::Importer
