/*
 * Composes the cover and the dated body of the document as lists of Pieces, which carry a height,
 * page-break flags and a drawing function to be run later. The items are grouped once into
 * sections, by month or by kind, and both the contents table and the body read that same stored
 * grouping. A section's key becomes the marker of its heading, and the cover finds page numbers by
 * that key. The items are expected in date order, since the period and the month and day headings
 * are read from their sequence.
 */
#include "pdf/Layout.h"

#include "model/Dates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace orvanta {

namespace {

// Just adds an "s" unless the count is 1, so 0 gives "0 calls"; a word with an irregular plural
// would come out wrong.
std::string plural(std::int64_t count, std::string_view word) {
    std::string text = std::to_string(count);
    text.append(" ").append(word);
    if (count != 1) {
        text.push_back('s');
    }
    return text;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            text.append(separator);
        }
        text.append(parts[i]);
    }
    return text;
}

// Year first and months in two digits, so that sorting the keys as text sorts them by time:
// "2023-12" comes before "2024-01".
std::string monthKey(Date date) {
    return Importer::formatter("yyyy-MM").format(date);
}

std::string monthTitle(Date date) {
    return Importer::formatter("MMMM yyyy").format(date);
}

// The test is a plain function pointer, to which the lambdas below convert because they capture
// nothing; adding a capture would break the table.
struct TypeGroup {
    std::string_view title;
    bool (*holds)(const Evidence&);
};

// For a document the sender field is read as its category, not as a person.
bool isDocumentOf(const Evidence& item, std::string_view category) {
    return item.kind == ItemKind::document && item.sender == category;
}

// The tests do not overlap, so no item is printed in two sections. A new document category needs
// an entry here and an exclusion in the last group, or its items would appear twice. A kind that
// no group accepts would be left out of the arrangement by type.
constexpr std::array<TypeGroup, 7> kTypeGroups{{
    {"Communication",
     [](const Evidence& item) {
         return item.kind == ItemKind::message || item.kind == ItemKind::call ||
                item.kind == ItemKind::screenshot || item.kind == ItemKind::email;
     }},
    {"Photos and videos",
     [](const Evidence& item) { return item.kind == ItemKind::photo || item.kind == ItemKind::video; }},
    {"Travel", [](const Evidence& item) { return isDocumentOf(item, "Travel"); }},
    {"Finance", [](const Evidence& item) { return isDocumentOf(item, "Finance"); }},
    {"Home", [](const Evidence& item) { return isDocumentOf(item, "Home"); }},
    {"Certificates", [](const Evidence& item) { return isDocumentOf(item, "Certificate"); }},
    {"Other documents",
     [](const Evidence& item) {
         return item.kind == ItemKind::document && item.sender != "Travel" && item.sender != "Finance" &&
                item.sender != "Home" && item.sender != "Certificate";
     }},
}};

