// The whole flow on the real core: a generated folder chosen, scanned, its screenshot read, previewed,
// a phrase hidden, and exported.
#include "ModelFixture.h"

#include "platform/PdfDocument.h"

using namespace orvanta;
using namespace orvanta::test;
namespace fs = std::filesystem;

namespace {

// The model is given no replacement calls, only a fake panel presenter and a fake file revealer,
// so scan, reading, preview and export do their real work. Hence the long time limits.
TEST(WholeFlowTest, ChooseScanReadPreviewAndExport) {
    ScratchFolder materials("orvanta-app-flow");
    // The 14 in the last date cannot be a month, which settles that 03/01 is 3 January and not 1
    // March.
    materials.write("WhatsApp Chat with Tom.txt", "[03/01/2024, 09:00:00] Anna B.: Good morning\n"
                                                  "[03/01/2024, 09:05:00] Tom: Call me at 555 0100\n"
                                                  "[14/03/2024, 20:00:00] Anna B.: Landed safely\n");
    fs::create_directories(materials / "Shots");
    // The picture is the only item from February. It closes the gap between the chat's January and
    // March messages, which is why gapMonths() is empty below.
    writeTextPicture(materials / "Shots" / "Screenshot 2024-02-02 at 10.00.00.png", 900, 300,
                     {{"Dinner at eight tonight", 40, 60}, {"See you there", 40, 160}});
    QTemporaryDir scratch;
    auto defaults = std::make_shared<Defaults>(scratch.filePath("d.ini"), QStringList{"orvanta"});
    AppModel model(defaults);
    auto panels = std::make_shared<FakePresenter>();
    auto revealer = std::make_shared<FakeRevealer>();
    model.setPanelPresenter(panels);
    model.setFileRevealer(revealer);
    Settings settings = model.settings();
    settings.applicant = "Anna";
    settings.title = "Anna and Tom";
    settings.hiddenText = "555 0100";
    model.setSettings(settings);

    // The presenter hands out prepared answers, so each one has to be queued before the call that
    // asks for it.
    panels->answers.push_back(materials.path());
    ASSERT_TRUE(wait(model.chooseFolder(), 120000));
    EXPECT_EQ(model.phase(), AppModel::Phase::ready);
    // The applicant "Anna" has been matched with the sender's full name in the chat.
    EXPECT_EQ(model.settings().ownerName, "Anna B.");
    EXPECT_EQ(model.screenshotsTotal(), 1);
    EXPECT_EQ(model.screenshotsRead(), 1);
    // The screenshot counts as a photo here.
    EXPECT_EQ(model.summary(), "3 messages, 1 photo");
    EXPECT_EQ(model.gapMonths(), QStringList{});
    const auto& sources = model.scan()->sources;
    const auto shots = std::ranges::find(sources, SourceKind::screenshots, &Source::kind);
    ASSERT_NE(shots, sources.end());
    EXPECT_NE(shots->items[0].text.find("Dinner at eight"), std::string::npos) << shots->items[0].text;

    ASSERT_TRUE(waitUntil([&] { return model.previewPDF().has_value(); }, 60000));
    EXPECT_FALSE(model.isRenderingPreview());
    EXPECT_GE(model.previewPageCount(), 2);

    const fs::path file = fs::path(scratch.path().toStdString()) / "evidence.pdf";
    panels->answers.push_back(file);
    ASSERT_TRUE(wait(model.exportPDF(), 60000));
    EXPECT_FALSE(model.errorMessage()) << model.errorMessage()->toStdString();
    // The proposed name joins the title and the applicant.
    EXPECT_EQ(panels->panels.back().proposedName, "Anna and Tom - Anna.pdf");
    const std::optional<platform::PdfDocument> document = platform::PdfDocument::open(file);
    ASSERT_TRUE(document);
    // The pages are joined before searching, because the hidden phrase must be missing from the
    // whole document. Finding "[REDACTED]" as well shows that the message was printed with the
    // phrase replaced, and not simply left out.
    std::string text;
    for (int page = 0; page < document->pageCount(); ++page) {
        text += document->pageText(page);
    }
    EXPECT_NE(text.find("Landed safely"), std::string::npos);
    EXPECT_NE(text.find("[REDACTED]"), std::string::npos);
    EXPECT_EQ(text.find("555 0100"), std::string::npos);
    EXPECT_EQ(revealer->revealed.size(), 1u);
}

} // namespace
