// The real panels: free-standing file dialogs that answer once when they close.
#include "ModelFixture.h"

#include "app/FileDialogPresenter.h"

#include <QApplication>
#include <QFileDialog>

using namespace orvanta;
using namespace orvanta::test;
namespace fs = std::filesystem;

namespace {

// Finds the panel among the application's top-level windows, because present gives its caller no
// pointer to it. The visibility check passes over dialogs that are closed but not yet deleted.
// With no open panel the result is null, so callers assert before using it.
QFileDialog* shownDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

TEST(FileDialogPresenterTest, FolderPanelAnswersTheChosenFolderOnce) {
    QTemporaryDir scratch;
    FileDialogPresenter presenter(false);
    std::vector<std::optional<fs::path>> answers;
    Panel panel;
    panel.prompt = "Save 2 Files Here";
    panel.message = "The PDF is split into 2 files.";
    // Answers go into a vector, so a second call would add an entry instead of overwriting the
    // first.
    presenter.present(panel, [&](std::optional<fs::path> chosen) { answers.push_back(chosen); });
    QFileDialog* dialog = shownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Save 2 Files Here");
    EXPECT_EQ(dialog->windowTitle(), "The PDF is split into 2 files.");
    // The panel did not set canCreateFolders, so the dialog must not change the disk; the save
    // test below sets it and expects the option off.
    EXPECT_TRUE(dialog->testOption(QFileDialog::ReadOnly));
    dialog->setDirectory(scratch.path());
    dialog->selectFile(scratch.path());
    // accept is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
    // Keeps events running for another 20 ms, so a late second answer would arrive before the
    // count is checked.
    spin(20);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], fs::path(scratch.path().toStdString()));
}

TEST(FileDialogPresenterTest, SavePanelProposesTheNameAndCancelAnswersNone) {
    FileDialogPresenter presenter(false);
    std::vector<std::optional<fs::path>> answers;
    Panel panel;
    panel.kind = Panel::Kind::savePDF;
    panel.proposedName = "Us - Anna.pdf";
    panel.canCreateFolders = true;
    presenter.present(panel, [&](std::optional<fs::path> chosen) { answers.push_back(chosen); });
    QFileDialog* dialog = shownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), "pdf");
    EXPECT_FALSE(dialog->testOption(QFileDialog::ReadOnly));
    EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith("/Us - Anna.pdf"));
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
    // One entry without a path: cancelling still calls back instead of staying silent.
    EXPECT_EQ(answers, std::vector<std::optional<fs::path>>{std::nullopt});
}

} // namespace
