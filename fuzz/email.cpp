// Reading e-mail messages and mailboxes from arbitrary bytes.
#include "model/Importer.h"
#include "model/Text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace orvanta;

// Feeds the same bytes to the mailbox splitter, the message reader and the header, body and date
// decoders, trapping when a check on a parsed message fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Importer::looksLikeEmail(bytes);
    for (const Importer::RawEmail& raw : Importer::emails(bytes)) {
        const auto item = Importer::email(raw, "f", raw.position);
        // Reading a message in place must equal reading its text.
        const std::string text = raw.text();
        if (Importer::email(std::string_view(text), "f", raw.position) != item) {
            __builtin_trap();
        }
        // A message may yield no item; one that does must have valid UTF-8 in its text and
        // heading, whatever the input bytes.
        if (item && (!isValidUtf8(item->text) || !isValidUtf8(item->heading))) {
            __builtin_trap();
        }
    }
    Importer::decodeHeader(repairUtf8(bytes));
    Importer::quotedPrintable(bytes);
    Importer::emailDate(bytes);
    return 0;
}
