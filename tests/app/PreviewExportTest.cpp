// The debounced preview and the export with its panels, file names and atomic writes.
#include "ModelFixture.h"

#include <QSignalSpy>

#include <fstream>
#include <limits>

using namespace orvanta;
using namespace orvanta::test;
namespace fs = std::filesystem;

namespace {

// Drives an AppModel through settings changes and exports, and checks what reaches the preview,
// the panels and the disk. The fixture swaps the core's make and split calls, and since both the
// preview and the export render through that make, the same switches steer both. A switch is read
// when a render runs, not when the model is built, so a test can flip it between two renders.
// Renders run beside the test's own thread, so the log of rendered inputs is guarded by seenMutex.
// A test that holds a render at a gate has to open the gate before it waits for the outcome.
struct PreviewExportTest : ModelFixture {
    // Renders are stand-ins: a document naming its title and item count, unless realRenders.
    bool realRenders = false;
    // What split hands back, whatever limit it is given. While this is empty, the whole document
    // comes back as a single part.
    std::vector<std::string> splitParts;
    // One entry per call of split, so an empty list shows that the model never asked for a split.
    std::vector<std::int64_t> splitLimits;
    // While set, make throws an EvidenceError with this text in place of rendering, for previews
    // and exports alike.
    std::optional<std::string> makeError;
    // Null lets renders run through. The gate is a local of the test and is not owned here, so it
    // has to outlive the renders that pass it.
    Gate* renderGate = nullptr;
    // The token of the render that started last. The next render overwrites it.
    std::stop_token lastRenderStop;

    // The lambdas capture this, so the fixture has to outlive the models built from these calls.
    // GoogleTest destroys it after the test body, when the body's local models are gone.
    CoreCalls exportCalls() {
        CoreCalls calls = fakeCalls();
        // The make of fakeCalls is kept aside before the assignment below replaces it, so that
        // realRenders can still reach it.
        auto real = calls.make;
        calls.make = [this, real](const ExportInput& input, std::stop_token stop) {
            {
                // The token is stored before the gate, so it is there once a test sees the gate
                // reached. The inner block frees the mutex first: a render held at the gate with
                // the lock would block anything that reads the records.
                std::lock_guard lock(seenMutex);
                lastRenderStop = stop;
            }
            if (renderGate) {
                renderGate->pass();
            }
            // Checked after the gate and before the counting, so a failed render changes neither
            // renders nor rendered. Real renders return before the counting too.
            if (makeError) {
                throw EvidenceError(*makeError);
            }
            if (realRenders) {
                return real(input, stop);
            }
            ++renders;
            std::lock_guard lock(seenMutex);
            rendered.push_back(input);
            // The text carries the title and the number of items, such as "%PDF Ours 300", so a
            // test can tell from the bytes which state was rendered. The page count is fixed at 1.
            return PDFExporter::Output{"%PDF " + input.settings.title + " " + std::to_string(input.items.size()), 1};
        };
        calls.split = [this](const std::string& pdf, std::int64_t limit) {
            splitLimits.push_back(limit);
            return splitParts.empty() ? std::vector<std::string>{pdf} : splitParts;
        };
        return calls;
    }

    // Opens the folder first and then applies the change with setSettings, so the change takes the
    // path of an edit in a running app. An empty function tests false and leaves the settings as
    // they were opened.
    std::unique_ptr<AppModel> exportModel(const std::function<void(Settings&)>& change = {}) {
        auto model = openModel(exportCalls());
        if (change) {
            Settings next = model->settings();
            change(next);
            model->setSettings(next);
        }
        return model;
    }

