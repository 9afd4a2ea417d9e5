/*
 * Turns bytes in a named character set into UTF-8. A label is first screened, then mapped to ICU's
 * canonical name, and that name picks one of three routes: repair as UTF-8, direct widening of
 * Latin-1 bytes, or an ICU converter. Converters are cached per thread and shared by the calls
 * made there, so decoding starts from a reset converter and installs its error callback anew.
 */
#include "model/Charsets.h"

#include "model/Text.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>

namespace orvanta {

namespace {

// Characters of charset names (RFC 2978) and of ICU's aliases; no path separators, no converter options.
bool isNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'+-^_`{}~.:() ").find(c) != std::string_view::npos;
}

struct ConverterClose {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

// One converter per ICU name and thread (the set of names is ICU's, so the cache stays small).
UConverter* converter(const std::string& name) {
    // The cache owns the converters, so callers must not close the pointer they get. A converter
    // holds decoding state, hence one cache per thread.
    thread_local std::map<std::string, Converter> cache;
    auto found = cache.find(name);
    if (found == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        Converter opened(ucnv_open(name.c_str(), &status));
        if (U_FAILURE(status) || !opened) {
            return nullptr;
        }
        found = cache.emplace(name, std::move(opened)).first;
    }
    // A strict decode may have stopped inside a sequence; without the reset its leftover state
    // would run into the next text.
    ucnv_reset(found->second.get());
    return found->second.get();
}

void replaceWithReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                     UConverterCallbackReason reason, UErrorCode* status) {
    // Reasons up to UCNV_IRREGULAR report bytes that do not convert. For those, clearing the
    // status makes ICU carry on after the sequence.
    if (reason > UCNV_IRREGULAR) {
        return; // reset, close, clone
    }
    *status = U_ZERO_ERROR;
    const UChar replacement = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
}

} // namespace

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // Two bytes cover 0x80 to 0xFF: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

std::optional<Charset> Charset::named(std::string_view label) {
    if (label.empty() || label.size() > 64 || !std::all_of(label.begin(), label.end(), isNameCharacter)) {
        return std::nullopt;
    }
    const std::string name(label);
    UErrorCode status = U_ZERO_ERROR;
    // Only names in ICU's alias table: ICU would otherwise look for a converter file of that name.
    if (ucnv_countAliases(name.c_str(), &status) == 0 || U_FAILURE(status)) {
        return std::nullopt;
    }
    status = U_ZERO_ERROR;
    const char* canonical = ucnv_getAlias(name.c_str(), 0, &status);
    if (U_FAILURE(status) || canonical == nullptr) {
        return std::nullopt;
    }
    const std::string_view icuName(canonical);
    if (icuName == "UTF-8" || icuName == "US-ASCII") {
        return Charset(Kind::utf8, std::string(icuName));
    }
    if (icuName == "ISO-8859-1") {
        return Charset(Kind::latin1, std::string(icuName));
    }
    // Opening it here turns a converter that cannot be loaded into an unknown label, and leaves a
    // good one cached for decode.
    if (converter(std::string(icuName)) == nullptr) {
        return std::nullopt;
    }
    return Charset(Kind::other, std::string(icuName));
}

std::optional<std::string> Charset::decode(std::string_view bytes, bool strict) const {
    switch (kind_) {
    case Kind::utf8:
        if (strict && !isValidUtf8(bytes)) {
            return std::nullopt;
        }
        return repairUtf8(bytes);
    case Kind::latin1:
        return latin1ToUtf8(bytes);
    case Kind::other:
        break;
    }
    UConverter* cnv = converter(name_);
    if (cnv == nullptr) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    if (strict) {
        ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    } else {
        ucnv_setToUCallBack(cnv, replaceWithReplacementCharacter, nullptr, nullptr, nullptr, &status);
    }
    icu::UnicodeString text;
    const char* source = bytes.data();
    const char* const sourceEnd = bytes.data() + bytes.size();
    UChar buffer[4096];
    while (true) {
        UChar* target = buffer;
        // ICU returns at once when handed a failed status, so the overflow of the last round must
        // be cleared. The source pointer has moved on, and the next round resumes there.
        status = U_ZERO_ERROR;
        // The flush flag marks the end of input, so a sequence cut short by the last byte counts
        // as an error instead of being held back.
        ucnv_toUnicode(cnv, &target, buffer + std::size(buffer), &source, sourceEnd, nullptr, true, &status);
        text.append(buffer, static_cast<int32_t>(target - buffer));
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            continue;
        }
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
        break;
    }
    return toUtf8(text);
}

} // namespace orvanta
