// Named symbols: each symbol name the views use ("folder", "arrow.clockwise", ...) stands for one
// symbolic icon of the installed freedesktop icon theme. The theme's symbolic icons are drawn in one
// dark colour; the icons here are recoloured when they are drawn, so they follow the palette.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <utility>
#include <vector>

namespace orvanta::Symbols {

// The theme every view's icons come from; set at start-up so the look does not depend on the desktop.
inline constexpr const char* kThemeName = "Adwaita";

// Sets kThemeName as the application's icon theme.
void useTheme();

// Every symbol name with its theme icon name, in table order.
const std::vector<std::pair<QString, QString>>& table();

// The theme icon name of a symbol; empty for a name the table does not hold.
QString themeName(const QString& symbol);

// The symbol drawn in the palette's text colour of the moment (disabled and selected modes in theirs).
// A null icon for an unknown name or an icon the theme does not have.
QIcon icon(const QString& symbol);

// The symbol drawn in one colour in every mode.
QIcon icon(const QString& symbol, const QColor& tint);

// The symbol as a pixmap of `size` device-independent pixels in the colour, at the device pixel ratio.
QPixmap pixmap(const QString& symbol, QSize size, const QColor& tint, qreal devicePixelRatio = 1.0);

} // namespace orvanta::Symbols