    // A folder that exists already is no error for create_directories, so a test can ask for the
    // same name twice.
    fs::path folder(const std::string& name) {
        const fs::path path = scratch.filePath(QString::fromStdString(name)).toStdString();
        fs::create_directories(path);
        return path;
    }
};

// Three edits 20 ms apart have to fall into one debounce window, so the counter rises by one and
// the bytes name the third title.
TEST_F(PreviewExportTest, ThreeQuickChangesGiveOneRenderOfTheLastState) {
    auto model = exportModel();
    ASSERT_TRUE(waitUntil([&] { return model->previewPDF().has_value(); }));
    // Taken after the first preview has arrived, so the renders caused by opening the folder are
    // not counted.
    const int before = renders;
    QSignalSpy rendering(model.get(), &AppModel::isRenderingPreviewChanged);
    for (const char* title : {"One", "Two", "Three"}) {
        Settings next = model->settings();
        next.title = title;
        model->setSettings(next);
        spin(20);
    }
    // Two changes of the flag are one spinner turning on and off again. A separate render per edit
    // would give more.
    ASSERT_TRUE(waitUntil([&] { return rendering.count() == 2; }));
    // Leaves time for a late extra render to show up before the counter is compared.
    spin(300);
    EXPECT_EQ(renders, before + 1);
    EXPECT_EQ(model->previewPDF(), QByteArray("%PDF Three " + QByteArray::number(qlonglong(model->selected().size()))));
    EXPECT_FALSE(model->isRenderingPreview());
}

// Holds one render at the gate, replaces its settings and lets it finish late. Its result must not
// appear, not even for a moment before the newer one.
TEST_F(PreviewExportTest, ARenderOvertakenWhileRunningIsNeverPublished) {
    // Declared before the model, so it is destroyed after it.
    Gate gate;
    auto model = exportModel();
    ASSERT_TRUE(waitUntil([&] { return model->previewPDF().has_value(); }));
    // Set after the first preview, or that render would be held as well and the wait above would
    // fail.
    renderGate = &gate;
    Settings next = model->settings();
    next.title = "Overtaken";
    model->setSettings(next);
    ASSERT_TRUE(waitUntil([&] { return gate.reached(); }));
    EXPECT_TRUE(model->isRenderingPreview());
    // Created while the render is held, so the count starts with what is published after the
    // overtaking.
    QSignalSpy published(model.get(), &AppModel::previewPDFChanged);
    next.title = "Newest";
    // The next render waits for its debounce, so right after this call lastRenderStop still
    // belongs to the overtaken render.
    model->setSettings(next);
    // The overtaken render is asked to stop; its result would be dropped anyway.
    EXPECT_TRUE(lastRenderStop.stop_requested());
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return published.count() == 1; }));
    // One publication could still be followed by the stale one. The pause gives that time to
    // happen before the count is checked again.
    spin(50);
    EXPECT_EQ(published.count(), 1);
    EXPECT_TRUE(model->previewPDF()->startsWith("%PDF Newest"));
}

// With nothing selected no new render starts, so none would come along to turn the spinner off.
// The model has to do that itself when the selection becomes empty.
TEST_F(PreviewExportTest, NothingToPreviewClearsTheSpinnerOfACancelledRender) {
    Gate gate;
    auto model = exportModel();
    ASSERT_TRUE(waitUntil([&] { return model->previewPDF().has_value(); }));
    renderGate = &gate;
    Settings next = model->settings();
    next.title = "Cancelled";
    model->setSettings(next);
    ASSERT_TRUE(waitUntil([&] { return gate.reached(); }));
    ASSERT_TRUE(model->isRenderingPreview());
    // Switching off the source empties the selection. The checks that follow run without spinning
    // the event loop, so the preview and the flag have to be reset within this call.
    model->setIncluded(model->scan()->sources[0], false);
    EXPECT_FALSE(model->isRenderingPreview());
    EXPECT_FALSE(model->previewPDF());
    EXPECT_EQ(model->previewPageCount(), 0);
    gate.open();
    // The held render now returns. Its late result must neither bring back a preview nor touch the
    // flag.
    spin(100);
    EXPECT_FALSE(model->isRenderingPreview());
    EXPECT_FALSE(model->previewPDF());
}

// Checks both sides of the limit: 300 items are cut to 250 and flagged as truncated, while exactly
// 250 fit and are not.
TEST_F(PreviewExportTest, PreviewHoldsTheFirst250Items) {
    for (const int count : {300, 250}) {
        // Every message selected, in 300 conversations of one message each.
        std::vector<Source> sources;
        for (int i = 0; i < count; ++i) {
            // Starting at 1000 keeps the ids four digits long, c1000 to c1299, so their text order
            // is their number order.
            const std::string id = "c" + std::to_string(1000 + i);
            sources.push_back(source(id, SourceKind::whatsapp,
                                     {item(ItemKind::message, utc(2024, 1, 1) + i * 60.0, "Anna", id, 1)}));
        }
        scanned = scanOf(sources);
        {
            // The log is shared with the renders, and the second round must not find an input left
            // by the first.
            std::lock_guard lock(seenMutex);
            rendered.clear();
        }
        // Zero means no monthly limit, so every message is selected. The size check below relies
        // on that.
        auto model = exportModel([](Settings& s) { s.messagesPerMonth = 0; });
        ASSERT_TRUE(waitUntil([&] { return model->previewPDF().has_value(); }));
        ASSERT_EQ(model->selected().size(), static_cast<std::size_t>(count));
        EXPECT_EQ(model->previewTruncated(), count > 250);
        const ExportInput input = lastRendered();
        EXPECT_EQ(input.items.size(), 250u);
        // With one message per conversation, the conversation count has to be taken from the cut
        // list: 250, not 300.
        EXPECT_EQ(input.conversationCount, 250);
        // Index 249 is the 250th item, so the preview holds the beginning of the selection and not
        // a sample of it.
        EXPECT_EQ(input.items.back().id(), model->selected()[249].id());
    }
}

