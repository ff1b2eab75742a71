#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/escape_sequences.h"
#include "core/local_date_time.h"
#include "door/door.h"
#include "os/hangup_signals.h"

namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kFirstPrintable = 32;
constexpr int kLastAccepted = 127;
constexpr int kLastCol = 80;
constexpr int kStatusEvery = 30;
constexpr size_t kMaxSegments = 20;

// One entry being typed: its settings and the earlier lines of a word-wrapped entry, each ending
// with the space at which it was broken.
struct Entry {
  Entry(Door& session, const InputOptions& request) : door(session), options(request) {}

  Door& door;
  const InputOptions& options;
  int16_t startCol = 1;
  std::vector<std::string> segments;
  size_t segmentTotal = 0;

  size_t Length() const { return door.inputText.size() + segmentTotal; }
  bool Full() const {
    return options.maxLength > 0 && Length() == static_cast<size_t>(options.maxLength) &&
           !options.autoEnter;
  }
  // A wrap is due at the right edge but every segment is taken: the line takes no more.
  bool NoRoomToWrap() const {
    return segments.size() == kMaxSegments && door.ctx.cursorCol >= kLastCol &&
           door.inputText.find(' ') != std::string::npos;
  }
  bool Reached() const {
    return options.maxLength > 0 && Length() >= static_cast<size_t>(options.maxLength) &&
           options.autoEnter;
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

void ShowBeep(Door& door) {
  door.PrintAt("", {.fg = kWhite, .beep = true});
}

// Moves the unfinished word to the next line once the echo has reached the right edge.
void WrapWord(Entry& entry) {
  Door& door = entry.door;
  std::string& text = door.inputText;
  size_t space = text.rfind(' ');
  if (space == std::string::npos || entry.segments.size() == kMaxSegments) return;
  size_t head = space + 1;
  std::string tail = text.substr(head);
  entry.segments.push_back(text.substr(0, head));
  entry.segmentTotal += head;

  int col = door.ctx.cursorCol - static_cast<int>(tail.size());
  door.ctx.cursorCol = static_cast<int16_t>(col < 1 ? 1 : col);
  const InputOptions& o = entry.options;
  door.PrintAt(std::string(tail.size(), ' '), {.fg = o.echoFg,
                                               .bg = o.echoBg,
                                               .row = door.ctx.cursorRow,
                                               .col = door.ctx.cursorCol,
                                               .newLine = true});
  door.PrintAt(
      tail, {.fg = o.echoFg, .bg = o.echoBg, .row = door.ctx.cursorRow, .col = door.ctx.cursorCol});
  text = tail;
}

// Takes one printable character; returns true when it completes the entry.
bool TakeCharacter(Entry& entry, const PassKeys& keys) {
  Door& door = entry.door;
  if (keys.remote > kLastAccepted || keys.LocalChar() > kLastAccepted) return false;
  door.ctx.lastKeyTime = door.ClockSeconds();
  if (entry.Full() || entry.NoRoomToWrap()) {
    ShowBeep(door);
    return false;
  }
  char c = keys.Taken();
  if (entry.options.echo)
    door.PrintAt(std::string(1, c), {.fg = entry.options.echoFg, .bg = entry.options.echoBg});
  door.inputText += c;
  if (door.ctx.cursorCol >= kLastCol) WrapWord(entry);
  return entry.Reached();
}

void StepBack(Door& door) {
  DoorContext& ctx = door.ctx;
  if (ctx.localDisplay) {
    door.LocalBackspace(ctx.cursorRow, ctx.cursorCol);
  } else if (ctx.cursorCol > 1) {
    --ctx.cursorCol;
  } else if (ctx.cursorRow > 1) {
    --ctx.cursorRow;
    ctx.cursorCol = kLastCol;
  }
}

// Erases the last character; an emptied continuation line joins back to the line above.
void EraseCharacter(Entry& entry) {
  Door& door = entry.door;
  DoorContext& ctx = door.ctx;
  std::string& text = door.inputText;
  if (!text.empty()) {
    StepBack(door);
    if (!ctx.isLocal) door.port.SendString("\b \b");
    text.pop_back();
    door.screen.MoveCursor(ctx.cursorRow, ctx.cursorCol);
    door.screen.ShowCursor(true);
  }
  if (!text.empty() || entry.segments.empty()) return;
  text = entry.segments.back();
  int offset = entry.segments.size() == 1 ? entry.startCol : 1;
  ctx.cursorCol = static_cast<int16_t>(static_cast<int>(text.size()) + offset);
  --ctx.cursorRow;
  door.PrintAt("", {.fg = kWhite, .row = ctx.cursorRow, .col = ctx.cursorCol});
  entry.segmentTotal -= text.size();
  entry.segments.pop_back();
}

void FinishEntry(Entry& entry) {
  Door& door = entry.door;
  if (door.suppressNewline) {
    door.suppressNewline = false;
  } else {
    door.NewLines(1);
  }
  if (entry.segments.empty()) return;
  std::string whole;
  whole.reserve(entry.Length());
  for (const std::string& segment : entry.segments) whole += segment;
  door.inputText = whole + door.inputText;
}

}  // namespace

int KeyCodeOf(std::string_view key) {
  if (key.empty()) return 0;
  if (key.size() >= 2 && key[0] == '\0') return static_cast<unsigned char>(key[1]) * 256;
  return static_cast<unsigned char>(key[0]);
}

int32_t Door::ClockSeconds() {
  LocalDateTime now = machine.Now();
  return now.hour * 3600 + now.minute * 60 + now.second;
}

const std::string& Door::GetInput(const InputOptions& request) {
  screen.ShowCursor(true);
  inputText.clear();
  // Asking again after a timeout, with no key since, does not restart the inactivity clock: it
  // keeps the time of the caller's last key, so a prompt that asks again still times out.
  const int32_t start = ClockSeconds();
  if (!inputTimedOut) ctx.lastKeyTime = start;
  inputTimedOut = false;
  const int64_t timeout = std::llabs(static_cast<int64_t>(request.timeoutSeconds));
  Entry entry(*this, request);
  PrintAt(request.prompt, {.fg = request.promptFg,
                           .bg = request.promptBg,
                           .row = request.promptRow,
                           .col = request.promptCol,
                           .inlineCodes = true});
  entry.startCol = ctx.cursorCol;
  bool refreshedThisSecond = false;
  port.BeginPasses();

  for (;;) {
    CheckTimeLimits(ctx.lastKeyTime);
    if (ClockSeconds() % kStatusEvery == 0) {
      if (!refreshedThisSecond) RefreshStatus();
      refreshedThisSecond = true;
    } else {
      refreshedThisSecond = false;
    }

    PassKeys keys;
    bool tookByte = false;
    if (!ctx.isLocal) {
      keys.remote = port.PassByte();
      if (keys.remote < 0) CarrierLost();
      tookByte = keys.remote != 0;
      // A key of the caller's terminal that is no character (an arrow, F10) is no text.
      if (tookByte &&
          keySequences.Drops(static_cast<unsigned char>(keys.remote), machine.MonotonicMicros()))
        keys.remote = 0;
      // On the FOSSIL driver's line a "*" is no key, as it has always been for the door's
      // callers there (on any other line it is a character): what they type keeps its meaning.
      if (ctx.useFossil && keys.remote == '*') keys.remote = 0;
    } else if (HangupSignalled()) {
      // Without a caller line a SIGHUP or SIGTERM (the sysop's terminal closed, or the BBS ending
      // the node) still ends the visit at once, as a dropped carrier does: no goodbye.
      ExitDoor(Goodbye::kSkip);
    }
    // Sysop keys exist only where the door has a console of its own.
    if (machine.HasConsole()) {
      keys.local = machine.ReadLocalKey();
    } else if (chatActive) {
      // The sysop who chats has gone (the steering monitor left, the console's terminal closed):
      // the chat ends as the sysop's ESC would end it, and the caller goes on.
      inputText = std::string(1, kEsc);
      return inputText;
    }

    if (keys.Either(kBackspace)) {
      EraseCharacter(entry);
    } else if (keys.Either(kEnter) || (keys.Printable() && TakeCharacter(entry, keys))) {
      FinishEntry(entry);
      return inputText;
    }

    if (!keys.local.empty()) {
      ctx.lastKeyTime = ClockSeconds();
      int code = KeyCodeOf(keys.local);
      HandleSysopKey(code);
      if (chatActive && code == kEsc) {
        inputText = std::string(1, kEsc);
        return inputText;
      }
    }
    const int32_t now = ClockSeconds();
    int32_t elapsed = now - start;
    if (elapsed < 0) elapsed += kSecondsPerDay;
    if (timeout != 0 && elapsed > timeout) {
      inputText = "-1";
      inputTimedOut = true;
      return inputText;
    }
    if (!tookByte && keys.local.empty()) {
      machine.RenderLocalScreen(screen);
      // Nothing in a pass changes before the next key but at a whole second that one of the
      // checks names, so the wait lasts until the first of them: the status refresh, the entry's
      // own timeout and the time limits.
      int64_t due = kStatusEvery - now % kStatusEvery;
      if (timeout != 0) due = std::min<int64_t>(due, std::max<int64_t>(timeout + 1 - elapsed, 1));
      due = std::min<int64_t>(due, SecondsUntilTimeLimitsAct(ctx.lastKeyTime));
      machine.WaitForInput(port.line(), static_cast<int>(due));
      port.PassWaitEnded();
      // The passes of the seconds slept through would each have seen a second that is no
      // multiple of 30.
      if (ClockSeconds() != now) refreshedThisSecond = false;
    }
  }
}
