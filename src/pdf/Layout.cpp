/*
 * Holds the shared base of the page layout: page size and source numbers fixed at construction,
 * cached text work, and the outlines and lines that other pieces are built from. Text goes through
 * lines, which splits, wraps and measures it once per style and then hands out coloured copies.
 * paragraph turns such lines into pieces whose closures own what they draw, so they stay valid
 * after the builder returns. The caches never need clearing, because the input they depend on is
 * constant for the life of the layout.
 */
#include "pdf/Layout.h"

#include "model/Dates.h"
#include "model/TextHelpers.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace orvanta {

namespace {

double pageWidth(PaperSize paper) {
    return paper == PaperSize::letter ? 612 : 595;
}

double pageHeight(PaperSize paper) {
    return paper == PaperSize::letter ? 792 : 842;
}

constexpr double kBubbleRadius = 9;

} // namespace

void Path::apply(cairo_t* context) const {
    cairo_new_path(context);
    double x = 0;
    double y = 0;
    for (const Element& element : elements) {
        switch (element.step) {
        case Step::move:
            cairo_move_to(context, element.x, element.y);
            break;
        case Step::line:
            cairo_line_to(context, element.x, element.y);
            break;
        case Step::corner: {
            // Both edges meet at a right angle: the centre lies opposite the corner point.
            const double centreX = x + element.x - element.cornerX;
            // For a box at left 50, top 0 with radius 9, the top-left corner runs from (50, 9) to
            // (59, 0) round (50, 0), which puts the centre at (59, 9).
            const double centreY = y + element.y - element.cornerY;
            const double from = std::atan2(y - centreY, x - centreX);
            double turn = std::atan2(element.y - centreY, element.x - centreX) - from;
            // Brings the turn into the range from -π to π, so the arc takes the short way round.
            // In the example above the angles are π and -π/2: the difference of -3π/2 becomes a
            // quarter turn of π/2.
            if (turn > std::numbers::pi) {
                turn -= 2 * std::numbers::pi;
            } else if (turn <= -std::numbers::pi) {
                turn += 2 * std::numbers::pi;
            }
            if (turn > 0) {
                cairo_arc(context, centreX, centreY, element.radius, from, from + turn);
            } else {
                cairo_arc_negative(context, centreX, centreY, element.radius, from, from + turn);
            }
            break;
        }
        case Step::close:
            cairo_close_path(context);
            break;
        }
        // A close step carries no position of its own, so it must not overwrite the current point
        // that the next corner starts from.
        if (element.step != Step::close) {
            x = element.x;
            y = element.y;
        }
    }
}

void Layout::Line::draw(cairo_t* context, double x, double top) const {
    cairo_set_source_rgb(context, colour.red, colour.green, colour.blue);
    // The text is placed by its baseline, which lies one ascent below the top of the line.
    line.draw(context, x, top + ascent);
}

// s refers to the settings inside this object's own input, not to the parameter that was moved
// from. This relies on input being declared before s, width and height, since members are
// initialised in declaration order.
Layout::Layout(ExportInput exportInput)
    : input(std::move(exportInput)), s(input.settings), width(pageWidth(input.settings.paper)),
      height(pageHeight(input.settings.paper)) {
    auto number = [this](const std::string& id) {
        // Fingerprints are numbered at first sight, and those without a file record are skipped.
        // Items with file A and attachment B, then A and C, give A = 1, B = 2, C = 3.
        if (sourceNumbers_.contains(id) || !input.files.contains(id)) {
            return;
        }
        sourceOrder_.push_back(id);
        sourceNumbers_.emplace(id, static_cast<int>(sourceOrder_.size()));
    };
    for (const Evidence& item : input.items) {
        number(item.fileID);
        if (item.attachmentID) {
            number(*item.attachmentID);
        }
    }
}

std::string Layout::redact(std::string_view text) const {
    if (s.hiddenText.empty()) {
        return std::string(text);
    }
    // The text alone is enough as a key, because the hidden phrases cannot change while the layout
    // exists.
    std::string key(text);
    auto found = redacted_.find(key);
    if (found == redacted_.end()) {
        std::string redacted = Importer::redact(text, s.hiddenText);
        found = redacted_.emplace(std::move(key), std::move(redacted)).first;
    }
    return found->second;
}

std::string Layout::dateText(std::string_view pattern, Date date) {
    auto& texts = dateTexts_[std::string(pattern)];
    auto found = texts.find(date);
    if (found == texts.end()) {
        found = texts.emplace(date, Importer::formatter(pattern).format(date)).first;
    }
    return found->second;
}

