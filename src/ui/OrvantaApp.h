// The application: one QApplication, the one model and the one window.
#pragma once

namespace orvanta::OrvantaApp {

// Builds the application and its window from the command line and runs the event loop.
int run(int argc, char** argv);

} // namespace orvanta::OrvantaApp
