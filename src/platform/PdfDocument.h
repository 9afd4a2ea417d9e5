// A PDF document read through Poppler: whether it opens, its pages' text and its creation date.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orvanta::platform {

class PdfDocument {
public:
    // None when the file does not open as a PDF: damaged, not a PDF, or locked by a user password
    // (a document with only an owner password opens). The file is only read.
    static std::optional<PdfDocument> open(const std::filesystem::path& file);

    PdfDocument(PdfDocument&&) noexcept;
    PdfDocument& operator=(PdfDocument&&) noexcept;
    ~PdfDocument();

    int pageCount() const;
    // The plain text of a page, counted from 0; empty when the page or its text is missing.
    std::string pageText(int index) const;
    // The creation-date attribute, in seconds since 1970-01-01 UTC; none when missing or unreadable.
    std::optional<double> creationDate() const;

private:
    struct Document;
    explicit PdfDocument(std::unique_ptr<Document> document);
    std::unique_ptr<Document> document_;
};

} // namespace orvanta::platform
