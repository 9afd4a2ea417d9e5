/*
 * Draws the paginated pieces into one PDF and returns its bytes. Header and fixed footer texts are
 * shaped once before the loop; the page number is shaped anew for each page. A page is painted
 * white, then gets its header from the second page on, its pieces at the tops that pagination
 * stored, and its footer. Nothing is moved here, so the pages must come from a finished
 * pagination.
 */
#include "pdf/Layout.h"

#include "platform/PdfCanvas.h"

#include <memory>
#include <stdexcept>

namespace orvanta {

namespace {

// Empty parts are skipped before the separator is added, so none dangles: {"A", ""} with " & "
// gives "A", and two empty names leave the title alone in the header.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (part.empty()) {
            continue;
        }
        if (!text.empty()) {
            text.append(separator);
        }
        text.append(part);
    }
    return text;
}

} // namespace

std::string Layout::render(const std::vector<Page>& pages) {
    std::unique_ptr<platform::PdfCanvas> canvas;
    try {
        canvas = std::make_unique<platform::PdfCanvas>(width, height, "Orvanta");
    } catch (const std::runtime_error&) {
        throw EvidenceError("Could not create the PDF.");
    }
    const double column = columnWidth();
    // Keeps the first wrapped line and drops the rest, which cuts long text to the width. front()
    // needs lines to return at least one line.
    auto firstLine = [this](std::string_view text, double size, double wrap) {
        return lines(text, size, wrap, muted, false, false).front();
    };

    const std::string title = s.title.empty() ? "Relationship evidence" : s.title;
    // The shares of 0.6 and 0.38 leave 0.02 of the column between the two header texts.
    const Line headerLeft =
        firstLine(redact(joined({title, joined({s.applicant, s.partner}, " & ")}, " · ")), 8.5, 0.6 * column);
    std::optional<Line> headerRight;
    if (!s.reference.empty()) {
        headerRight = firstLine(redact(s.reference), 8.5, 0.38 * column);
    }
    const Line footerLeft = firstLine("Selected by the applicant · not a complete history", 8, 0.7 * column);

    cairo_t* context = canvas->context();
    const std::string count = std::to_string(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        cairo_set_source_rgb(context, 1, 1, 1);
        cairo_rectangle(context, 0, 0, width, height);
        cairo_fill(context);
        if (i >= 1) {
            headerLeft.draw(context, margin, 50);
            if (headerRight) {
                headerRight->draw(context, width - margin - headerRight->width, 50);
            }
            cairo_set_source_rgb(context, rule.red, rule.green, rule.blue);
            cairo_set_line_width(context, 0.5);
            cairo_move_to(context, margin, 66);
            cairo_line_to(context, width - margin, 66);
            cairo_stroke(context);
        }
        for (const Placed& placed : pages[i]) {
            // Keeps a clip, colour or line width set by one piece from reaching the next piece or
            // the footer.
            cairo_save(context);
            if (placed.piece.draw) {
                placed.piece.draw(context, placed.top);
            }
            cairo_restore(context);
        }
        footerLeft.draw(context, margin, height - 50);
        const Line pageLine = firstLine("Page " + std::to_string(i + 1) + " of " + count, 8, 120);
        pageLine.draw(context, width - margin - pageLine.width, height - 50);
        canvas->endPage();
    }
    try {
        return canvas->finish();
    } catch (const std::runtime_error&) {
        throw EvidenceError("Could not create the PDF.");
    }
}

} // namespace orvanta
