// The icon of an export-guide topic: the installed application's own icon when one of the topic's
// applications is installed (20 x 20, stretched), else the topic's symbol in white on a rounded square
// of its colour (18 x 18), else the plain symbol in the list's own icon colours.
#pragma once

#include "ui/GuideTopic.h"

#include <QIcon>

namespace orvanta {

class GuideIcon {
public:
    enum class Kind { application, badge, symbol };

    static constexpr int kSide = 20;
    static constexpr int kBadgeSide = 18;
    static constexpr qreal kBadgeRadius = 5;
    // A symbol at 9 points bold fills about this many pixels of the badge.
    static constexpr int kBadgeSymbolSide = 11;

    explicit GuideIcon(GuideTopic topic) : topic_(std::move(topic)) {}

    Kind kind() const;
    // The icon to draw in a kSide square.
    QIcon icon() const;

private:
    GuideTopic topic_;
};

} // namespace orvanta
