/*
 * Makes the pictures of the document and the pieces that show them, spreading the slow work over
 * worker threads. One job is collected per distinct picture and per document page to be checked;
 * the jobs start at once, while picture sizes are read from the file headers so that layout need
 * not wait. A piece's drawing function waits for its own job when the page is written. A picture
 * whose real size differs from the planned one is left out and noted, and asPlanned() then
 * corrects the plans so that the caller can lay the document out again.
 */
#include "pdf/PicturePieces.h"

#include "pdf/HiddenBoxes.h"
#include "platform/Jobs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace orvanta {

namespace {

// Making a picture and planning its size must use the same limit, or the two sizes would disagree
// and force another layout.
constexpr int kMaxPixels = 1600;
constexpr double kJpegQuality = 0.8;

// The key of a picture with its mask: the path, then every box exactly.
std::string pictureKey(const std::filesystem::path& file, const std::vector<TextBox>& mask) {
    std::string key = file.string();
    for (const TextBox& box : mask) {
        char numbers[128];
        // Hexadecimal floating point writes each value exactly, so boxes that differ in the last
        // bit get different keys. The buffer has room for four numbers at their longest, about 24
        // characters each.
        std::snprintf(numbers, sizeof numbers, "\n%a %a %a %a", box.x, box.y, box.width, box.height);
        key += numbers;
    }
    return key;
}

void roundedRectangle(platform::Canvas& canvas, double x, double y, double width, double height,
                      double radius) {
    // Limited to half of each side, so opposite corners cannot overlap: a rectangle 8 high asked
    // for radius 6 gets 4.
    const double r = std::min({radius, width / 2, height / 2});
    const double quarter = std::numbers::pi / 2;
    canvas.newSubPath();
    // The corners follow clockwise from the top right; y grows downwards, so -quarter points up
    // and 0 to the right.
    canvas.arc(x + width - r, y + r, r, -quarter, 0);
    canvas.arc(x + width - r, y + height - r, r, 0, quarter);
    canvas.arc(x + r, y + height - r, r, quarter, 2 * quarter);
    canvas.arc(x + r, y + r, r, 2 * quarter, 3 * quarter);
    canvas.closePath();
}

void setColour(platform::Canvas& canvas, const Colour& colour) {
    canvas.setColour(colour.red, colour.green, colour.blue);
}

} // namespace

// The smallest of the three factors wins, so the shape is kept and small pictures grow by half at
// most. A picture of 1600 by 1200 in a 300 by 400 box becomes 300 by 225; one of 200 by 100 in a
// large box becomes 300 by 150. Sides of 1 or less skip the division, which avoids dividing by
// zero. Rounding down can give 0 for a very thin picture, so the drawing functions check for that.
Pictures::DrawnSize Pictures::drawnSize(double width, double height, double maxWidth, double maxHeight) {
    const double scale =
        std::min({width > 1 ? maxWidth / width : maxWidth, height > 1 ? maxHeight / height : maxHeight, 1.5});
    return {std::floor(width * scale), std::floor(height * scale)};
}

std::optional<platform::Picture> Pictures::thumbnail(const std::filesystem::path& file, int maxPixels) {
    return platform::thumbnail(file, maxPixels, platform::kMostSourcePixels);
}

platform::Picture Pictures::masked(const platform::Picture& picture, const std::vector<TextBox>& boxes) {
    if (boxes.empty()) {
        return picture;
    }
    const double width = picture.width();
    const double height = picture.height();
    std::vector<platform::PixelRect> rects;
    for (const TextBox& box : boxes) {
        // Boxes are fractions of the picture, widened by 4 pixels on the left and right and by 3
        // above and below. At a width of 1600, x = 0.1 and width = 0.25 give a rectangle from 156
        // that is 408 wide.
        rects.push_back(
            {box.x * width - 4, box.y * height - 3, box.width * width + 8, box.height * height + 6});
    }
    std::optional<platform::Picture> covered = platform::blackedOut(picture, rects);
    return covered ? *covered : picture;
}

Pictures::PagePicture Pictures::jpeg(const platform::Picture& picture) {
    PagePicture page{picture.width(), picture.height(), nullptr, std::nullopt};
    if (std::optional<std::string> bytes = platform::jpeg(picture, kJpegQuality)) {
        page.jpeg = std::make_shared<const std::string>(std::move(*bytes));
    } else {
        // When encoding fails the pixels are kept, so a picture that was made holds one of the two
        // forms.
        page.pixels = picture;
    }
    return page;
}

std::shared_ptr<const Pictures::PagePicture> Pictures::makePicture(const std::filesystem::path& file,
                                                                   const std::vector<TextBox>& mask) {
    std::optional<platform::Picture> image = thumbnail(file, kMaxPixels);
    if (!image) {
        return nullptr;
    }
    // Masking works on pixels and therefore has to come before the JPEG is made.
    return std::make_shared<const PagePicture>(jpeg(masked(*image, mask)));
}

