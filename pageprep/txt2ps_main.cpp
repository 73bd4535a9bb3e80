/*
 * Runs the text converter with the command-line arguments and the product home path.
 */
#include "common/product_home.h"
#include "pageprep/txt2ps.h"

int main(int argc, char** argv) { return textToPs(argc, argv, kVostrelPath); }
