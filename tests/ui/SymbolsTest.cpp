/*
 * Checks the symbol table against the icon theme the test process uses, then lookups of an unknown
 * name, then the size and colour of drawn symbols. The colour checks go through opaqueColours,
 * which reduces an image to a set, so one comparison shows that a single tint was used. The theme
 * has to be chosen before the tests run, as main does.
 */
#include "ui/Symbols.h"

#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// The colours of an image's visible pixels.
QSet<QRgb> opaqueColours(const QImage& image) {
    QSet<QRgb> colours;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            // Antialiased edge pixels are partly transparent and are left out, as rounding can
            // shift their colour.
            if (qAlpha(pixel) == 255) {
                // Drops the alpha byte: opaque red 0xffff0000 is kept as 0xff0000.
                colours.insert(pixel & 0xffffffu);
            }
        }
    }
    return colours;
}

TEST(Symbols, EverySymbolOfTheTableIsAnIconOfTheInstalledTheme) {
    QSet<QString> seen;
    for (const auto& [symbol, themeIcon] : Symbols::table()) {
        SCOPED_TRACE(symbol.toStdString());
        EXPECT_FALSE(seen.contains(symbol)) << "listed twice";
        seen.insert(symbol);
        EXPECT_TRUE(QIcon::hasThemeIcon(themeIcon)) << themeIcon.toStdString();
        EXPECT_FALSE(Symbols::icon(symbol).isNull());
        EXPECT_FALSE(Symbols::pixmap(symbol, {18, 18}, Qt::red).isNull());
    }
}

TEST(Symbols, UnknownNamesGiveNothing) {
    EXPECT_TRUE(Symbols::themeName("no.such.symbol").isEmpty());
    EXPECT_TRUE(Symbols::icon("no.such.symbol").isNull());
    EXPECT_TRUE(Symbols::pixmap("no.such.symbol", {18, 18}, Qt::red).isNull());
}

TEST(Symbols, PixmapsAreDrawnInTheTintAtTheDevicePixelRatio) {
    const QPixmap drawn = Symbols::pixmap("folder", {18, 18}, QColor(255, 0, 0), 2.0);
    // QPixmap::size counts device pixels: 18 at a ratio of 2.0 gives 36.
    EXPECT_EQ(drawn.size(), QSize(36, 36));
    EXPECT_EQ(drawn.devicePixelRatio(), 2.0);
    const QSet<QRgb> colours = opaqueColours(drawn.toImage());
    ASSERT_FALSE(colours.isEmpty());
    EXPECT_EQ(colours, QSet<QRgb>{0xff0000u});

    // Styles usually grey a disabled icon; a tinted one has to stay pure blue.
    const QPixmap fixed = Symbols::icon("folder", QColor(0, 0, 255)).pixmap(QSize(24, 24), QIcon::Disabled);
    EXPECT_EQ(opaqueColours(fixed.toImage()), QSet<QRgb>{0x0000ffu});
}

} // namespace
} // namespace orvanta