// Null means that no hidden phrase was found on the first page and the page may be drawn as it is.
// A phrase gives a non-null result even when the page could not be turned into a picture; that
// result then has neither JPEG nor pixels.
std::shared_ptr<const Pictures::PagePicture> Pictures::documentPicture(const platform::PdfDocument& document,
                                                                       const HiddenPhrases& phrases) {
    std::string text = document.pageText(0);
    std::string spaced; // with every run of white space a single space, so phrases across lines count
    bool space = false;
    for (char c : text) {
        const bool white = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        // A run adds its space at its first character: "Anna \n Lee" becomes "Anna Lee". Other
        // bytes pass unchanged, so UTF-8 sequences stay whole.
        if (white && !space) {
            spaced.push_back(' ');
        } else if (!white) {
            spaced.push_back(c);
        }
        space = white;
    }
    // The text is also searched as extracted, since a phrase may itself contain white space that
    // the collapsed form has lost.
    if (!phrases.foundIn(text) && !phrases.foundIn(spaced)) {
        return nullptr;
    }
    // As a picture no text of the page stays in the file; one that cannot be drawn is left blank.
    std::optional<platform::Picture> page = document.pagePicture(0, kMaxPixels);
    return std::make_shared<const PagePicture>(page ? jpeg(*page) : PagePicture{});
}

// The jobs and what they need, held by shared pointer so that drawing functions can still reach
// their pictures apart from the Pictures object. Once running is set, jobs must not grow or
// shrink, because the workers refer to its elements by index.
struct Pictures::Making {
    struct Job {
        std::filesystem::path file;
        std::vector<TextBox> mask;
        std::string key;
        std::optional<platform::PixelSize> planned;
        std::shared_ptr<const PagePicture> picture; // once made
        // A document's first page, to be checked for hidden phrases: the picture is then that page as a
        // picture when it holds one, null when it does not.
        std::shared_ptr<const platform::PdfDocument> document = nullptr;
        bool checked = false;
    };
    std::vector<Job> jobs;
    std::stop_token stop;
    std::shared_ptr<const HiddenPhrases> hidden;
    // Last, so that it goes first: no job runs once the rest is gone.
    std::unique_ptr<platform::Jobs> running;

    // Decoding, masking and encoding are independent per picture: in document order on the shared
    // workers, so that the render finds the pictures it reaches first made first.
    void start() {
        // Starting again is harmless, so picture() can call this without knowing whether prepare()
        // ran.
        if (!running) {
            running = std::make_unique<platform::Jobs>(jobs.size(), [this](std::size_t i) {
                // A stopped job leaves its picture null and checked false, which keeps it apart
                // from a document found to hold no phrase.
                if (stop.stop_requested()) {
                    return;
                }
                Job& job = jobs[i];
                if (job.document) {
                    job.picture = documentPicture(*job.document, *hidden);
                    job.checked = true;
                } else {
                    job.picture = makePicture(job.file, job.mask);
                }
            });
        }
    }

    // The picture of job i, made here when no worker has begun it; null when it gives none.
    std::shared_ptr<const PagePicture> picture(std::size_t i) {
        start();
        return running->finish(i) ? jobs[i].picture : nullptr;
    }

    // Whether job i checked its document; waits for it like picture.
    bool checked(std::size_t i) {
        // Called just for its waiting; checked may be read only after the job has finished.
        picture(i);
        return jobs[i].checked;
    }
};

Pictures::Pictures(Layout& layout)
    : layout_(layout), hidden_(std::make_shared<const HiddenPhrases>(layout.settings.hiddenText)) {}

// Pieces may still share the jobs, so letting go of the pointer here would not end the work; it is
// cancelled explicitly.
Pictures::~Pictures() {
    if (making_ && making_->running) {
        making_->running->cancel();
    }
}

void Pictures::prepare() {
    // The pictures are started first: their sizes, read from the headers meanwhile, are all that
    // pagination needs, and the render waits only for the pictures it reaches.
    start();
    plan();
}

