#include "pdf/PicturePieces.h"

#include "pdf/HiddenBoxes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <thread>

namespace orvanta {

namespace {

constexpr int kMaxPixels = 1600;
constexpr double kJpegQuality = 0.8;

// The key of a picture with its mask: the path, then every box exactly.
std::string pictureKey(const std::filesystem::path& file, const std::vector<TextBox>& mask) {
    std::string key = file.string();
    for (const TextBox& box : mask) {
        char numbers[128];
        std::snprintf(numbers, sizeof numbers, "\n%a %a %a %a", box.x, box.y, box.width, box.height);
        key += numbers;
    }
    return key;
}

void roundedRectangle(platform::Canvas& canvas, double x, double y, double width, double height,
                      double radius) {
    const double r = std::min({radius, width / 2, height / 2});
    const double quarter = std::numbers::pi / 2;
    canvas.newSubPath();
    canvas.arc(x + width - r, y + r, r, -quarter, 0);
    canvas.arc(x + width - r, y + height - r, r, 0, quarter);
    canvas.arc(x + r, y + height - r, r, quarter, 2 * quarter);
    canvas.arc(x + r, y + r, r, 2 * quarter, 3 * quarter);
    canvas.closePath();
}

void setColour(platform::Canvas& canvas, const Colour& colour) {
    canvas.setColour(colour.red, colour.green, colour.blue);
}

// Runs work(i) for every i below count on as many threads as there are cores, the calling one included.
void inParallel(std::size_t count, const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t i; (i = next++) < count;) {
            work(i);
        }
    };
    std::vector<std::jthread> threads;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    for (std::size_t t = 1; t < std::min(cores, count); ++t) {
        threads.emplace_back(run);
    }
    run();
}

} // namespace

Pictures::DrawnSize Pictures::drawnSize(double width, double height, double maxWidth, double maxHeight) {
    const double scale =
        std::min({width > 1 ? maxWidth / width : maxWidth, height > 1 ? maxHeight / height : maxHeight, 1.5});
    return {std::floor(width * scale), std::floor(height * scale)};
}

std::optional<platform::Picture> Pictures::thumbnail(const std::filesystem::path& file, int maxPixels) {
    return platform::thumbnail(file, maxPixels);
}

