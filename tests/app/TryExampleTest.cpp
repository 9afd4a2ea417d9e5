// The built-in example: written into the private temporary folder and opened with its own settings.
#include "ModelFixture.h"

#include "app/DemoFolder.h"

#include <QSignalSpy>

#include <algorithm>
#include <fstream>

using namespace orvanta;
using namespace orvanta::test;
namespace fs = std::filesystem;

namespace {

// The base class is built before these members, so scratch already exists when cache takes its
// path. The three scopes are in place before a test body starts, and so before any model or
// example is made.
struct TryExampleTest : ModelFixture {
    fs::path cache = fs::path(scratch.path().toStdString()) / "cache";
    EnvironmentScope temporary{"TMPDIR", std::nullopt};
    EnvironmentScope cacheHome{"XDG_CACHE_HOME", cache.string()};
    EnvironmentScope images{"OV_EXAMPLE_DIR", std::nullopt};
};

TEST_F(TryExampleTest, WritesTheExampleAndOpensItWithItsSettingsUnstored) {
    CoreCalls calls = fakeCalls();
    // Only the scan comes from the standard calls, because the counts below depend on what it
    // finds in the files written to disk. The other calls stay the fixture's fakes.
    calls.scan = CoreCalls::standard().scan;
    auto model = makeModel(calls);
    ASSERT_TRUE(wait(model->tryExample(), 60000));

    const fs::path folder = cache / "Orvanta" / "Orvanta Example";
    EXPECT_EQ(model->folder(), folder);
    EXPECT_TRUE(model->isDemo());
    EXPECT_EQ(model->phase(), AppModel::Phase::ready);
    EXPECT_FALSE(model->errorMessage());
    Settings expected = DemoFolder::settings();
    // The two range values are copied from the model, so the equality below compares the remaining
    // settings with those of the example.
    expected.rangeStart = model->settings().rangeStart;
    expected.rangeEnd = model->settings().rangeEnd;
    EXPECT_EQ(model->settings(), expected);
    EXPECT_FALSE(stored(AppModel::kSettingsKey)) << "the example's settings are never stored";

    ASSERT_TRUE(model->scan());
    EXPECT_EQ(model->scan()->sources.size(), 9u);
    EXPECT_EQ(model->selected().size(), 30u) << "every item of the example";
    const auto screenshots = std::find_if(model->scan()->sources.begin(), model->scan()->sources.end(),
                                          [](const Source& source) { return source.kind == SourceKind::screenshots; });
    ASSERT_NE(screenshots, model->scan()->sources.end());
    const auto& boxes = screenshots->items.at(0).textBoxes;
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(),
                            [](const TextBox& box) { return box.text.find("+1 555 0100") != std::string::npos; }))
        << "read in the second pass, so that the preview masks it";
    // The future of tryExample() does not stand for the preview, so the preview is awaited
    // separately before its pages are counted.
    ASSERT_TRUE(waitUntil([&] { return model->previewPDF().has_value(); }));
    EXPECT_GT(model->previewPageCount(), 1);

    // Again: the same folder, written afresh.
    fs::remove(folder / "todo.txt");
    ASSERT_TRUE(wait(model->tryExample(), 60000));
    EXPECT_TRUE(fs::exists(folder / "todo.txt"));
    EXPECT_EQ(model->folder(), folder);
}

TEST_F(TryExampleTest, AFolderThatCannotBeWrittenGivesTheMessageAndOpensNothing) {
    // A plain file in the middle of the path makes creating the folder fail whatever rights the
    // user has, which taking away write permission would not do for root.
    std::ofstream(scratch.filePath("file").toStdString()) << "not a folder";
    const EnvironmentScope unusable("XDG_CACHE_HOME", scratch.filePath("file/cache").toStdString());
    auto model = makeModel();
    const Settings before = model->settings();
    // The spy has to be connected before the call, as the failure is reported while tryExample()
    // is still running and its future comes back already finished.
    QSignalSpy errors(model.get(), &AppModel::errorMessageChanged);

    const QFuture<void> done = model->tryExample();
    EXPECT_TRUE(done.isFinished());
    ASSERT_EQ(errors.count(), 1);
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->contains("Not a directory")) << model->errorMessage()->toStdString();
    EXPECT_EQ(model->phase(), AppModel::Phase::needsFolder);
    EXPECT_FALSE(model->folder());
    EXPECT_FALSE(model->isDemo());
    EXPECT_EQ(model->settings(), before);
    // A scan that was started late gets 50 ms to show up in the fixture's counter before it is
    // compared with zero.
    spin(50);
    EXPECT_EQ(scans, 0);
}

} // namespace
