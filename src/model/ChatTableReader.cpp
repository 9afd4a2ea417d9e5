/*
 * Turns a CSV chat table into message items in two steps: a tokenizer splits the text into records
 * of cells, then the reader maps header names to columns and builds an item from each message row.
 * Bad quotes, a wrong number of cells or an unreadable date stop the whole import with an
 * EvidenceError; no such row is skipped. The header test runs the same tokenizer on the first line
 * alone and turns its errors into none. Both remove byte order marks first, since one before the
 * first header name would hide that column.
 */
#include "model/ChatTableReader.h"

#include "model/Dates.h"
#include "model/Text.h"

#include <algorithm>

namespace orvanta::Importer {

namespace {

bool isSpecial(char c) {
    return c == '"' || c == ',' || c == '\n' || c == '\r';
}

// A blank line arrives as one empty cell and a row of bare commas as several; both count as no
// content.
bool hasContent(const std::vector<std::string>& record) {
    return std::any_of(record.begin(), record.end(), [](const std::string& cell) { return !cell.empty(); });
}

// Where the first newline character begins; the size when none.
std::size_t firstNewline(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (newlineLength(text, i) > 0) {
            return i;
        }
    }
    return text.size();
}

std::vector<std::string> headerCells(const std::vector<std::string>& record) {
    std::vector<std::string> cells;
    cells.reserve(record.size());
    for (const std::string& cell : record) {
        cells.push_back(lowercased(trimmedHorizontal(cell)));
    }
    return cells;
}

std::optional<std::size_t> column(const std::vector<std::string>& header, std::string_view name) {
    // With a repeated header name the leftmost column is taken.
    const auto found = std::find(header.begin(), header.end(), name);
    if (found == header.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - header.begin());
}

std::string rowError(const char* before, std::size_t number, const char* after) {
    return std::string(before) + std::to_string(number) + after;
}

} // namespace

// A state machine with three flags: inQuotes between the opening and the closing quote, afterQuote
// from the closing quote to the end of the field, fieldStart until the field gets its first
// character or quote. The line a,"b ""x""",c gives the cells a, b "x" and c, while a"b" throws,
// because a quote may open a field only at its start.
std::vector<std::vector<std::string>> csvRows(std::string_view text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool inQuotes = false;
    bool afterQuote = false;
    bool fieldStart = true;
    const auto endField = [&] {
        record.push_back(std::move(field));
        field.clear();
        fieldStart = true;
        afterQuote = false;
    };
    const auto endRecord = [&] {
        endField();
        if (hasContent(record)) {
            records.push_back(std::move(record));
        }
        record.clear();
    };
    // A quote or comma joined to a mark is a character of another kind, not a delimiter.
    const auto delimiter = [&](std::size_t i, char c) { return text[i] == c && isLoneCharacter(text, i); };
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Runs of ordinary characters in one go.
        std::size_t run = i;
        // The run stops at every character that could change the state, so it can be appended
        // whole, inside quotes or outside.
        while (run < size && !isSpecial(text[run])) {
            ++run;
        }
        if (run > i) {
            if (!inQuotes && afterQuote) {
                throw EvidenceError("Unexpected text after closing CSV quote.");
            }
            field.append(text.substr(i, run - i));
            fieldStart = fieldStart && inQuotes;
            i = run;
            continue;
        }
        const char c = text[i];
        // CR LF counts as one line end. Inside quotes it is stored as a single LF, while a lone CR
        // stays a CR.
        const bool pair = c == '\r' && i + 1 < size && text[i + 1] == '\n';
        if (inQuotes) {
            if (delimiter(i, '"')) {
                // A doubled quote inside quotes is one literal quote; the field stays open.
                if (i + 1 < size && delimiter(i + 1, '"')) {
                    field += '"';
                    i += 2;
                    continue;
                }
                inQuotes = false;
                afterQuote = true;
            } else if (pair) {
                field += '\n';
                ++i;
            } else {
                field += c;
            }
            ++i;
            continue;
        }
        if (delimiter(i, '"')) {
            if (!fieldStart) {
                throw EvidenceError("Malformed CSV quotes.");
            }
            inQuotes = true;
            fieldStart = false;
        } else if (delimiter(i, ',')) {
            endField();
        } else if (c == '\n' || c == '\r') {
            endRecord();
            i += pair ? 1 : 0;
        } else {
            // Reached by a quote or comma that carries a mark, which is kept as text.
            if (afterQuote) {
                throw EvidenceError("Unexpected text after closing CSV quote.");
            }
            field += c;
            fieldStart = false;
        }
        ++i;
    }
    if (inQuotes) {
        throw EvidenceError("CSV has an unclosed quoted field.");
    }
    // Closes the last record when the text has no final newline. After a final newline it closes a
    // record of one empty cell, which is dropped.
    endRecord();
    return records;
}

