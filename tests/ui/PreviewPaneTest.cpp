// The preview pane's header and bodies over a model, and the document view's reload rule: new bytes
// only, the reader kept on their page (clamped), a fresh view at its start page.
#include "ViewFixture.h"
#include "ui/ContentUnavailableView.h"
#include "ui/PDFPreview.h"
#include "ui/PreviewPane.h"
#include "ui/Spinner.h"

#include <QLabel>
#include <QScrollBar>

using namespace orvanta;
using namespace orvanta::test;

namespace {

struct PreviewPaneTest : ViewFixture {
    // A PDF document of that many pages, each page naming its document and number.
    QByteArray document(int pages, const std::string& name) const {
        Pdf pdf;
        pdf.pages.clear();
        for (int i = 1; i <= pages; ++i) {
            pdf.pages.push_back(name + " page " + std::to_string(i));
        }
        const std::filesystem::path file = std::filesystem::path(scratch.path().toStdString()) / (name + ".pdf");
        writePdf(file, pdf);
        return QByteArray::fromStdString(readFile(file));
    }
    static QString text(PreviewPane& pane, const char* label) {
        return pane.findChild<QLabel*>(label)->text();
    }
    static bool shown(PreviewPane& pane, const char* name) {
        return pane.findChild<QWidget*>(name)->isVisible();
    }
};

TEST_F(PreviewPaneTest, ReloadsOnlyOnNewBytesAndKeepsTheReadersPageClampedToTheLast) {
    PDFPreview view(0);
    show(view, {420, 600});
    const QByteArray ten = document(10, "ten");
    view.setData(ten);
    EXPECT_EQ(view.pageCount(), 10);
    EXPECT_EQ(view.currentPage(), 0);

    // Scrolled by the reader to the fifth page.
    view.goToPage(4);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + 30);
    ASSERT_EQ(view.currentPage(), 4);
    const int position = view.verticalScrollBar()->value();
    view.setData(QByteArray(ten));
    EXPECT_EQ(view.loads(), 1);
    EXPECT_EQ(view.verticalScrollBar()->value(), position);

    view.setData(document(12, "twelve"));
    EXPECT_EQ(view.loads(), 2);
    EXPECT_EQ(view.pageCount(), 12);
    EXPECT_EQ(view.currentPage(), 4);
    view.setData(document(3, "three"));
    EXPECT_EQ(view.currentPage(), 2);
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());

    // Bytes that are no PDF leave the view without a document; the next good ones open at the start.
    view.setData("not a document");
    EXPECT_EQ(view.pageCount(), 0);
    EXPECT_FALSE(view.currentPage());
    view.setData(ten);
    EXPECT_EQ(view.currentPage(), 0);

    // A narrower view keeps the reader on the same page.
    view.goToPage(6);
    view.resize(300, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.currentPage(), 6);
}

TEST_F(PreviewPaneTest, FreshViewsOpenAtTheStartPageClamped) {
    const QByteArray ten = document(10, "ten");
    for (const auto& [start, expected] : std::vector<std::pair<int, int>>{{2, 2}, {25, 9}, {-3, 0}}) {
        PDFPreview view(start);
        // As the pane does: the bytes arrive before the view has its size.
        view.setData(ten);
        show(view, {420, 600});
        EXPECT_EQ(view.currentPage(), expected) << start;
        const int top = view.verticalScrollBar()->value();
        view.goToPage(expected);
        EXPECT_NEAR(view.verticalScrollBar()->value(), top, 2) << start;
    }
}

