// The widget tests run with a QApplication on the offscreen platform unless told otherwise, with the
// icon theme the program uses.
#include "ui/Look.h"
#include "ui/Symbols.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    orvanta::Symbols::useTheme();
    orvanta::Look::followPalette();
    return RUN_ALL_TESTS();
}
