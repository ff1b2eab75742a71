#include "door/input_engine.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "bbs/door_context.h"
#include "door/exit_door.h"
#include "door/sysop_keys.h"
#include "door/watchdogs.h"
#include "platform/machine.h"
#include "platform/text_screen.h"
#include "screen/machine_services.h"
#include "screen/output.h"
#include "screen/status_line.h"
#include "serial/hangup_signals.h"
#include "serial/serial_port.h"

namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kFirstPrintable = 32;
constexpr int kLastAccepted = 127;
constexpr int kLastCol = 80;
constexpr int kStatusEvery = 30;
constexpr int32_t kSecondsPerDay = 86400;
constexpr size_t kMaxSegments = 20;

// One entry being typed: its settings and the earlier lines of a word-wrapped entry, each ending
// with the space at which it was broken.
struct Entry {
  Entry(int maxLength, int autoEnter, int echo, int echoFg, int echoBg)
      : maxLength(maxLength), autoEnter(autoEnter), echo(echo), echoFg(echoFg), echoBg(echoBg) {}

  int maxLength;
  int autoEnter;
  int echo;
  int echoFg;
  int echoBg;
  int16_t startCol = 1;
  std::vector<std::string> segments;
  size_t segmentTotal = 0;

  size_t Length() const { return inputText.size() + segmentTotal; }
  bool Full() const {
    return maxLength > 0 && Length() == static_cast<size_t>(maxLength) && autoEnter != 1;
  }
  // A wrap is due at the right edge but every segment is taken: the line takes no more.
  bool NoRoomToWrap() const {
    return segments.size() == kMaxSegments && door.cursorCol >= kLastCol &&
           inputText.find(' ') != std::string::npos;
  }
  bool Reached() const {
    return maxLength > 0 && Length() >= static_cast<size_t>(maxLength) && autoEnter == 1;
  }
};

// The two keys of one pass: the caller's byte (0 for none) and the local key ("" for none).
struct PassKeys {
  int remote = 0;
  std::string local;

  // The local key as one character, or -1 for none or an extended key.
  int LocalChar() const { return local.size() == 1 ? static_cast<unsigned char>(local[0]) : -1; }
  bool Either(int code) const { return remote == code || LocalChar() == code; }
  bool Printable() const { return remote >= kFirstPrintable || LocalChar() >= kFirstPrintable; }
  // The character taken: the local one when it is printable, else the caller's.
  char Taken() const {
    return static_cast<char>(LocalChar() >= kFirstPrintable ? LocalChar() : remote);
  }
};

void ShowBeep() {
  PrintAt("", 15, 0, 0, 1, 0, 0, 0, 0, 0, 0);
}

// Moves the unfinished word to the next line once the echo has reached the right edge.
void WrapWord(Entry& entry) {
  size_t space = inputText.rfind(' ');
  if (space == std::string::npos || entry.segments.size() == kMaxSegments) return;
  size_t head = space + 1;
  std::string tail = inputText.substr(head);
  entry.segments.push_back(inputText.substr(0, head));
  entry.segmentTotal += head;

  int col = door.cursorCol - static_cast<int>(tail.size());
  door.cursorCol = static_cast<int16_t>(col < 1 ? 1 : col);
  literalNext = 1;
  PrintAt(std::string(tail.size(), ' '), entry.echoFg, entry.echoBg, 0, 0, door.cursorRow,
          door.cursorCol, 1, 0, 0, 0);
  literalNext = 1;
  PrintAt(tail, entry.echoFg, entry.echoBg, 0, 0, door.cursorRow, door.cursorCol, 0, 0, 0, 0);
  inputText = tail;
}

