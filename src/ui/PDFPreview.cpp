#include "ui/PDFPreview.h"

#include <QApplication>
#include <QBuffer>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfPageRenderer>
#include <QResizeEvent>
#include <QScrollBar>

namespace orvanta {

PDFPreview::PDFPreview(int startPage, QWidget* parent) : QPdfView(parent), startPage_(startPage) {
    setObjectName("pdfPreview");
    setPageMode(PageMode::MultiPage);
    setZoomMode(ZoomMode::FitToWidth);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setFrameShape(QFrame::NoFrame);
    useUnderPageColour();
}

PDFPreview::~PDFPreview() {
    // The document tells the view when it closes: let it go while the view is whole.
    setDocument(nullptr);
    delete shown_;
    // Qt PDF's renderer never deletes the thread it draws pages on; one per view would pile up as
    // previews come and go. Going back to drawing on the caller's thread ends and deletes it.
    for (QPdfPageRenderer* renderer : findChildren<QPdfPageRenderer*>()) {
        renderer->setRenderMode(QPdfPageRenderer::RenderMode::SingleThreaded);
    }
}

std::optional<int> PDFPreview::currentPage() const {
    if (!shown_ || shown_->pageCount() < 1) {
        return std::nullopt;
    }
    return pageNavigator()->currentPage();
}

int PDFPreview::pageCount() const {
    return shown_ ? shown_->pageCount() : 0;
}

void PDFPreview::setData(const QByteArray& data) {
    if (loaded_ && *loaded_ == data) {
        return;
    }
    loaded_ = data;
    const int target = currentPage().value_or(startPage_);

    auto* document = new QPdfDocument(this);
    auto* bytes = new QBuffer(document);
    bytes->setData(data);
    bytes->open(QIODevice::ReadOnly);
    document->load(bytes);
    ++loads_;
    QPdfDocument* old = shown_;
    shown_ = document->status() == QPdfDocument::Status::Ready ? document : nullptr;
    setDocument(shown_);
    if (!shown_) {
        delete document;
    }
    delete old;
    if (shown_) {
        goToPage(std::min(target, shown_->pageCount() - 1));
    }
}

void PDFPreview::goToPage(int page) {
    if (!shown_ || page <= 0 || page >= shown_->pageCount()) {
        pageNavigator()->jump(0, {}, 0);
        verticalScrollBar()->setValue(0);
        return;
    }
    // The view scrolls only when the navigator's page changes.
    if (pageNavigator()->currentPage() == page) {
        pageNavigator()->jump(page - 1, {}, 0);
    }
    pageNavigator()->jump(page, {}, 0);
}

void PDFPreview::resizeEvent(QResizeEvent* event) {
    // Pages scale with the width: keep the same share of the document above the view.
    QScrollBar* bar = verticalScrollBar();
    const int total = bar->maximum() + bar->pageStep();
    const double share = total > 0 ? double(bar->value()) / total : 0.0;
    QPdfView::resizeEvent(event);
    if (event->oldSize().width() != event->size().width() && share > 0) {
        bar->setValue(int(share * (bar->maximum() + bar->pageStep()) + 0.5));
    }
}

void PDFPreview::changeEvent(QEvent* event) {
    QPdfView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !colouring_) {
        useUnderPageColour();
    }
}

// The view paints behind the pages in the palette's dark colour: a grey a step away from the window's.
void PDFPreview::useUnderPageColour() {
    colouring_ = true;
    QPalette colours = palette();
    const QColor window = QApplication::palette().color(QPalette::Window);
    colours.setColor(QPalette::Dark, window.lightness() < 128 ? window.darker(150) : window.darker(128));
    setPalette(colours);
    colouring_ = false;
}

} // namespace orvanta
