#include "pdf/SizeSplit.h"

#include "model/Records.h"
#include "platform/PdfPageRuns.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace orvanta::PDFExporter {

namespace {

// Finds the longest run from `start` whose document fits. A run's size only grows as pages join it, so
// the greedy run ends before the first count that does not fit: the search keeps the largest count known
// to fit and the smallest known not to, and picks the counts to serialise from the estimated sizes of
// the pages, corrected by the last serialisation. When the estimates keep missing it bisects.
class RunSearch {
public:
    RunSearch(platform::PdfPageRuns& runs, std::int64_t maxBytes) : runs_(runs), maxBytes_(maxBytes) {}

    std::string part(std::size_t start) {
        start_ = start;
        fit_ = 1;
        fitBytes_.reset();
        over_ = runs_.pageCount() - start + 1;
        int misses = 0;
        while (over_ - fit_ > 1) {
            std::size_t count;
            bool expectFits = true;
            if (misses >= 3) {
                count = over_ > remaining() ? std::min(2 * fit_, remaining()) : fit_ + (over_ - fit_) / 2;
            } else if (const std::size_t predicted = predictedEnd(); predicted > fit_) {
                count = predicted;
            } else {
                // The run should end here: its bytes are needed anyway, and the next page may be known
                // to overflow without writing it.
                if (!fitBytes_) {
                    fitBytes_ = serialise(fit_);
                }
                if (static_cast<std::int64_t>(fitBytes_->size()) + runs_.addedAtLeast(start_, fit_) >
                    maxBytes_) {
                    over_ = fit_ + 1;
                    break;
                }
                count = fit_ + 1;
                expectFits = false;
            }
            std::string bytes = serialise(count);
            const bool fits = static_cast<std::int64_t>(bytes.size()) <= maxBytes_;
            if (fits) {
                fit_ = count;
                fitBytes_ = std::move(bytes);
            } else {
                over_ = count;
            }
            if (fits != expectFits) {
                ++misses;
            }
        }
        if (!fitBytes_) {
            fitBytes_ = serialise(fit_);
        }
        return std::move(*fitBytes_);
    }

    std::size_t length() const { return fit_; }

private:
    std::size_t remaining() const { return runs_.pageCount() - start_; }

    // The largest count below over_ whose corrected estimate fits, at least fit_.
    std::size_t predictedEnd() {
        std::size_t count = fit_;
        while (count + 1 < over_ && static_cast<double>(runs_.estimate(start_, count + 1)) * ratio_ <=
                                        static_cast<double>(maxBytes_)) {
            ++count;
        }
        return count;
    }

    std::string serialise(std::size_t count) {
        std::string bytes = runs_.serialise(start_, count);
        ratio_ = static_cast<double>(bytes.size()) / static_cast<double>(runs_.estimate(start_, count));
        return bytes;
    }

    platform::PdfPageRuns& runs_;
    std::int64_t maxBytes_;
    double ratio_ = 1.0; // serialised bytes per estimated byte, from the last serialisation
    std::size_t start_ = 0;
    std::size_t fit_ = 1;
    std::optional<std::string> fitBytes_;
    std::size_t over_ = 1;
};

} // namespace

std::vector<std::string> split(std::string_view pdf, std::int64_t maxBytes) {
    if (static_cast<std::int64_t>(pdf.size()) <= maxBytes) {
        return {std::string(pdf)};
    }
    std::unique_ptr<platform::PdfPageRuns> runs;
    try {
        runs = std::make_unique<platform::PdfPageRuns>(pdf);
    } catch (const std::exception&) {
        throw EvidenceError("Could not reopen the PDF to split it.");
    }
    std::vector<std::string> parts;
    RunSearch search(*runs, maxBytes);
    for (std::size_t start = 0; start < runs->pageCount(); start += search.length()) {
        parts.push_back(search.part(start));
    }
    return parts;
}

} // namespace orvanta::PDFExporter
