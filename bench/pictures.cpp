// An export with pictures: 300 photos (12-megapixel JPEGs with EXIF orientations), 100 screenshots with
// hidden phrases and 50 PDF documents among 5,000 messages. Baselines in the same run: the same 400
// thumbnails made with libvips alone on all cores (for make), and one full serialisation of the finished
// document by qpdf (for the split into 10 MB parts).
// Usage: bench_pictures [work folder, default /tmp/pictures] [--verify: compare the split with the plain
// greedy cut, slow] [--phases: time the steps of make once more] [--keep: keep the generated files and
// use them on the next run] [--rounds=N: turns of make and its baseline, 3 by default] [--out=FILE: write
// the document there, to look at]
#include "SplitReference.h"
#include "pdf/Composition.h"
#include "pdf/ItemRendering.h"
#include "pdf/Layout.h"
#include "pdf/PDFExporter.h"
#include "pdf/PicturePieces.h"
#include "platform/PdfPageRuns.h"
#include "platform/Vips.h"

#include <cairo-pdf.h>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips8>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace orvanta;

namespace {

// Photos and screenshots together are the 400 pictures of the thumbnail baseline; the documents
// are not part of it.
constexpr int kPhotos = 300;
constexpr int kScreenshots = 100;
constexpr int kDocuments = 50;
constexpr int kMessages = 5000;
constexpr std::int64_t kPartBytes = 10'000'000;
// One phrase per line. screenshotLines writes both into its lines, so the two places have to
// change together, or the screenshots would have nothing to hide.
const char* const kHidden = "Rosa Vidal\n07700 900123";

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Calls work once for each index from 0 to count - 1 and returns when all calls are done. The
// order is open and calls overlap, so work must not change shared data unguarded. An exception
// leaving it would end the process.
void parallel(int count, const std::function<void(int)>& work) {
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    // The number of cores may be reported as 0 when unknown; at least one thread is then still
    // started.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int t = 0; t < std::min(cores, count); ++t) {
        threads.emplace_back([&] {
            // The shared counter hands out each index once, so a thread that finishes early takes
            // the next one. Each thread ends on its first index at or beyond count.
            for (int i; (i = next++) < count;) {
                work(i);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

// The generators and makeInput both find files through these path functions, and a run with --keep
// relies on the names being the same as before.
fs::path photoPath(const fs::path& root, int i) {
    return root / "photos" / ("IMG_" + std::to_string(1000 + i) + ".jpg");
}
fs::path screenshotPath(const fs::path& root, int i) {
    return root / "screenshots" / ("Screenshot " + std::to_string(i) + ".png");
}
fs::path documentPath(const fs::path& root, int i) {
    return root / "documents" / ("Statement " + std::to_string(i) + ".pdf");
}

// Cairo calls this for each chunk it writes, with the string as closure. The string must therefore
// live until the surface is destroyed.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Photos: smooth scenes with fine grain, 4032 x 3024 as stored, orientations 1 to 8 in turn.
void makePhotos(const fs::path& root) {
    fs::create_directories(root / "photos");
    // Eight backgrounds are rendered once and shared by all photos.
    std::vector<vips::VImage> scenes;
    for (int s = 0; s < 8; ++s) {
        // A quarter of the final size in each direction: the enlargement by 4 gives 4032 x 3024.
        vips::VImage xyz = vips::VImage::xyz(1008, 756);
        vips::VImage x = xyz[0];
        vips::VImage y = xyz[1];
        vips::VImage red = (x * (0.011 + s * 0.002)).sin() * 70 + 120;
        vips::VImage green = (y * (0.007 + s * 0.001) + s).cos() * 60 + 110;
        vips::VImage blue = ((x + y) * 0.004).sin() * 50 + 100;
        vips::VImage scene = vips::VImage::bandjoin({red, green, blue});
        scene = (scene + vips::VImage::gaussnoise(1008, 756, vips::VImage::option()->set("sigma", 10)))
                    .resize(4, vips::VImage::option()->set("kernel", VIPS_KERNEL_LINEAR));
        // libvips computes lazily. Rendering into memory here keeps every photo from running the
        // whole scene again.
        scenes.push_back(scene.copy_memory());
    }
    // The noise has a mean of 128 by default; subtracting it leaves grain that darkens as much as
    // it brightens.
    vips::VImage grain =
        (vips::VImage::gaussnoise(512, 512, vips::VImage::option()->set("sigma", 16)) - 128).copy_memory();
    parallel(kPhotos, [&](int i) {
        // The repeated grain covers 4608 x 3584. The largest offsets, 96 and 88, need 4128 x 3112,
        // so the crop stays inside. The offsets vary with i, so photos of the same scene still
        // differ.
        vips::VImage photo = scenes[i % 8] + grain.replicate(9, 7).crop(i % 97, i % 89, 4032, 3024);
        // The sums are floating point; the cast brings them back to 8 bits and clips what lies
        // outside 0 to 255.
        photo = photo.cast(VIPS_FORMAT_UCHAR)
                    .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        // Only the tag is set and the pixels stay as stored, so a reader has to turn the picture
        // itself.
        photo.set("orientation", 1 + i % 8);
        photo.jpegsave(photoPath(root, i).c_str(), vips::VImage::option()->set("Q", 88));
    });
}

// Screenshots: phone-sized chat views, bubbles of grey and blue on white.
void makeScreenshots(const fs::path& root) {
    fs::create_directories(root / "screenshots");
    parallel(kScreenshots, [&](int i) {
        // Adding 255 to black gives white but also a floating-point image, hence the cast back to
        // 8 bits.
        vips::VImage screen = (vips::VImage::black(1170, 2532, vips::VImage::option()->set("bands", 3)) + 255)
                                  .cast(VIPS_FORMAT_UCHAR);
        // Drawing edits an image in place: render a copy into memory first.
        screen = screen.copy_memory();
        // Seeded with the index, not shared, so a screenshot looks the same whichever thread draws
        // it and in whatever order.
        std::mt19937 random(static_cast<unsigned>(i));
        for (int line = 0; line < 14; ++line) {
            const bool mine = random() % 2 == 0;
            const int width = 300 + static_cast<int>(random() % 500);
            const std::vector<double> ink =
                mine ? std::vector<double>{0, 122, 255} : std::vector<double>{229, 229, 234};
            // Own bubbles end 40 pixels from the right edge, the others start 40 from the left.
            // The last one begins at 200 + 13 * 160 = 2280 and ends at 2400, within the height of
            // 2532.
            screen.draw_rect(ink, mine ? 1170 - 40 - width : 40, 200 + line * 160, width, 120,
                             vips::VImage::option()->set("fill", true));
        }
        screen.pngsave(screenshotPath(root, i).c_str());
    });
}

// The recognised lines of a screenshot; two of them hold hidden phrases.
std::vector<TextBox> screenshotLines(int i) {
    // No text is drawn on the screenshots; these boxes are given in place of recognised text.
    // Their rows repeat the offsets of makeScreenshots, so a change there belongs here too.
    std::vector<TextBox> boxes;
    for (int line = 0; line < 14; ++line) {
        std::string text = "Message line " + std::to_string(line) + " of screenshot " + std::to_string(i);
        if (line == 3) {
            text = "Dinner with Rosa Vidal on Friday";
        } else if (line == 9) {
            text = "Call me on 07700 900123";
        }
        const double top = (200 + line * 160) / 2532.0;
        boxes.push_back({text, 0.05, 1 - top - 120 / 2532.0, 0.6, 120 / 2532.0});
    }
    return boxes;
}

// Documents: two-page statements with text and rules; every fifth is US Letter turned by 90 degrees.
void makeDocuments(const fs::path& root) {
    fs::create_directories(root / "documents");
    for (int i = 0; i < kDocuments; ++i) {
        // True for i = 4, 9, 14 and so on, which makes 10 of the 50.
        const bool letter = i % 5 == 4;
        const double width = letter ? 612 : 595;
        const double height = letter ? 792 : 842;
        std::string bytes;
        cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendBytes, &bytes, width, height);
        cairo_t* context = cairo_create(surface);
        cairo_select_font_face(context, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        for (int page = 0; page < 2; ++page) {
            cairo_set_font_size(context, 18);
            cairo_move_to(context, 60, 80);
            cairo_show_text(
                context, ("Statement " + std::to_string(i) + ", page " + std::to_string(page + 1)).c_str());
            cairo_set_font_size(context, 10);
            for (int row = 0; row < 40; ++row) {
                cairo_move_to(context, 60, 120 + row * 16);
                cairo_show_text(context, ("2024-03-" + std::to_string(1 + row % 28) + "  Payment reference " +
                                          std::to_string(row * 37 + i) + "   " + std::to_string(row * 13.5))
                                             .c_str());
                cairo_rectangle(context, 60, 124 + row * 16, width - 120, 0.5);
                cairo_fill(context);
            }
            cairo_show_page(context);
        }
        cairo_destroy(context);
        // Releasing the last hold on the surface writes the end of the PDF. Before this point
        // bytes is not a complete document.
        cairo_surface_destroy(surface);
        QPDF pdf;
        // qpdf reads from this buffer without copying it, so bytes must stay unchanged until the
        // writer is done.
        pdf.processMemoryFile("document", bytes.data(), bytes.size());
        if (letter) {
            // The handle refers to the page object inside the document, so replacing its key
            // changes what is written. The second page keeps its direction.
            QPDFObjectHandle first = pdf.getAllPages().at(0);
            first.replaceKey("/Rotate", QPDFObjectHandle::newInteger(90));
        }
        // The writer keeps the name it is given until it writes.
        const std::string path = documentPath(root, i).string();
        QPDFWriter writer(pdf, path.c_str());
        writer.write();
    }
}

// Made from the name, not the content: 16 hex digits repeated four times give 64. The same name
// gives the same result within a run, which is how items and file records find each other.
std::string fingerprint(const std::string& name) {
    const std::size_t hash = std::hash<std::string>{}(name);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016zx", hash);
    return std::string(hex) + std::string(hex) + std::string(hex) + std::string(hex);
}

// The scan's file records and the items of the export, taken as selected.
ExportInput makeInput(const fs::path& root) {
    Settings settings;
    settings.title = "Relationship evidence";
    settings.applicant = "Sam Carter";
    settings.partner = "Rosa Vidal";
    settings.ownerName = "Sam";
    settings.hiddenText = kHidden;
    ScanResult scan;
    // All files go into this one source. The reference stays valid because no further source is
    // added.
    Source& files = scan.sources.emplace_back();
    std::vector<Evidence> items;
    const Date start = dateFromUnix(1672531200); // 2023-01-01
    const double span = 2 * 365 * 86400.0;
    std::mt19937 random(42);
    const std::vector<std::string> chats = {"WhatsApp Chat with Rosa.txt", "Telegram result.json",
                                            "LINE chat.txt"};
    for (const std::string& chat : chats) {
        files.files.push_back(FileRecord{chat, fingerprint(chat), 4'000'000});
    }
    const std::vector<std::string> words = {"dinner", "tonight", "flight", "love",   "you",
                                            "the",    "tickets", "mum",    "called", "again",
                                            "about",  "weekend", "photos", "home"};
    for (int i = 0; i < kMessages; ++i) {
        Evidence message;
        message.kind = ItemKind::message;
        // Evenly spaced: 730 days over 5,000 messages is one every 12,614.4 seconds, about three
        // and a half hours.
        message.date = start + span * i / kMessages;
        message.sender = random() % 2 ? "Sam" : "Rosa";
        const int length = 3 + static_cast<int>(random() % 40);
        for (int w = 0; w < length; ++w) {
            message.text += (w ? " " : "") + words[random() % words.size()];
        }
        // The chats take turns, so with three of them the first gets positions 1, 4, 7 and so on.
        message.fileID = fingerprint(chats[i % chats.size()]);
        message.position = i + 1;
        items.push_back(message);
    }
    // Makes the item for a file on disk and also adds its record to the source, so each call must
    // be made once per file. The file has to exist, since its size is read here.
    auto loose = [&](ItemKind kind, const fs::path& file, int i, int count) {
        Evidence item;
        item.kind = kind;
        // Places each item in the middle of its share of the span: the first of 300 photos falls
        // 0.5 / 300 of 730 days, or 1.2 days, after the start.
        item.date = start + span * (i + 0.5) / count;
        item.fileID = fingerprint(file.string());
        item.position = 1;
        item.imageURL = file;
        item.text = file.stem().string();
        files.files.push_back(
            FileRecord{file.filename().string(), item.fileID, static_cast<std::int64_t>(fs::file_size(file))});
        return item;
    };
    for (int i = 0; i < kPhotos; ++i) {
        items.push_back(loose(ItemKind::photo, photoPath(root, i), i, kPhotos));
    }
    for (int i = 0; i < kScreenshots; ++i) {
        Evidence shot = loose(ItemKind::screenshot, screenshotPath(root, i), i, kScreenshots);
        shot.textBoxes = screenshotLines(i);
        items.push_back(shot);
    }
    for (int i = 0; i < kDocuments; ++i) {
        Evidence document = loose(ItemKind::document, documentPath(root, i), i, kDocuments);
        document.sender = "Finance";
        items.push_back(document);
    }
    // Equal dates do occur: message 25, photo 1 and screenshot 0, counted from zero, all fall
    // 315,360 seconds after the start. File and position then decide.
    std::stable_sort(items.begin(), items.end(), [](const Evidence& a, const Evidence& b) {
        if (a.date != b.date) {
            return a.date < b.date;
        }
        if (a.fileID != b.fileID) {
            return a.fileID < b.fileID;
        }
        return a.position < b.position;
    });
    return exportInput(items, scan, settings);
}

// Parses the document and writes it once more, so the baseline time covers both steps.
std::string serialiseWhole(const std::string& pdf) {
    QPDF document;
    document.setSuppressWarnings(true);
    document.processMemoryFile("whole", pdf.data(), pdf.size());
    std::string bytes;
    Pl_String output("whole", nullptr, bytes);
    QPDFWriter writer(document);
    writer.setOutputPipeline(&output);
    // A constant document ID, so that the same input gives the same bytes each time.
    writer.setStaticID(true);
    writer.write();
    return bytes;
}

// The highest resident memory of the process so far, which Linux gives in kilobytes. It never
// falls again.
long peakKB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    // The folder is recognised only as the first argument, and only if it does not begin with a
    // dash.
    const fs::path root = argc > 1 && argv[1][0] != '-' ? fs::path(argv[1]) : fs::path("/tmp/pictures");
    bool verify = false;
    bool phases = false;
    bool keep = false;
    int rounds = 3;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind("--rounds=", 0) == 0) {
            // The 9 skips the option's name. A value that is not a number reads as 0 and is raised
            // to one round.
            rounds = std::max(1, std::atoi(argv[i] + 9));
        }
        if (std::string(argv[i]).rfind("--out=", 0) == 0) {
            out = argv[i] + 6;
        }
        verify = verify || std::string(argv[i]) == "--verify";
        phases = phases || std::string(argv[i]) == "--phases";
        keep = keep || std::string(argv[i]) == "--keep";
    }
    // The child writes the documents last and in order, so this file shows that generation got
    // that far. Changed picture contents or counts are not noticed here; the old files are used as
    // they are.
    const bool reuse =
        keep && fs::exists(root / "documents" / ("Statement " + std::to_string(kDocuments - 1) + ".pdf"));
    if (!reuse) {
        // Deletes the whole work folder, as does the end of main without --keep, so it must hold
        // nothing else.
        fs::remove_all(root);
    }

    // Generated in a child, so that the figures below are those of the export alone.
    Clock::time_point generation = Clock::now();
    // Without a fork the value is 0, the same as in a child, which is why reuse is tested first
    // below.
    const pid_t child = reuse ? 0 : fork();
    if (reuse) {
        std::printf("reusing the files of %s\n", root.c_str());
    } else if (child == 0) {
        // libvips starts in each process on its own: its threads do not survive a fork.
        platform::startVips();
        makePhotos(root);
        makeScreenshots(root);
        makeDocuments(root);
        // Leaves at once, without the exit handlers and the buffered output inherited from the
        // parent.
        _exit(0);
    }
    int status = 0;
    // A child ended by a signal or with a code other than 0 counts as failed, so a half-made set
    // of files is not measured.
    if (!reuse && (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
        std::fprintf(stderr, "generation failed\n");
        return 1;
    }
    std::printf("generated %d photos, %d screenshots, %d documents in %.1f s\n", kPhotos, kScreenshots,
                kDocuments, seconds(generation));
    platform::startVips();
    const ExportInput input = makeInput(root);

    std::vector<fs::path> pictures;
    for (int i = 0; i < kPhotos; ++i) {
        pictures.push_back(photoPath(root, i));
    }
    for (int i = 0; i < kScreenshots; ++i) {
        pictures.push_back(screenshotPath(root, i));
    }
    // The machine is shared: make and its baseline take turns, and the best of each counts.
    PDFExporter::Output output;
    long makePeak = 0;
    double makeSeconds = 1e9;
    double thumbnailSeconds = 1e9;
    for (int round = 0; round < rounds; ++round) {
        Clock::time_point making = Clock::now();
        output = PDFExporter::make(input);
        const double made = seconds(making);
        // Read before the thumbnails run for the first time: the peak never falls, so their memory
        // would otherwise be counted as that of make.
        if (round == 0) {
            makePeak = peakKB();
        }
        // Baseline: the same 400 thumbnails alone.
        Clock::time_point thumbnails = Clock::now();
        parallel(static_cast<int>(pictures.size()), [&](int i) {
            // Fits each picture into 1600 x 1600 without enlarging, so an upright photo becomes
            // 1600 x 1200. copy_memory is needed because libvips would otherwise put off the
            // decoding and the clock would measure nothing.
            vips::VImage::thumbnail(pictures[i].c_str(), 1600,
                                    vips::VImage::option()->set("height", 1600)->set("size", VIPS_SIZE_DOWN))
                .copy_memory();
        });
        const double thumbnailed = seconds(thumbnails);
        std::printf("round %d: make %.2f s, thumbnails alone %.2f s\n", round + 1, made, thumbnailed);
        makeSeconds = std::min(makeSeconds, made);
        thumbnailSeconds = std::min(thumbnailSeconds, thumbnailed);
    }

    if (!out.empty()) {
        std::ofstream(out, std::ios::binary) << output.data;
    }

    double serialiseSeconds = 1e9;
    double splitSeconds = 1e9;
    std::string whole;
    std::vector<std::string> parts;
    for (int round = 0; round < rounds; ++round) {
        Clock::time_point serialising = Clock::now();
        whole = serialiseWhole(output.data);
        serialiseSeconds = std::min(serialiseSeconds, seconds(serialising));
        Clock::time_point splitting = Clock::now();
        // Works on the document of the last make, like the serialisation it takes turns with. The
        // parts of the last round are the ones that --verify compares.
        parts = PDFExporter::split(output.data, kPartBytes);
        splitSeconds = std::min(splitSeconds, seconds(splitting));
    }

    std::printf("items %zu, pages %lld, PDF %.1f MB\n", input.items.size(),
                static_cast<long long>(output.pageCount), output.data.size() / 1e6);
    std::printf("thumbnails alone (%zu, %u threads): %.2f s\n", pictures.size(),
                std::thread::hardware_concurrency(), thumbnailSeconds);
    std::printf("make: %.2f s = %.2f x thumbnails alone (target <= 1.3)\n", makeSeconds,
                makeSeconds / thumbnailSeconds);
    std::printf("peak memory of the process up to the end of the first make: %.0f MB\n", makePeak / 1024.0);
    std::printf("qpdf serialisation of the whole: %.3f s (%.1f MB)\n", serialiseSeconds, whole.size() / 1e6);
    std::printf(
        "split into %zu parts of at most %lld bytes: %.3f s = %.2f x one serialisation (target <= 3)\n",
        parts.size(), static_cast<long long>(kPartBytes), splitSeconds, splitSeconds / serialiseSeconds);
    if (verify) {
        Clock::time_point plain = Clock::now();
        // Compares the parts byte for byte, in number and order. A difference ends the program
        // with 1 before the removal below, so the generated files stay.
        const bool same = test::plainGreedySplit(output.data, kPartBytes) == parts;
        std::printf("plain greedy cut: %.1f s, parts %s\n", seconds(plain), same ? "identical" : "DIFFERENT");
        if (!same) {
            return 1;
        }
    }
    if (phases) {
        Clock::time_point step = Clock::now();
        // Each object is built on the ones before it, so the declarations keep this order, and
        // destruction runs in reverse.
        Layout layout(input);
        Pictures pictures(layout);
        ItemRendering items(layout, pictures);
        Composition composition(layout, items);
        // Prepared before the first pagination, so that the time of the pictures stays out of the
        // figures for the passes.
        pictures.prepare();
        std::printf("phases: pictures %.2f s", seconds(step));
        step = Clock::now();
        // The first pass has no markers yet; its pagination supplies them.
        const Layout::Pagination first = layout.pages(composition.document({}));
        std::printf(", first pass %.2f s", seconds(step));
        step = Clock::now();
        // Lays out everything again with the markers of the first pass. Only the pages of this
        // second pass are written.
        const Layout::Pagination second = layout.pages(composition.document(first.markers));
        std::printf(", second pass %.2f s", seconds(step));
        step = Clock::now();
        layout.write(second.pages);
        std::printf(", render %.2f s\n", seconds(step));
    }
    if (!keep) {
        fs::remove_all(root);
    }
    return 0;
}
