// The hand-pick sheet with 20,000 candidates, 2,000 of them photos: the time from setting the sheet's
// flag to its first complete paint, then frames of a scroll through the whole list (each frame one step
// of the scroll bar and a synchronous repaint of the list), first while the thumbnails are being made,
// then again once they are all cached. A frame is timed on the clock and on the GUI thread's own CPU
// clock (which other processes of a busy machine do not stretch). Targets: the sheet shown within
// 200 ms; no frame of the cached scroll slower than 16 ms on the GUI thread.
// Usage: bench_ui_picker [folder for the generated photos, kept between runs]
#include "app/AppModel.h"
#include "app/Defaults.h"
#include "app/ItemListModel.h"
#include "ui/ItemPicker.h"
#include "ui/MainView.h"
#include "ui/SheetDialog.h"
#include "ui/Symbols.h"
#include "ui/Thumbnails.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <random>
#include <vector>

using namespace orvanta;

namespace {

constexpr int kCandidates = 20000;
constexpr int kPhotos = 2000;
constexpr int kMonths = 24;
// One frame's scroll: about what a quick turn of the wheel moves.
constexpr int kStep = 120;

std::mt19937 rng(20240301);

Date dateOf(int month, int day, int minute) {
    // 2023-01-01 plus months of 30 days: enough to spread items over kMonths months.
    return 694224000.0 + month * 30.0 * 86400 + day * 86400.0 + minute * 60.0;
}

std::string sentence() {
    static const char* words[] = {"see",   "you",   "tonight", "the",  "flight", "landed", "love", "dinner",
                                  "train", "late",  "hotel",   "call", "miss",   "photos", "sunny", "weekend",
                                  "my",    "mum",   "says",    "hi",   "okay",   "tomorrow"};
    std::string text;
    const int count = 1 + int(rng() % 30);
    for (int i = 0; i < count; ++i) {
        text += (i ? " " : "") + std::string(words[rng() % std::size(words)]);
    }
    return text;
}

// Photos of a few sizes, written in parallel; files already there are kept.
std::vector<QString> photos(const QString& folder) {
    QDir().mkpath(folder);
    std::vector<int> indices(kPhotos);
    for (int i = 0; i < kPhotos; ++i) {
        indices[i] = i;
    }
    QtConcurrent::blockingMap(indices, [&](int i) {
        const QString file = folder + QString("/IMG_%1.jpg").arg(i, 4, 10, QChar('0'));
        if (QFile::exists(file)) {
            return;
        }
        const int width = i % 3 == 0 ? 1200 : 1600;
        const int height = i % 3 == 0 ? 1600 : 1200;
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient fill(0, 0, width, height);
        fill.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 230));
        fill.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 120));
        painter.fillRect(image.rect(), fill);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPoint(width / 2, height / 2), width / 5, width / 5);
        painter.end();
        image.save(file, "JPG", 85);
    });
    std::vector<QString> files;
    for (int i = 0; i < kPhotos; ++i) {
        files.push_back(folder + QString("/IMG_%1.jpg").arg(i, 4, 10, QChar('0')));
    }
    return files;
}

ScanResult scanOf(const std::vector<QString>& pictures) {
    ScanResult scan;
    scan.folder = "/materials";
    Source chat;
    chat.id = "chat";
    chat.kind = SourceKind::whatsapp;
    chat.name = "Anna & Tom";
    chat.files.push_back({"chat.txt", "chat", 1000});
    Source group;
    group.id = "photos";
    group.kind = SourceKind::photos;
    group.name = "Photos";
    const int messages = kCandidates - kPhotos;
    for (int i = 0; i < messages; ++i) {
        Evidence item;
        item.kind = i % 97 == 0 ? ItemKind::call : ItemKind::message;
        item.sender = i % 211 == 0 ? "" : (i % 2 ? "Tom" : "Anna B.");
        item.date = dateOf(i * kMonths / messages, (i / 7) % 28, i % 600);
        item.text = sentence();
        item.fileID = "chat";
        item.position = i + 1;
        chat.items.push_back(std::move(item));
    }
    for (int i = 0; i < kPhotos; ++i) {
        Evidence item;
        item.kind = ItemKind::photo;
        item.date = dateOf(i * kMonths / kPhotos, i % 28, 720);
        item.text = QFileInfo(pictures[i]).completeBaseName().toStdString();
        item.fileID = "photo" + std::to_string(i);
        item.position = 1;
        item.imageURL = pictures[i].toStdString();
        group.files.push_back({item.text + ".jpg", item.fileID, 100000});
        group.items.push_back(std::move(item));
    }
    scan.sources = {chat, group};
    return scan;
}

