// kelvar monitor: the sysop's view of doors that run without a local console. With no node it
// lists the doors it can reach (node, caller, minutes left, what the caller is doing); with a
// node it attaches: the terminal shows that door's local screen with its status rows, and the
// keys typed there are the sysop's local keys, until Ctrl-] detaches.
#pragma once

// The arguments after "monitor": [--dir DIR] [NODE]. Returns the process's exit code.
int RunMonitor(int argc, char** argv);
