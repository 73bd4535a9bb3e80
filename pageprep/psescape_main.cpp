/*
 * Runs the escape filter from standard input to standard output.
 */
#include "pageprep/psescape.h"

int main() { return escapeFilter(0, 1); }
