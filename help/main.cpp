/*
 * Passes the command line, the help viewer entry point and the resource lookup to runApplication
 * and returns its result.
 */
#include "help/x11/resources.h"
#include "help/x11/viewer_entry.h"
#include "winframe/app.h"

int main(int argc, char** argv) { return runApplication(argc, argv, RunHelpViewer, lookupResource); }
