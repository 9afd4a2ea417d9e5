// The size split as its rule says it: every candidate run of pages serialised from scratch, so the
// greedy parts are found the slow way, for comparison.
#pragma once

#include "platform/PdfPageRuns.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvanta::test {

inline std::vector<std::string> plainGreedySplit(const std::string& pdf, std::int64_t maxBytes) {
    if (static_cast<std::int64_t>(pdf.size()) <= maxBytes) {
        return {pdf};
    }
    auto part = [&](std::size_t first, std::size_t count) {
        return platform::PdfPageRuns(pdf).serialise(first, count);
    };
    const std::size_t pageCount = platform::PdfPageRuns(pdf).pageCount();
    std::vector<std::string> parts;
    for (std::size_t start = 0; start < pageCount;) {
        std::string bytes = part(start, 1);
        std::size_t count = 1;
        while (start + count < pageCount) {
            std::string candidate = part(start, count + 1);
            if (static_cast<std::int64_t>(candidate.size()) > maxBytes) {
                break;
            }
            bytes = std::move(candidate);
            ++count;
        }
        parts.push_back(std::move(bytes));
        start += count;
    }
    return parts;
}

} // namespace orvanta::test
