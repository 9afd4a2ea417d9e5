// The panels as Qt file dialogs: free-standing windows (no parent, so never a sheet of the main
// window), modal to the application, answered through the callback when they close. Lives in
// orvanta_app_dialogs, the one part of the model's surroundings that needs Qt Widgets.
#pragma once

#include "app/Panels.h"

namespace orvanta {

class FileDialogPresenter : public PanelPresenter {
public:
    // With nativeDialogs false, Qt's own dialog is used even where the desktop offers one.
    explicit FileDialogPresenter(bool nativeDialogs = true) : nativeDialogs_(nativeDialogs) {}

    void present(const Panel& panel, std::function<void(std::optional<std::filesystem::path>)> done) override;

private:
    bool nativeDialogs_;
};

} // namespace orvanta
