/*
 * Picks a document's category by searching the start of its text and its file name for keywords;
 * the first category with a hit wins, so "hotel paid by bank transfer" is Travel, not Finance.
 */
#include "scanning/FileCategory.h"

#include "model/Text.h"

#include <array>
#include <initializer_list>

namespace orvanta::Scanner {
namespace {

struct Category {
    std::string_view name;
    // Must be written in lower case, because the searched text is lowercased and the comparison is
    // exact.
    std::initializer_list<std::string_view> keywords;
};

// Tried in this order; plain substrings, so "rent" also finds "current".
const std::array<Category, 4> kCategories{{
    {"Travel",
     {"boarding", "flight", "itinerary", "e-ticket", "eticket", "airline", "hotel", "reservation",
      "booking"}},
    {"Finance", {"statement", "account number", "balance", "bank", "transfer", "remittance"}},
    {"Home", {"lease", "tenancy", "tenant", "rent", "utility", "electricity", "water bill"}},
    {"Certificate", {"certificate", "marriage", "registry", "birth"}},
}};

} // namespace

std::string category(std::string_view text, std::string_view fileName) {
    // The space keeps a one-word keyword from arising across the join of text and file name.
    const std::string haystack = lowercased(graphemePrefix(text, 3000) + " " + std::string(fileName));
    for (const Category& category : kCategories) {
        for (std::string_view keyword : category.keywords) {
            if (haystack.find(keyword) != std::string::npos) {
                return std::string(category.name);
            }
        }
    }
    return "Document";
}

} // namespace orvanta::Scanner
