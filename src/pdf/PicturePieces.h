// Pictures and document pages in the PDF: every picture of an export planned from its file's header and
// made once (decoded, masked, encoded as JPEG) in parallel, and the pieces that draw them.
#pragma once

#include "model/Records.h"
#include "pdf/HiddenBoxes.h"
#include "pdf/Layout.h"
#include "pdf/Piece.h"
#include "platform/PdfDocument.h"
#include "platform/Pictures.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvanta {

class Pictures {
public:
    // The pictures of the layout's items.
    explicit Pictures(Layout& layout);
    ~Pictures();
    Pictures(const Pictures&) = delete;
    Pictures& operator=(const Pictures&) = delete;

    // Runs once per export before the first pagination: plans every picture's size from its file's header
    // and starts making the pictures, in parallel and in document order; the pieces take the planned
    // sizes, and drawing waits for each picture in turn. Both passes and the render share them.
    void prepare();
    // Its two steps, in either order: the sizes planned from the files' headers, and the pictures
    // started.
    void plan();
    void start();
    // After the pages are written: whether every picture came out as planned. If not, the plan becomes
    // the pictures as they came out, and the document is to be laid out and written again.
    bool asPlanned();

    // A picture scaled into maxWidth × maxHeight points, flush left (align 0) or right (align 1) in the
    // column, with the boxes blacked out; none when the file gives no picture.
    std::optional<Piece> imagePiece(const std::filesystem::path& file, double align, double maxWidth,
                                    double maxHeight, const std::vector<TextBox>& mask);
    // The first page of a PDF document; none when it cannot be read. A page whose text holds a hidden
    // phrase is drawn as a picture, so that none of its text stays in the file; any other as vectors.
    std::optional<Piece> documentPiece(const std::filesystem::path& file);

    // A picture as it goes onto the page: its JPEG bytes, or its pixels when encoding failed.
    struct PagePicture {
        int width = 0; // pixels
        int height = 0;
        std::shared_ptr<const std::string> jpeg;
        std::optional<platform::Picture> pixels;
    };
    // The file's first image, upright, at most maxPixels on its longer side; none when it does not decode
    // or holds more than 200 megapixels.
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

private:
    static std::shared_ptr<const PagePicture> makePicture(const std::filesystem::path& file,
                                                          const std::vector<TextBox>& mask);
    static std::shared_ptr<const PagePicture> documentPicture(const platform::PdfDocument& document,
                                                              const HiddenPhrases& phrases);
    struct DocumentPage {
        std::shared_ptr<const platform::PdfDocument> document;
        platform::PdfDocument::PageSize size;
        // The job that checks the page for hidden phrases, when there are any.
        std::optional<std::size_t> job;
    };
    std::optional<DocumentPage> documentPage(const std::filesystem::path& file);
    void collect();

    // The prepared pictures, made by jobs on the shared workers; the pieces that draw them share it.
    struct Making;
    // A picture by file and mask, made once per export: the size planned from the file's header (none:
    // the file gives no picture), and the job that makes it, or the picture made at once when the piece
    // asked for it first (null: none).
    struct Slot {
        std::optional<platform::PixelSize> planned;
        std::optional<std::size_t> job;
        std::shared_ptr<const PagePicture> picture;
    };
    std::shared_ptr<const PagePicture> made(const Slot& slot) const;

    Layout& layout_;
    std::shared_ptr<const HiddenPhrases> hidden_;
    std::unordered_map<std::string, Slot> pictures_;
    std::shared_ptr<Making> making_;
    bool planned_ = false;
    // Set when a piece found its picture other than planned.
    std::shared_ptr<bool> missed_ = std::make_shared<bool>(false);
    // First pages of documents by file.
    std::unordered_map<std::string, std::optional<DocumentPage>> documents_;
};

} // namespace orvanta
