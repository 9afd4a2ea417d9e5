// A PDF document from arbitrary bytes: whether it opens, its first page's text, its creation date.
#include "platform/PdfDocument.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The scratch folder of the fuzz run.
    const std::filesystem::path input = "pdf-input.pdf";
    std::ofstream(input, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (auto document = orvanta::platform::PdfDocument::open(input)) {
        if (document->pageCount() > 0) {
            document->pageText(0);
        }
        document->creationDate();
    }
    return 0;
}
