// The main window's columns with large inputs, on the GUI thread (offscreen unless QT_QPA_PLATFORM says
// otherwise):
// - the sources sidebar over a scan of 2,000 sources and 20,000 skipped files: the time from the scan
//   result to the first painted frame, opening the not-used files, a narrower width (every row's height
//   again), and scrolling from top to bottom by a wheel step and by a page, one painted frame each;
//   reference: the same rows in a plain list (one text line each, default drawing) in the same process;
// - the preview's reload of a document of 250 chat items: new bytes to the visible page drawn, and the
//   same bytes again; reference: opening the bytes and drawing that page with Qt PDF alone.
// Usage: bench_ui_columns
#include "app/AppModel.h"
#include "app/Defaults.h"
#include "pdf/ExportInput.h"
#include "pdf/PDFExporter.h"
#include "ui/Look.h"
#include "ui/PDFPreview.h"
#include "ui/SourceList.h"
#include "ui/Symbols.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPdfDocument>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace orvanta;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSources = 2000;
constexpr int kSkipped = 20000;
constexpr int kPreviewItems = 250;
// Pixels per step, as scrollThrough() adds this to a scroll bar that counts in pixels.
constexpr int kWheelStep = 120;
constexpr int kReloads = 8;

// A fixed seed gives the same sources and paths in each run. The sequence is shared by pick() and
// generate(), so an added or moved draw changes all the rows after it.
std::mt19937_64 rng(20250106);

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string load() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Collects one time in milliseconds per frame or reload. The results are 0 when nothing was
// measured, as when a view has nothing to scroll.
struct Times {
    std::vector<double> ms;
    double median() {
        // Sorts the stored times in place, so their order of arrival is lost and the method cannot
        // be const. With an even number it takes the upper of the two middle values: of 8 reloads,
        // the fifth smallest.
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[ms.size() / 2];
    }
    double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    double total() const {
        double sum = 0;
        for (double m : ms) {
            sum += m;
        }
        return sum;
    }
};

std::string pick(const std::vector<std::string>& words) {
    // The list must not be empty, as its size is the divisor.
    return words[rng() % words.size()];
}

// Sources of every kind with names, details of one or two lines and a note on every tenth; skipped
// files with paths of one to eight folders and the reasons a real scan gives (a few carry a line number).
ScanResult generate() {
    const std::vector<std::string> names = {"Anna", "Ben Okafor", "Chiara", "Dmitri Volkov", "Eun-ji", "Family",
                                            "Holiday planning 2023", "Work", "Grandma", "Sam & Alex"};
    const std::vector<SourceKind> kinds = {SourceKind::whatsapp, SourceKind::telegram, SourceKind::messenger,
                                           SourceKind::instagram, SourceKind::line, SourceKind::chatCSV,
                                           SourceKind::photos, SourceKind::documents, SourceKind::emails};
    const std::vector<std::string> reasons = {
        "Not a file type Orvanta reads.",
        "Spreadsheet without date, sender and text columns.",
        "Same file as Photos/IMG_0001.jpg.",
        "Could not read this picture.",
        "A PDF with a password; Orvanta cannot open it.",
        "Empty file.",
        "Video without a readable length; it may be damaged or in a format this computer cannot play.",
    };
    const std::vector<std::string> folders = {"Chats", "Photos", "Backup", "2023", "Phone", "Old laptop", "Misc",
                                              "Exports from the family computer"};
    ScanResult scan;
    scan.folder = "/materials";
    for (int i = 0; i < kSources; ++i) {
        Source source;
        // The nine kinds take turns, so source 9 has the kind of source 0 again.
        source.kind = kinds[std::size_t(i) % kinds.size()];
        source.id = "source-" + std::to_string(i);
        source.name = pick(names) + " " + std::to_string(i);
        // Every third source gets the longer ending, which makes the row heights differ over the
        // list.
        source.detail = std::string(toText(source.kind)) + " · " + std::to_string(10 + rng() % 5000) +
                        " messages · Mar 2019 – Apr 2024" + (i % 3 == 0 ? " · with photos, voice notes and calls" : "");
        if (i % 10 == 0) {
            source.notes.push_back("The dates could be day/month or month/day; day first was assumed. Change Date "
                                   "order if they look wrong.");
        }
        scan.sources.push_back(std::move(source));
    }
    for (int i = 0; i < kSkipped; ++i) {
        std::string path;
        // Draws 0 to 7 folders, so some files lie directly in the scanned folder.
        for (std::size_t depth = rng() % 8; depth > 0; --depth) {
            path += pick(folders) + "/";
        }
        path += "file " + std::to_string(i) + (i % 2 ? ".bin" : ".dat");
        // Every fiftieth file, 400 of the 20,000, has a reason with a number of its own; the
        // others share the seven fixed texts. File 51 takes text 51 % 7 = 2.
        std::string reason = i % 50 == 0 ? "Looks like a WhatsApp chat, but: Could not read the date on line " +
                                               std::to_string(i) + "."
                                         : reasons[std::size_t(i) % reasons.size()];
        scan.skipped.push_back({path, reason});
    }
    return scan;
}

