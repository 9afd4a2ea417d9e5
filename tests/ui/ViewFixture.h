// A model on the real core over a materials folder that the test writes, or on the fake scan of
// ModelFixture, and the widget under test shown at a size on the offscreen platform.
#pragma once

#include "TestMedia.h"
#include "app/ModelFixture.h"

#include <QTest>
#include <QWidget>

#include <fstream>
#include <string>

namespace orvanta::test {

struct ViewFixture : ModelFixture {
    std::filesystem::path materials = std::filesystem::path(scratch.path().toStdString()) / "Materials";

    std::filesystem::path write(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path file = materials / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    // A WhatsApp chat with `count` messages, one a day from 1 March 2024, by `name` and Sam in turn.
    void writeChat(const std::string& name, int count) const {
        std::string text;
        for (int i = 0; i < count; ++i) {
            char line[128];
            std::snprintf(line, sizeof line, "%02d/%02d/2024, 10:%02d - %s: Message %d\n", 1 + i % 28, 3 + i / 28,
                          i % 60, i % 2 == 0 ? name.c_str() : "Sam", i + 1);
            text += line;
        }
        write("Chats/WhatsApp Chat with " + name + ".txt", text);
    }
    // A photo with a camera date ("2024:03:05 14:03:22").
    void writePhoto(const std::string& relative, const std::string& cameraDate) const {
        std::filesystem::create_directories((materials / relative).parent_path());
        writeImage(materials / relative, 64, 48, {.dateTimeOriginal = cameraDate});
    }
    void writeDocument(const std::string& relative, const std::string& text) const {
        std::filesystem::create_directories((materials / relative).parent_path());
        writePdf(materials / relative, {.pages = {text}});
    }

    // The real core over `materials`, without text recognition warming up.
    std::unique_ptr<AppModel> openMaterials() {
        std::filesystem::create_directories(materials);
        CoreCalls calls = CoreCalls::standard();
        calls.warmUpTextRecognition = [] {};
        auto model = makeModel(std::move(calls));
        EXPECT_TRUE(wait(model->open(materials)));
        return model;
    }

    // Objects that views let go of later (deleteLater) go before the test ends.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Shows the widget at that size as the active window and lets it lay itself out.
    static void show(QWidget& widget, QSize size) {
        widget.resize(size);
        widget.show();
        widget.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&widget));
        QCoreApplication::processEvents();
    }
};

} // namespace orvanta::test
