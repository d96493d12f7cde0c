// Every command of morlo in one table: its name, its help, the options it
// takes and the routine that runs it. The command line is read against the
// table and the command it names is run; a new command is one row.
#pragma once

namespace morlo::tool {

// Reads the command line and runs the command; the exit status.
int runCommandLine(int argc, char **argv);

}  // namespace morlo::tool