// A failed preview render leaves the old bytes in place and sets no error message. A failed export
// does report its error, as ExportThatCannotStartDoesNothing shows.
TEST_F(PreviewExportTest, RealPreviewHasPagesAndFailedRenderKeepsThePrevious) {
    realRenders = true;
    auto model = exportModel();
    ASSERT_TRUE(waitUntil([&] { return model->previewPDF().has_value(); }));
    EXPECT_TRUE(model->previewPDF()->startsWith("%PDF-"));
    EXPECT_GE(model->previewPageCount(), 2);
    const QByteArray before = *model->previewPDF();
    // Takes effect with the next render, since the first one is done by now.
    makeError = "Broken";
    // A failed render publishes no new bytes to wait for, so the test waits for previewFinished,
    // which comes after a failure too.
    QSignalSpy finished(model.get(), &AppModel::previewFinished);
    Settings next = model->settings();
    next.title = "Fails";
    model->setSettings(next);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(model->previewPDF(), before);
    EXPECT_FALSE(model->isRenderingPreview());
    EXPECT_FALSE(model->errorMessage());
}

// The proposed name joins the title and the applicant with " - " and leaves out an empty one. A
// slash becomes a dash, and a fixed name steps in when both are empty.
TEST_F(PreviewExportTest, SingleFileNames) {
    const struct {
        const char* title;
        const char* applicant;
        const char* name;
    } cases[] = {
        {"Us / 2024", "", "Us - 2024.pdf"},
        {"", "", "Relationship evidence.pdf"},
        {"Evidence", "Anna B.", "Evidence - Anna B..pdf"},
        {"", "Anna/Tom", "Anna-Tom.pdf"},
    };
    for (const auto& c : cases) {
        auto model = exportModel([&](Settings& s) {
            s.title = c.title;
            s.applicant = c.applicant;
        });
        // The panels belong to the fixture and outlive each round's model, so the record is
        // emptied for the count below.
        panels->panels.clear();
        // No path means that the user cancels the panel. The export then ends without writing or
        // revealing anything.
        panels->answers.push_back(std::nullopt);
        ASSERT_TRUE(wait(model->exportPDF()));
        ASSERT_EQ(panels->panels.size(), 1u);
        EXPECT_EQ(panels->panels[0].kind, Panel::Kind::savePDF);
        EXPECT_EQ(panels->panels[0].proposedName, c.name);
        EXPECT_FALSE(model->isExporting());
    }
    EXPECT_TRUE(splitLimits.empty());
    EXPECT_TRUE(revealer->revealed.empty());
}

// Exports over an existing file and checks the bytes, the folder, the reveal and the exporting
// flag together.
TEST_F(PreviewExportTest, SingleFileIsWrittenAtomicallyOverAnOldOneAndRevealed) {
    scanned = scanOf({chat("chat", 300)});
    auto model = exportModel([](Settings& s) {
        s.title = "Ours";
        s.messagesPerMonth = 0;
    });
    const fs::path file = folder("out") / "Ours.pdf";
    // The old text is longer than the new "%PDF Ours 300", so writing over it without truncating
    // would leave a tail. The unnamed stream closes the file at the end of this statement, before
    // the export begins.
    std::ofstream(file) << "an older, longer file that is replaced";
    QSignalSpy exporting(model.get(), &AppModel::isExportingChanged);
    panels->answers.push_back(file);
    ASSERT_TRUE(wait(model->exportPDF()));
    EXPECT_EQ(readFile(file), "%PDF Ours " + std::to_string(model->selected().size()));
    EXPECT_EQ(fs::directory_iterator(file.parent_path())->path(), file); // no temporary left
    ASSERT_EQ(revealer->revealed.size(), 1u);
    EXPECT_EQ(revealer->revealed[0], std::vector<fs::path>{file});
    // Once on and once off, also when the export succeeds.
    EXPECT_EQ(exporting.count(), 2);
    EXPECT_FALSE(model->errorMessage());
    // All 300 items, not the preview's 250.
    EXPECT_EQ(model->selected().size(), 300u);
    // Previews are logged in the same list as the export, so the test looks for a size of 300
    // anywhere in it instead of taking the last entry.
    const std::vector<std::size_t> sizes = renderedSizes();
    EXPECT_NE(std::ranges::find(sizes, 300u), sizes.end());
}

