// What the model asks of its surroundings for files: a panel that yields a location, and a way to show
// written files. Both are injected, so that the model needs no widgets and tests answer the panels.
#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace orvanta {

// One open or save panel.
struct Panel {
    enum class Kind {
        chooseFolder, // folders only, no files
        savePDF,      // a file name for a PDF document
    };
    Kind kind = Kind::chooseFolder;
    // The confirming button's text; empty for the platform's own.
    QString prompt;
    // A line shown above the files; empty for none.
    QString message;
    // The file name proposed by a save panel.
    QString proposedName;
    // Whether the user may make a new folder from the panel.
    bool canCreateFolders = false;

    bool operator==(const Panel&) const = default;
};

class PanelPresenter {
public:
    virtual ~PanelPresenter() = default;
    // Shows the panel as a free-standing window and returns at once. `done` is called exactly once, on
    // the GUI thread, with the chosen location, or with none when the user cancelled.
    virtual void present(const Panel& panel, std::function<void(std::optional<std::filesystem::path>)> done) = 0;
};

class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    // Shows the files in the file manager, selected. Returns at once; failures are silent.
    virtual void reveal(const std::vector<std::filesystem::path>& files) = 0;
};

// The desktop's file manager: the freedesktop FileManager1 ShowItems call on the session bus, or, when
// no file manager answers it, the files' folder opened with the desktop's default program.
class DesktopRevealer : public FileRevealer {
public:
    void reveal(const std::vector<std::filesystem::path>& files) override;
};

} // namespace orvanta
