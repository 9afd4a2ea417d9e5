/*
 * Builds the settings form and keeps it in step with the model in both directions. A user's edit
 * goes through write, which changes a copy of the settings and hands it to the model; the model's
 * signals lead to the follow functions, which refill the controls. The flag following_ separates
 * the two directions: while it is set, edits reported by the controls are dropped, so filling a
 * control is not taken for typing. Rows that do not apply are hidden as a whole, label included,
 * through their form layout.
 */
#include "ui/SettingsColumn.h"

#include "app/AppModel.h"
#include "ui/ExportFooter.h"
#include "ui/GrowingTextField.h"
#include "ui/Look.h"
#include "ui/OptionPicker.h"
#include "ui/RoundedPanel.h"
#include "ui/SourceRow.h"
#include "ui/SymbolView.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace orvanta {
namespace {

constexpr int kHideMinLines = 2;
constexpr int kHideMaxLines = 5;

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// The calendar day of a stored date in the system's time zone.
QDate localDay(Date date) {
    // Seconds become milliseconds by rounding, not cutting, so a floating-point value just below a
    // whole millisecond does not slip to the one before, which at midnight would be the day
    // before.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(unixFromDate(date) * 1000))).date();
}

// The stored date moved to another calendar day, keeping its time of day in the system's zone.
Date onDay(Date previous, QDate day) {
    // A date stored as the 3rd at 14:30 and moved to the 10th becomes the 10th at 14:30. The date
    // field shows only the day, so the time has to come from the stored value.
    const QDateTime before = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(unixFromDate(previous) * 1000)));
    const QDateTime after(day, before.time());
    return dateFromUnix(double(after.toMSecsSinceEpoch()) / 1000.0);
}

// The system's short date form, with the year in four figures.
QString dayFormat() {
    QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    // The test is needed because "yyyy" itself contains "yy" twice and would grow to eight
    // letters. "dd/MM/yy" becomes "dd/MM/yyyy".
    if (!format.contains("yyyy")) {
        format.replace("yy", "yyyy");
    }
    return format;
}

void showText(QLineEdit* field, const QString& value) {
    // Setting equal text would still drop the selection and the undo history, which matters when
    // the settings come back while the user is typing in this field.
    if (field->text() == value) {
        return;
    }
    const int cursor = field->cursorPosition();
    field->setText(value);
    // The cursor keeps its place as far as the new text allows: from position 9 it goes to 4 in a
    // text of 4 characters.
    field->setCursorPosition(std::min<int>(cursor, int(value.size())));
}

void showText(GrowingTextField* field, const QString& value) {
    if (field->toPlainText() == value) {
        return;
    }
    const int cursor = field->textCursor().position();
    // This puts the cursor back to the start and emits textChanged, so the position is saved
    // beforehand and the caller must have following_ set.
    field->setPlainText(value);
    QTextCursor moved = field->textCursor();
    // The position is capped because QTextCursor refuses one beyond the end of the document.
    moved.setPosition(std::min<int>(cursor, int(value.size())));
    field->setTextCursor(moved);
}

// The options of a count: "All" (or another text) for 0, then the numbers.
OptionPicker::Options counts(const QString& zero, const QString& pattern, std::initializer_list<qint64> numbers) {
    // The values are held as qint64, the type that the pickers' handlers read back and that
    // followSettings passes to showValue. The pattern "Up to %1" with 5 gives the entry "Up to 5"
    // with the value 5.
    OptionPicker::Options options = {{zero, QVariant::fromValue<qint64>(0)}};
    for (qint64 number : numbers) {
        options.emplace_back(pattern.arg(number), QVariant::fromValue(number));
    }
    return options;
}

// Each entry takes its words from toText and carries the enum as an int, which the handler of the
// picker casts back. The enum's numbers serve only within the form, so the order of the list is
// free.
template <typename Enum> OptionPicker::Options cases(std::initializer_list<Enum> values) {
    OptionPicker::Options options;
    for (Enum value : values) {
        options.emplace_back(QString::fromUtf8(toText(value).data(), qsizetype(toText(value).size())),
                             QVariant::fromValue(int(value)));
    }
    return options;
}

// Lets the wheel change a date only while its field has the focus; otherwise the form scrolls.
class WheelNeedsFocus : public QObject {
public:
    using QObject::QObject;
    // Returning true keeps the event from the field, and ignoring it lets Qt offer it to the
    // parent widgets, up to the scroll area. The cast requires that the filter is installed on
    // widgets only.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel && !static_cast<QWidget*>(watched)->hasFocus()) {
            event->ignore();
            return true;
        }
        return false;
    }
};

