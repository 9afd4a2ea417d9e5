#include "ui/SheetDialog.h"

#include "app/AppModel.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

SheetDialog::SheetDialog(AppModel& model, Getter shown, Setter setShown, Signal changed, Content content,
                         QWidget* parent)
    : QDialog(parent), model_(model), shown_(shown), setShown_(setShown), makeContent_(std::move(content)) {
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&model_, changed, this, &SheetDialog::follow);
    connect(this, &QDialog::finished, this, &SheetDialog::closed);
    // A flag already set when the window is built opens the sheet once the window is up.
    QTimer::singleShot(0, this, &SheetDialog::follow);
}

void SheetDialog::follow() {
    const bool wanted = (model_.*shown_)();
    if (wanted && !isVisible()) {
        if (content_ == nullptr) {
            content_ = makeContent_(model_, *this);
            layout()->addWidget(content_);
        }
        open();
    } else if (!wanted && isVisible()) {
        done(QDialog::Rejected);
    }
}

void SheetDialog::giveBackActivation(QWidget* owner) {
    // Without a window manager that does it, nothing would be active and typing would go nowhere.
    QTimer::singleShot(0, owner, [owner] {
        QWidget* active = QApplication::activeWindow();
        if (active == nullptr || !active->isVisible()) {
            owner->window()->activateWindow();
        }
    });
}

void SheetDialog::closed() {
    if (parentWidget() != nullptr) {
        giveBackActivation(parentWidget());
    }
    if (content_ != nullptr) {
        content_->deleteLater();
        layout()->removeWidget(content_);
        content_ = nullptr;
    }
    if ((model_.*shown_)()) {
        (model_.*setShown_)(false);
    }
}

} // namespace orvanta
