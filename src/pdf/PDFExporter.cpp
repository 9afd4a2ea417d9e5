#include "pdf/PDFExporter.h"

#include "pdf/Composition.h"
#include "pdf/ItemRendering.h"
#include "pdf/Layout.h"
#include "pdf/PicturePieces.h"

#include <algorithm>

namespace orvanta::PDFExporter {

Output make(ExportInput input, std::stop_token stop) {
    stopIfRequested(stop);
    if (input.items.empty()) {
        throw EvidenceError("Nothing is selected.");
    }
    if (std::any_of(input.items.begin(), input.items.end(),
                    [&input](const Evidence& item) { return !input.files.contains(item.fileID); })) {
        throw EvidenceError("The source file for an item is missing. Scan the folder again.");
    }
    Layout layout(std::move(input), std::move(stop));
    Pictures pictures(layout);
    ItemRendering items(layout, pictures);
    Composition composition(layout, items);
    pictures.prepare();
    Output output;
    // Pictures are sized from their files' headers and still being made while the document is laid out
    // and drawn; when one came out otherwise (its pixels were damaged), the document is made again with
    // the pictures as they are, which then all match.
    do {
        // The first pass finds the page of every section; the second shows those pages in the contents
        // and is the document (both place every piece alike: a contents row is as high with a number as
        // without).
        const std::map<std::string, int> contentsPages = layout.pages(composition.document({})).markers;
        const Layout::Pagination document = layout.pages(composition.document(contentsPages));
        output.data = layout.write(document.pages);
        output.pageCount = static_cast<std::int64_t>(document.pages.size());
    } while (!pictures.asPlanned());
    layout.stopIfRequested();
    return output;
}

} // namespace orvanta::PDFExporter
