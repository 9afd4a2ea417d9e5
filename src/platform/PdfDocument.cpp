#include "platform/PdfDocument.h"

#include "platform/MappedFile.h"

#include <poppler.h>

namespace orvanta::platform {

struct PdfDocument::Document {
    PopplerDocument* document = nullptr;
    ~Document() {
        if (document) {
            g_object_unref(document);
        }
    }
};

PdfDocument::PdfDocument(std::unique_ptr<Document> document) : document_(std::move(document)) {}
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

std::optional<PdfDocument> PdfDocument::open(const std::filesystem::path& file) {
    auto mapped = MappedFile::open(file);
    if (!mapped || mapped->size() == 0) {
        return std::nullopt;
    }
    // The document reads the mapped bytes; the mapping lives as long as they are referenced.
    auto* owner = new MappedFile(std::move(*mapped));
    GBytes* bytes = g_bytes_new_with_free_func(
        owner->bytes().data(), owner->size(), [](gpointer data) { delete static_cast<MappedFile*>(data); },
        owner);
    GError* failure = nullptr;
    auto document = std::make_unique<Document>();
    document->document = poppler_document_new_from_bytes(bytes, nullptr, &failure);
    g_bytes_unref(bytes);
    if (failure) {
        g_error_free(failure);
    }
    if (!document->document) {
        return std::nullopt;
    }
    return PdfDocument(std::move(document));
}

int PdfDocument::pageCount() const {
    return poppler_document_get_n_pages(document_->document);
}

std::string PdfDocument::pageText(int index) const {
    if (index < 0 || index >= pageCount()) {
        return {};
    }
    PopplerPage* page = poppler_document_get_page(document_->document, index);
    if (!page) {
        return {};
    }
    std::string text;
    if (gchar* raw = poppler_page_get_text(page)) {
        text = raw;
        g_free(raw);
    }
    g_object_unref(page);
    return text;
}

std::optional<double> PdfDocument::creationDate() const {
    GDateTime* created = poppler_document_get_creation_date_time(document_->document);
    if (!created) {
        return std::nullopt;
    }
    const double seconds =
        static_cast<double>(g_date_time_to_unix(created)) + g_date_time_get_microsecond(created) / 1e6;
    g_date_time_unref(created);
    return seconds;
}

} // namespace orvanta::platform