// The unnamed namespace makes this helper private to its source file, so it does not clash at link
// time with the one of the same name in the appendix code.
void append(std::vector<Piece>& pieces, std::vector<Piece> more) {
    pieces.insert(pieces.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

} // namespace

// Page numbers come in as a map from section key to page. A key that is not in it prints a dash,
// so the cover can be laid out before the pages are known, and the fixed row height means that
// filling in the numbers later moves nothing.
std::vector<Piece> Layout::cover(const std::map<std::string, int>& contentsPages) {
    std::vector<Piece> pieces;
    pieces.push_back(spacer(40));
    // Title, names and reference are free text and may contain a phrase to be hidden, so they are
    // redacted like the rest.
    append(pieces, paragraph(redact(s.title.empty() ? "Relationship evidence" : s.title), 24, ink, true,
                             false, 0, 18));

    std::vector<std::string> details;
    if (!s.applicant.empty()) {
        details.push_back("Applicant: " + redact(s.applicant));
    }
    if (!s.partner.empty()) {
        details.push_back("Partner / sponsor: " + redact(s.partner));
    }
    if (!s.reference.empty()) {
        details.push_back("Reference: " + redact(s.reference));
    }
    // The first and last items give the period, which holds as long as the list is in date order.
    // An empty list has neither, hence the test.
    if (!input.items.empty()) {
        details.push_back("Period: " + monthTitle(input.items.front().date) + " – " +
                          monthTitle(input.items.back().date));
    }
    std::vector<std::string> includes;
    // Messages without a sender are left out, as in stats, so that the cover and the contents
    // table count alike.
    const auto messages = std::count_if(input.items.begin(), input.items.end(), [](const Evidence& item) {
        return item.kind == ItemKind::message && !item.sender.empty();
    });
    if (messages >= 1) {
        includes.push_back(plural(messages, "message") + " from " +
                           plural(input.conversationCount, "conversation"));
    }
    for (auto [kind, word] :
         {std::pair{ItemKind::call, "call"}, std::pair{ItemKind::photo, "photo"},
          std::pair{ItemKind::screenshot, "screenshot"}, std::pair{ItemKind::video, "video"},
          std::pair{ItemKind::document, "document"}, std::pair{ItemKind::email, "email"}}) {
        // The capture copies `kind` under a new name because C++17 does not let a lambda capture a
        // structured binding directly.
        const auto count = std::count_if(input.items.begin(), input.items.end(),
                                         [k = kind](const Evidence& item) { return item.kind == k; });
        if (count >= 1) {
            includes.push_back(plural(count, word));
        }
    }
    details.push_back("Includes: " + joined(includes, ", "));
    append(pieces, paragraph(joined(details, "\n"), 11, ink, false, false, 0, 28));

    append(pieces, paragraph("Contents", 14, ink, true, false, 0, 8));
    struct Row {
        std::string title;
        std::string stats;
        std::string key;
    };
    std::vector<Row> rows;
    for (const Section& section : sections()) {
        rows.push_back({section.title, stats(section.items), section.key});
    }
    // The appendix is not among the sections, so its row is added by hand at the end, without
    // counts.
    rows.push_back({"How this file was prepared", "", "appendix"});
    const double column = columnWidth();
    for (const Row& row : rows) {
        // Only the first line of each text is used, which keeps a row one line high; this relies
        // on at least one line coming back, for the empty counts of the last row too. In a column
        // 500 wide the title has 170, the counts run from 180 to at most 450, and the page number
        // is set against the right edge.
        const Line title = lines(row.title, 10.5, 0.34 * column, ink, false, false).front();
        const Line counts = lines(row.stats, 9.5, 0.54 * column, muted, false, false).front();
        const auto page = contentsPages.find(row.key);
        const Line number = lines(page == contentsPages.end() ? "–" : std::to_string(page->second), 10.5, 60,
                                  ink, false, false)
                                .front();
        Piece piece;
        piece.height = 20;
        // The lines and positions are captured by value, since the locals of this function are
        // gone when the piece is drawn.
        piece.draw = [title, counts, number, column, right = width - margin](cairo_t* context, double top) {
            title.draw(context, margin, top);
            counts.draw(context, margin + 0.36 * column, top + 1);
            number.draw(context, right - number.width, top);
            cairo_set_source_rgb(context, 0.9, 0.9, 0.9);
            cairo_set_line_width(context, 0.5);
            cairo_move_to(context, margin, top + 17);
            cairo_line_to(context, right, top + 17);
            cairo_stroke(context);
        };
        pieces.push_back(std::move(piece));
    }
    pieces.push_back(spacer(24));
    append(pieces,
           paragraph(
               "Prepared by the applicant from their own files. This is a selection, not a complete history, "
               "and it does not show that any authority will accept it. Check the current official guidance "
               "for your application.",
               9, muted, false, false, 0, 6));
    return pieces;
}

// The set removes repeated months and sorts the keys, so they come out in time order whatever the
// order of the items.
std::vector<std::string> Layout::months(const std::vector<Evidence>& items) {
    std::set<std::string> keys;
    for (const Evidence& item : items) {
        keys.insert(monthKey(item.date));
    }
    return {keys.begin(), keys.end()};
}

namespace {

std::vector<Layout::Section> makeSections(const std::vector<Evidence>& items, Arrangement arrangement) {
    using Section = Layout::Section;
    std::vector<Section> result;
    if (arrangement == Arrangement::byDate) {
        // Each item's month once; the sections come out in ascending month order.
        std::map<std::string, std::vector<Evidence>> byMonth;
        for (const Evidence& item : items) {
            // Appending in input order keeps the items of a month in the order they came in.
            byMonth[monthKey(item.date)].push_back(item);
        }
        for (auto& [key, items] : byMonth) {
            // Braced values are evaluated from left to right, so the title is read from the first
            // item before the list is moved away. The inner `items` is the month's own list and
            // hides the parameter.
            result.push_back({key, monthTitle(items.front().date), std::move(items)});
        }
        return result;
    }
    for (const TypeGroup& group : kTypeGroups) {
        // The title serves as the key too, so titles in the table must differ from each other and
        // from "appendix".
        Section section{std::string(group.title), std::string(group.title), {}};
        std::copy_if(items.begin(), items.end(), std::back_inserter(section.items), group.holds);
        // A group without items gets no section, and so neither a heading nor a row in the
        // contents.
        if (!section.items.empty()) {
            result.push_back(std::move(section));
        }
    }
    return result;
}

} // namespace

const std::vector<Layout::Section>& Layout::sections() {
    // Built on first use and then kept, so the items and the arrangement must be final before the
    // first call; later changes to them would not show.
    if (!sections_) {
        sections_ = makeSections(input.items, s.arrangement);
    }
    return *sections_;
}

std::vector<Piece> Layout::timeline() {
    std::vector<Piece> pieces;
    const bool byType = s.arrangement == Arrangement::byType;
    const std::vector<Section>& all = sections();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Section& section = all[i];
        std::vector<Piece> heading = paragraph(section.title, 16, ink, true, false, 0, 6);
        heading.front().marker = section.key;
        // By date, only the first month opens a new page and the others follow on; by type, each
        // section does. The break belongs to the first piece of a heading, the tie to what follows
        // to the last.
        heading.front().breakBefore = i == 0 || byType;
        heading.back().keepWithNext = true;
        append(pieces, std::move(heading));
        // Both start empty in each section, so its first item gets its headings even when the
        // section before ended on the same day.
        std::string lastMonth;
        std::string lastDay;
        for (const Evidence& item : section.items) {
            if (byType) {
                // Needed only by type, because by date the section title already names the month.
                if (std::string month = dateText("yyyy-MM", item.date); month != lastMonth) {
                    std::vector<Piece> subheading =
                        paragraph(monthTitle(item.date), 12, muted, true, false, 0, 2);
                    subheading.back().keepWithNext = true;
                    append(pieces, std::move(subheading));
                    lastMonth = std::move(month);
                }
            }
            // A separator is printed where the day changes, not once per day: items dated the 3rd,
            // 4th and 3rd would give three. The year is part of the text, so the same day a year
            // later counts as a change.
            if (std::string day = dateText("EEEE, MMMM d, yyyy", item.date); day != lastDay) {
                pieces.push_back(daySeparator(day));
                lastDay = std::move(day);
            }
            append(pieces, render(item));
        }
        pieces.push_back(spacer(10));
    }
    return pieces;
}

