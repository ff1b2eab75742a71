// The error numbers of the error table: what a failed operation raises, what the error trap
// shows, and what TESSEL.ERR logs. Unscoped on purpose: each name is the very number the log
// shows, and compares and prints as that number.
#pragma once

enum ErrorNumber : int {
  kNextWithoutFor = 1,
  kSyntaxError = 2,
  kReturnWithoutGosub = 3,
  kOutOfData = 4,
  // Also any failure the door did not foresee: an operation that could not be done as asked.
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kDuplicateDefinition = 10,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kDeviceTimeout = 24,
  kForWithoutNext = 26,
  kWhileWithoutWend = 29,
  kWendWithoutWhile = 30,
  kFieldOverflow = 50,
  kBadFileNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,  // has no text of its own: "Undefined error"
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};
