#include "pdf/PDFExporter.h"

#include "pdf/Layout.h"

#include <algorithm>

namespace orvanta::PDFExporter {

Output make(ExportInput input) {
    if (input.items.empty()) {
        throw EvidenceError("Nothing is selected.");
    }
    if (std::any_of(input.items.begin(), input.items.end(),
                    [&input](const Evidence& item) { return !input.files.contains(item.fileID); })) {
        throw EvidenceError("The source file for an item is missing. Scan the folder again.");
    }
    Layout layout(std::move(input));
    layout.preparePictures();
    // The first pass finds the page of every section; the second shows those pages in the contents and is
    // the document (both place every piece alike: a contents row is as high with a number as without).
    const std::map<std::string, int> contentsPages = layout.paginate({}).markers;
    const Layout::Pagination document = layout.paginate(contentsPages);
    Output output;
    output.data = layout.render(document.pages);
    output.pageCount = static_cast<std::int64_t>(document.pages.size());
    return output;
}

} // namespace orvanta::PDFExporter
