// The door framework's single entry procedure: DOS check, command line, configuration file, one
// drop-file reader (or the local-mode defaults), time accounting, port open, carrier watch armed.
#pragma once

void DoorStartup();
