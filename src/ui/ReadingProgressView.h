// The reading-progress sheet's content: how many screenshots have been read, why, and a button that
// calls the sheet's dismiss action while the reading goes on.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orvanta {

class AppModel;
class SheetDialog;

class ReadingProgressView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 420;
    // The bar's steps from empty to full.
    static constexpr int kSteps = 10000;

    ReadingProgressView(AppModel* model, std::function<void()> dismiss, QWidget* parent = nullptr);
    // The view as the content of its sheet, which it sizes to itself and which its button closes.
    static QWidget* inSheet(AppModel& model, SheetDialog& sheet);

    // "%lld of %lld screenshots read".
    static QString countText(std::int64_t read, std::int64_t total);
    // The bar's fill, 0 to kSteps, against a total of at least 1.
    static int steps(std::int64_t read, std::int64_t total);

private:
    void followProgress();

    AppModel* model_;
    std::function<void()> dismiss_;
    QProgressBar* bar_;
    QLabel* count_;
};

} // namespace orvanta