// The calling thread's CPU time in milliseconds.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Frames {
    std::vector<double> milliseconds;
    std::vector<double> threadTime;
    double max() const { return milliseconds.empty() ? 0 : *std::ranges::max_element(milliseconds); }
    double percentile(double p) const {
        if (milliseconds.empty()) {
            return 0;
        }
        std::vector<double> sorted = milliseconds;
        std::ranges::sort(sorted);
        return sorted[std::min(sorted.size() - 1, std::size_t(p * double(sorted.size())))];
    }
    double maxThread() const { return threadTime.empty() ? 0 : *std::ranges::max_element(threadTime); }
    double mean() const {
        double sum = 0;
        for (double value : milliseconds) {
            sum += value;
        }
        return milliseconds.empty() ? 0 : sum / double(milliseconds.size());
    }
};

// One pass from the top to the bottom, a frame per step.
Frames scroll(QListView& list, bool waitForThumbnails) {
    Frames frames;
    QScrollBar* bar = list.verticalScrollBar();
    bar->setValue(0);
    QElapsedTimer clock;
    for (int value = 0;; value += kStep) {
        clock.start();
        const double cpu = threadMilliseconds();
        bar->setValue(std::min(value, bar->maximum()));
        list.viewport()->repaint();
        frames.milliseconds.push_back(double(clock.nsecsElapsed()) / 1e6);
        frames.threadTime.push_back(threadMilliseconds() - cpu);
        // The thumbnails of the rows just shown come back between frames.
        QCoreApplication::processEvents();
        while (waitForThumbnails && Thumbnails::shared()->busy()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (value >= bar->maximum()) {
            break;
        }
    }
    return frames;
}

void report(const char* name, const Frames& frames) {
    std::printf("%-34s %5zu frames  mean %5.2f ms  p99 %5.2f ms  max %5.2f ms  (GUI thread CPU max %5.2f ms)\n",
                name, frames.milliseconds.size(), frames.mean(), frames.percentile(0.99), frames.max(),
                frames.maxThread());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    Symbols::useTheme();
    QTemporaryDir scratch;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + "/orvanta-bench-picker";
    const std::vector<QString> pictures = photos(folder);
    const ScanResult scanned = scanOf(pictures);

    CoreCalls calls = CoreCalls::standard();
    calls.scan = [&](const std::filesystem::path&, DateOrder, const std::string&, std::stop_token) { return scanned; };
    calls.make = [](const ExportInput&, std::stop_token) { return PDFExporter::Output{}; };
    calls.warmUpTextRecognition = [] {};
    AppModel model(std::make_shared<Defaults>(scratch.filePath("defaults.ini"), QStringList{"bench"}), calls);
    QFuture<void> opened = model.open(scratch.path().toStdString());
    while (!opened.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::printf("candidates %zu (photos %d), selected %zu\n", model.candidates().size(), kPhotos,
                model.selected().size());

    MainView window(model);
    window.resize(1200, 800);
    window.show();
    QCoreApplication::processEvents();
    auto* sheet = window.findChild<SheetDialog*>("itemsSheet");

    // Opening: the flag set, the sheet made, laid out and painted once.
    QElapsedTimer clock;
    clock.start();
    model.setShowingItems(true);
    while (!sheet->isVisible()) {
        QCoreApplication::processEvents();
    }
    auto* picker = qobject_cast<ItemPicker*>(sheet->content());
    QCoreApplication::processEvents();
    picker->list()->viewport()->repaint();
    const double openMs = double(clock.nsecsElapsed()) / 1e6;
    std::printf("sheet shown and painted               %8.1f ms   (target 200 ms)   rows %d\n", openMs,
                picker->items()->rowCount());

    const Frames loading = scroll(*picker->list(), false);
    while (Thumbnails::shared()->busy()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Every thumbnail made: a second pass that waits for any still missing.
    scroll(*picker->list(), true);
    const Frames cached = scroll(*picker->list(), false);
    report("scroll while thumbnails are made", loading);
    report("scroll with thumbnails cached", cached);
    std::printf("cached scroll: slowest frame %.2f ms, %.2f ms of GUI thread CPU   (target 16 ms)\n", cached.max(),
                cached.maxThread());

    // Reopening: the thumbnails are kept for the process.
    model.setShowingItems(false);
    QCoreApplication::processEvents();
    clock.start();
    model.setShowingItems(true);
    while (!sheet->isVisible()) {
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    qobject_cast<ItemPicker*>(sheet->content())->list()->viewport()->repaint();
    std::printf("sheet shown again                     %8.1f ms\n", double(clock.nsecsElapsed()) / 1e6);
    return openMs <= 200 && cached.max() <= 16 ? 0 : 1;
}