// This thread's processor time: what a frame costs without the waits a loaded machine adds.
double threadMs() {
    timespec now{};
    // This clock stands still while the thread waits, and work on other threads is not in it. The
    // difference of two readings is the cost of a frame on the GUI thread.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// The two lists run in step while they are filled, with one entry in each per frame. Calling
// median() sorts each list by itself, and after that the entries no longer belong together.
struct Frames {
    Times wall;
    Times processor;
};

// Scrolls from top to bottom in steps, painting each frame at once; the time of each frame.
Frames scrollThrough(QAbstractScrollArea& view, int step) {
    Frames frames;
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(0);
    // The scroll bar keeps its value within its range, so the last step may be shorter and the
    // loop ends exactly at the maximum. The step must be above 0, or the loop would not end.
    while (bar->value() < bar->maximum()) {
        const auto start = Clock::now();
        const double cpu = threadMs();
        bar->setValue(bar->value() + step);
        // Paints before it returns. With update() the painting would wait for the event loop, and
        // this time would not include it.
        view.viewport()->repaint();
        frames.processor.ms.push_back(threadMs() - cpu);
        frames.wall.ms.push_back(msSince(start));
    }
    return frames;
}

// Lets the event loop run for the given time, so that timers and painting go on during the wait.
void spin(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Checks the condition before the time, so a condition that already holds costs no wait. The
// result is false when the time runs out first.
bool spinUntil(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void sidebar(const QString& scratch) {
    const ScanResult generated = generate();
    CoreCalls calls = CoreCalls::standard();
    // The model gets a copy of the prepared result in place of a real scan, so the times hold no
    // reading of files. The lambda refers to the local variable, which is declared before the
    // model and so outlives it.
    calls.scan = [&generated](const std::filesystem::path&, DateOrder, const std::string&, std::stop_token) {
        return generated;
    };
    calls.make = [](const ExportInput&, std::stop_token) { return PDFExporter::Output{}; };
    calls.warmUpTextRecognition = [] {};
    // The settings live in the scratch folder, so the user's own are neither read nor changed.
    AppModel model(std::make_shared<Defaults>(scratch + "/defaults.ini", QStringList{"bench"}), calls);

    SourceList list(model);
    list.resize(280, 900);
    list.show();
    QCoreApplication::processEvents();
    auto start = Clock::now();
    Clock::time_point applied;
    // Takes the moment at which the model announces the result; if the signal comes more than
    // once, the last one counts. The time to the first frame starts here and so leaves out the way
    // through open().
    QObject::connect(&model, &AppModel::scanChanged, &list, [&] { applied = Clock::now(); });
    QFuture<void> opened = model.open(scratch.toStdString());
    spinUntil([&] { return opened.isFinished(); }, 60000);
    list.viewport()->repaint();
    const double shown = msSince(applied);
    (void)start;

    start = Clock::now();
    list.setNotUsedExpanded(true);
    // Does the layout now. Qt may otherwise put it off to a later event, and its cost would fall
    // outside this measurement.
    list.doItemsLayout();
    list.viewport()->repaint();
    const double expanded = msSince(start);
    // Walks from the row at the top of the viewport down through the open rows, so the list has to
    // be scrolled to the top here. It comes before the scrolling for that reason.
    const int rows = [&] {
        int count = 0;
        for (QModelIndex index = list.indexAt({5, 1}); index.isValid(); index = list.indexBelow(index)) {
            ++count;
        }
        return count;
    }();

    Frames wheel = scrollThrough(list, kWheelStep);
    // A page is the scroll bar's own page step, read after the not-used files were opened.
    Frames pages = scrollThrough(list, list.verticalScrollBar()->pageStep());

    start = Clock::now();
    // The new width goes through the event queue to the list before the layout is forced, so the
    // measured time includes measuring the rows at 250 pixels.
    list.resize(250, 900);
    QCoreApplication::processEvents();
    list.doItemsLayout();
    list.viewport()->repaint();
    const double narrower = msSince(start);
    Frames narrowWheel = scrollThrough(list, kWheelStep);

    // The reference: the same rows as plain text in a default list.
    QStandardItemModel plain;
    // The same 2,000 names and 20,000 paths in the same order, without details, notes or reasons.
    // The model takes ownership of the items.
    for (const Source& source : generated.sources) {
        plain.appendRow(new QStandardItem(QString::fromStdString(source.name)));
    }
    for (const SkippedFile& file : generated.skipped) {
        plain.appendRow(new QStandardItem(QString::fromStdString(file.path)));
    }
    QTreeView reference;
    reference.setHeaderHidden(true);
    reference.setRootIsDecorated(false);
    // With scrolling by item, a step of 120 would jump 120 rows; by pixel it is the same distance
    // as in the sidebar.
    reference.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    reference.resize(280, 900);
    reference.show();
    start = Clock::now();
    reference.setModel(&plain);
    reference.doItemsLayout();
    reference.viewport()->repaint();
    const double referenceShown = msSince(start);
    Frames referenceWheel = scrollThrough(reference, kWheelStep);

    std::printf("sidebar: %d sources, %d skipped files, %d rows when open; 280 x 900 pixels\n", kSources, kSkipped,
                rows);
    std::printf("  scan result to first frame            %8.1f ms\n", shown);
    std::printf("  opening the not-used files            %8.1f ms\n", expanded);
    std::printf("  narrower by 30 pixels (every height)  %8.1f ms\n", narrower);
    // Takes the frames by non-const reference, since median() sorts them.
    const auto frames = [](const char* what, Frames& f) {
        std::printf("  %-34s %5zu frames, median %5.2f ms, max %5.2f ms; processor %5.2f ms median, %5.2f ms max\n",
                    what, f.wall.ms.size(), f.wall.median(), f.wall.max(), f.processor.median(), f.processor.max());
    };
    frames("scrolling by 120 px:", wheel);
    frames("scrolling by a page:", pages);
    frames("narrower, scrolling by 120 px:", narrowWheel);
    std::printf("  reference, plain list of the same rows: shown %.1f ms\n", referenceShown);
    frames("reference, scrolling by 120 px:", referenceWheel);
    // The lower limit of 0.001 ms keeps the division from one by zero if the reference measured
    // nothing.
    std::printf("  = a wheel frame takes %.1f times the plain list's processor time; target 16 ms a frame\n",
                wheel.processor.median() / std::max(0.001, referenceWheel.processor.median()));
}

// A document of the preview's 250 chat items, with a title that makes each rendering's bytes differ.
QByteArray previewDocument(const std::string& title) {
    Source chat;
    chat.kind = SourceKind::whatsapp;
    chat.id = std::string(64, 'a');
    chat.name = "Anna";
    // The file and the items below carry the same id, which ties each message to the file it came
    // from.
    chat.files.push_back(FileRecord{"Chats/WhatsApp Chat with Anna.txt", chat.id, 123456});
    const std::vector<std::string> texts = {"See you tonight", "Landed! Call me when you are up",
                                            "The flat viewing went well, they liked the photos we sent",
                                            "Love you", "Booked the tickets for March"};
    for (int i = 0; i < kPreviewItems; ++i) {
        Evidence item;
        item.kind = ItemKind::message;
        // Seven hours apart, so the 250 messages cover 249 * 7 = 1743 hours, or about 73 days.
        item.date = dateFromUnix(1700000000.0 + i * 3600.0 * 7);
        item.sender = i % 2 ? "Anna" : "Tom";
        item.text = texts[std::size_t(i) % texts.size()];
        item.fileID = chat.id;
        item.position = i + 1;
        chat.items.push_back(std::move(item));
    }
    ScanResult scan;
    scan.sources.push_back(chat);
    Settings settings;
    settings.title = title;
    settings.messagesPerMonth = 0;
    // The scan holds a copy of the chat, so the local chat's items can still be passed here.
    const PDFExporter::Output output = PDFExporter::make(exportInput(chat.items, scan, settings));
    return QByteArray::fromStdString(output.data);
}

// Whether the view shows a drawn page: dark ink inside the top part of the first visible page.
bool pageDrawn(PDFPreview& view) {
    // Looks at what the widget really paints. Every second pixel in both directions is tested, a
    // quarter of them all, and the first one with a grey value below 80 ends the search.
    const QImage shot = view.viewport()->grab().toImage();
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2) {
            if (qGray(shot.pixel(x, y)) < 80) {
                return true;
            }
        }
    }
    return false;
}

void preview() {
    std::vector<QByteArray> documents;
    // One document more than there are reloads: number 0 is shown before the measuring and numbers
    // 1 to 8 are loaded in turn. They are built beforehand, so the export is not in the times.
    for (int i = 0; i <= kReloads; ++i) {
        documents.push_back(previewDocument("Relationship evidence " + std::to_string(i)));
    }
    int pages = 0;
    {
        // The document reads from the buffer, so the buffer is declared first and destroyed last.
        // The number of pages must be above 0, as it is used as a divisor below.
        QBuffer buffer(&documents[0]);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument probe;
        probe.load(&buffer);
        pages = probe.pageCount();
    }
    PDFPreview view(0);
    view.resize(700, 900);
    view.show();
    view.setData(documents[0]);
    // Waits for the first drawing, so that the measured loads replace a document already on show.
    spinUntil([&] { return pageDrawn(view); }, 10000);

    Times reload, drawn, same, reference;
    for (int i = 1; i <= kReloads; ++i) {
        // Goes to another page and lets it be drawn before the clock starts, so that the scrolling
        // is not counted as part of the reload.
        view.goToPage(i % pages);
        spin(50);
        auto start = Clock::now();
        view.setData(documents[std::size_t(i)]);
        // This is the time until setData() returns. The time to the drawn page runs from the same
        // start and therefore includes it.
        reload.ms.push_back(msSince(start));
        spinUntil([&] { return pageDrawn(view); }, 10000);
        drawn.ms.push_back(msSince(start));

        start = Clock::now();
        // Copying a QByteArray would share its storage. Building it from pointer and size makes
        // equal bytes at another address, so the view cannot know them by their address. The
        // copying is inside the measured time.
        view.setData(QByteArray(documents[std::size_t(i)].constData(), documents[std::size_t(i)].size()));
        same.ms.push_back(msSince(start));

        // What a reload needs at the least: open the bytes and draw the page at the view's width.
        start = Clock::now();
        QBuffer buffer(&documents[std::size_t(i)]);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument alone;
        alone.load(&buffer);
        const QSizeF points = alone.pagePointSize(i % pages);
        const int width = view.viewport()->width() - 12;
        // The height follows the page's proportions: an A4 page of 595 x 842 points at a width of
        // 676 pixels becomes 956 pixels high.
        const QImage page = alone.render(i % pages, QSize(width, int(width * points.height() / points.width())));
        reference.ms.push_back(msSince(start));
        (void)page;
    }
    std::printf("preview: a document of %d chat items, %d pages, %lld bytes; 700 x 900 pixels\n", kPreviewItems,
                pages, static_cast<long long>(documents[0].size()));
    std::printf("  new bytes: reload %.1f ms median, page drawn %.1f ms median (max %.1f ms), %d reloads\n",
                reload.median(), drawn.median(), drawn.max(), kReloads);
    std::printf("  the same bytes again: %.3f ms median\n", same.median());
    std::printf("  reference, Qt PDF opening the bytes and drawing the page alone: %.1f ms median\n",
                reference.median());
    std::printf("  = the reload until the page is drawn takes %.2f times the reference\n",
                drawn.median() / std::max(0.001, reference.median()));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Qt picks the platform when the application object is made, so this has to come first. A
        // value already set is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    Symbols::useTheme();
    Look::followPalette();
    // The folder and the settings in it are removed at the end of main(), after the model that
    // uses them is gone.
    QTemporaryDir scratch;
    // Printed before and after, so that times taken on a busy machine can be told apart.
    std::printf("load average before: %s\n", load().c_str());
    sidebar(scratch.path());
    preview();
    std::printf("load average after: %s\n", load().c_str());
    return 0;
}
