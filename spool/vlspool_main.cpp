#include "spooler.h"

int main(int argc, char** argv) { return spoolMain(argc, argv); }
