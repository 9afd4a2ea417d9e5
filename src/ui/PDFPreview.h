// The preview document: pages one below the other, scaled to the view's width, on the desktop's
// colour behind pages. It reloads only when it is given other bytes than the ones it shows, and then
// returns to the page the reader was on (the last page when the new document is shorter); a fresh
// view opens at the start page it was made with. It takes no size of its own from the document, and
// keeps the reader's place when its width changes.
#pragma once

#include <QByteArray>
#include <QPdfView>

#include <optional>

class QPdfDocument;

namespace orvanta {

class PDFPreview : public QPdfView {
    Q_OBJECT

public:
    // `startPage`: the page a fresh view opens at (clamped to the last; a negative one opens the first).
    explicit PDFPreview(int startPage, QWidget* parent = nullptr);
    ~PDFPreview() override;

    void setData(const QByteArray& data);
    // The bytes last loaded; none before the first.
    const std::optional<QByteArray>& loaded() const { return loaded_; }
    // The index of the page the reader is on; none without a document.
    std::optional<int> currentPage() const;
    int pageCount() const;
    // Shows the top of the page.
    void goToPage(int page);
    // How many times a document was opened (once each time the bytes changed).
    int loads() const { return loads_; }

    QSize sizeHint() const override { return {0, 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void useUnderPageColour();

    int startPage_;
    std::optional<QByteArray> loaded_;
    QPdfDocument* shown_ = nullptr;
    int loads_ = 0;
    bool colouring_ = false;
};

} // namespace orvanta
