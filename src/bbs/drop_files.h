// The drop-file readers (run once by start-up, each sets dropFileKind and fills the door context)
// and writers (run once by the exit sequence for the kind that was read).
#pragma once

// PCBoard: PCBOARD.SYS, USERS.SYS, PCBOARD.DAT and the users file.
void ReadPcboardSys();
void ReadUsersSys();
void WritePcboardSys();
void WriteUsersSys();

// The other formats.
void ReadDoorSys();
void ReadCallinfoBbs();
void ReadDorinfoDef();
void ReadSfdoorsDat();
void ReadUserinfoDat();
void ReadGtuserBbs();
void ReadTribbsSys();
void WriteDoorSys();
void WriteCallinfoBbs();
void WriteDorinfoDef();
void WriteSfdoorsDat();
void WriteUserinfoDat();
void WriteTribbsSys();

// The missing-drop-file notice shared by every reader: clear, beep, "Error reading System File!!"
// at row 19, column 20, a 4-second pause, then error 53 with the format's location label.
[[noreturn]] void DropFileMissing(int locationLabel);
