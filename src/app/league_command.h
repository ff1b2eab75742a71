// `kelvar league send|toss|show|status [--dir DIR]`: the league's commands for the BBS's event
// scheduler or cron and for the sysop, on the door directory they are run in or the one --dir
// names.
#pragma once

// argc and argv are the words after "league". Returns the exit code: 0 done, 1 a failure (said
// on standard error), 2 a command line it does not understand.
int RunLeague(int argc, char** argv);
