/*
 * Runs the framework application with the monitor's entry and resource lookup.
 */
#include "monitor/x11/monitor_context.h"
#include "winframe/app.h"

int main(int argc, char** argv) { return runApplication(argc, argv, monitorMain, lookupResource); }
