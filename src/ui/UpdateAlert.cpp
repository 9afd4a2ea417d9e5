/*
 * Shows the outcome of an update check in a message box that blocks just its window while report()
 * returns at once.
 */
#include "ui/UpdateAlert.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace orvanta {

void UpdateAlert::report(const UpdateOutcome& outcome) {
    const bool failed = outcome.kind == UpdateOutcome::Kind::failed;
    auto* box = new QMessageBox(failed ? QMessageBox::Warning : QMessageBox::Information,
                                QString::fromUtf8("Check for Updates"), outcome.message, QMessageBox::Ok, window_);
    box->setObjectName("updateAlert");
    // Nothing keeps the pointer to the box: open() does not wait, so closing the box is what frees
    // it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    if (outcome.kind == UpdateOutcome::Kind::newerVersion && outcome.releaseNotes.isValid()) {
        QPushButton* notes = box->addButton("Release Notes", QMessageBox::ActionRole);
        // Copied because a click comes after report() has returned, when the outcome may be gone.
        const QUrl url = outcome.releaseNotes;
        QObject::connect(notes, &QPushButton::clicked, box, [url] { QDesktopServices::openUrl(url); });
    }
    box->open();
}

} // namespace orvanta
