// Cutting a finished document into complete documents below a size limit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::PDFExporter {

// Consecutive runs of pages, each as long as its serialised document stays within maxBytes, taken
// greedily from the first page; a page larger than the limit stands alone. A document within the limit
// comes back as it is, one without pages as no part. Throws EvidenceError when the bytes are no PDF.
std::vector<std::string> split(std::string_view pdf, std::int64_t maxBytes);

} // namespace orvanta::PDFExporter
