// The sysop's command shell on the local terminal: $SHELL (else /bin/sh), interactive, in its own
// process group in the terminal's foreground. A hang-up while it runs hangs the shell up in turn;
// when it is gone the terminal's foreground is taken back for the door.
#pragma once

// The shell that RunInteractiveShell starts: $SHELL when it is an absolute path to a program,
// else /bin/sh.
const char* ShellPath();

// Runs the shell on the terminal's descriptors (input, and output for standard output and error)
// and returns once it has ended and been reaped: 0, or the errno of a shell that could not start.
// A hang-up signal (one pending from before included) ends the wait at once: the shell's group and
// its foreground job get SIGHUP, a short grace, then SIGKILL. The terminal's modes are the
// caller's business.
int RunInteractiveShell(int inFd, int outFd);