// Runs once and fixes the list of jobs before any of them starts. Items are visited in document
// order, and the same file with the same mask is wanted only once.
void Pictures::collect() {
    if (making_) {
        return;
    }
    making_ = std::make_shared<Making>();
    making_->stop = layout_.stopToken();
    making_->hidden = hidden_;
    auto want = [this](const std::filesystem::path& file, std::vector<TextBox> mask) {
        std::string key = pictureKey(file, mask);
        if (!pictures_.contains(key)) {
            // The slot takes the job's index before the job is appended. The key is copied here
            // and moved into the job after that, so plan() can find the slot again.
            pictures_.emplace(key, Slot{std::nullopt, making_->jobs.size(), nullptr});
            making_->jobs.push_back(
                Making::Job{file, std::move(mask), std::move(key), std::nullopt, nullptr});
        }
    };
    for (const Evidence& item : layout_.input.items) {
        if (!item.imageURL) {
            continue;
        }
        switch (item.kind) {
        case ItemKind::message:
            // Pictures of system messages get no job.
            if (!item.isSystem()) {
                want(*item.imageURL, {});
            }
            break;
        case ItemKind::photo:
        case ItemKind::video:
            want(*item.imageURL, {});
            break;
        case ItemKind::screenshot:
            want(*item.imageURL, hiddenBoxes(item, layout_.settings.hiddenText));
            break;
        case ItemKind::document:
            // documentPage() comes first because it creates the entry that at() reads below.
            // Without hidden phrases there is nothing to check, so the page needs no job.
            if (documentPage(*item.imageURL) && !hidden_->empty()) {
                // Taken by reference: documentPage() returns a copy, and a job number set on that
                // would be lost.
                std::optional<DocumentPage>& page = documents_.at(item.imageURL->string());
                // Two items with the same document share one job.
                if (!page->job) {
                    page->job = making_->jobs.size();
                    making_->jobs.push_back(
                        Making::Job{*item.imageURL, {}, "", std::nullopt, nullptr, page->document});
                }
            }
            break;
        case ItemKind::call:
        case ItemKind::email:
            break;
        }
    }
}

void Pictures::plan() {
    collect();
    if (planned_) {
        return;
    }
    planned_ = true;
    std::vector<Making::Job>& jobs = making_->jobs;
    // Runs while the workers make the pictures. This is sound because each side writes different
    // members of a job: planned here, picture and checked there. Documents are skipped, as their
    // size comes from the page itself.
    platform::parallelFor(jobs.size(), [&jobs](std::size_t i) {
        if (!jobs[i].document) {
            jobs[i].planned = platform::thumbnailSize(jobs[i].file, kMaxPixels, platform::kMostSourcePixels);
        }
    });
    for (const Making::Job& job : jobs) {
        if (!job.document) {
            // Each job without a document was given its slot under the same key in collect(), so
            // at() finds it.
            pictures_.at(job.key).planned = job.planned;
        }
    }
}

void Pictures::start() {
    collect();
    making_->start();
}

// Waits for the job when there is one; a picture made on the spot is already in its slot.
std::shared_ptr<const Pictures::PagePicture> Pictures::made(const Slot& slot) const {
    return slot.job ? making_->picture(*slot.job) : slot.picture;
}

// Compares each picture with its plan, waiting for those still being made, and replaces the plans
// that were wrong. It does not stop at the first difference, so a single further layout can work
// with all the corrected sizes. Clearing the flag at the end gives that layout a fresh start.
bool Pictures::asPlanned() {
    bool asPlanned = !*missed_;
    for (auto& [key, slot] : pictures_) {
        const std::shared_ptr<const PagePicture> picture = made(slot);
        std::optional<platform::PixelSize> size;
        if (picture) {
            size = platform::PixelSize{picture->width, picture->height};
        }
        // A picture that could not be made has no size: a plan of 1600 by 1200 then becomes empty,
        // and the next layout gets no piece for it.
        if (size != slot.planned) {
            slot.planned = size;
            asPlanned = false;
        }
    }
    *missed_ = false;
    return asPlanned;
}

