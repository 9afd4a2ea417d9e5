/*
 * Turns a Panel into a QFileDialog, shows it without blocking and passes the chosen path, or none,
 * to the callback. The dialog deletes itself on closing, so nobody has to keep it.
 */
#include "app/FileDialogPresenter.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>

namespace orvanta {

void FileDialogPresenter::present(const Panel& panel,
                                  std::function<void(std::optional<std::filesystem::path>)> done) {
    auto* dialog = new QFileDialog(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setObjectName("panel");
    // Collected here and set in one go below, because setOptions replaces the whole set.
    QFileDialog::Options options;
    if (!nativeDialogs_) {
        options |= QFileDialog::DontUseNativeDialog;
    }
    if (!panel.canCreateFolders) {
        options |= QFileDialog::ReadOnly;
    }
    if (panel.kind == Panel::Kind::chooseFolder) {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::Directory);
        options |= QFileDialog::ShowDirsOnly;
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilter("PDF document (*.pdf)");
        // A name typed without a suffix gets one: "Report" becomes "Report.pdf".
        dialog->setDefaultSuffix("pdf");
        dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        dialog->selectFile(panel.proposedName);
    }
    dialog->setOptions(options);
    if (!panel.prompt.isEmpty()) {
        dialog->setLabelText(QFileDialog::Accept, panel.prompt);
    }
    if (!panel.message.isEmpty()) {
        dialog->setWindowTitle(panel.message);
    }
    // finished comes once, whether the dialog was accepted, cancelled or closed.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        // The dialog still exists here, as deletion on close is deferred to the event loop.
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty()) {
            // encodeName gives the bytes of the file name in the system's encoding, which is what
            // a path holds on Linux.
            done(std::filesystem::path(QFile::encodeName(chosen.front()).toStdString()));
        } else {
            done(std::nullopt);
        }
    });
    dialog->show();
}

} // namespace orvanta
