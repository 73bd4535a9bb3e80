/*
 * The pclprint program's entry point, which hands its arguments to printFaxFile.
 */
#include "faxfile/pclprint.h"

int main(int argc, char** argv) { return printFaxFile(argc, argv); }
