// The sheet that reports the screenshot pass: how many screenshots have been read, why, and a button
// that closes the sheet while the reading goes on. Closing it clears
// AppModel::showingReadingProgress, and clearing that closes it.
#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orvanta {

class AppModel;

class ReadingProgressView : public QDialog {
    Q_OBJECT

public:
    static constexpr int kWidth = 420;
    // The bar's steps from empty to full.
    static constexpr int kSteps = 10000;

    explicit ReadingProgressView(AppModel* model, QWidget* parent = nullptr);

    void done(int result) override;

    // "%lld of %lld screenshots read".
    static QString countText(std::int64_t read, std::int64_t total);
    // The bar's fill, 0 to kSteps, against a total of at least 1.
    static int steps(std::int64_t read, std::int64_t total);

private:
    void followProgress();

    AppModel* model_;
    QProgressBar* bar_;
    QLabel* count_;
};

} // namespace orvanta
