/*
 * Runs vlfwdsetMain with VL_HOME and the standard streams.
 */
#include <cstdlib>

#include "fwdset.h"

int main(int argc, char** argv) { return vlfwdsetMain(argc, argv, std::getenv("VL_HOME"), stdout, stderr); }
