/*
 * Builds the whole document as one flat list of pieces: the cover with its contents, the dated
 * sections, then the appendix. The items are grouped into sections once, and the cover and the
 * timeline both read that grouping. The key of a section ties them together: the timeline puts it
 * on the heading as a marker, and the cover looks it up in the page numbers handed in. Nothing is
 * drawn here; a piece carries its height and a function that draws it later at a given top.
 */
#include "pdf/Composition.h"

#include "model/Dates.h"
#include "pdf/Appendix.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace orvanta {

namespace {

// Only a count of exactly 1 leaves the word bare, so 0 gives "0 calls". The plural is a plain
// added "s", so a word with another plural form does not fit here.
std::string plural(std::int64_t count, std::string_view word) {
    std::string text = std::to_string(count);
    text.append(" ").append(word);
    if (count != 1) {
        text.push_back('s');
    }
    return text;
}

// The separator goes in front of each part but the first: no parts give an empty string, and a
// single part comes back unchanged.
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

// Year first and a two-digit month, so that sorting the keys as text also sorts them by time:
// "2023-09" comes before "2023-10". The grouping by month relies on this.
std::string monthKey(Date date) {
    return Importer::formatter("yyyy-MM").format(date);
}

std::string monthTitle(Date date) {
    return Importer::formatter("MMMM yyyy").format(date);
}

// One section of the arrangement by type. The title also serves as the section's key, and the test
// is a plain function pointer, so the lambdas in the table must not capture anything.
struct TypeGroup {
    std::string_view title;
    bool (*holds)(const Evidence&);
};

// For a document the sender field holds its category, not a person.
bool isDocumentOf(const Evidence& item, std::string_view category) {
    return item.kind == ItemKind::document && item.sender == category;
}

// The order of the table is the order of the sections. The tests do not overlap, and an item that
// passes none of them would be missing from the arrangement by type. A category given its own
// group must also be ruled out in the last test, or its documents would appear twice.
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

void append(std::vector<Piece>& pieces, std::vector<Piece> more) {
    pieces.insert(pieces.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

} // namespace

// Both are kept as references, so they must outlive this object.
Composition::Composition(Layout& layout, ItemRendering& items) : layout_(layout), items_(items) {}

// The keys of contentsPages are section keys plus "appendix". With an empty map the cover shows
// dashes but takes up the same room, so page numbers found from such a run still hold once they
// are filled in.
std::vector<Piece> Composition::document(const std::map<std::string, int>& contentsPages) {
    std::vector<Piece> pieces = cover(contentsPages);
    append(pieces, timeline());
    layout_.stopIfRequested();
    append(pieces, appendix(layout_));
    return pieces;
}

std::vector<Piece> Composition::cover(const std::map<std::string, int>& contentsPages) {
    Layout& layout = layout_;
    const Settings& s = layout.settings;
    const std::vector<Evidence>& items = layout.input.items;
    constexpr Colour ink = Layout::ink;
    constexpr Colour muted = Layout::muted;
    std::vector<Piece> pieces;
    pieces.push_back(layout.spacer(40));
    append(pieces, layout.paragraph(layout.redact(s.title.empty() ? "Relationship evidence" : s.title), 24,
                                    ink, true, false, 0, 18));

    std::vector<std::string> details;
    if (!s.applicant.empty()) {
        details.push_back("Applicant: " + Layout::isolated(layout.redact(s.applicant)));
    }
    if (!s.partner.empty()) {
        details.push_back("Partner / sponsor: " + Layout::isolated(layout.redact(s.partner)));
    }
    if (!s.reference.empty()) {
        details.push_back("Reference: " + Layout::isolated(layout.redact(s.reference)));
    }
    // The period is read off the two ends of the list, so the items must be in date order. The
    // check comes first because front() and back() need at least one item.
    if (!items.empty()) {
        details.push_back("Period: " + monthTitle(items.front().date) + " – " +
                          monthTitle(items.back().date));
    }
    std::vector<std::string> includes;
    // Messages without a sender are left out, by the same rule as in stats, so that the total on
    // the cover agrees with the contents rows.
    const auto messages = std::count_if(items.begin(), items.end(), [](const Evidence& item) {
        return item.kind == ItemKind::message && !item.sender.empty();
    });
    if (messages >= 1) {
        includes.push_back(plural(messages, "message") + " from " +
                           plural(layout.input.conversationCount, "conversation"));
    }
    // The order here is the order on the cover. Each kind is counted by itself, unlike in the
    // contents rows: 3 photos and 2 videos read "3 photos, 2 videos" here but "5 photos" in a row.
    for (auto [kind, word] :
         {std::pair{ItemKind::call, "call"}, std::pair{ItemKind::photo, "photo"},
          std::pair{ItemKind::screenshot, "screenshot"}, std::pair{ItemKind::video, "video"},
          std::pair{ItemKind::document, "document"}, std::pair{ItemKind::email, "email"}}) {
        const auto count = std::count_if(items.begin(), items.end(),
                                         [k = kind](const Evidence& item) { return item.kind == k; });
        if (count >= 1) {
            includes.push_back(plural(count, word));
        }
    }
    details.push_back("Includes: " + joined(includes, ", "));
    append(pieces, layout.paragraph(joined(details, "\n"), 11, ink, false, false, 0, 28,
                                    Layout::Direction::leftToRight));

    append(pieces, layout.paragraph("Contents", 14, ink, true, false, 0, 8));
    struct Row {
        std::string title;
        std::string stats;
        std::string key;
    };
    std::vector<Row> rows;
    for (const Section& section : sections()) {
        rows.push_back({section.title, stats(section.items), section.key});
    }
    // The appendix is not a section, so its row is added by hand. The key must equal the marker
    // that the appendix sets, or the row would show a dash instead of a page.
    rows.push_back({"How this file was prepared", "", "appendix"});
    const double column = layout.columnWidth();
    constexpr double margin = Layout::margin;
    for (const Row& row : rows) {
        using Line = Layout::Line;
        constexpr auto leftToRight = Layout::Direction::leftToRight;
        // Each cell shows just its first line, as the row has a fixed height. With a column of 500
        // the title wraps at 170, the counts start at 180 and wrap at 270 wide, so they end by 450
        // and leave the last 50 to the page number.
        const Line title =
            layout.lines(row.title, 10.5, 0.34 * column, ink, false, false, leftToRight).front();
        const Line counts =
            layout.lines(row.stats, 9.5, 0.54 * column, muted, false, false, leftToRight).front();
        const auto page = contentsPages.find(row.key);
        const Line number = layout
                                .lines(page == contentsPages.end() ? "–" : std::to_string(page->second), 10.5,
                                       60, ink, false, false, leftToRight)
                                .front();
        Piece piece;
        // The same for every row, whatever the number in it, so that filling in page numbers
        // cannot move what follows.
        piece.height = 20;
        // The function runs after this loop has ended, so it holds its own copies of the typeset
        // lines. The number is set flush right by taking its width off the right edge, which lines
        // up 7 and 12 at their last digit.
        piece.draw = [title, counts, number, column, right = layout.width - margin](platform::Canvas& canvas,
                                                                                    double top) {
            title.draw(canvas, margin, top);
            counts.draw(canvas, margin + 0.36 * column, top + 1);
            number.draw(canvas, right - number.width, top);
            canvas.setColour(0.9, 0.9, 0.9);
            canvas.setLineWidth(0.5);
            canvas.moveTo(margin, top + 17);
            canvas.lineTo(right, top + 17);
            canvas.stroke();
        };
        pieces.push_back(std::move(piece));
    }
    pieces.push_back(layout.spacer(24));
    append(pieces,
           layout.paragraph(
               "Prepared by the applicant from their own files. This is a selection, not a complete history, "
               "and it does not show that any authority will accept it. Check the current official guidance "
               "for your application.",
               9, muted, false, false, 0, 6));
    return pieces;
}

// The set drops repeated months and sorts the rest, so the keys come out ascending; no items give
// no months.
std::vector<std::string> Composition::months(const std::vector<Evidence>& items) {
    std::set<std::string> keys;
    for (const Evidence& item : items) {
        keys.insert(monthKey(item.date));
    }
    return {keys.begin(), keys.end()};
}

namespace {

// The sections own copies of the items, and within a section the items keep the order of the
// input. Both arrangements give no sections at all when there are no items.
std::vector<Composition::Section> makeSections(const std::vector<Evidence>& items, Arrangement arrangement) {
    using Section = Composition::Section;
    std::vector<Section> result;
    if (arrangement == Arrangement::byDate) {
        // Each item's month once; the sections come out in ascending month order.
        std::map<std::string, std::vector<Evidence>> byMonth;
        for (const Evidence& item : items) {
            byMonth[monthKey(item.date)].push_back(item);
        }
        for (auto& [key, items] : byMonth) {
            // The order of the fields matters: a braced list is evaluated from left to right, so
            // the title is read from the first item before the items are moved away. A month in
            // the map has at least one item, so front() is valid.
            result.push_back({key, monthTitle(items.front().date), std::move(items)});
        }
        return result;
    }
    for (const TypeGroup& group : kTypeGroups) {
        Section section{std::string(group.title), std::string(group.title), {}};
        std::copy_if(items.begin(), items.end(), std::back_inserter(section.items), group.holds);
        // A group without items gets neither a heading nor a contents row.
        if (!section.items.empty()) {
            result.push_back(std::move(section));
        }
    }
    return result;
}

} // namespace

// The optional tells "not made yet" from "made, but empty", so an input without items is not
// grouped again. Items or an arrangement changed after the first call have no effect on the
// result.
const std::vector<Composition::Section>& Composition::sections() {
    if (!sections_) {
        sections_ = makeSections(layout_.input.items, layout_.settings.arrangement);
    }
    return *sections_;
}

std::vector<Piece> Composition::timeline() {
    Layout& layout = layout_;
    std::vector<Piece> pieces;
    const bool byType = layout.settings.arrangement == Arrangement::byType;
    const std::vector<Section>& all = sections();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Section& section = all[i];
        std::vector<Piece> heading = layout.paragraph(section.title, 16, Layout::ink, true, false, 0, 6);
        // A long title may take several pieces: the marker belongs on the first, where the section
        // starts, and the tie to the following content on the last. For a title of one piece both
        // land on the same one.
        heading.front().marker = section.key;
        // By type, each section opens a new page. By date, only the first does, and later months
        // follow on the same page.
        heading.front().breakBefore = i == 0 || byType;
        heading.back().keepWithNext = true;
        append(pieces, std::move(heading));
        // Both are reset for each section, so that its first item gets a day line even if the
        // section before ended on the same day.
        std::string lastMonth;
        std::string lastDay;
        for (const Evidence& item : section.items) {
            layout.stopIfRequested();
            // By date, the section heading already names the month, so subheadings are needed only
            // by type.
            if (byType) {
                if (std::string month = layout.dateText("yyyy-MM", item.date); month != lastMonth) {
                    std::vector<Piece> subheading =
                        layout.paragraph(monthTitle(item.date), 12, Layout::muted, true, false, 0, 2);
                    subheading.back().keepWithNext = true;
                    append(pieces, std::move(subheading));
                    lastMonth = std::move(month);
                }
            }
            // Comparing with the item before is enough because the items are in date order;
            // otherwise a day would be announced more than once. The text includes month and year,
            // so a new month also brings a new day line below its subheading.
            if (std::string day = layout.dateText("EEEE, MMMM d, yyyy", item.date); day != lastDay) {
                pieces.push_back(daySeparator(day));
                lastDay = std::move(day);
            }
            append(pieces, items_.pieces(item));
        }
        pieces.push_back(layout.spacer(10));
    }
    return pieces;
}

Piece Composition::daySeparator(std::string_view day) {
    constexpr double margin = Layout::margin;
    const double column = layout_.columnWidth();
    const Layout::Line line =
        layout_.lines(day, 9.5, column, Layout::muted, true, false, Layout::Direction::leftToRight).front();
    Piece piece;
    piece.height = 24;
    piece.keepWithNext = true;
    // Centres the text in the column: with a column of 500 and a text 120 wide, it starts 190 in
    // from the margin.
    const double x = margin + (column - line.width) / 2;
    piece.draw = [line, x, right = layout_.width - margin](platform::Canvas& canvas, double top) {
        line.draw(canvas, x, top + 4);
        // The rule runs at the height of the letters, not below them: with an ascent of 10 it lies
        // 10.5 under the top of the piece. It is drawn in two parts that stop 10 short of the text
        // on either side.
        const double y = top + 4 + 0.65 * line.ascent;
        canvas.setColour(Layout::rule.red, Layout::rule.green, Layout::rule.blue);
        canvas.setLineWidth(0.5);
        canvas.moveTo(margin, y);
        canvas.lineTo(x - 10, y);
        canvas.moveTo(x + line.width + 10, y);
        canvas.lineTo(right, y);
        canvas.stroke();
    };
    return piece;
}

// Makes the summary of a contents row, such as "12 messages · 2 calls, 5 min". Parts with a count
// of zero are left out, so no items give an empty string.
std::string Composition::stats(const std::vector<Evidence>& items) {
    std::int64_t messages = 0;
    std::int64_t calls = 0;
    double callSeconds = 0;
    std::int64_t photos = 0;
    std::int64_t documents = 0;
    for (const Evidence& item : items) {
        switch (item.kind) {
        case ItemKind::message:
            messages += item.sender.empty() ? 0 : 1;
            break;
        case ItemKind::call:
            ++calls;
            // A call of unknown length still counts as a call but adds no time.
            callSeconds += item.duration.value_or(0);
            break;
        // These three kinds share one count, shown under the word "photo"; emails are likewise
        // counted as documents.
        case ItemKind::photo:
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
        // Rounded to whole minutes over all calls together, with halves going up: 90 seconds give
        // "2 min", while 29 seconds round to 0 and show no time.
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
