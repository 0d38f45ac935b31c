// Brevix: start reading here. run_program (app/shell.cpp) performs the
// startup steps in order, runs the main loop and shuts down.
#include "app/shell.h"

int main(int argc, char** argv) { return run_program(argc, argv); }