QLabel* caption(const QString& words, const char* name) {
    auto* label = new QLabel(words);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(Look::font(Look::TextStyle::caption));
    Look::useSecondaryText(label);
    return label;
}

} // namespace

SettingsColumn::SettingsColumn(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("settingsColumn");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    scroll_ = new QScrollArea;
    scroll_->setObjectName("settingsScroll");
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName("settingsForm");
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(6);
    scroll_->setWidget(content);
    // Only the scroll area has a stretch factor, so it takes the spare height while the footer
    // below it stays in view.
    outer->addWidget(scroll_, 1);

    // Timeline.
    timeline_ = addSection(column, "Timeline", "timelineSection");
    limitDates_ = new QCheckBox("Only include a date range");
    limitDates_->setObjectName("limitDatesToggle");
    // toggled is emitted for setChecked as well as for a click, so followSettings has to keep its
    // own change from coming back here.
    connect(limitDates_, &QCheckBox::toggled, this, [this](bool on) {
        write([on](Settings& s) { s.limitDates = on; });
    });
    timeline_->addRow(limitDates_);
    rangeStart_ = addDatePicker(timeline_, "From", "rangeStartPicker", &Settings::rangeStart);
    rangeEnd_ = addDatePicker(timeline_, "To", "rangeEndPicker", &Settings::rangeEnd);
    messagesPerMonth_ = addPicker(timeline_, "Messages per month", "messagesPerMonthPicker",
                                  "Chosen evenly through each month of each chat. Each comes with the message "
                                  "before and after it, so the total can be higher. Calls are always included.");
    messagesPerMonth_->setOptions(counts("All", "Up to %1", {3, 5, 10, 20}));
    connect(messagesPerMonth_, &OptionPicker::chosen, this, [this](const QVariant& value) {
        write([&](Settings& s) { s.messagesPerMonth = value.value<qint64>(); });
    });
    photosPerMonth_ = addPicker(timeline_, "Photos per month", "photosPerMonthPicker",
                                "Photos, screenshots and videos, chosen evenly through each month.");
    photosPerMonth_->setOptions(counts("All", "Up to %1", {1, 2, 3, 5}));
    connect(photosPerMonth_, &OptionPicker::chosen, this, [this](const QVariant& value) {
        write([&](Settings& s) { s.photosPerMonth = value.value<qint64>(); });
    });
    samplingNote_ = caption("Each chosen message comes with the one before and after it, so the total is higher. "
                            "Calls are always included.",
                            "samplingNote");
    timeline_->addRow(samplingNote_);
    // A link that wraps when the summary is longer than the row.
    selected_ = new QLabel;
    selected_->setObjectName("selectedLink");
    selected_->setWordWrap(true);
    // The text is always read as HTML, which is why followSelection escapes the summary before
    // putting it into the link.
    selected_->setTextFormat(Qt::RichText);
    selected_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Set after the interaction flags, because setting those flags changes the label's focus
    // policy too.
    selected_->setFocusPolicy(Qt::TabFocus);
    selected_->setToolTip("See and change the individual items");
    // The link's target is not looked at: the label holds a single link, and following it opens
    // the items.
    connect(selected_, &QLabel::linkActivated, this, [this] { model_.setShowingItems(true); });
    timeline_->addRow("Selected", selected_);
    gapWarning_ = new QWidget;
    gapWarning_->setObjectName("gapWarning");
    auto* gapRow = new QHBoxLayout(gapWarning_);
    gapRow->setContentsMargins(0, 0, 0, 0);
    gapRow->setSpacing(6);
    // The symbol is given the colour function itself, while the text beside it gets its colour
    // from followSelection.
    auto* gapSymbol = new SymbolView("calendar.badge.exclamationmark", 14, &SourceRow::noteColour);
    gapRow->addWidget(gapSymbol, 0, Qt::AlignTop);
    gapText_ = new QLabel;
    gapText_->setObjectName("gapWarningText");
    gapText_->setWordWrap(true);
    gapText_->setFont(Look::font(Look::TextStyle::caption));
    gapRow->addWidget(gapText_, 1);
    timeline_->addRow(gapWarning_);

    // Labels.
    labels_ = addSection(column, "Labels", "labelsSection");
    title_ = addTextField(labels_, "Title", "titleField", {}, &Settings::title);
    applicant_ = addTextField(labels_, "Applicant", "applicantField", "Your full name", &Settings::applicant);
    partner_ = addTextField(labels_, "Partner", "partnerField", "Partner or sponsor", &Settings::partner);
    reference_ = addTextField(labels_, "Reference", "referenceField", "Application number", &Settings::reference);
    ownerName_ = addPicker(labels_, "In chats, you are", "ownerNamePicker", {});
    connect(ownerName_, &OptionPicker::chosen, this, [this](const QVariant& value) {
        write([&](Settings& s) { s.ownerName = value.toString().toStdString(); });
    });

    // Privacy.
    privacy_ = addSection(column, "Privacy", "privacySection");
    hide_ = new GrowingTextField(kHideMinLines, kHideMaxLines);
    hide_->setObjectName("hideField");
    hide_->setPlaceholderText(QString::fromUtf8("Phone numbers, addresses\u2026"));
    // textChanged is emitted for changes made by the program too, unlike the textEdited signal of
    // the line fields, so the flag is checked before the text is read and converted.
    connect(hide_, &QPlainTextEdit::textChanged, this, [this] {
        if (!following_) {
            const std::string value = hide_->toPlainText().toStdString();
            write([&](Settings& s) { s.hiddenText = value; });
        }
    });
    privacy_->addRow("Hide", hide_);
    auto* footer = caption("One word or phrase per line. In chats, emails, names and file names it is replaced with "
                           "[REDACTED]. In screenshots, lines where it is recognised are blacked out, but recognition "
                           "can miss text. Photos, video frames and pages of PDF documents are not changed: check "
                           "them yourself.",
                           "privacyFooter");
    footer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(footer);

    // Layout.
    layoutSection_ = addSection(column, "Layout", "layoutSection");
    arrangement_ = addPicker(layoutSection_, "Arrange by", "arrangementPicker",
                             "Timeline: everything in date order. Type of evidence: communication, photos, travel, "
                             "finance, home and certificates, each in date order.");
    arrangement_->setOptions(cases({Arrangement::byDate, Arrangement::byType}));
    connect(arrangement_, &OptionPicker::chosen, this, [this](const QVariant& value) {
        write([&](Settings& s) { s.arrangement = Arrangement(value.toInt()); });
    });
    paper_ = addPicker(layoutSection_, "Paper", "paperPicker", {});
    paper_->setOptions(cases({PaperSize::a4, PaperSize::letter}));
    connect(paper_, &OptionPicker::chosen, this, [this](const QVariant& value) {
        write([&](Settings& s) { s.paper = PaperSize(value.toInt()); });
    });
    maxFileMB_ = addPicker(layoutSection_, "Largest file", "maxFileMBPicker",
                           "Upload systems limit the size of each file. Check yours; larger exports are split into "
                           "numbered parts.");
    maxFileMB_->setOptions(counts("No limit", "%1 MB", {5, 10, 12, 20}));
    connect(maxFileMB_, &OptionPicker::chosen, this, [this](const QVariant& value) {
        write([&](Settings& s) { s.maxFileMB = value.value<qint64>(); });
    });
    dateOrder_ = addPicker(layoutSection_, "Chat date order", "dateOrderPicker", {});
    dateOrder_->setOptions(cases({DateOrder::automatic, DateOrder::dayFirst, DateOrder::monthFirst}));
    connect(dateOrder_, &OptionPicker::chosen, this, [this](const QVariant& value) {
        write([&](Settings& s) { s.dateOrder = DateOrder(value.toInt()); });
    });
    timeZone_ = addPicker(layoutSection_, "Time zone", "timeZonePicker",
                          "Messenger and Instagram store times in UTC. Choose where the conversation took place.");
    OptionPicker::Options zones;
    for (const std::string& zone : AppModel::commonTimeZones()) {
        // Only the shown name has its underscores replaced; the value keeps the identifier.
        // "America/New_York" is listed as "America/New York" and stored unchanged.
        zones.emplace_back(text(zone).replace('_', ' '), text(zone));
    }
    timeZone_->setOptions(zones);
    connect(timeZone_, &OptionPicker::chosen, this, [this](const QVariant& value) {
        write([&](Settings& s) { s.timeZoneID = value.toString().toStdString(); });
    });
    // Takes up the height left over in a tall window, so the sections stay together at the top.
    column->addStretch(1);

    auto* divider = new QFrame;
    divider->setObjectName("footerDivider");
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    divider->setForegroundRole(QPalette::Mid);
    outer->addWidget(divider);
    auto* footerPlace = new QWidget;
    auto* footerLayout = new QVBoxLayout(footerPlace);
    footerLayout->setContentsMargins(14, 14, 14, 14);
    footer_ = new ExportFooter(model_);
    footerLayout->addWidget(footer_);
    outer->addWidget(footerPlace);

    connect(&model_, &AppModel::settingsChanged, this, &SettingsColumn::followSettings);
    connect(&model_, &AppModel::selectedChanged, this, &SettingsColumn::followSelection);
    connect(&model_, &AppModel::scanChanged, this, &SettingsColumn::followScan);
    // The signals report only later changes, so each part is filled once by hand. This has to stay
    // at the end: the three functions use the controls and forms without checking that they exist.
    followScan();
    followSelection();
    followSettings();
}

