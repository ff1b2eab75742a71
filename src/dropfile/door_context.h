// The record of caller, call, time, port and terminal state that the drop files carry, filled by
// start-up from the configuration file and exactly one BBS drop file (or a local call's defaults),
// and written back by the drop-file writers at exit; the session holds it, and keeps its own state
// elsewhere. Texts are CP437 bytes. Flags are bool: each file's own spelling of them ("-1"/" 0",
// "Y"/"N", "TRUE"/"FALSE") exists only in its reader and writer.
#pragma once

#include <array>
#include <cstdint>
#include <string>

enum class DropFileKind : int16_t {
  None = 0,
  PcboardSys = 1,
  UsersSys = 2,
  DoorSys = 3,
  CallinfoBbs = 4,
  DorinfoDef = 6,
  SfdoorsDat = 7,
  UserinfoDat = 8,
  GtuserBbs = 9,
  TribbsSys = 10,
  Door32Sys = 11,
};

struct DoorContext {
  // Caller identity and account.
  std::string fullName;
  std::string firstName;
  std::string lastName;
  std::string alias;
  std::string city;
  std::string homePhone;
  std::string dataPhone;
  std::string password;
  std::string birthDate;
  int32_t securityLevel = 0;
  int16_t userRecord = 0;
  int16_t timesOn = 0;
  std::string lastCallDate;
  std::string lastCallTime;
  std::string lastScanDate;
  std::string expirationDate;
  std::string expertMode;
  std::string protocol;
  int16_t pageLength = 0;
  std::string comment;
  int32_t uploads = 0;
  int32_t downloads = 0;
  int32_t uploadKTotal = 0;
  int32_t downloadKTotal = 0;
  int32_t dailyDownloadK = 0;
  int32_t dailyDownloadKLimit = 0;
  int32_t filesToday = 0;
  int16_t maxDailyFiles = 0;
  int16_t messagesLeft = 0;
  int16_t messagesRead = 0;
  int16_t doorsOpened = 0;
  int16_t timeCredits = 0;
  int16_t defaultColor = 0;
  std::string conferences;
  std::string conferenceFrom;
  int16_t lastConference = 0;
  std::string eventTime;

  // Connection and terminal.
  std::string connectSpeed;
  std::string portSpeed;
  int16_t comPort = 0;
  std::string comPortName;
  int16_t nodeNumber = 0;
  // The node as the drop file's reader took it, for the writer: "--node" changes only the door's
  // own nodeNumber, never the BBS's node line.
  int16_t dropFileNode = 0;
  bool isLocal = false;
  bool errorCorrected = false;
  std::string graphicsMode;
  // The terminal flags as the drop file has them (and isLocal below): the session's terminal takes
  // them at start-up and gives them back for the writers.
  bool useColor = false;
  bool ansiDetected = false;
  bool localDisplay = false;
  bool printerOn = false;
  bool pageBell = false;
  bool callerAlarm = false;
  int16_t parity = 0;
  // DOOR32.SYS: the comm type (0 local, 1 serial, 2 telnet), the handle of the line the BBS hands
  // over (-1 for none) and the BBS's name and version.
  int16_t commType = 0;
  int32_t lineHandle = -1;
  std::string bbsSoftware;

  // Time, in minutes unless said otherwise.
  std::string logonTime;
  int16_t logonMinute = 0;
  int16_t minutesLeftAtEntry = 0;
  int16_t minutesUsed = 0;
  // Minutes taken from the caller's time in the door, so its sign is the inverse of the time
  // given: the sysop's Down key adds 5 (less time), Up takes 5 off (more time), and the minutes
  // of a chat are subtracted (given back). Minutes left = minutesLeftAtEntry - timeAdjust -
  // the minutes in the door.
  int16_t timeAdjust = 0;
  int16_t timeLeft = 0;
  int16_t minutesToday = 0;
  int16_t minutesAllowed = 0;
  std::string secondsLeftText;

  // Configuration, files and names.
  std::string dropFilePath;
  DropFileKind dropFileKind = DropFileKind::None;
  std::string bbsName;
  std::string sysopFirstName;
  std::string sysopLastName;
  std::string sysopName;
  std::string pcboardDatPath;
  std::string usersFilePath;

  // PCBoard-only fields and the record images that live from reading to writing.
  std::string pcbSysopFlag;
  std::string nodeChatFlag;
  std::string languageExt;
  int32_t downloadBytesAllowed = 0;
  int32_t dailyDownloadBytes = 0;
  int32_t totalDownloadBytes = 0;
  int32_t totalUploadBytes = 0;
  int16_t deleteFlag = 0;
  int16_t usersSysVersion = 0;
  std::string pcboardSysImage;
  std::string usersFileImage;
  std::string usersSysImage;

  // The text drop file's lines as read (trimmed, by line number) and how many it had. The writers
  // put the lines the door does not interpret back from here, and write a number the door did not
  // change in the words the BBS wrote it.
  std::array<std::string, 53> lineText;
  int16_t dropFileLines = 0;
};
