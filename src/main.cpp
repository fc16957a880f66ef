/*
 * Hands control to run_program, whose result becomes the process exit status.
 */
#include "Loops/main_loop.hpp"

int main() { return run_program(); }