// Adds a heading and a rounded box to the column and returns the form inside the box, to which the
// caller adds rows. The heading's object name is the section's with "Header" added, so
// "labelsSection" gives "labelsSectionHeader".
QFormLayout* SettingsColumn::addSection(QVBoxLayout* column, const QString& title, const char* name) {
    auto* header = new QLabel(title);
    header->setObjectName(QString(name) + "Header");
    header->setFont(Look::font(Look::TextStyle::headline));
    // The first section gets no extra space, as nothing stands above it.
    if (column->count() > 0) {
        column->addSpacing(12);
    }
    column->addWidget(header);
    auto* box = new RoundedPanel(8, [](const QPalette& palette) { return Look::quaternaryFill(palette); });
    box->setObjectName(name);
    auto* form = new QFormLayout(box);
    form->setContentsMargins(12, 10, 12, 10);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    column->addWidget(box);
    return form;
}

OptionPicker* SettingsColumn::addPicker(QFormLayout* form, const QString& label, const char* name,
                                        const QString& tip) {
    auto* picker = new OptionPicker;
    picker->setObjectName(name);
    // The width is asked for by a minimum number of characters and not by the longest entry, so a
    // long sender or time zone name does not widen the column.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker->setMinimumContentsLength(6);
    if (!tip.isEmpty()) {
        picker->setToolTip(tip);
    }
    form->addRow(label, picker);
    if (!tip.isEmpty()) {
        // The label is made by addRow, so it can be found only after that call. It gets the same
        // tip as the picker.
        form->labelForField(picker)->setToolTip(tip);
    }
    return picker;
}

