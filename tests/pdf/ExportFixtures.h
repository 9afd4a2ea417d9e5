// Items and export inputs for the PDF tests.
#pragma once

#include "pdf/Composition.h"
#include "pdf/ItemRendering.h"
#include "pdf/Layout.h"
#include "pdf/PicturePieces.h"
#include "platform/Typesetter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::test {

inline Evidence item(ItemKind kind, Date date, std::string sender = "", std::string text = "",
                     std::string fileID = "chat", std::int64_t position = 1) {
    Evidence evidence;
    evidence.kind = kind;
    evidence.date = date;
    evidence.sender = std::move(sender);
    evidence.text = std::move(text);
    evidence.fileID = std::move(fileID);
    evidence.position = position;
    return evidence;
}

// A scan whose one source holds the items and a file record for every fingerprint they name.
inline ScanResult scanOf(const std::vector<Evidence>& items) {
    ScanResult scan;
    Source& source = scan.sources.emplace_back();
    source.items = items;
    for (const Evidence& evidence : items) {
        for (const std::string& id : {evidence.fileID.str(), evidence.attachmentID.value_or(evidence.fileID)}) {
            source.files.push_back(FileRecord{"materials/" + id + ".txt", id, 1234});
        }
    }
    return scan;
}

// The input of a document of the items (as selected, in this order), with the settings.
inline ExportInput inputOf(const std::vector<Evidence>& items, const Settings& settings = Settings()) {
    return exportInput(items, scanOf(items), settings);
}

// The parts of one export, made and joined as PDFExporter::make joins them.
struct Export {
    explicit Export(ExportInput input) : layout(std::move(input)) {}
    Layout layout;
    Pictures pictures{layout};
    ItemRendering items{layout, pictures};
    Composition composition{layout, items};
};

// The height that the line-height rule gives a text of one line (ascent and descent, and the larger of
// the font's leading and a quarter of its size, rounded up to a whole point), measured on its own.
inline double ruleHeight(std::string_view text, double size, double width, bool bold = false,
                         bool italic = false) {
    platform::Typesetter typesetter;
    const platform::Font font = typesetter.font(size, bold, italic);
    const std::vector<platform::TextLine> lines = typesetter.lines(text, font, width);
    return std::ceil(lines.at(0).ascent() + lines.at(0).descent() + std::max(font.leading(), size / 4));
}

// The pieces cut into pages and written.
inline std::string written(Layout& layout, std::vector<Piece> pieces) {
    return layout.write(layout.pages(std::move(pieces)).pages);
}

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

inline void append(std::vector<Piece>& pieces, std::vector<Piece> more) {
    for (Piece& piece : more) {
        pieces.push_back(std::move(piece));
    }
}

} // namespace orvanta::test
