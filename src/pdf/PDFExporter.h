// The evidence PDF: made from the selected items, and cut into parts by size (SizeSplit.h).
#pragma once

#include "pdf/ExportInput.h"
#include "pdf/SizeSplit.h"
#include "platform/Stopped.h"

#include <cstdint>
#include <stop_token>
#include <string>

namespace orvanta::PDFExporter {

struct Output {
    std::string data; // the whole PDF document
    std::int64_t pageCount = 0;
    bool operator==(const Output&) const = default;
};

// The cover with its contents, the dated sections and the appendix, paginated twice so that the contents
// show the pages of the sections. Throws EvidenceError when nothing is selected, when an item's file is
// not among the file records, or when the PDF cannot be made. Throws Stopped soon after a stop is
// requested.
Output make(ExportInput input, std::stop_token stop = {});

} // namespace orvanta::PDFExporter
