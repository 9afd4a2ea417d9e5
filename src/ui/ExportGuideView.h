// The export guide's content: the list of topics beside the page of the selected one (its summary,
// numbered steps, tip and a note), and "Done", which calls the sheet's dismiss action. The first topic
// is selected each time the guide is made; the selection lives only as long as the view.
#pragma once

#include "ui/GuideTopic.h"

#include <QWidget>

#include <functional>
#include <optional>

class QListWidget;
class QStackedWidget;

namespace orvanta {

class AppModel;
class SheetDialog;

class ExportGuideView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 760;
    static constexpr int kMinimumHeight = 520;
    static constexpr int kSidebarWidth = 220;
    static constexpr int kPageMaximumWidth = 620;

    explicit ExportGuideView(std::function<void()> dismiss, QWidget* parent = nullptr);
    // The guide as the content of its sheet, which Done closes.
    static QWidget* inSheet(AppModel& model, SheetDialog& sheet);

    QSize sizeHint() const override;

    // The selected topic, if any.
    std::optional<GuideTopic> selection() const;
    // The page shown: the selected topic's, or an empty one.
    QWidget* page() const;

private:
    void followSelection();
    QWidget* makePage(const GuideTopic& topic);

    std::function<void()> dismiss_;
    QListWidget* topics_;
    QStackedWidget* pages_;
    QWidget* empty_;
    // One page per topic, made when first shown.
    std::vector<QWidget*> made_;
};

} // namespace orvanta
