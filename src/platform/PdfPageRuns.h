// Copies runs of a PDF's pages into new documents and serialises them (qpdf).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvanta::platform {

class PdfPageRuns {
public:
    // The bytes must outlive the object. Throws std::runtime_error when they cannot be read as a PDF.
    explicit PdfPageRuns(std::string_view pdf);
    ~PdfPageRuns();
    PdfPageRuns(const PdfPageRuns&) = delete;
    PdfPageRuns& operator=(const PdfPageRuns&) = delete;

    std::size_t pageCount() const;

    // The serialised bytes of a new document holding copies of `count` pages from `first`, in order.
    // Calls with the same `first` share the copies already made; the bytes are those of a document made
    // from scratch. Errors of the library pass through.
    std::string serialise(std::size_t first, std::size_t count);

    // Estimate of the size serialise(first, count) gives, from the objects the pages use.
    std::int64_t estimate(std::size_t first, std::size_t count);

    // Bytes that page first + count adds at least when it joins the run of `count` pages from `first`:
    // its streams that the run does not use yet and that are written unchanged.
    std::int64_t addedAtLeast(std::size_t first, std::size_t count);

private:
    struct Source;
    struct Run;
    struct Usage;
    Usage& usage(std::size_t first, std::size_t upToCount);

    std::unique_ptr<Source> source_;
    std::unique_ptr<Run> run_;
    std::unique_ptr<Usage> usage_;
};

} // namespace orvanta::platform
