/*
 * Program entry that passes the command line to faxappendMain and exits with its status.
 */
#include "faxfile/faxappend.h"

int main(int argc, char** argv) { return faxappendMain(argc, argv); }