Piece Layout::daySeparator(std::string_view day) {
    const Line line = lines(day, 9.5, columnWidth(), muted, true, false).front();
    Piece piece;
    piece.height = 24;
    // Stops a page from ending on a date whose first item stands on the next one.
    piece.keepWithNext = true;
    const double x = margin + (columnWidth() - line.width) / 2;
    piece.draw = [line, x, right = width - margin](cairo_t* context, double top) {
        line.draw(context, x, top + 4);
        // The strokes run beside the letters, at 65% of the ascent below the top of the text, and
        // end 10 units short of it on both sides.
        const double y = top + 4 + 0.65 * line.ascent;
        cairo_set_source_rgb(context, rule.red, rule.green, rule.blue);
        cairo_set_line_width(context, 0.5);
        cairo_move_to(context, margin, y);
        cairo_line_to(context, x - 10, y);
        cairo_move_to(context, x + line.width + 10, y);
        cairo_line_to(context, right, y);
        cairo_stroke(context);
    };
    return piece;
}

std::string Layout::stats(const std::vector<Evidence>& items) {
    std::int64_t messages = 0;
    std::int64_t calls = 0;
    double callSeconds = 0;
    std::int64_t photos = 0;
    std::int64_t documents = 0;
    for (const Evidence& item : items) {
        // Without a default case, a compiler can warn when a new kind is not handled here.
        switch (item.kind) {
        case ItemKind::message:
            messages += item.sender.empty() ? 0 : 1;
            break;
        case ItemKind::call:
            ++calls;
            // A call without a recorded duration still counts as a call but adds no time.
            callSeconds += item.duration.value_or(0);
            break;
        case ItemKind::photo:
        // Coarser than the cover, which lists each kind apart: 3 photos and 2 screenshots read "5
        // photos" here, and emails are counted as documents.
        case ItemKind::screenshot:
        case ItemKind::video:
            ++photos;
            break;
        case ItemKind::document:
        case ItemKind::email:
            ++documents;
            break;
        }
    }
    std::vector<std::string> parts;
    if (messages > 0) {
        parts.push_back(plural(messages, "message"));
    }
    if (calls > 0) {
        std::string part = plural(calls, "call");
        // The total is rounded, not each call, so short calls add up: two of 45 seconds make 1.5
        // and read "2 min". A total under 30 seconds rounds to 0 and shows no minutes.
        if (const double minutes = std::round(callSeconds / 60); minutes >= 1) {
            part += ", " + std::to_string(static_cast<std::int64_t>(minutes)) + " min";
        }
        parts.push_back(std::move(part));
    }
    if (photos > 0) {
        parts.push_back(plural(photos, "photo"));
    }
    if (documents > 0) {
        parts.push_back(plural(documents, "document"));
    }
    return joined(parts, " · ");
}

} // namespace orvanta
