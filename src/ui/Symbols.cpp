/*
 * Turns symbol names into theme icons recoloured at drawing time. A name goes through the table to
 * a theme icon name; the icon functions wrap that name in an engine that looks up the theme and
 * the colour at each drawing, while the pixmap function draws once in the colour given. Both end
 * in the same tinting step. The icon functions test the theme when they are called, so the theme
 * has to be set before icons are made.
 */
#include "ui/Symbols.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QStandardPaths>
#include <QStringList>

#include <optional>

namespace orvanta::Symbols {

namespace {

// The theme's icons are squares drawn for these sizes; others are scaled from the SVG.
QPixmap tinted(const QIcon& base, QSize size, const QColor& colour, qreal ratio) {
    // The size is in device-independent pixels: 16 by 16 at a ratio of 1.5 asks for 24 by 24.
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    if (base.isNull() || pixels.isEmpty()) {
        return {};
    }
    QPixmap shape = base.pixmap(pixels);
    if (shape.isNull()) {
        return {};
    }
    QImage image = shape.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // The painter lives in its own block because it must be finished before the image is moved
        // from.
        QPainter painter(&image);
        // SourceIn keeps the shape's alpha and replaces its colour: a half-covered edge pixel gets
        // the tint at half its alpha, so edges stay smooth.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), colour);
    }
    QPixmap result = QPixmap::fromImage(std::move(image));
    // Without the ratio, a 24-pixel result meant for 16 units would be laid out as 24 units wide.
    result.setDevicePixelRatio(ratio);
    return result;
}

// Draws the theme icon in a fixed colour, or in the colour the application palette gives for the mode
// at the moment it is drawn.
class TintedEngine : public QIconEngine {
public:
    TintedEngine(QString themeIcon, std::optional<QColor> tint) : themeIcon_(std::move(themeIcon)), tint_(tint) {}

    // QIcon clones the engine when a shared icon is detached, and the copy belongs to the caller.
    QIconEngine* clone() const override { return new TintedEngine(themeIcon_, tint_); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // Rendering at the target device's own ratio keeps the symbol sharp on scaled screens.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap drawn = scaledPixmap(rect.size(), mode, state, ratio);
        painter->drawPixmap(rect, drawn);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        // The icon is looked up by name at each drawing, so a change of theme takes effect without
        // making the QIcon again. The on/off state makes no difference.
        return tinted(QIcon::fromTheme(themeIcon_), size, colour(mode), scale);
    }

    // A square is reported whatever is asked: 24 by 16 gives 16 by 16.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QString key() const override { return QStringLiteral("orvanta-symbol"); }
    QString iconName() override { return themeIcon_; }
    bool isNull() override { return QIcon::fromTheme(themeIcon_).isNull(); }

private:
    QColor colour(QIcon::Mode mode) const {
        // A fixed tint wins in every mode, so such an icon does not grey out when disabled.
        if (tint_) {
            return *tint_;
        }
        const QPalette palette = QGuiApplication::palette();
        switch (mode) {
        case QIcon::Disabled:
            return palette.color(QPalette::Disabled, QPalette::ButtonText);
        case QIcon::Selected:
            return palette.color(QPalette::Active, QPalette::HighlightedText);
        // Normal and Active share this colour.
        default:
            return palette.color(QPalette::Active, QPalette::ButtonText);
        }
    }

    QString themeIcon_;
    std::optional<QColor> tint_;
};

QIcon make(const QString& symbol, std::optional<QColor> tint) {
    const QString name = themeName(symbol);
    // An icon the theme lacks gives a null QIcon here, so callers can test isNull() instead of
    // showing an empty picture.
    if (name.isEmpty() || QIcon::fromTheme(name).isNull()) {
        return {};
    }
    return QIcon(new TintedEngine(name, tint));
}

} // namespace

void useTheme() {
    // Some platforms (offscreen among them) give no icon folders of their own: add the desktop's.
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList desktop =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                  QStandardPaths::LocateDirectory);
    for (const QString& path : desktop) {
        // Folders already listed keep their place, and so their precedence; only new ones go to
        // the end.
        if (!paths.contains(path)) {
            paths.append(path);
        }
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(QString::fromLatin1(kThemeName));
}

const std::vector<std::pair<QString, QString>>& table() {
    // Built at the first call and then shared, so the returned reference stays valid between
    // calls. Several symbols share one icon, such as "message.fill" and "bubble.left.fill", so an
    // icon name does not lead back to a single symbol.
    static const std::vector<std::pair<QString, QString>> symbols = {
        // The start screen and the main window.
        {"heart.text.square", "emote-love-symbolic"},
        {"xmark.circle", "window-close-symbolic"},
        {"questionmark.circle", "dialog-question-symbolic"},
        {"folder", "folder-symbolic"},
        {"arrow.clockwise", "view-refresh-symbolic"},
        {"folder.badge.questionmark", "help-faq-symbolic"},
        // The export guide's topics and its tip box.
        {"phone.fill", "call-start-symbolic"},
        {"message.fill", "user-available-symbolic"},
        {"paperplane.fill", "airplane-mode-symbolic"},
        {"bolt.fill", "thunderbolt-symbolic"},
        {"camera.fill", "camera-photo-symbolic"},
        {"bubble.left.fill", "user-available-symbolic"},
        {"camera.viewfinder", "applets-screenshooter-symbolic"},
        {"envelope.fill", "mail-unread-symbolic"},
        {"photo.on.rectangle", "image-x-generic-symbolic"},
        {"doc.text.fill", "x-office-document-symbolic"},
        {"lightbulb", "dialog-information-symbolic"},
        // The sidebar's badges, the settings form and the preview.
        {"tablecells", "view-grid-symbolic"},
        {"iphone", "phone-apple-iphone-symbolic"},
        {"video", "camera-video-symbolic"},
        {"envelope", "mail-unread-symbolic"},
        {"doc.text", "x-office-document-symbolic"},
        {"doc", "text-x-generic-symbolic"},
        {"calendar.badge.exclamationmark", "x-office-calendar-symbolic"},
    };
    return symbols;
}

// Searches the table from the top for an exact, case-sensitive match.
QString themeName(const QString& symbol) {
    for (const auto& [name, icon] : table()) {
        if (name == symbol) {
            return icon;
        }
    }
    return {};
}

QIcon icon(const QString& symbol) { return make(symbol, std::nullopt); }

QIcon icon(const QString& symbol, const QColor& tint) { return make(symbol, tint); }

QPixmap pixmap(const QString& symbol, QSize size, const QColor& tint, qreal devicePixelRatio) {
    const QString name = themeName(symbol);
    // An unknown name ends here; a known name whose icon the theme lacks ends in tinted(), also
    // with a null pixmap.
    if (name.isEmpty()) {
        return {};
    }
    return tinted(QIcon::fromTheme(name), size, tint, devicePixelRatio);
}

} // namespace orvanta::Symbols
