// Fonts, line breaking and line drawing for PDF pages.
#pragma once

#include "platform/Canvas.h"

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace orvanta::platform {

// The system user-interface font (fontconfig's "sans-serif") at a size in points, plain, bold or italic.
// Characters it lacks are taken from fallback fonts (emoji, CJK, Arabic, Hebrew, Thai…).
class Font {
public:
    double size() const;
    // The font's own line gap, never below 0.
    double leading() const;

private:
    friend class Typesetter;
    struct Description;
    std::shared_ptr<const Description> description_;
};

// One typeset line. Copies share it; it stays drawable after its Typesetter is gone.
class TextLine {
public:
    double width() const; // typographic width
    double ascent() const;
    double descent() const;
    // Glyphs that no installed font has (drawn as boxes).
    std::size_t missingGlyphs() const;

    // Draws the line with its left end at x and its baseline at y (user space, y downwards) in the
    // context's current source colour. Colour emoji are painted as bitmaps of eight times the resolution
    // of the page, so that they stay sharp when zoomed or printed.
    void draw(Canvas& canvas, double x, double baseline) const;

private:
    friend class Typesetter;
    struct Data;
    std::shared_ptr<const Data> data_;
};

// The direction of a paragraph: that of its first strong character, or left to right whatever it holds
// (runs of another direction inside still read in theirs).
enum class Direction { natural, leftToRight };

// A paragraph that the fonts could not lay out completely.
class TypesettingFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Breaks paragraphs into lines. Fonts and emoji bitmaps are made once and reused. One thread only.
class Typesetter {
public:
    Typesetter();
    ~Typesetter();
    Typesetter(const Typesetter&) = delete;
    Typesetter& operator=(const Typesetter&) = delete;

    // Another family than the user-interface font is looked up by fontconfig ("Helvetica" gives the
    // installed font of its metrics).
    Font font(double size, bool bold, bool italic, std::string_view family = "sans-serif");

    // One paragraph (without line breaks) broken into lines of at most `width` points where its words
    // allow (a word longer than the width is broken between characters, without a hyphen); at least one
    // line. Every character of the paragraph is on exactly one line, however long it is. Throws
    // TypesettingFailed when the lines would not hold the whole paragraph within the width.
    std::vector<TextLine> lines(std::string_view paragraph, const Font& font, double width,
                                Direction direction = Direction::natural);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace orvanta::platform