QLineEdit* SettingsColumn::addTextField(QFormLayout* form, const QString& label, const char* name,
                                        const QString& placeholder, std::string Settings::*field) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    // textEdited is emitted for typing but not for setText, so refilling the field never arrives
    // here. The member pointer is captured by value because the handler outlives this call.
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& value) {
        const std::string typed = value.toStdString();
        write([&](Settings& s) { s.*field = typed; });
    });
    form->addRow(label, edit);
    return edit;
}

QDateEdit* SettingsColumn::addDatePicker(QFormLayout* form, const QString& label, const char* name,
                                         Date Settings::*field) {
    auto* picker = new QDateEdit;
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(dayFormat());
    // StrongFocus covers Tab and clicks but not the wheel. Otherwise turning the wheel over the
    // field could give it the very focus that the filter asks for, and the date would change.
    picker->setFocusPolicy(Qt::StrongFocus);
    // The filter is a child of the picker and is deleted with it.
    picker->installEventFilter(new WheelNeedsFocus(picker));
    connect(picker, &QDateEdit::dateChanged, this, [this, field](QDate day) {
        if (!following_ && day.isValid()) {
            // The previous value is read from the copy being changed, so the time of day comes
            // from the settings and not from the control.
            write([&](Settings& s) { s.*field = onDay(s.*field, day); });
        }
    });
    form->addRow(label, picker);
    return picker;
}

// Searches the four forms for the one that holds the field and reports whether its row is switched
// on, which says nothing about whether it is scrolled into view. A widget that is in none of them
// counts as not shown.
bool SettingsColumn::isRowShown(QWidget* field) const {
    for (QFormLayout* form : {timeline_, labels_, privacy_, layoutSection_}) {
        // getWidgetPosition leaves the row at -1 when the form does not hold the widget.
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(field, &row, &role);
        if (row >= 0) {
            return form->isRowVisible(row);
        }
    }
    return false;
}

// The one way from a control to the model's settings. The change is run before write returns, so
// callers may capture their local values by reference.
void SettingsColumn::write(const std::function<void(Settings&)>& change) {
    if (following_) {
        return;
    }
    // The change is made on a copy, so the model gets the new settings in one piece through
    // setSettings, and fields other than the changed one keep their present values.
    Settings next = model_.settings();
    change(next);
    model_.setSettings(next);
}

