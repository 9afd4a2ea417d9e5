#include "platform/Typesetter.h"

#include "platform/CairoCanvas.h"
#include "platform/LibraryMessages.h"

#include <hb-ot.h>
#include <pango/pangocairo.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace orvanta::platform {

namespace {

constexpr double kUnits = PANGO_SCALE;
// Colour emoji are drawn at this many pixels per point.
constexpr double kEmojiScale = 8.0;
// Longer paragraphs are typeset piece by piece: the fonts' line breaking slows down with the square of
// a paragraph's length (and of a cluster's), and its positions overflow beyond a few hundred thousand
// characters.
constexpr std::size_t kPieceBytes = 4096;

// Takes over the caller's reference without adding one. Copying is deleted because two holders
// would release the same reference twice.
template <typename T> struct GObjectRef {
    T* object = nullptr;
    explicit GObjectRef(T* owned) : object(owned) {}
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
    ~GObjectRef() {
        if (object) {
            g_object_unref(object);
        }
    }
};

using Surface = std::shared_ptr<cairo_surface_t>;

Surface adopt(cairo_surface_t* surface) {
    return Surface(surface, cairo_surface_destroy);
}

// A run of colour glyphs rendered once into a bitmap, placed relative to the run's origin on the baseline.
struct Bitmap {
    // Null when the run has no ink or drawing failed; such a run then paints nothing.
    Surface surface;
    double x = 0;
    double y = 0;
};

// Sets length only when it returns true. "abc\r" gives 1, and U+2028 at the end gives 3, its size
// in UTF-8. A text that is nothing but the separator is left as it is.
bool isSeparator(std::string_view text, std::size_t& length) {
    // A paragraph or line separator at the very end would give the line an empty follower.
    for (std::string_view separator : {"\r", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xC2\x85"}) {
        if (text.size() > separator.size() && text.ends_with(separator)) {
            length = separator.size();
            return true;
        }
    }
    return false;
}

// Whether the first character of a strong direction reads right to left (none: left to right).
bool rightToLeft(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        UChar32 c;
        U8_NEXT(text.data(), at, text.size(), c);
        switch (u_charDirection(c)) {
        case U_LEFT_TO_RIGHT:
            return false;
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

// Owns the Pango description; size and leading are in points. Every copy of a Font shares one of
// these.
struct Font::Description {
    PangoFontDescription* description = nullptr;
    double size = 0;
    double leading = 0;
    ~Description() { pango_font_description_free(description); }
};

// A default-constructed Font has no description and reports 0.
double Font::size() const {
    return description_ ? description_->size : 0;
}

double Font::leading() const {
    return description_ ? description_->leading : 0;
}

namespace {

// The typeset paragraph that a line belongs to; the layout owns the lines and their glyphs.
struct Paragraph {
    GObjectRef<PangoLayout> layout;
    explicit Paragraph(PangoLayout* owned) : layout(owned) {}
};

// The item is borrowed from the layout and is valid only while the line's Paragraph lives. With a
// bitmap set, the bitmap is drawn in place of the glyphs.
struct Run {
    PangoGlyphItem* item = nullptr;
    double x = 0; // from the line's left end
    std::shared_ptr<const Bitmap> bitmap;
};

} // namespace

struct TextLine::Data {
    // Keeps the layout, and with it the items in runs, alive for as long as a copy of the line
    // exists.
    std::shared_ptr<const Paragraph> paragraph;
    std::vector<Run> runs;
    double width = 0;
    double ascent = 0;
    double descent = 0;
    std::size_t missing = 0;
};

double TextLine::width() const {
    return data_ ? data_->width : 0;
}
double TextLine::ascent() const {
    return data_ ? data_->ascent : 0;
}
double TextLine::descent() const {
    return data_ ? data_->descent : 0;
}
std::size_t TextLine::missingGlyphs() const {
    return data_ ? data_->missing : 0;
}

void TextLine::draw(Canvas& canvas, double x, double baseline) const {
    if (!data_) {
        return;
    }
    cairo_t* context = cairoOf(canvas);
    const char* text = pango_layout_get_text(data_->paragraph->layout.object);
    for (const Run& run : data_->runs) {
        if (run.bitmap) {
            if (run.bitmap->surface) {
                cairo_save(context);
                cairo_translate(context, x + run.x + run.bitmap->x, baseline + run.bitmap->y);
                cairo_scale(context, 1.0 / kEmojiScale, 1.0 / kEmojiScale);
                cairo_set_source_surface(context, run.bitmap->surface.get(), 0, 0);
                cairo_paint(context);
                cairo_restore(context);
            }
            continue;
        }
        cairo_move_to(context, x + run.x, baseline);
        pango_cairo_show_glyph_item(context, text, run.item);
    }
    cairo_new_path(context);
}

namespace {

PangoContext* makeContext(PangoDirection direction) {
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pango_context_set_base_dir(context, direction);
    // Fractional glyph positions: whole-point advances would make every width a whole number.
    pango_context_set_round_glyph_positions(context, FALSE);
    pango_cairo_context_set_resolution(context, 72.0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    return context;
}

} // namespace

struct Typesetter::State {
    // Paragraphs of their own direction, and paragraphs set left to right or right to left; a context is
    // never changed once made, so the lines already made stay as they are.
    GObjectRef<PangoContext> context;
    GObjectRef<PangoContext> leftToRight;
    GObjectRef<PangoContext> rightToLeft;
    // Breaks inside words add no hyphen.
    PangoAttrList* attributes = nullptr;
    std::unique_ptr<icu::BreakIterator> characters;
    // Whether a font draws its glyphs as colour bitmaps; fonts are held so their addresses stay unique.
    std::unordered_map<PangoFont*, bool> colourFonts;
    std::unordered_map<std::string, std::shared_ptr<const Bitmap>> bitmaps;

    State()
        : context(makeContext(PANGO_DIRECTION_WEAK_LTR)), leftToRight(makeContext(PANGO_DIRECTION_LTR)),
          rightToLeft(makeContext(PANGO_DIRECTION_RTL)), attributes(pango_attr_list_new()) {
        pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
        UErrorCode status = U_ZERO_ERROR;
        characters.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            characters.reset();
        }
    }

    ~State() {
        pango_attr_list_unref(attributes);
        for (auto& [font, colour] : colourFonts) {
            g_object_unref(font);
        }
    }

    // Where the piece of a long paragraph that begins at `start` ends: after the last space in its second
    // half, else at the last boundary between characters.
    std::size_t pieceEnd(std::string_view text, std::size_t start) {
        const std::size_t limit = start + kPieceBytes;
        for (std::size_t end = limit; end > start + kPieceBytes / 2; --end) {
            if (text[end - 1] == ' ' || text[end - 1] == '\t') {
                return end;
            }
        }
        if (characters) {
            UErrorCode status = U_ZERO_ERROR;
            UText* utext = utext_openUTF8(nullptr, text.data() + start,
                                          static_cast<std::int64_t>(text.size() - start), &status);
            if (U_SUCCESS(status)) {
                characters->setText(utext, status);
                const std::int32_t boundary =
                    U_SUCCESS(status) ? characters->preceding(static_cast<std::int32_t>(kPieceBytes) + 1) : 0;
                // The iterator keeps no reference to text it no longer iterates.
                characters->setText(icu::UnicodeString());
                utext_close(utext);
                if (boundary > 0) {
                    return start + static_cast<std::size_t>(boundary);
                }
            } else {
                utext_close(utext);
            }
        }
        // One character longer than a piece (a letter under thousands of marks) is cut between code
        // points, into short pieces: its cost grows with the square of its length.
        std::size_t end = start + kPieceBytes / 8;
        while (end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
        return end;
    }

    // Answers for the font as a whole, by whether its face carries PNG glyphs. Fonts with another
    // kind of colour glyph count as ordinary and go through Pango's glyph drawing.
    bool isColourFont(PangoFont* font) {
        auto found = colourFonts.find(font);
        if (found == colourFonts.end()) {
            bool colour = false;
            if (hb_font_t* hb = pango_font_get_hb_font(font)) {
                colour = hb_ot_color_has_png(hb_font_get_face(hb));
            }
            // The address is a key here and in bitmaps. Were the font freed, another could appear
            // at the same address and be given its entries.
            g_object_ref(font);
            found = colourFonts.emplace(font, colour).first;
        }
        return found->second;
    }

    // The key is the font's address followed by four 32-bit values for each glyph: its number,
    // width and offsets. The place on the line is not part of it, so the same emoji in the same
    // font shares one bitmap everywhere. Call isColourFont first, since that keeps the address
    // valid as a key. The result is never null, though its surface can be.
    std::shared_ptr<const Bitmap> bitmap(PangoFont* font, PangoGlyphString* glyphs) {
        std::string key(reinterpret_cast<const char*>(&font), sizeof font);
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& info = glyphs->glyphs[i];
            const std::int32_t values[] = {static_cast<std::int32_t>(info.glyph), info.geometry.width,
                                           info.geometry.x_offset, info.geometry.y_offset};
            key.append(reinterpret_cast<const char*>(values), sizeof values);
        }
        auto found = bitmaps.find(key);
        if (found != bitmaps.end()) {
            return found->second;
        }
        auto made = std::make_shared<Bitmap>();
        PangoRectangle ink;
        pango_glyph_string_extents(glyphs, font, &ink, nullptr);
        if (ink.width > 0 && ink.height > 0) {
            const double pad = 1.0;
            // Ink is measured from the baseline origin, with y negative above it. Ink at (0, -12)
            // measuring 14 by 14 points gives the corner (-1, -13) and a bitmap of (14 + 2) * 8 =
            // 128 pixels a side. The one-point margin leaves room for soft edges.
            made->x = ink.x / kUnits - pad;
            made->y = ink.y / kUnits - pad;
            const int width = static_cast<int>(std::ceil((ink.width / kUnits + 2 * pad) * kEmojiScale));
            const int height = static_cast<int>(std::ceil((ink.height / kUnits + 2 * pad) * kEmojiScale));
            Surface surface = adopt(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
            cairo_t* drawing = cairo_create(surface.get());
            cairo_scale(drawing, kEmojiScale, kEmojiScale);
            // Puts the baseline origin inside the bitmap, at (1, 13) in that example, so the ink
            // begins one point from the top and left edges.
            cairo_move_to(drawing, -made->x, -made->y);
            pango_cairo_show_glyph_string(drawing, font, glyphs);
            // Read before the context is destroyed, as the status goes with it.
            const bool drawn = cairo_status(drawing) == CAIRO_STATUS_SUCCESS;
            cairo_destroy(drawing);
            cairo_surface_flush(surface.get());
            if (drawn && cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS) {
                made->surface = std::move(surface);
            }
        }
        // Empty and failed results are stored as well, so they are not attempted again for each
        // line.
        bitmaps.emplace(std::move(key), made);
        return made;
    }
};

Typesetter::Typesetter() {
    silenceLibraryMessages();
    state_ = std::make_unique<State>();
}

Typesetter::~Typesetter() = default;

Font Typesetter::font(double size, bool bold, bool italic, std::string_view family) {
    auto description = std::make_shared<Font::Description>();
    description->description = pango_font_description_new();
    pango_font_description_set_family(description->description, std::string(family).c_str());
    pango_font_description_set_absolute_size(description->description, size * kUnits);
    pango_font_description_set_weight(description->description,
                                      bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description->description,
                                     italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    description->size = size;
    if (PangoFontMetrics* metrics =
            pango_context_get_metrics(state_->context.object, description->description, nullptr)) {
        const double gap = (pango_font_metrics_get_height(metrics) - pango_font_metrics_get_ascent(metrics) -
                            pango_font_metrics_get_descent(metrics)) /
                           kUnits;
        description->leading = std::max(0.0, gap);
        pango_font_metrics_unref(metrics);
    }
    Font font;
    font.description_ = std::move(description);
    return font;
}

std::vector<TextLine> Typesetter::lines(std::string_view paragraph, const Font& font, double width,
                                        Direction direction) {
    std::size_t separator = 0;
    if (isSeparator(paragraph, separator)) {
        paragraph.remove_suffix(separator);
    }
    // The fonts take valid UTF-8 without NUL only; anything else would end the text there.
    std::string repaired;
    if (!g_utf8_validate(paragraph.data(), static_cast<gssize>(paragraph.size()), nullptr)) {
        gchar* valid = g_utf8_make_valid(paragraph.data(), static_cast<gssize>(paragraph.size()));
        repaired = valid;
        g_free(valid);
        for (std::size_t nul; (nul = repaired.find('\0')) != std::string::npos;) {
            repaired.replace(nul, 1, "\xEF\xBF\xBD");
        }
        paragraph = repaired;
    }
    State& state = *state_;
    PangoContext* context =
        direction == Direction::leftToRight ? state.leftToRight.object : state.context.object;
    bool fixed = direction == Direction::leftToRight;
    if (paragraph.size() > kPieceBytes && !fixed) {
        // Every piece in the direction of the whole paragraph, which its first strong character gives.
        context = rightToLeft(paragraph) ? state.rightToLeft.object : state.leftToRight.object;
        fixed = true;
    }
    const int wrap = std::max(1, static_cast<int>(std::floor(std::min(width, 1e6) * kUnits)));
    const double tolerance = font.size() + 1;

    // Typesets one piece of the paragraph into `into`; returns where its last line begins.
    auto typeset = [&](std::string_view piece, std::vector<TextLine>& into) {
        PangoLayout* layout = pango_layout_new(context);
        auto owner = std::make_shared<const Paragraph>(layout);
        if (fixed) {
            pango_layout_set_auto_dir(layout, FALSE);
        }
        if (font.description_) {
            pango_layout_set_font_description(layout, font.description_->description);
        }
        pango_layout_set_attributes(layout, state.attributes);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_width(layout, wrap);
        // Plain text, never markup.
        pango_layout_set_text(layout, piece.data(), static_cast<int>(piece.size()));

        const int count = pango_layout_get_line_count(layout);
        if (count < 1) {
            throw TypesettingFailed("a paragraph gave no line");
        }
        std::size_t covered = 0;
        std::size_t lastStart = 0;
        for (int index = 0; index < count; ++index) {
            PangoLayoutLine* line = pango_layout_get_line_readonly(layout, index);
            if (line->start_index < 0 || static_cast<std::size_t>(line->start_index) != covered ||
                line->length < 0) {
                throw TypesettingFailed("the lines of a paragraph do not follow each other");
            }
            lastStart = covered;
            covered += static_cast<std::size_t>(line->length);
            auto data = std::make_shared<TextLine::Data>();
            data->paragraph = owner;
            PangoRectangle logical;
            pango_layout_line_get_extents(line, nullptr, &logical);
            data->width = logical.width / kUnits;
            data->ascent = -logical.y / kUnits;
            data->descent = (logical.height + logical.y) / kUnits;
            if (!(data->width >= 0) || data->width > width + tolerance) {
                // Only a single character wider than the width may stand out of it.
                int characters = 0;
                const PangoLogAttr* marks = pango_layout_get_log_attrs_readonly(layout, &characters);
                const char* text = pango_layout_get_text(layout);
                const long first = g_utf8_pointer_to_offset(text, text + line->start_index);
                const long end = g_utf8_pointer_to_offset(text, text + line->start_index + line->length);
                bool single = data->width >= 0;
                for (long i = first + 1; single && i < end && i < characters; ++i) {
                    single = !marks[i].is_cursor_position;
                }
                if (!single) {
                    throw TypesettingFailed("a line of a paragraph does not fit its width");
                }
            }
            double x = 0;
            for (GSList* element = line->runs; element; element = element->next) {
                auto* item = static_cast<PangoGlyphItem*>(element->data);
                Run run;
                run.item = item;
                run.x = x;
                for (int i = 0; i < item->glyphs->num_glyphs; ++i) {
                    if (item->glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG) {
                        ++data->missing;
                    }
                }
                if (state.isColourFont(item->item->analysis.font)) {
                    run.bitmap = state.bitmap(item->item->analysis.font, item->glyphs);
                }
                x += pango_glyph_string_get_width(item->glyphs) / kUnits;
                data->runs.push_back(std::move(run));
            }
            TextLine typeset;
            typeset.data_ = std::move(data);
            into.push_back(std::move(typeset));
        }
        if (covered != piece.size()) {
            throw TypesettingFailed("the lines of a paragraph do not hold all of it");
        }
        return lastStart;
    };

    std::vector<TextLine> result;
    // A long paragraph goes piece by piece. The last line of each piece is typeset again at the start of
    // the next, so lines break where they would in the whole paragraph.
    for (std::size_t start = 0;;) {
        if (paragraph.size() - start <= kPieceBytes) {
            typeset(paragraph.substr(start), result);
            return result;
        }
        const std::size_t end = state.pieceEnd(paragraph, start);
        const std::size_t before = result.size();
        const std::size_t last = typeset(paragraph.substr(start, end - start), result);
        if (result.size() - before >= 2 && last > 0) {
            result.pop_back();
            start += last;
        } else {
            start = end;
        }
    }
}

} // namespace orvanta::platform
