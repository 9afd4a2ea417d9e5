/*
 * Builds one vertical column of symbol, title, description and optional button, and passes a click
 * on the button on as actionTriggered.
 */
#include "ui/ContentUnavailableView.h"

#include "ui/Look.h"
#include "ui/SymbolView.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta {

ContentUnavailableView::ContentUnavailableView(const QString& symbol, const QString& title,
                                               const QString& description, const QString& actionTitle,
                                               QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    // Automatic spacing is off, so the gaps are exactly the 12, 6 and 14 pixels added between the
    // items.
    layout->setSpacing(0);
    layout->addStretch(1);

    // Naming the Active group keeps the colour from depending on the palette's current group, for
    // instance when the window loses focus.
    auto* image = new SymbolView(symbol, 44, [](const QPalette& palette) {
        return palette.color(QPalette::Active, QPalette::PlaceholderText);
    });
    image->setObjectName("unavailableSymbol");
    layout->addWidget(image, 0, Qt::AlignHCenter);
    layout->addSpacing(12);

    // Created without a parent; adding it to the layout makes this view its owner.
    title_ = new QLabel(title);
    title_->setObjectName("unavailableTitle");
    title_->setFont(Look::font(Look::TextStyle::title2, QFont::Bold));
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    layout->addWidget(title_);
    layout->addSpacing(6);

    description_ = new QLabel(description);
    description_->setObjectName("unavailableDescription");
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    Look::useSecondaryText(description_);
    layout->addWidget(description_);

    // Without a title the gap is left out as well, and action_ stays null.
    if (!actionTitle.isEmpty()) {
        layout->addSpacing(14);
        action_ = new QPushButton(actionTitle);
        action_->setObjectName("unavailableAction");
        // Inside a dialog, Enter would otherwise be able to press this button.
        action_->setAutoDefault(false);
        connect(action_, &QPushButton::clicked, this, &ContentUnavailableView::actionTriggered);
        layout->addWidget(action_, 0, Qt::AlignHCenter);
    }
    // Balances the stretch at the top, which keeps the column in the middle.
    layout->addStretch(1);
}

} // namespace orvanta
