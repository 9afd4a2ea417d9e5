// The page layout of one evidence PDF: pieces, typesetting, pagination and the written pages.
#pragma once

#include "model/Records.h"
#include "model/Settings.h"
#include "pdf/ExportInput.h"
#include "platform/PdfDocument.h"
#include "platform/Pictures.h"
#include "platform/Typesetter.h"

#include <cairo.h>

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace orvanta {

// A colour of the page; gray when the three components are equal.
struct Colour {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const Colour&) const = default;
};

// The unit of pagination. Positions are points from the page's top-left corner, y growing downwards.
struct Piece {
    double height = 0;
    // Starts on the same page as the following piece (chains run on while the next keeps too).
    bool keepWithNext = false;
    // Starts a new page unless the current page is still empty.
    bool breakBefore = false;
    // Key whose 1-based page number pagination records.
    std::optional<std::string> marker;
    // Draws the piece into the page; top is the distance of the piece's top from the page top.
    std::function<void(cairo_t* context, double top)> draw;
};

// A rectangle in page coordinates: x from the left edge, y the distance of its top from the page top.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// An outline in page coordinates. A corner goes from the current point round the corner point towards
// the end point, as an arc of the given radius tangent to both edges.
struct Path {
    enum class Step { move, line, corner, close };
    struct Element {
        Step step = Step::move;
        double x = 0; // end point
        double y = 0;
        double cornerX = 0;
        double cornerY = 0;
        double radius = 0;
    };
    std::vector<Element> elements;

    // Replaces the context's current path with this one.
    void apply(cairo_t* context) const;
};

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
        void draw(cairo_t* context, double x, double top) const;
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

    // Copies the input, fixes the page size and numbers the source files.
    explicit Layout(ExportInput input);
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    const ExportInput input;
    const Settings& s;
    // Page width W and height H in points: 595 × 842 (A4) or 612 × 792 (US Letter).
    const double width;
    const double height;
    // Width of the text column, from x = 50 to x = W − 50.
    double columnWidth() const { return width - 2 * margin; }

    // 1-based number of each numbered fingerprint, and the fingerprints in number order.
    const std::unordered_map<std::string, int>& sourceNumbers() const { return sourceNumbers_; }
    const std::vector<std::string>& sourceOrder() const { return sourceOrder_; }

    // Building blocks.
    platform::Font font(double size, bool bold, bool italic);
    // The text split at every "\n" (an empty paragraph stands as one blank line), each paragraph broken
    // to the width.
    std::vector<Line> lines(std::string_view text, double size, double width, Colour colour, bool bold,
                            bool italic);
    // One piece per line across the column; align 0 left, 0.5 centred, 1 right; spaceAfter is added to
    // the last line.
    std::vector<Piece> paragraph(std::string_view text, double size, Colour colour, bool bold, bool italic,
                                 double align, double spaceAfter);
    Piece spacer(double height) const;
    // Outline of one line of a chat bubble: rounded (radius 9) at its top and/or bottom corners.
    Path slice(const Rect& rect, bool roundTop, bool roundBottom) const;

    // Cover, timeline and appendix composed and cut into pages; the cover's contents rows show the
    // numbers of contentsPages.
    Pagination paginate(const std::map<std::string, int>& contentsPages);
    // Cuts a sequence of pieces into pages (never splitting a piece).
    Pagination pages(std::vector<Piece> pieces) const;
    // Writes the pages with the running header, rule and footer. Throws EvidenceError.
    std::string render(const std::vector<Page>& pages);

    // Composition.
    struct Section {
        std::string key;
        std::string title;
        std::vector<Evidence> items;
    };
    std::vector<Piece> cover(const std::map<std::string, int>& contentsPages);
    // Made once per layout (they depend on the input only) and shared by both passes.
    const std::vector<Section>& sections();
    std::vector<Piece> timeline();
    Piece daySeparator(std::string_view day);
    static std::vector<std::string> months(const std::vector<Evidence>& items);
    static std::string stats(const std::vector<Evidence>& items);

    // Items.
    std::vector<Piece> render(const Evidence& item);
    std::string sourceLabel(const Evidence& item) const;
    Piece meta(std::string_view text, bool right);
    std::vector<Piece> bubble(std::string_view text, bool mine);
    std::vector<Piece> card(std::string_view title, std::string_view body);

    // Pictures and document pages. preparePictures runs once per export before the first pagination: it
    // plans every picture's size from its file's header and starts making the pictures, in parallel and
    // in document order; the pieces take the planned sizes, and drawing waits for each picture in turn.
    // Both passes and the render share them.
    void preparePictures();
    // Its two steps, in either order: the sizes planned from the files' headers, and the pictures
    // started.
    void planPictures();
    void startPictures();
    // After render: whether every picture came out as planned. If not, the plan becomes the pictures as
    // they came out, and the document is to be laid out and rendered again.
    bool picturesAsPlanned();
    // A picture scaled into maxWidth × maxHeight points, flush left (align 0) or right (align 1) in the
    // column, with the boxes blacked out; none when the file gives no picture.
    std::optional<Piece> imagePiece(const std::filesystem::path& file, double align, double maxWidth,
                                    double maxHeight, const std::vector<TextBox>& mask);
    // The recognised lines of a screenshot that hold a hidden phrase.
    std::vector<TextBox> hiddenBoxes(const Evidence& item) const;
    // The first page of a PDF document; none when it cannot be read.
    std::optional<Piece> documentPiece(const std::filesystem::path& file);

    // A picture as it goes onto the page: its JPEG bytes, or its pixels when encoding failed.
    struct PagePicture {
        int width = 0; // pixels
        int height = 0;
        std::shared_ptr<const std::string> jpeg;
        std::optional<platform::Picture> pixels;
    };
    // The file's first image, upright, at most maxPixels on its longer side; none when it does not decode.
    static std::optional<platform::Picture> thumbnail(const std::filesystem::path& file, int maxPixels);
    // The picture with every box (fractions, origin at the lower left) blacked out, grown by 4 pixels
    // left and right and 3 at the top and bottom; the picture itself when there are none or that fails.
    static platform::Picture masked(const platform::Picture& picture, const std::vector<TextBox>& boxes);
    // The picture encoded as JPEG at quality 0.8.
    static PagePicture jpeg(const platform::Picture& picture);
    // Drawn size of a source of width × height (pixels or points) within maxWidth × maxHeight points: at
    // most 1.5 points per unit, rounded down to whole points.
    struct DrawnSize {
        double width = 0;
        double height = 0;
    };
    static DrawnSize drawnSize(double width, double height, double maxWidth, double maxHeight);

    // Appendix.
    std::vector<Piece> appendix();

    // Redacts with the hidden phrases of the settings.
    std::string redact(std::string_view text) const;
    // The date printed in the pattern by Importer's formatter.
    std::string dateText(std::string_view pattern, Date date);