// The folder of the chosen path does not exist, so the write fails. The message names the file
// without its path, and the rest is left open because the reason comes from the system.
TEST_F(PreviewExportTest, SingleFileWriteFailureIsTheMessage) {
    auto model = exportModel();
    panels->answers.push_back(scratch.filePath("missing/folder/x.pdf").toStdString());
    ASSERT_TRUE(wait(model->exportPDF()));
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->startsWith("Could not save “x.pdf”: ")) << model->errorMessage()->toStdString();
    EXPECT_TRUE(revealer->revealed.empty());
    EXPECT_FALSE(model->isExporting());
}

// More than one part turns the save panel into a folder chooser, and the model names the files
// itself, as in "Us - Anna - Part 1 of 3.pdf".
TEST_F(PreviewExportTest, PartsGoIntoTheChosenFolderWithThePanelsTexts) {
    splitParts = {"part one", "part two", "part three"};
    auto model = exportModel([](Settings& s) {
        s.title = "Us";
        s.applicant = "Anna";
        s.maxFileMB = 10;
    });
    const fs::path out = folder("parts");
    panels->answers.push_back(out);
    ASSERT_TRUE(wait(model->exportPDF()));
    // A megabyte is 1,000,000 bytes here, so 10 MB give 10,000,000. The single entry also shows
    // that split ran once.
    EXPECT_EQ(splitLimits, std::vector<std::int64_t>{10'000'000});
    ASSERT_EQ(panels->panels.size(), 1u);
    const Panel& panel = panels->panels[0];
    EXPECT_EQ(panel.kind, Panel::Kind::chooseFolder);
    EXPECT_TRUE(panel.canCreateFolders);
    EXPECT_EQ(panel.prompt, "Save 3 Files Here");
    EXPECT_EQ(panel.message, "The PDF is split into 3 files of at most 10 MB each. Page numbers continue from one "
                             "file to the next.");
    std::vector<fs::path> expected;
    for (int i = 1; i <= 3; ++i) {
        // Names count from 1 while splitParts counts from 0, hence the i - 1 below.
        expected.push_back(out / ("Us - Anna - Part " + std::to_string(i) + " of 3.pdf"));
        EXPECT_EQ(readFile(expected.back()), splitParts[i - 1]);
    }
    // One reveal with the three paths in part order, not one reveal per file.
    EXPECT_EQ(revealer->revealed, std::vector<std::vector<fs::path>>{expected});
    EXPECT_FALSE(model->errorMessage());
}

// Parts are written in order and the first failure ends the export. Part 1 stays on disk, part 3
// is never begun, and the incomplete set is not revealed.
TEST_F(PreviewExportTest, FailedPartKeepsTheEarlierOnesAndRevealsNothing) {
    splitParts = {"one", "two", "three"};
    auto model = exportModel([](Settings& s) {
        s.title = "Us";
        s.maxFileMB = 5;
    });
    const fs::path out = folder("parts");
    // A file cannot replace a directory of the same name, which makes exactly this part fail.
    fs::create_directory(out / "Us - Part 2 of 3.pdf"); // a folder where the second part goes
    panels->answers.push_back(out);
    ASSERT_TRUE(wait(model->exportPDF()));
    EXPECT_EQ(readFile(out / "Us - Part 1 of 3.pdf"), "one");
    EXPECT_FALSE(fs::exists(out / "Us - Part 3 of 3.pdf"));
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->startsWith("Could not save “Us - Part 2 of 3.pdf”"));
    EXPECT_TRUE(revealer->revealed.empty());
    EXPECT_FALSE(model->isExporting());
}

// A part can exceed the limit when a single page does. It is still saved and revealed, and the
// message comes on top as a warning.
TEST_F(PreviewExportTest, OversizedPartIsWrittenThenWarnedAbout) {
    // 1,500,000 bytes against a limit of 1,000,000, so the second part is over and the first is
    // not.
    splitParts = {"small", std::string(1'500'000, 'x')};
    auto model = exportModel([](Settings& s) { s.maxFileMB = 1; });
    panels->answers.push_back(folder("parts"));
    ASSERT_TRUE(wait(model->exportPDF()));
    EXPECT_EQ(revealer->revealed.size(), 1u);
    EXPECT_EQ(model->errorMessage(), "One page is larger than 1 MB on its own, so its file is over the limit. Use "
                                     "fewer or smaller photos on that page.");
}