std::optional<std::vector<std::string>> csvHeader(std::string_view text) {
    const std::string line = replaceAll(text.substr(0, firstNewline(text)), "\uFEFF", "");
    std::vector<std::vector<std::string>> records;
    try {
        records = csvRows(line);
    } catch (const EvidenceError&) {
        return std::nullopt;
    }
    if (records.empty()) {
        return std::nullopt;
    }
    return headerCells(records.front());
}

ImportResult csv(std::string_view text, std::string_view fileID, DateOrder order) {
    const SharedText file(fileID);
    SharedTexts senders;
    // Owns the characters that text points to once marks were removed, so it must live as long as
    // text is read.
    std::string withoutMarks;
    if (text.find("\uFEFF") != std::string_view::npos) {
        withoutMarks = replaceAll(text, "\uFEFF", "");
        text = withoutMarks;
    }
    std::vector<std::vector<std::string>> records = csvRows(text);
    if (records.empty()) {
        throw EvidenceError("CSV is empty.");
    }
    const std::vector<std::string> header = headerCells(records.front());
    // A table with both of these columns takes its dates from date_local, and its event rows are
    // passed over.
    const bool quillery = column(header, "date_local") && column(header, "direction");
    const auto dateColumn = column(header, quillery ? "date_local" : "date");
    const auto senderColumn = column(header, "sender");
    const auto textColumn = column(header, "text");
    if (!dateColumn || !senderColumn || !textColumn) {
        throw EvidenceError("CSV needs date, sender and text columns.");
    }
    const auto attachmentsColumn = column(header, "attachments");
    ImportResult result;
    for (std::size_t index = 1; index < records.size(); ++index) {
        std::vector<std::string>& record = records[index];
        // Counts the records kept by the tokenizer, with the header as row 1: the first message
        // row is 2, blank lines are not counted, and a cell with line breaks does not add rows.
        const std::size_t number = index + 1;
        // Equal sizes are what make the column indexes below valid for this record.
        if (record.size() != header.size()) {
            throw EvidenceError(rowError("Row ", number, " has the wrong number of columns."));
        }
        const std::string& cell = record[*dateColumn];
        // 19 characters are the length of yyyy-MM-dd HH:mm:ss; whatever follows them in a
        // date_local cell is not read.
        const auto date = Importer::date(quillery ? graphemePrefix(cell, 19) : cell, order);
        if (!date) {
            throw EvidenceError(rowError("Could not read the date on row ", number, "."));
        }
        // Comes after the date check, so an event row with an unreadable date still stops the
        // import.
        if (quillery && record[*senderColumn] == "event") {
            continue;
        }
        Evidence item;
        item.kind = ItemKind::message;
        item.date = *date;
        item.sender = senders(record[*senderColumn]);
        item.text = std::move(record[*textColumn]);
        item.fileID = file;
        item.position = static_cast<std::int64_t>(number);
        if (attachmentsColumn && !record[*attachmentsColumn].empty()) {
            const std::string& names = record[*attachmentsColumn];
            // Keeps the first name only: "a.jpg; b.jpg" gives a.jpg. Without a separator, find
            // returns npos and the whole cell is taken.
            item.attachmentName = names.substr(0, names.find("; "));
        }
        result.items.push_back(std::move(item));
        // Swapping with an empty vector frees the cells at once, where clear() would keep the
        // capacity; the table shrinks as the items grow.
        std::vector<std::string>().swap(record);
    }
    if (result.items.empty()) {
        throw EvidenceError("CSV has no messages.");
    }
    return result;
}

} // namespace orvanta::Importer
