// The right-hand column of the main window: a header with the page count, the note that the preview
// is cut at its item limit, the progress of reading screenshots and a spinner while a preview renders;
// below it the preview document, "Nothing selected" when nothing would be exported, or a spinner while
// no preview is there yet. The document view lives while previews follow one another; it is made anew
// (opening at the "OVPage" default) after the pane showed something else.
#pragma once

#include <QWidget>

class QLabel;
class QStackedWidget;

namespace orvanta {

class AppModel;
class ContentUnavailableView;
class PDFPreview;
class Spinner;

class PreviewPane : public QWidget {
    Q_OBJECT

public:
    explicit PreviewPane(AppModel& model, QWidget* parent = nullptr);

    // The document view while the pane shows one, else none.
    PDFPreview* preview() const { return preview_; }
    QWidget* shownBody() const;

private:
    void followHeader();
    void followBody();
    int startPage() const;

    AppModel& model_;
    QLabel* title_ = nullptr;
    QLabel* truncation_ = nullptr;
    QLabel* progress_ = nullptr;
    Spinner* rendering_ = nullptr;
    QStackedWidget* body_ = nullptr;
    ContentUnavailableView* nothing_ = nullptr;
    QWidget* waiting_ = nullptr;
    PDFPreview* preview_ = nullptr;
};

} // namespace orvanta