platform::Font Layout::font(double size, bool bold, bool italic) {
    const auto key = std::make_tuple(size, bold, italic);
    auto found = fonts_.find(key);
    if (found == fonts_.end()) {
        found = fonts_.emplace(key, typesetter_.font(size, bold, italic)).first;
    }
    return found->second;
}

std::vector<Layout::Line> Layout::lines(std::string_view text, double size, double wrapWidth, Colour colour,
                                        bool bold, bool italic) {
    std::string key(text);
    key.push_back('\0');
    // The key is the text followed by the raw bytes of its measures, so the same text in another
    // size, width or style is typeset separately. Colour is left out on purpose, as it does not
    // affect line breaks.
    const double measures[] = {size, wrapWidth, bold ? 1.0 : 0.0, italic ? 1.0 : 0.0};
    key.append(reinterpret_cast<const char*>(measures), sizeof measures);
    auto found = typeset_.find(key);
    if (found == typeset_.end()) {
        const platform::Font typeface = font(size, bold, italic);
        const double spacing = std::max(typeface.leading(), size / 4);
        std::vector<Line> typeset;
        std::size_t start = 0;
        // The loop runs once more after the last newline: "a\n" gives "a" and a blank line, and an
        // empty text gives one blank line.
        while (true) {
            const std::size_t end = text.find('\n', start);
            std::string_view paragraph =
                text.substr(start, end == std::string_view::npos ? text.npos : end - start);
            if (paragraph.empty()) {
                paragraph = " ";
            }
            for (platform::TextLine& line : typesetter_.lines(paragraph, typeface, wrapWidth)) {
                Line measured;
                measured.width = line.width();
                measured.ascent = line.ascent();
                measured.height = std::ceil(line.ascent() + line.descent() + spacing);
                // Moved last, after the measures have been read from the line.
                measured.line = std::move(line);
                typeset.push_back(std::move(measured));
            }
            if (end == std::string_view::npos) {
                break;
            }
            start = end + 1;
        }
        found = typeset_.emplace(std::move(key), std::move(typeset)).first;
    }
    // Works on a copy, so neither the colour set here nor callers that move lines out can disturb
    // the cached entry.
    std::vector<Line> result = found->second;
    for (Line& line : result) {
        line.colour = colour;
    }
    return result;
}

std::vector<Piece> Layout::paragraph(std::string_view text, double size, Colour colour, bool bold,
                                     bool italic, double align, double spaceAfter) {
    std::vector<Line> typeset = lines(text, size, columnWidth(), colour, bold, italic);
    std::vector<Piece> pieces;
    pieces.reserve(typeset.size());
    for (Line& line : typeset) {
        Piece piece;
        piece.height = line.height;
        const double x = margin + align * (columnWidth() - line.width);
        piece.draw = [line = std::move(line), x](cairo_t* context, double top) {
            line.draw(context, x, top);
        };
        pieces.push_back(std::move(piece));
    }
    if (!pieces.empty()) {
        pieces.back().height += spaceAfter;
    }
    return pieces;
}

Piece Layout::spacer(double spaceHeight) const {
    Piece piece;
    piece.height = spaceHeight;
    // An empty function is set because calling a std::function without a target throws.
    piece.draw = [](cairo_t*, double) {};
    return piece;
}

Path Layout::slice(const Rect& rect, bool roundTop, bool roundBottom) const {
    const double r = kBubbleRadius;
    const double left = rect.x;
    const double right = rect.x + rect.width;
    const double top = rect.y;
    const double bottom = rect.y + rect.height;
    using Step = Path::Step;
    Path path;
    auto add = [&path](Step step, double x, double y, double cornerX = 0, double cornerY = 0,
                       double radius = 0) {
        path.elements.push_back({step, x, y, cornerX, cornerY, radius});
    };
    // The outline runs from the lower left corner up, across the top and down the right side. Ends
    // that are not rounded stay square, so consecutive slices join into one box.
    add(Step::move, left, roundBottom ? bottom - r : bottom);
    add(Step::line, left, roundTop ? top + r : top);
    if (roundTop) {
        add(Step::corner, left + r, top, left, top, r);
        add(Step::line, right - r, top);
        add(Step::corner, right, top + r, right, top, r);
    } else {
        add(Step::line, right, top);
    }
    add(Step::line, right, roundBottom ? bottom - r : bottom);
    if (roundBottom) {
        add(Step::corner, right - r, bottom, right, bottom, r);
        add(Step::line, left + r, bottom);
        add(Step::corner, left, bottom - r, left, bottom, r);
    } else {
        add(Step::line, left, bottom);
    }
    add(Step::close, 0, 0);
    return path;
}

} // namespace orvanta