// Zero and negative sizes mean no limit, and so does a size whose byte count would not fit into 64
// bits.
TEST_F(PreviewExportTest, SizeLimitBeyond64BitsMeansOneFile) {
    EXPECT_EQ(AppModel::byteLimit(0), std::nullopt);
    EXPECT_EQ(AppModel::byteLimit(-3), std::nullopt);
    EXPECT_EQ(AppModel::byteLimit(12), 12'000'000);
    // The largest size that still fits: 9,223,372,036,854 MB times 1,000,000 stays just below the
    // 64-bit maximum of 9,223,372,036,854,775,807.
    EXPECT_EQ(AppModel::byteLimit(std::numeric_limits<std::int64_t>::max() / 1'000'000), 9'223'372'036'854'000'000);
    // A thousand times larger than the last size that fits, so the product would overflow. The
    // export has to treat this as no limit and leave split alone.
    auto model = exportModel([](Settings& s) { s.maxFileMB = std::numeric_limits<std::int64_t>::max() / 1000; });
    panels->answers.push_back(std::nullopt);
    ASSERT_TRUE(wait(model->exportPDF()));
    EXPECT_TRUE(splitLimits.empty());
    ASSERT_EQ(panels->panels.size(), 1u);
    EXPECT_EQ(panels->panels[0].kind, Panel::Kind::savePDF);
}

// Having a limit does not by itself lead to the folder chooser. The real split returns one part
// for a small document, and the number of parts decides which panel opens.
TEST_F(PreviewExportTest, DocumentWithinTheLimitIsOneFileThroughTheRealSplit) {
    realRenders = true;
    CoreCalls calls = exportCalls();
    // exportModel builds its own calls, so this test fills in the standard split and opens the
    // model directly.
    calls.split = CoreCalls::standard().split;
    auto model = openModel(calls);
    Settings next = model->settings();
    next.maxFileMB = 20;
    model->setSettings(next);
    const fs::path file = folder("out") / "one.pdf";
    panels->answers.push_back(file);
    ASSERT_TRUE(wait(model->exportPDF()));
    EXPECT_EQ(panels->panels.at(0).kind, Panel::Kind::savePDF);
    EXPECT_EQ(readFile(file).substr(0, 5), "%PDF-");
}

// The document is rendered before a panel opens, so a render error appears as the message and the
// user is never asked for a file name.
TEST_F(PreviewExportTest, ExportThatCannotStartDoesNothing) {
    makeError = "The source file for an item is missing. Scan the folder again.";
    auto failing = exportModel();
    ASSERT_TRUE(wait(failing->exportPDF()));
    EXPECT_EQ(failing->errorMessage(), QString::fromStdString(*makeError));
    EXPECT_FALSE(failing->isExporting());
    EXPECT_TRUE(panels->panels.empty());

    // Nothing selected, or no scan: no panel, no message, never exporting.
    makeError.reset();
    auto model = exportModel();
    QSignalSpy exporting(model.get(), &AppModel::isExportingChanged);
    // Leaves nothing selected, which is the first of the two cases. Closing the folder below gives
    // the second, without a scan.
    model->setIncluded(model->scan()->sources[0], false);
    ASSERT_TRUE(wait(model->exportPDF()));
    model->closeFolder();
    ASSERT_TRUE(wait(model->exportPDF()));
    // The flag must not even flicker. An on and off pair would already count as 2.
    EXPECT_EQ(exporting.count(), 0);
    EXPECT_TRUE(panels->panels.empty());
    EXPECT_FALSE(model->errorMessage());
}

// An export during the pass could miss texts still being read, so it returns at once with no
// panel.
TEST_F(PreviewExportTest, ExportWaitsForTheScreenshotPass) {
    Gate gate;
    // Without a screenshot source no pass would start and the gate would never be reached.
    scanned.sources.push_back(
        source("screenshots", SourceKind::screenshots, {item(ItemKind::screenshot, utc(2024, 1, 3), "", "s", 1)}));
    CoreCalls calls = exportCalls();
    calls.recognizeScreenshots = [&gate](ScanResult&, const auto&, std::stop_token) { gate.pass(); };
    auto model = makeModel(calls);
    // The future of open ends with the pass, not with the scan, so waiting for it here, before the
    // gate is open, would not succeed.
    QFuture<void> opened = model->open(scratch.path().toStdString());
    ASSERT_TRUE(waitUntil([&] { return gate.reached(); }));
    ASSERT_TRUE(model->isReadingScreenshots());
    ASSERT_TRUE(wait(model->exportPDF()));
    EXPECT_TRUE(panels->panels.empty());
    EXPECT_FALSE(model->isExporting());
    gate.open();
    ASSERT_TRUE(wait(opened));
}

} // namespace