// Refills the controls from the model's settings. following_ must stay set to the last control,
// since some of them report a change made by the program just as they report one made by the user.
void SettingsColumn::followSettings() {
    following_ = true;
    const Settings& s = model_.settings();
    {
        const QSignalBlocker blocker(limitDates_);
        limitDates_->setChecked(s.limitDates);
    }
    // Hiding the two date rows does not clear them; the stored range is shown again when the limit
    // is switched on.
    timeline_->setRowVisible(rangeStart_, s.limitDates);
    timeline_->setRowVisible(rangeEnd_, s.limitDates);
    {
        // Raising the minimum can move the shown end date by itself, which must not be stored as a
        // choice. With a start on the 10th and a stored end on the 5th, the field shows the 10th
        // while the settings keep the 5th.
        const QSignalBlocker start(rangeStart_);
        const QSignalBlocker end(rangeEnd_);
        rangeStart_->setDate(localDay(s.rangeStart));
        // "To" offers no day before "From"; a stored end before it stays stored as it is.
        rangeEnd_->setMinimumDate(localDay(s.rangeStart));
        // Follows the new minimum because the field holds a date to its present limits. If the
        // start moves from the 10th to the 1st and the end is the 5th, setting the end first would
        // show the 10th.
        rangeEnd_->setDate(localDay(s.rangeEnd));
    }
    messagesPerMonth_->showValue(QVariant::fromValue<qint64>(s.messagesPerMonth));
    photosPerMonth_->showValue(QVariant::fromValue<qint64>(s.photosPerMonth));
    // 0 stands for "All", where no message is sampled, so the note appears from a limit of 1
    // upwards.
    timeline_->setRowVisible(samplingNote_, s.messagesPerMonth >= 1);
    showText(title_, text(s.title));
    showText(applicant_, text(s.applicant));
    showText(partner_, text(s.partner));
    showText(reference_, text(s.reference));
    ownerName_->showValue(text(s.ownerName));
    showText(hide_, text(s.hiddenText));
    // Passed as an int, the form in which cases stored the enum values; the paper and date order
    // pickers work the same way.
    arrangement_->showValue(int(s.arrangement));
    paper_->showValue(int(s.paper));
    maxFileMB_->showValue(QVariant::fromValue<qint64>(s.maxFileMB));
    dateOrder_->showValue(int(s.dateOrder));
    timeZone_->showValue(text(s.timeZoneID));
    following_ = false;
}

// Refreshes the link with the summary and the warning about months without material. It also sets
// the warning's colour, so it serves a change of palette as well as a change of selection.
void SettingsColumn::followSelection() {
    // Escaping makes a "<" or "&" in the summary show as itself instead of being read as markup.
    const QString link = "<a href=\"items\" style=\"text-decoration: none\">" + model_.summary().toHtmlEscaped() + "</a>";
    if (selected_->text() != link) {
        selected_->setText(link);
    }
    // A colour set on the label stays fixed when the theme changes, so it is worked out from the
    // column's palette on each call.
    QPalette orange = gapText_->palette();
    orange.setColor(QPalette::WindowText, SourceRow::noteColour(palette()));
    gapText_->setPalette(orange);
    const QStringList gaps = model_.gapMonths();
    timeline_->setRowVisible(gapWarning_, !gaps.isEmpty());
    const QString warning =
        "Nothing selected for " + gaps.join(", ") + ". Add material for those months if you have it.";
    // With no gaps the row is hidden and the label keeps its old text, since the sentence would
    // name no month.
    if (!gaps.isEmpty() && gapText_->text() != warning) {
        gapText_->setText(warning);
    }
}

void SettingsColumn::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // This sets the palette of a child label and not of the column, so it does not bring the
        // event back here.
        followSelection();
    }
}

// Rebuilds what depends on the scanned material: the list of senders to choose the owner from, and
// whether the time zone matters.
void SettingsColumn::followScan() {
    // "Not set" carries an empty string, so choosing it clears the stored owner name.
    OptionPicker::Options owners = {{"Not set", QString()}};
    for (const std::string& sender : model_.senders()) {
        owners.emplace_back(text(sender), text(sender));
    }
    // Replacing the entries can change the picker's current one. The flag keeps that from being
    // written over the stored name, which is then shown again from the settings.
    following_ = true;
    ownerName_->setOptions(owners);
    ownerName_->showValue(text(model_.settings().ownerName));
    following_ = false;
    // "Not set" is always in the list, so a size of 1 means that no sender was found and there is
    // nothing to choose; a single sender makes it 2 and shows the row.
    labels_->setRowVisible(ownerName_, owners.size() > 1);
    // The row appears only when the model reports chats with times in UTC; hiding it leaves the
    // stored zone as it is.
    layoutSection_->setRowVisible(timeZone_, model_.hasUTCChats());
}

} // namespace orvanta