std::optional<Piece> Pictures::imagePiece(const std::filesystem::path& file, double align, double maxWidth,
                                          double maxHeight, const std::vector<TextBox>& mask) {
    // Covers jobs that were started without being planned; an unplanned slot would look like an
    // unreadable picture below.
    if (making_ && !planned_) {
        plan();
    }
    std::string key = pictureKey(file, mask);
    auto found = pictures_.find(key);
    // A picture that was not collected is made here and now, so its planned size is its real one
    // and it needs no job.
    if (found == pictures_.end()) {
        std::shared_ptr<const PagePicture> picture = makePicture(file, mask);
        std::optional<platform::PixelSize> planned;
        if (picture) {
            planned = platform::PixelSize{picture->width, picture->height};
        }
        found = pictures_.emplace(std::move(key), Slot{planned, std::nullopt, std::move(picture)}).first;
    }
    if (!found->second.planned) {
        return std::nullopt;
    }
    const platform::PixelSize planned = *found->second.planned;
    const DrawnSize drawn = drawnSize(planned.width, planned.height, maxWidth, maxHeight);
    const double left = Layout::margin + align * (layout_.columnWidth() - drawn.width);
    Piece piece;
    // The 10 points below the picture are part of the piece, so pagination reserves them too.
    piece.height = drawn.height + 10;
    // Captures shared pointers and plain values but not this, so drawing does not go through the
    // Pictures object.
    piece.draw = [making = making_, job = found->second.job, made = found->second.picture, planned,
                  missed = missed_, left, drawn](platform::Canvas& canvas, double top) {
        const std::shared_ptr<const PagePicture> picture = job ? making->picture(*job) : made;
        // The space on the page was fixed from the planned size, and another picture would be
        // stretched into it. It stays empty, and the shared flag tells asPlanned().
        if (!picture || picture->width != planned.width || picture->height != planned.height) {
            *missed = true;
            return;
        }
        if (drawn.width <= 0 || drawn.height <= 0) {
            return;
        }
        canvas.save();
        roundedRectangle(canvas, left, top, drawn.width, drawn.height, 6);
        canvas.clip();
        if (picture->jpeg) {
            canvas.drawJpeg(picture->jpeg, left, top, drawn.width, drawn.height);
        } else {
            canvas.drawPixels(*picture->pixels, left, top, drawn.width, drawn.height);
        }
        // The rounded clip must be gone before the outline is stroked: the line is centred on the
        // edge, and the clip would cut off its outer half.
        canvas.restore();
        canvas.save();
        roundedRectangle(canvas, left, top, drawn.width, drawn.height, 6);
        setColour(canvas, Layout::rule);
        canvas.setLineWidth(0.5);
        canvas.stroke();
        canvas.restore();
    };
    return piece;
}

// Opens each document once and remembers failures as well, so an unreadable file is not tried
// again. A document whose first page has no size counts as unreadable.
std::optional<Pictures::DocumentPage> Pictures::documentPage(const std::filesystem::path& file) {
    auto found = documents_.find(file.string());
    if (found == documents_.end()) {
        std::optional<DocumentPage> page;
        if (std::optional<platform::PdfDocument> document = platform::PdfDocument::open(file)) {
            if (std::optional<platform::PdfDocument::PageSize> size = document->pageSize(0)) {
                page = DocumentPage{std::make_shared<const platform::PdfDocument>(std::move(*document)),
                                    *size, std::nullopt};
            }
        }
        found = documents_.emplace(file.string(), std::move(page)).first;
    }
    return found->second;
}

std::optional<Piece> Pictures::documentPiece(const std::filesystem::path& file) {
    const std::optional<DocumentPage> page = documentPage(file);
    if (!page) {
        return std::nullopt;
    }
    // A page that holds a hidden phrase goes in as a picture, made with the others or else here.
    std::shared_ptr<const PagePicture> made;
    // Without a job, the check for hidden phrases happens before the piece is returned, and its
    // result is captured below.
    if (!page->job && !hidden_->empty()) {
        made = documentPicture(*page->document, *hidden_);
    }
    const double column = layout_.columnWidth();
    // On A4 the limits are 306.9 by 360, so a page of 600 by 800 is scaled by 0.45 to 270 by 360
    // and starts at x = 162.5.
    const DrawnSize drawn = drawnSize(page->size.width, page->size.height, 0.62 * column, 360);
    const double left = Layout::margin + (column - drawn.width) / 2;
    Piece piece;
    piece.height = drawn.height + 10;
    piece.draw = [making = making_, job = page->job, made, document = page->document, left,
                  drawn](platform::Canvas& canvas, double top) {
        if (drawn.width <= 0 || drawn.height <= 0) {
            return;
        }
        std::shared_ptr<const PagePicture> picture = made;
        // With no job, a null picture means that there are no hidden phrases or that the check
        // found none, so the page keeps its vectors.
        bool vectors = !made;
        if (job) {
            picture = making->picture(*job);
            // With a job, null alone is not enough, since a stopped job gives null too. The page
            // is drawn as vectors only after its check has really run.
            vectors = !picture && making->checked(*job);
        }
        canvas.save();
        canvas.rectangle(left, top, drawn.width, drawn.height);
        // A white ground first, as a page need not paint its own background. It is also what
        // remains when none of the branches below applies.
        canvas.setColour(1, 1, 1);
        canvas.fill();
        if (vectors) {
            document->drawPage(0, canvas, left, top, drawn.width, drawn.height);
        } else if (picture && picture->jpeg) {
            canvas.drawJpeg(picture->jpeg, left, top, drawn.width, drawn.height);
        } else if (picture && picture->pixels) {
            canvas.drawPixels(*picture->pixels, left, top, drawn.width, drawn.height);
        }
        // The outline comes last so that the page's content does not cover it.
        canvas.rectangle(left, top, drawn.width, drawn.height);
        setColour(canvas, Layout::rule);
        canvas.setLineWidth(0.5);
        canvas.stroke();
        canvas.restore();
    };
    return piece;
}

} // namespace orvanta
