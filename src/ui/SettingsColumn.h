// The middle column of the main window: the settings form in four sections (Timeline, Labels,
// Privacy, Layout) over the export footer. Every control shows one field of the model's settings
// record and writes the whole record back with that field replaced at once (text fields on every
// keystroke); rows that exist only under a condition appear and disappear with it. Controls follow
// the model in place: a field the user types in is never rebuilt.
#pragma once

#include "model/Settings.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace orvanta {

class AppModel;
class ExportFooter;
class GrowingTextField;
class OptionPicker;

class SettingsColumn : public QWidget {
    Q_OBJECT

public:
    explicit SettingsColumn(AppModel& model, QWidget* parent = nullptr);

    ExportFooter* footer() const { return footer_; }
    // Whether the row of that field is shown (false for a field that is not a row of the form).
    bool isRowShown(QWidget* field) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    QFormLayout* addSection(QVBoxLayout* column, const QString& title, const char* name);
    OptionPicker* addPicker(QFormLayout* form, const QString& label, const char* name, const QString& tip);
    QLineEdit* addTextField(QFormLayout* form, const QString& label, const char* name, const QString& placeholder,
                            std::string Settings::*field);
    QDateEdit* addDatePicker(QFormLayout* form, const QString& label, const char* name, Date Settings::*field);
    // Assigns the record with the change made to a copy.
    void write(const std::function<void(Settings&)>& change);
    void followSettings();
    void followSelection();
    void followScan();

    AppModel& model_;
    QScrollArea* scroll_ = nullptr;
    QFormLayout* timeline_ = nullptr;
    QFormLayout* labels_ = nullptr;
    QFormLayout* privacy_ = nullptr;
    QFormLayout* layoutSection_ = nullptr;

    QCheckBox* limitDates_ = nullptr;
    QDateEdit* rangeStart_ = nullptr;
    QDateEdit* rangeEnd_ = nullptr;
    OptionPicker* messagesPerMonth_ = nullptr;
    OptionPicker* photosPerMonth_ = nullptr;
    QLabel* samplingNote_ = nullptr;
    QLabel* selected_ = nullptr;
    QWidget* gapWarning_ = nullptr;
    QLabel* gapText_ = nullptr;
    QLineEdit* title_ = nullptr;
    QLineEdit* applicant_ = nullptr;
    QLineEdit* partner_ = nullptr;
    QLineEdit* reference_ = nullptr;
    OptionPicker* ownerName_ = nullptr;
    GrowingTextField* hide_ = nullptr;
    OptionPicker* arrangement_ = nullptr;
    OptionPicker* paper_ = nullptr;
    OptionPicker* maxFileMB_ = nullptr;
    OptionPicker* dateOrder_ = nullptr;
    OptionPicker* timeZone_ = nullptr;
    ExportFooter* footer_ = nullptr;
    // Set while the controls are brought in line with the model: their change signals write nothing.
    bool following_ = false;
};

} // namespace orvanta
