/*
 * Passes the command line to RunTestProgram, whose result becomes the exit status.
 */
#include "TestProgram.hpp"

int main(int argc, char** argv) { return TestSupport::RunTestProgram(argc, argv); }
