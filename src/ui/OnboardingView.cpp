/*
 * Lays out the start screen as one centred column: symbol, headline and intro, numbered steps,
 * buttons and a footnote. Helpers cap the width of the intro, the steps box and the footnote so
 * that they stay centred and readable in a wide window, and step builds the rows of the box.
 * Nothing here follows the model's state: clicks, and Return or Enter through shortcuts, only call
 * into the model.
 */
#include "ui/OnboardingView.h"

#include "app/AppModel.h"
#include "ui/ComputerTexts.h"
#include "ui/LinkButton.h"
#include "ui/ProminentButton.h"
#include "ui/Look.h"
#include "ui/RoundedPanel.h"
#include "ui/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// A centred row that gives the widget the room it asks for, up to `widest`, and no more.
QLayout* capped(QWidget* widget, int widest) {
    // The maximum is what leaves room for the stretches: with 800 available and a cap of 520, the
    // widget gets 520 and each side 140. With 400 available it is under its cap and takes nearly
    // all of it.
    widget->setMaximumWidth(widest);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The widget takes nearly all the width up to its cap; the rest is shared by both sides.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(widget, 1000);
    row->addStretch(1);
    return row;
}

// A label whose lines wrap and are centred.
QLabel* centredText(const QString& text, const QFont& font, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// The width the label's text takes on one line.
int oneLineWidth(const QLabel* label) { return QFontMetrics(label->font()).horizontalAdvance(label->text()) + 2; }

} // namespace

OnboardingView::OnboardingView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("onboardingView");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 40, 40, 40);
    outer->setSpacing(22);
    outer->addStretch(1);

    // The symbol, in the accent colour.
    auto* symbol = new SymbolView("heart.text.square", 56, &Look::accent);
    symbol->setObjectName("onboardingSymbol");
    outer->addWidget(symbol, 0, Qt::AlignHCenter);

    // The headline group.
    auto* headline = new QVBoxLayout;
    headline->setSpacing(8);
    auto* title = centredText("Turn your relationship records into one clear PDF",
                              Look::font(Look::TextStyle::title, QFont::DemiBold), "onboardingTitle");
    headline->addWidget(title);
    auto* intro = centredText("Put your chat exports, photos and documents in one folder. Orvanta sorts them by "
                              "type and date, and lays them out as a dated timeline.",
                              Look::font(Look::TextStyle::body), "onboardingIntro");
    Look::useSecondaryText(intro);
    // A text longer than 520 wraps there, while a shorter one is capped at its own line: 300 wide
    // gives a cap of 302. The width is measured with the label's font, which centredText has
    // already set.
    headline->addLayout(capped(intro, std::min(520, oneLineWidth(intro))));
    outer->addLayout(headline);

    // The steps box.
    auto* steps = new RoundedPanel(12, [](const QPalette& palette) {
        return Look::withOpacity(Look::quaternaryFill(palette), 0.5);
    });
    steps->setObjectName("onboardingSteps");
    auto* stepsLayout = new QVBoxLayout(steps);
    stepsLayout->setContentsMargins(18, 18, 18, 18);
    stepsLayout->setSpacing(10);
    const QString texts[] = {
        "Put everything in one folder: chat exports (WhatsApp, Telegram, Messenger, Instagram, LINE), photos, "
        "screenshots, videos, PDFs and emails.",
        QString::fromUtf8("Click \u201CChoose Materials Folder\u201D and pick that folder."),
        "Check the preview and export.",
    };
    int widest = 0;
    // The position in the list gives the step its number. The bound is written out, so a step
    // added to the list needs a higher bound too.
    for (int index = 0; index < 3; ++index) {
        stepsLayout->addWidget(step(index + 1, texts[index]));
        widest = std::max(widest, QFontMetrics(Look::font(Look::TextStyle::body)).horizontalAdvance(texts[index]));
    }
    // The longest text on one line plus all that surrounds it in a row: 18 of box margin on both
    // sides, the 22 badge, the 10 between badge and text, and 4 to spare. A longest text of 700
    // caps the box at 772; in a narrower window the texts wrap.
    outer->addLayout(capped(steps, widest + 2 * 18 + 22 + 10 + 4));

    // The actions.
    auto* actions = new QVBoxLayout;
    actions->setSpacing(10);
    // Filled with the accent colour, as the export button is; its title has 10 more on either side.
    auto* choose = new ProminentButton;
    choose->setText(QString::fromUtf8("Choose Materials Folder\u2026"));
    choose_ = choose;
    choose_->setObjectName("chooseFolderButton");
    // Outside a dialog this does not make Return press the button; the shortcuts at the end of the
    // constructor do.
    choose_->setDefault(true);
    QFont large = choose_->font();
    large.setPointSizeF(Look::font(Look::TextStyle::body).pointSizeF() * 1.05);
    choose_->setFont(large);
    choose_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The width is fixed once from the title, so the text and font are set first; changing either
    // later needs a new width.
    choose_->setFixedWidth(choose->titleWidth() + 2 * 10);
    connect(choose_, &QPushButton::clicked, this, [this] { model_.chooseFolder(); });
    actions->addWidget(choose_, 0, Qt::AlignHCenter);

    auto* links = new QHBoxLayout;
    links->setSpacing(18);
    links->addStretch(1);
    auto* guide = new LinkButton("How do I export my chats?");
    guide->setObjectName("guideLink");
    connect(guide, &QPushButton::clicked, this, [this] { model_.setShowingGuide(true); });
    links->addWidget(guide);
    auto* example = new LinkButton("Try an example");
    example->setObjectName("exampleLink");
    connect(example, &QPushButton::clicked, this, [this] { model_.tryExample(); });
    links->addWidget(example);
    links->addStretch(1);
    actions->addLayout(links);
    outer->addLayout(actions);

    // The footnote.
    auto* footnote = centredText(QString::fromUtf8(ComputerTexts::kStartFootnote),
                                 Look::font(Look::TextStyle::footnote), "onboardingFootnote");
    Look::useSecondaryText(footnote);
    outer->addLayout(capped(footnote, std::min(560, oneLineWidth(footnote))));
    outer->addStretch(1);

    // The window's default action: Return presses the primary button wherever the focus is.
    setFocusProxy(choose_);
    // Return and the keypad's Enter are different keys to Qt, so each gets a shortcut. They belong
    // to this view and do not fire while it is hidden.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, choose_, &QPushButton::click);
    }
}

