/*
 * Cuts runs of consecutive pages out of one PDF, writes each as a PDF of its own, and predicts a
 * run's size without writing it. The constructor parses the source and lists its pages, which the
 * other methods draw on. Two caches, one for writing and one for sizes, each serve a single first
 * page: calls that vary only the count reuse earlier work, and another first page starts that
 * cache afresh. Since these calls change the caches, they must not overlap on one object.
 */
#include "platform/PdfPageRuns.h"

#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <set>
#include <stdexcept>
#include <vector>

namespace orvanta::platform {

namespace {

// Fixed parts of a written document (header, catalog, page tree, trailer) and of each object.
constexpr std::int64_t kDocumentOverhead = 300;
constexpr std::int64_t kPerPageOverhead = 8;
constexpr std::int64_t kObjectOverhead = 36;
constexpr std::int64_t kStreamOverhead = 60;

// Streams qpdf writes as they are: already compressed with Flate (it does not recompress them) or
// encoded for images (it does not decode those).
bool writtenUnchanged(QPDFObjectHandle dict) {
    // A filter given as an array counts as not unchanged, even with one entry, and so does a
    // missing filter. That errs low, as the lower bound of addedAtLeast() needs; estimate() counts
    // such streams all the same.
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (!filter.isName()) {
        return false;
    }
    const std::string name = filter.getName();
    if (name == "/DCTDecode") {
        return true;
    }
    return name == "/FlateDecode" && dict.getKey("/DecodeParms").isNull();
}

} // namespace

struct PdfPageRuns::Source {
    QPDF pdf;
    std::vector<QPDFObjectHandle> pages;
};

// The destination document of the current run; its page tree holds the first `inTree` copies.
struct PdfPageRuns::Run {
    std::size_t first = 0;
    QPDF pdf;
    std::vector<QPDFObjectHandle> copies;
    std::size_t inTree = 0;
};

// The objects that the pages from `first` use, page by page.
struct PdfPageRuns::Usage {
    std::size_t first = 0;
    std::set<QPDFObjGen> seen;
    std::vector<std::int64_t> cumulative; // estimated bytes of the objects of the first k + 1 pages
    std::vector<std::int64_t> unchanged;  // bytes of streams page k adds that are written unchanged
};

PdfPageRuns::PdfPageRuns(std::string_view pdf) : source_(std::make_unique<Source>()) {
    source_->pdf.setSuppressWarnings(true);
    source_->pdf.processMemoryFile("document", pdf.data(), pdf.size());
    // Page tree nodes can hold resources, boxes and rotation for the pages below them. A copied
    // page leaves those nodes behind, so it must carry the values itself before any copy is made.
    source_->pdf.pushInheritedAttributesToPage();
    for (QPDFObjectHandle page : source_->pdf.getAllPages()) {
        source_->pages.push_back(page);
    }
}

PdfPageRuns::~PdfPageRuns() = default;

std::size_t PdfPageRuns::pageCount() const {
    return source_->pages.size();
}

std::string PdfPageRuns::serialise(std::size_t first, std::size_t count) {
    // Subtracting after the first test cannot wrap, while first + count could. With 5 pages, first
    // 3 allows a count of at most 2.
    if (first > source_->pages.size() || count > source_->pages.size() - first) {
        throw std::out_of_range("page run out of range");
    }
    if (!run_ || run_->first != first) {
        run_ = std::make_unique<Run>();
        run_->first = first;
        run_->pdf.setSuppressWarnings(true);
        run_->pdf.emptyPDF();
        // A part says what the whole says of itself: its creator, producer, dates and title.
        QPDFObjectHandle information = source_->pdf.getTrailer().getKey("/Info");
        // copyForeignObject() takes only indirect objects and throws on a direct one.
        if (information.isDictionary() && information.isIndirect()) {
            run_->pdf.getTrailer().replaceKey("/Info", run_->pdf.copyForeignObject(information));
        }
    }
    Run& run = *run_;
    QPDFPageDocumentHelper tree(run.pdf);
    // Shrinking takes pages off the end but keeps their copies: after a call for 5 pages, a call
    // for 3 removes two, and a later call for 4 puts the fourth copy back. The writer emits only
    // objects reachable from the trailer, so unused copies add no bytes.
    while (run.inTree > count) {
        tree.removePage(QPDFPageObjectHelper(run.copies[run.inTree - 1]));
        --run.inTree;
    }
    while (run.inTree < count) {
        if (run.inTree == run.copies.size()) {
            run.copies.push_back(run.pdf.copyForeignObject(source_->pages[first + run.inTree]));
        }
        tree.addPage(QPDFPageObjectHelper(run.copies[run.inTree]), false);
        ++run.inTree;
    }
    std::string bytes;
    Pl_String output("part", nullptr, bytes);
    QPDFWriter writer(run.pdf);
    writer.setOutputPipeline(&output);
    // With a fixed document ID equal runs give equal bytes; the usual ID varies with the time of
    // writing.
    writer.setStaticID(true);
    writer.write();
    return bytes;
}

// Extends the totals to upToCount pages and never shortens them, so callers must index by their
// own count, not take the last entry. The reference holds until a call with another first page.
PdfPageRuns::Usage& PdfPageRuns::usage(std::size_t first, std::size_t upToCount) {
    if (first > source_->pages.size() || upToCount > source_->pages.size() - first) {
        throw std::out_of_range("page run out of range");
    }
    if (!usage_ || usage_->first != first) {
        usage_ = std::make_unique<Usage>();
        usage_->first = first;
    }
    Usage& usage = *usage_;
    while (usage.cumulative.size() < upToCount) {
        std::int64_t estimated = 0;
        std::int64_t unchanged = 0;
        std::vector<QPDFObjectHandle> pending{source_->pages[first + usage.cumulative.size()]};
        bool top = true;
        // Every object the page reaches, except its parent and other pages, as qpdf copies it.
        while (!pending.empty()) {
            QPDFObjectHandle object = pending.back();
            pending.pop_back();
            // Only indirect objects are counted, as a direct one is already in the text of its
            // holder. The seen set spans the run: a font shared by two pages counts for the
            // earlier one alone, and reference cycles end.
            if (object.isIndirect()) {
                if ((!top && object.isPageObject()) || !usage.seen.insert(object.getObjGen()).second) {
                    continue;
                }
                if (object.isStream()) {
                    QPDFObjectHandle dict = object.getDict();
                    QPDFObjectHandle length = dict.getKey("/Length");
                    const std::int64_t data = length.isInteger() ? length.getIntValue() : 0;
                    estimated += static_cast<std::int64_t>(dict.unparse().size()) + data + kStreamOverhead;
                    if (writtenUnchanged(dict)) {
                        unchanged += data;
                    }
                } else {
                    estimated += static_cast<std::int64_t>(object.unparseResolved().size()) + kObjectOverhead;
                }
            }
            top = false;
            if (object.isStream()) {
                for (auto item : object.getDict().ditems()) {
                    if (item.first != "/Length") {
                        pending.push_back(item.second);
                    }
                }
            } else if (object.isDictionary()) {
                for (auto item : object.ditems()) {
                    // Following the parent would charge the nodes of the page tree to this page.
                    if (item.first != "/Parent") {
                        pending.push_back(item.second);
                    }
                }
            } else if (object.isArray()) {
                for (auto item : object.aitems()) {
                    pending.push_back(item);
                }
            }
        }
        const std::int64_t before = usage.cumulative.empty() ? 0 : usage.cumulative.back();
        usage.cumulative.push_back(before + estimated);
        usage.unchanged.push_back(unchanged);
    }
    return usage;
}

std::int64_t PdfPageRuns::estimate(std::size_t first, std::size_t count) {
    // Without pages there is no cumulative entry to read; first is not range-checked in this case.
    if (count == 0) {
        return kDocumentOverhead;
    }
    const Usage& pages = usage(first, count);
    return kDocumentOverhead + kPerPageOverhead * static_cast<std::int64_t>(count) +
           pages.cumulative[count - 1];
}

std::int64_t PdfPageRuns::addedAtLeast(std::size_t first, std::size_t count) {
    // Looks one page past the run, so that page must exist: with 5 pages and first 2, count 2
    // works and count 3 throws std::out_of_range.
    return usage(first, count + 1).unchanged[count];
}

} // namespace orvanta::platform