private:
    static std::shared_ptr<const PagePicture> makePicture(const std::filesystem::path& file,
                                                          const std::vector<TextBox>& mask);
    struct DocumentPage {
        std::shared_ptr<const platform::PdfDocument> document;
        platform::PdfDocument::PageSize size;
    };
    std::optional<DocumentPage> documentPage(const std::filesystem::path& file);
    // One piece per line on a filled box of the given width, its ends rounded: padding above the first
    // line and below the last, lines drawn inset from the box's left edge, 6 more below the last of the
    // first titleLines lines.
    std::vector<Piece> filledSlices(std::vector<Line> typeset, double left, double boxWidth,
                                    const Colour& fill, double padding, double inset, std::size_t titleLines);

    std::unordered_map<std::string, int> sourceNumbers_;
    std::vector<std::string> sourceOrder_;
    std::optional<std::vector<Section>> sections_;
    // Both passes print and redact the same texts: each is made once.
    std::unordered_map<std::string, std::unordered_map<Date, std::string>> dateTexts_;
    mutable std::unordered_map<std::string, std::string> redacted_;

    platform::Typesetter typesetter_;
    std::map<std::tuple<double, bool, bool>, platform::Font> fonts_;
    // Typeset texts by text, size, width and style: the second pass and repeated texts reuse them.
    std::unordered_map<std::string, std::vector<Line>> typeset_;
    // Pictures by file and mask, made once per export: the size planned from the file's header (none:
    // the file gives no picture) and the picture as it came out (null: none). Set when a piece found its
    // picture other than planned.
    struct PictureSlot {
        std::optional<platform::PixelSize> planned;
        std::shared_future<std::shared_ptr<const PagePicture>> made;
    };
    std::unordered_map<std::string, PictureSlot> pictures_;
    struct PictureJob;
    void collectPictures();
    std::shared_ptr<std::vector<PictureJob>> pictureJobs_;
    bool picturesPlanned_ = false;
    bool picturesStarted_ = false;
    std::shared_ptr<bool> pictureMissed_ = std::make_shared<bool>(false);
    // First pages of documents by file.
    std::unordered_map<std::string, std::optional<DocumentPage>> documents_;
    // The threads that make the prepared pictures while pagination waits for each in turn; asked to stop
    // and joined when the layout goes away.
    std::vector<std::jthread> pictureMakers_;
};

} // namespace orvanta