QWidget* OnboardingView::step(int number, const QString& text) {
    auto* row = new QWidget;
    row->setObjectName(QString("onboardingStep%1").arg(number));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* badge = new RoundedPanel(11, [](const QPalette& palette) {
        return Look::withOpacity(Look::accent(palette), 0.18);
    });
    // This 22 comes back in the baseline sum below and in the cap of the steps box: change them
    // together.
    badge->setFixedSize(22, 22);
    auto* badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    auto* digit = new QLabel(QString::number(number));
    digit->setFont(Look::font(Look::TextStyle::callout, QFont::Bold));
    digit->setAlignment(Qt::AlignCenter);
    badgeLayout->addWidget(digit);
    layout->addWidget(badge, 0, Qt::AlignTop);

    auto* label = new QLabel(text);
    label->setObjectName("stepText");
    label->setFont(Look::font(Look::TextStyle::body));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    // The first lines of the number and the text share one baseline.
    const QFontMetrics digitMetrics(digit->font());
    const QFontMetrics textMetrics(label->font());
    // The digit is centred in the 22-high badge, so its baseline lies at half the spare height
    // plus its ascent. A digit height of 16 and ascent of 13 give 3 + 13 = 16; a text ascent of 14
    // then gets a top margin of 2. A text font with a larger ascent than that baseline gets no
    // margin.
    const int digitBaseline = (22 - digitMetrics.height()) / 2 + digitMetrics.ascent();
    label->setContentsMargins(0, std::max(0, digitBaseline - textMetrics.ascent()), 0, 0);
    layout->addWidget(label, 1, Qt::AlignTop);
    return row;
}

} // namespace orvanta
