/*
 * Program entry that passes the command line to bitswapMain and exits with its status.
 */
#include "faxfile/bitswap.h"

int main(int argc, char** argv) { return bitswapMain(argc, argv); }