platform::Picture Pictures::masked(const platform::Picture& picture, const std::vector<TextBox>& boxes) {
    if (boxes.empty()) {
        return picture;
    }
    const double width = picture.width();
    const double height = picture.height();
    std::vector<platform::PixelRect> rects;
    for (const TextBox& box : boxes) {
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
    return std::make_shared<const PagePicture>(jpeg(masked(*image, mask)));
}

struct Pictures::Job {
    std::filesystem::path file;
    std::vector<TextBox> mask;
    std::string key;
    std::optional<platform::PixelSize> planned;
    std::promise<std::shared_ptr<const PagePicture>> made;
};

Pictures::Pictures(Layout& layout) : layout_(layout) {}

Pictures::~Pictures() = default;

void Pictures::prepare() {
    // The pictures are started first: their sizes, read from the headers meanwhile, are all that
    // pagination needs, and the render waits only for the pictures it reaches.
    start();
    plan();
}

void Pictures::collect() {
    if (jobs_) {
        return;
    }
    jobs_ = std::make_shared<std::vector<Job>>();
    auto want = [this](const std::filesystem::path& file, std::vector<TextBox> mask) {
        std::string key = pictureKey(file, mask);
        if (!pictures_.contains(key)) {
            Job& job = jobs_->emplace_back(Job{file, std::move(mask), key, std::nullopt, {}});
            pictures_.emplace(std::move(key), Slot{std::nullopt, job.made.get_future().share()});
        }
    };
    for (const Evidence& item : layout_.input.items) {
        if (!item.imageURL) {
            continue;
        }
        switch (item.kind) {
        case ItemKind::message:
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
            documentPage(*item.imageURL);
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
    std::vector<Job>& jobs = *jobs_;
    inParallel(jobs.size(), [&jobs](std::size_t i) {
        jobs[i].planned = platform::thumbnailSize(jobs[i].file, kMaxPixels);
    });
    for (const Job& job : jobs) {
        pictures_.at(job.key).planned = job.planned;
    }
}

void Pictures::start() {
    collect();
    if (started_) {
        return;
    }
    started_ = true;
    // Decoding, masking and encoding are independent per picture: as many at once as there are cores, in
    // document order, so that the render finds the pictures it reaches first made first.
    std::shared_ptr<std::vector<Job>> jobs = jobs_;
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    const std::size_t workers =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), jobs->size());
    for (std::size_t t = 0; t < workers; ++t) {
        makers_.emplace_back([jobs, next](std::stop_token stop) {
            for (std::size_t i; !stop.stop_requested() && (i = (*next)++) < jobs->size();) {
                Job& job = (*jobs)[i];
                try {
                    job.made.set_value(makePicture(job.file, job.mask));
                } catch (...) {
                    job.made.set_exception(std::current_exception());
                }
            }
        });
    }
}

bool Pictures::asPlanned() {
    bool asPlanned = !*missed_;
    for (auto& [key, slot] : pictures_) {
        const std::shared_ptr<const PagePicture> picture = slot.made.get();
        std::optional<platform::PixelSize> made;
        if (picture) {
            made = platform::PixelSize{picture->width, picture->height};
        }
        if (made != slot.planned) {
            slot.planned = made;
            asPlanned = false;
        }
    }
    *missed_ = false;
    return asPlanned;
}

std::optional<Piece> Pictures::imagePiece(const std::filesystem::path& file, double align, double maxWidth,
                                          double maxHeight, const std::vector<TextBox>& mask) {
    if (jobs_ && !planned_) {
        plan();
    }
    std::string key = pictureKey(file, mask);
    auto found = pictures_.find(key);
    if (found == pictures_.end()) {
        std::promise<std::shared_ptr<const PagePicture>> made;
        std::shared_ptr<const PagePicture> picture = makePicture(file, mask);
        std::optional<platform::PixelSize> planned;
        if (picture) {
            planned = platform::PixelSize{picture->width, picture->height};
        }
        made.set_value(std::move(picture));
        found = pictures_.emplace(std::move(key), Slot{planned, made.get_future().share()}).first;
    }
    if (!found->second.planned) {
        return std::nullopt;
    }
    const platform::PixelSize planned = *found->second.planned;
    const DrawnSize drawn = drawnSize(planned.width, planned.height, maxWidth, maxHeight);
    const double left = Layout::margin + align * (layout_.columnWidth() - drawn.width);
    Piece piece;
    piece.height = drawn.height + 10;
    piece.draw = [made = found->second.made, planned, missed = missed_, left, drawn](platform::Canvas& canvas,
                                                                                     double top) {
        const std::shared_ptr<const PagePicture> picture = made.get();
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

std::optional<Pictures::DocumentPage> Pictures::documentPage(const std::filesystem::path& file) {
    auto found = documents_.find(file.string());
    if (found == documents_.end()) {
        std::optional<DocumentPage> page;
        if (std::optional<platform::PdfDocument> document = platform::PdfDocument::open(file)) {
            if (std::optional<platform::PdfDocument::PageSize> size = document->pageSize(0)) {
                page =
                    DocumentPage{std::make_shared<const platform::PdfDocument>(std::move(*document)), *size};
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
    const double column = layout_.columnWidth();
    const DrawnSize drawn = drawnSize(page->size.width, page->size.height, 0.62 * column, 360);
    const double left = Layout::margin + (column - drawn.width) / 2;
    Piece piece;
    piece.height = drawn.height + 10;
    piece.draw = [document = page->document, left, drawn](platform::Canvas& canvas, double top) {
        if (drawn.width <= 0 || drawn.height <= 0) {
            return;
        }
        canvas.save();
        canvas.rectangle(left, top, drawn.width, drawn.height);
        canvas.setColour(1, 1, 1);
        canvas.fill();
        document->drawPage(0, canvas, left, top, drawn.width, drawn.height);
        canvas.rectangle(left, top, drawn.width, drawn.height);
        setColour(canvas, Layout::rule);
        canvas.setLineWidth(0.5);
        canvas.stroke();
        canvas.restore();
    };
    return piece;
}

} // namespace orvanta
