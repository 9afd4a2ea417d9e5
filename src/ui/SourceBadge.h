// The icon of a source kind: the icon of the application the kind comes from when one is installed
// (20 x 20), else for a chat kind its symbol in white on a rounded square of the kind's colour
// (18 x 18), else the kind's plain symbol in the secondary colour (18 wide).
#pragma once

#include "model/Records.h"

#include <QPalette>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace orvanta::SourceBadge {

// The identifiers whose installed application stands for the kind, in order: the macOS bundle
// identifiers, then the desktop-file identifiers of the Linux applications that play the same role.
std::vector<QString> applicationIDs(SourceKind kind);
// The name of the kind's application, for the six named chat kinds.
std::optional<QString> applicationName(SourceKind kind);
// The badge's tooltip; empty for none.
QString toolTip(SourceKind kind);
// The size of the badge's frame.
QSize size(SourceKind kind);
// Draws the badge into `frame` (of size() for the kind).
void paint(QPainter& painter, const QRect& frame, SourceKind kind, const QPalette& palette);

// A named symbol drawn in a colour, made once per process for each size, colour and pixel ratio.
QPixmap symbol(const QString& name, QSize size, const QColor& tint, qreal ratio);

} // namespace orvanta::SourceBadge
