// The one window: the root view as its content, which cannot be made smaller than 960 by 640, and the
// menus. File: "Choose Materials Folder…", "Close Folder" and Quit. Help: "How to Export Your Chats",
// then "About Orvanta" and the two update commands, which have no application menu to go to here.
#pragma once

#include <QMainWindow>

class QAction;

namespace orvanta {

class AppModel;
class RootView;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 960;
    static constexpr int kMinimumHeight = 640;

    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);

    RootView* rootView() const { return root_; }
    // Makes the content (the window without its menu bar) this size, or the smallest it may be.
    void setContentSize(QSize size);

private:
    void buildMenus();
    void followPhase();
    void showAbout();

    AppModel& model_;
    RootView* root_ = nullptr;
    QAction* closeFolder_ = nullptr;
    QAction* automaticUpdates_ = nullptr;
};

} // namespace orvanta
