// The door framework's single entry procedure: DOS check, command line, configuration file, one
// drop-file reader (or the local-mode defaults), time accounting, port open, carrier watch armed.
#pragma once

void DoorStartup();

// Opens the caller line as start-up does: standard I/O for "/FD" (the FOSSIL driver's role),
// which ends the visit with the "Fossil driver not initialized!" notice when it is not usable;
// else the serial device of comPort. True when a line is open.
bool OpenCallerLine();
