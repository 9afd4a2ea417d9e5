/*
 * Passes the command line to run and exits with its result.
 */
#include "ui/OrvantaApp.h"

int main(int argc, char** argv) { return orvanta::OrvantaApp::run(argc, argv); }
