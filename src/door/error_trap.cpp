#include "screen/error_trap.h"

#include <exception>
#include <new>
#include <string_view>

#include "bbs/door_context.h"
#include "platform/dos_files.h"
#include "platform/machine.h"
#include "platform/process_end.h"
#include "platform/text_helpers.h"
#include "platform/text_screen.h"
#include "screen/machine_services.h"
#include "serial/serial_port.h"

namespace {

constexpr uint8_t kBannerAttr = 207;  // blinking bright white on red
constexpr int64_t kBannerPauseMicros = 2'000'000;
constexpr int kOutOfMemory = 7;
// Any other exception: "Illegal Function Call", the table's word for an operation that could
// not be carried out as asked.
constexpr int kUnforeseenFailure = 5;

// What the failed operation was doing and on which file, shown to the sysop under the banner.
std::string pendingDetail;

void PutLocalText(std::string_view text) {
  for (char c : text) ScreenPutChar(static_cast<uint8_t>(c));
}

// The banner goes to the local screen only; the caller is told nothing.
void ShowBanner(const std::string& text) {
  ScreenSetColor(15, 0);
  ErrorNotice("");
  ScreenSetColor(28, 0);
  PutLocalText(text);
  ScreenSetColor(15, 0);
  PutLocalText("  Aborting.......");
  ScreenNewLine();
  if (!pendingDetail.empty()) {
    ScreenMoveCursor(22, 1);
    ScreenSetColor(7, 0);
    PutLocalText(pendingDetail.substr(0, TextScreen::kCols - 1));
    ScreenSetColor(15, 0);
    pendingDetail.clear();
  }
}

void AppendToLog(const std::string& line) {
  // A log that cannot be written cannot be reported either; the door ends all the same.
  try {
    TextFileWriter log("TESSEL.ERR", TextFileWriter::Mode::Append);
    log.WriteLine(line);
    log.Close();
  } catch (const DosError&) {
  }
}

}  // namespace

std::string ErrorText(int errorNumber) {
  switch (errorNumber) {
    case 1:
      return "NEXT without FOR";
    case 2:
      return "Syntax Error";
    case 3:
      return "RETURN without GOSUB";
    case 4:
      return "Out of DATA";
    case 5:
      return "Illegal Function Call";
    case 6:
      return "Overflow";
    case 7:
      return "Out of Memory";
    case 9:
      return "Subscript out of range";
    case 10:
      return "Duplicate Definition";
    case 11:
      return "Division by Zero";
    case 13:
      return "Type Mismatch";
    case 14:
      return "Out of String Space";
    case 24:
      return "Device Timeout";
    case 26:
      return "FOR without NEXT";
    case 29:
      return "WHILE without WEND";
    case 30:
      return "WEND without WHILE";
    case 50:
      return "FIELD overflow";
    case 52:
      return "Bad File Number";
    case 53:
      return "File not found";
    case 54:
      return "Bad File Mode";
    case 55:
      return "File already OPEN";
    case 57:
      return "Device I/O Error";
    case 58:
      return "File Already Exists";
    case 61:
      return "Disk Full";
    case 62:
      return "Input Past End";
    case 63:
      return "Bad record number";
    case 64:
      return "Bad file name";
    case 68:
      return "Device unavailable";
    case 70:
      return "Permission denied";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    default:
      return "Undefined error";
  }
}

std::string ErrorLogLine(int errorNumber, int errorLine) {
  LocalDateTime now = TheMachine().Now();
  return "Tessel: ERROR # " + NumericPrintForm(errorNumber) + " in Line" +
         NumericPrintForm(errorLine) + " ON " + TwoDigits(now.month) + "-" + TwoDigits(now.day) +
         "-" + Decimal(now.year) + " AT " + TwoDigits(now.hour) + ":" + TwoDigits(now.minute) +
         ":" + TwoDigits(now.second);
}

void ErrorNotice(std::string_view text) {
  TheMachine().LocalBeep();
  ScreenClearTextArea();
  BigText("ERROR!", "#", 8, 20, kBannerAttr);
  ScreenMoveCursor(20, 20);
  PutLocalText(text);
}

void ErrorTrap(int errorNumber, int errorLine) {
  std::string text = ErrorText(errorNumber);
  door.localDisplay = kTrue;
  SerialPort::DisarmCarrierLoss();
  ShowBanner(text);
  TheMachine().Sleep(kBannerPauseMicros);
  AppendToLog(ErrorLogLine(errorNumber, errorLine));
  if (SerialPort::IsOpen()) SerialPort::Close();
  throw ProcessEnd{kFatalExitCode};
}

int RunGuarded(const std::function<void()>& body) {
  int16_t label = 0;
  int number = 0;
  try {
    body();
    return 0;
  } catch (const ProcessEnd& end) {
    return end.exitCode;
  } catch (const DosError& error) {
    number = error.number;
    label = errorLabel;
    pendingDetail = error.detail;
  } catch (const std::bad_alloc&) {
    number = kOutOfMemory;
    label = errorLabel;
  } catch (const std::exception& error) {
    // A failure the door did not foresee is fatal like any other: the sysop sees what it said.
    number = kUnforeseenFailure;
    label = errorLabel;
    pendingDetail = error.what();
  } catch (...) {
    number = kUnforeseenFailure;
    label = errorLabel;
  }
  try {
    ErrorTrap(number, label);
  } catch (const ProcessEnd& end) {
    return end.exitCode;
  }
}