TEST_F(PreviewPaneTest, HeaderFollowsPagesTruncationAndTheScreenshotPass) {
    scanned = scanOf({chat("chat", 300)});
    Gate gate;
    std::vector<Evidence> shots;
    for (int i = 1; i <= 12; ++i) {
        shots.push_back(item(ItemKind::screenshot, utc(2024, 2, i), "", "shot", i, "Screenshot"));
    }
    scanned.sources.push_back(source("screenshots", SourceKind::screenshots, shots));
    scanned.sources.back().files.clear();
    CoreCalls calls = fakeCalls();
    calls.make = [](const ExportInput& input, std::stop_token) {
        return PDFExporter::Output{"", std::int64_t(input.items.size() / 10)};
    };
    calls.recognizeScreenshots = [&gate](ScanResult&, const std::function<void(std::int64_t, std::int64_t)>& progress,
                                         std::stop_token) {
        progress(3, 12);
        gate.pass();
    };
    auto model = makeModel(calls, {"-OVPage", "1"});
    PreviewPane pane(*model);
    show(pane, {500, 700});
    EXPECT_EQ(text(pane, "previewTitle"), "Preview");
    EXPECT_FALSE(shown(pane, "previewTruncationNote"));
    QFuture<void> opened = model->open(scratch.path().toStdString());
    ASSERT_TRUE(waitUntil([&] { return gate.reached() && model->screenshotsRead() == 3; }));
    EXPECT_TRUE(shown(pane, "screenshotProgress"));
    EXPECT_EQ(text(pane, "screenshotProgress"), "Reading text in screenshots: 3 of 12");
    EXPECT_EQ(pane.findChild<QLabel*>("screenshotProgress")->toolTip(),
              "Needed to hide words in screenshots. The preview updates when it is done.");
    gate.open();
    ASSERT_TRUE(wait(opened));
    EXPECT_FALSE(shown(pane, "screenshotProgress"));

    Settings all = model->settings();
    all.messagesPerMonth = 0;
    all.photosPerMonth = 0;
    model->setSettings(all);
    ASSERT_TRUE(waitUntil([&] { return model->previewTruncated(); }));
    EXPECT_EQ(text(pane, "previewTitle"), QString::fromUtf8("Preview \u00b7 25 pages"));
    EXPECT_TRUE(shown(pane, "previewTruncationNote"));
    EXPECT_EQ(text(pane, "previewTruncationNote"), "(first 250 items; the export includes all)");
    EXPECT_FALSE(shown(pane, "previewSpinner"));
}

TEST_F(PreviewPaneTest, BodiesAndTheLifeOfTheDocumentView) {
    // The rendering for each title.
    const std::map<std::string, QByteArray> renderings = {{"Relationship evidence", document(12, "first")},
                                                          {"Another", document(12, "second")},
                                                          {"Shorter", document(4, "third")}};
    CoreCalls calls = fakeCalls();
    calls.make = [&](const ExportInput& input, std::stop_token) {
        const QByteArray& bytes = renderings.at(input.settings.title);
        return PDFExporter::Output{bytes.toStdString(), bytes.size() > 0 ? 1 : 0};
    };
    auto model = makeModel(calls, {"-OVPage", "20"});
    PreviewPane pane(*model);
    show(pane, {500, 700});
    ASSERT_TRUE(wait(model->open(scratch.path().toStdString())));
    // The scan is in, its preview not yet: the spinner.
    EXPECT_EQ(pane.shownBody()->objectName(), "previewWaiting");
    ASSERT_TRUE(waitUntil([&] { return pane.preview() != nullptr; }));
    PDFPreview* first = pane.preview();
    QCoreApplication::processEvents();
    EXPECT_EQ(first->currentPage(), 11); // "OVPage" beyond the end: the last page
    first->goToPage(5);

    // A new rendering reloads the same view and keeps the page.
    Settings next = model->settings();
    next.title = "Another";
    model->setSettings(next);
    ASSERT_TRUE(waitUntil([&] { return first->loads() == 2; }));
    EXPECT_EQ(pane.preview(), first);
    EXPECT_EQ(first->currentPage(), 5);
    next.title = "Shorter";
    model->setSettings(next);
    ASSERT_TRUE(waitUntil([&] { return first->loads() == 3; }));
    EXPECT_EQ(first->currentPage(), 3);

    // Nothing to export: the empty state, even with a preview; the view is let go.
    model->setIncluded(model->scan()->sources.front(), false);
    EXPECT_EQ(pane.shownBody()->objectName(), "nothingSelected");
    EXPECT_EQ(pane.preview(), nullptr);
    auto* empty = pane.findChild<ContentUnavailableView*>("nothingSelected");
    EXPECT_EQ(empty->titleLabel()->text(), "Nothing selected");
    EXPECT_EQ(empty->descriptionLabel()->text(), "Tick a source on the left or widen the date range.");
    EXPECT_EQ(text(pane, "previewTitle"), "Preview");

    // Ticked again: a fresh view, at the start page once more.
    model->setIncluded(model->scan()->sources.front(), true);
    ASSERT_TRUE(waitUntil([&] { return pane.preview() != nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.preview()->currentPage(), 3);
    EXPECT_EQ(pane.preview()->loads(), 1);
}

} // namespace
