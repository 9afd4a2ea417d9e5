// The page layout of one evidence PDF: the building blocks of its pieces, their pagination and the
// written pages with the running header and footer.
#pragma once

#include "model/Records.h"
#include "model/Settings.h"
#include "pdf/ExportInput.h"
#include "pdf/Piece.h"
#include "platform/Canvas.h"
#include "platform/Typesetter.h"

#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace orvanta {

class Layout {
public:
    struct Placed {
        Piece piece;
        double top = 0;
    };
    using Page = std::vector<Placed>;
    struct Pagination {
        std::vector<Page> pages;
        // Marker key to 1-based page number.
        std::map<std::string, int> markers;
    };

    // One typeset line with its measures and colour.
    struct Line {
        platform::TextLine line;
        double width = 0;
        double ascent = 0;
        // ascent + descent + the larger of the font's leading and a quarter of the size, rounded up.
        double height = 0;
        Colour colour;
        // Draws the line with its left end at x and its top `top` points below the page top.
        void draw(platform::Canvas& canvas, double x, double top) const;
    };

    // Process-wide colours, never changed.
    static constexpr Colour ink{0.08, 0.08, 0.08};
    static constexpr Colour muted{0.4, 0.4, 0.4};
    static constexpr Colour rule{0.8, 0.8, 0.8};
    static constexpr Colour incomingFill{0.92, 0.92, 0.92};
    static constexpr Colour outgoingFill{0.86, 0.92, 1.0};

    static constexpr double margin = 50;
    // Content band: from contentTop down to the page height less bottomMargin.
    static constexpr double contentTop = 76;
    static constexpr double bottomMargin = 72;

    // Copies the input, fixes the page size and numbers the source files. The stop token is the export's:
    // the parts that compose and write the document ask it between their steps.
    explicit Layout(ExportInput input, std::stop_token stop = {});
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    const ExportInput input;
    const Settings& settings;
    // Page width W and height H in points: 595 × 842 (A4) or 612 × 792 (US Letter).
    const double width;
    const double height;
    // Width of the text column, from x = 50 to x = W − 50.
    double columnWidth() const { return width - 2 * margin; }

    // Throws Stopped once the export was asked to stop.
    void stopIfRequested() const;
    const std::stop_token& stopToken() const { return stop_; }

    // 1-based number of each numbered fingerprint, and the fingerprints in number order.
    const std::unordered_map<std::string, int>& sourceNumbers() const { return sourceNumbers_; }
    const std::vector<std::string>& sourceOrder() const { return sourceOrder_; }

    // Building blocks.
    platform::Font font(double size, bool bold, bool italic);
    // The text split at every "\n" (an empty paragraph stands as one blank line), each paragraph broken
    // to the width, in its own direction or left to right (the lines the program composes). Throws
    // EvidenceError when a text cannot be laid out whole.
    using Direction = platform::Direction;
    std::vector<Line> lines(std::string_view text, double size, double width, Colour colour, bool bold,
                            bool italic, Direction direction = Direction::natural);
    // One piece per line across the column; align 0 left, 0.5 centred, 1 right; spaceAfter is added to
    // the last line.
    std::vector<Piece> paragraph(std::string_view text, double size, Colour colour, bool bold, bool italic,
                                 double align, double spaceAfter, Direction direction = Direction::natural);

    // Text from outside (a name, a file name, a title) inside a line the program composes, isolated so
    // that it reads in its own direction and leaves the rest of the line in its order (as it is when it
    // holds nothing that could reorder the line).
    static std::string isolated(std::string_view text);
    // A part of a composed line: the program's own text, or text from outside.
    struct Span {
        std::string text;
        bool outside = false;
    };
    // The spans as one left-to-right line of at most `width`: whole when they fit, else cut at a
    // character boundary and ended with "…".
    Line ellipsized(const std::vector<Span>& spans, double size, double width, Colour colour, bool bold,
                    bool italic);
    // before + outside + after as one left-to-right line of at most `width`: when it does not fit, the
    // outside text is shortened in its middle with "…" and the rest stays whole.
    Line shortened(std::string_view before, std::string_view outside, std::string_view after, double size,
                   double width, Colour colour, bool bold, bool italic);

    Piece spacer(double height) const;
    // Outline of one line of a chat bubble: rounded (radius 9) at its top and/or bottom corners.
    Path slice(const Rect& rect, bool roundTop, bool roundBottom) const;

    // Cuts a sequence of pieces into pages (never splitting a piece).
    Pagination pages(std::vector<Piece> pieces) const;
    // Writes the pages with the running header, rule and footer. Throws EvidenceError.
    std::string write(const std::vector<Page>& pages);

    // Redacts with the hidden phrases of the settings.
    std::string redact(std::string_view text) const;
    // The date printed in the pattern by Importer's formatter.
    std::string dateText(std::string_view pattern, Date date);

private:
    std::stop_token stop_;
    std::unordered_map<std::string, int> sourceNumbers_;
    std::vector<std::string> sourceOrder_;
    // Both passes print and redact the same texts: each is made once.
    std::unordered_map<std::string, std::unordered_map<Date, std::string>> dateTexts_;
    mutable std::unordered_map<std::string, std::string> redacted_;

    // The text typeset afresh, without keeping it.
    std::vector<Line> typeset(std::string_view text, double size, double width, bool bold, bool italic,
                              Direction direction);
    // Whether the text takes a single line at that width and style.
    bool fitsOneLine(std::string_view text, double size, double width, bool bold, bool italic);
    // The one line of text(kept) for the largest kept of at most `most` whose text fits the width
    // (text(0) when none does): text(kept) must grow with kept.
    Line longestFitting(std::size_t most, const std::function<std::string(std::size_t)>& text, double size,
                        double width, Colour colour, bool bold, bool italic);

    platform::Typesetter typesetter_;
    std::map<std::tuple<double, bool, bool>, platform::Font> fonts_;
    // Typeset texts by text, size, width and style: the second pass and repeated texts reuse them.
    std::unordered_map<std::string, std::vector<Line>> typeset_;
};

} // namespace orvanta