// Takes one printable character; returns true when it completes the entry.
bool TakeCharacter(Entry& entry, const PassKeys& keys) {
  if (keys.remote > kLastAccepted || keys.LocalChar() > kLastAccepted) return false;
  door.lastKeyTime = ClockSeconds();
  if (entry.Full() || entry.NoRoomToWrap()) {
    ShowBeep();
    return false;
  }
  char c = keys.Taken();
  if (entry.echo == 1) {
    literalNext = 1;
    PrintAt(std::string(1, c), entry.echoFg, entry.echoBg, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  inputText += c;
  if (door.cursorCol >= kLastCol) WrapWord(entry);
  return entry.Reached();
}

void StepBack() {
  if (door.localDisplay == kTrue) {
    LocalBackspace(door.cursorRow, door.cursorCol);
  } else if (door.cursorCol > 1) {
    --door.cursorCol;
  } else if (door.cursorRow > 1) {
    --door.cursorRow;
    door.cursorCol = kLastCol;
  }
}

// Erases the last character; an emptied continuation line joins back to the line above.
void EraseCharacter(Entry& entry) {
  if (!inputText.empty()) {
    StepBack();
    if (door.isLocal == 0) SerialPort::SendString("\b \b");
    inputText.pop_back();
    ScreenMoveCursor(door.cursorRow, door.cursorCol);
    ScreenShowCursor(true);
  }
  if (!inputText.empty() || entry.segments.empty()) return;
  inputText = entry.segments.back();
  int offset = entry.segments.size() == 1 ? entry.startCol : 1;
  door.cursorCol = static_cast<int16_t>(static_cast<int>(inputText.size()) + offset);
  --door.cursorRow;
  PrintAt("", 15, 0, 0, 0, door.cursorRow, door.cursorCol, 0, 0, 0, 0);
  entry.segmentTotal -= inputText.size();
  entry.segments.pop_back();
}

void FinishEntry(Entry& entry) {
  if (suppressNewline == 1) {
    suppressNewline = 0;
  } else {
    NewLines(1);
  }
  if (entry.segments.empty()) return;
  std::string whole;
  whole.reserve(entry.Length());
  for (const std::string& segment : entry.segments) whole += segment;
  inputText = whole + inputText;
}

int32_t SecondsSince(int32_t start) {
  int32_t elapsed = ClockSeconds() - start;
  return elapsed < 0 ? elapsed + kSecondsPerDay : elapsed;
}

}  // namespace

int KeyCodeOf(std::string_view key) {
  if (key.empty()) return 0;
  if (key.size() >= 2 && key[0] == '\0') return static_cast<unsigned char>(key[1]) * 256;
  return static_cast<unsigned char>(key[0]);
}

int32_t ClockSeconds() {
  LocalDateTime now = TheMachine().Now();
  return now.hour * 3600 + now.minute * 60 + now.second;
}

void GetInput(int maxLength, int32_t timeoutSeconds, int echoFg, int echoBg, int autoEnter,
              std::string_view prompt, int promptFg, int promptBg, int promptRow, int promptCol,
              int echo) {
  ScreenShowCursor(true);
  inputText.clear();
  // Asking again after a timeout, with no key since, does not restart the inactivity clock: it
  // keeps the time of the caller's last key, so a prompt that asks again still times out.
  const int32_t start = ClockSeconds();
  if (!inputTimedOut) door.lastKeyTime = start;
  inputTimedOut = false;
  const int64_t timeout = std::llabs(static_cast<int64_t>(timeoutSeconds));
  Entry entry(maxLength, autoEnter, echo, echoFg, echoBg);
  PrintAt(prompt, promptFg, promptBg, 0, 0, promptRow, promptCol, 0, 0, 0, 1);
  entry.startCol = door.cursorCol;
  bool refreshedThisSecond = false;

  for (;;) {
    CheckTimeLimits(door.lastKeyTime);
    if (ClockSeconds() % kStatusEvery == 0) {
      if (!refreshedThisSecond) RefreshStatus();
      refreshedThisSecond = true;
    } else {
      refreshedThisSecond = false;
    }

    PassKeys keys;
    bool tookByte = false;
    if (door.isLocal == 0) {
      if (SerialPort::NoCarrier() != 0) CarrierLost();
      keys.remote = SerialPort::ReadByte();
      tookByte = keys.remote != 0;
      if (door.useFossil == 1 && keys.remote == '*') keys.remote = 0;
    } else if (HangupSignalled()) {
      // Without a caller line a SIGHUP or SIGTERM (the sysop's terminal closed, or the BBS ending
      // the node) still ends the visit at once, as a dropped carrier does: no goodbye.
      ExitDoor("N");
    }
    // Sysop keys exist only where the door has a console of its own.
    if (TheMachine().HasConsole()) keys.local = TheMachine().ReadLocalKey();

    if (keys.Either(kBackspace)) {
      EraseCharacter(entry);
    } else if (keys.Either(kEnter) || (keys.Printable() && TakeCharacter(entry, keys))) {
      FinishEntry(entry);
      return;
    }

    if (!keys.local.empty()) {
      door.lastKeyTime = ClockSeconds();
      int code = KeyCodeOf(keys.local);
      HandleSysopKey(code);
      if (chatActive == 1 && code == kEscape) {
        inputText = std::string(1, kEscape);
        return;
      }
    }
    if (timeout != 0 && SecondsSince(start) > timeout) {
      inputText = "-1";
      inputTimedOut = true;
      return;
    }
    if (!tookByte && keys.local.empty()) TheMachine().WaitForInput();
  }
}
