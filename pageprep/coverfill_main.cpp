/*
 * Runs the cover page filler and exits with its status.
 */
#include "pageprep/coverfill.h"

int main(int argc, char** argv) { return coverfillMain(argc, argv); }
