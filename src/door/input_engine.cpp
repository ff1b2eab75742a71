#include <algorithm>
#include <cstdlib>
#include <optional>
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

// One entry being typed on the caller's terminal: its settings, the text of its current line, and
// the earlier lines of a word-wrapped entry, each ending with the space at which it was broken.
struct Entry {
  Entry(CallerTerminal& shownOn, const InputOptions& request)
      : terminal(shownOn), options(request) {}

  CallerTerminal& terminal;
  const InputOptions& options;
  std::string text;
  int16_t startCol = 1;
  std::vector<std::string> segments;
  size_t segmentTotal = 0;

  size_t Length() const { return text.size() + segmentTotal; }
  bool Full() const {
    return options.length.Limited() && Length() == static_cast<size_t>(options.length.Max()) &&
           !options.length.EndsByItself();
  }
  // A wrap is due at the right edge but every segment is taken: the line takes no more.
  bool NoRoomToWrap() const {
    return segments.size() == kMaxSegments && terminal.cursorCol >= kLastCol &&
           text.find(' ') != std::string::npos;
  }
  bool Reached() const {
    return options.length.EndsByItself() && Length() >= static_cast<size_t>(options.length.Max());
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

void ShowBeep(CallerTerminal& terminal) {
  terminal.PrintAt("", {.fg = kWhite, .beep = true});
}

// Moves the unfinished word to the next line once the echo has reached the right edge.
void WrapWord(Entry& entry) {
  CallerTerminal& terminal = entry.terminal;
  std::string& text = entry.text;
  size_t space = text.rfind(' ');
  if (space == std::string::npos || entry.segments.size() == kMaxSegments) return;
  size_t head = space + 1;
  std::string tail = text.substr(head);
  entry.segments.push_back(text.substr(0, head));
  entry.segmentTotal += head;

  int col = terminal.cursorCol - static_cast<int>(tail.size());
  terminal.cursorCol = static_cast<int16_t>(col < 1 ? 1 : col);
  const InputOptions& o = entry.options;
  terminal.PrintAt(std::string(tail.size(), ' '), {.fg = o.echoFg,
                                                   .bg = o.echoBg,
                                                   .row = terminal.cursorRow,
                                                   .col = terminal.cursorCol,
                                                   .newLine = true});
  terminal.PrintAt(
      tail, {.fg = o.echoFg, .bg = o.echoBg, .row = terminal.cursorRow, .col = terminal.cursorCol});
  text = tail;
}

// Takes one printable character, which stamps the inactivity clock; returns true when it completes
// the entry.
bool TakeCharacter(Door& door, Entry& entry, const PassKeys& keys) {
  if (keys.remote > kLastAccepted || keys.LocalChar() > kLastAccepted) return false;
  door.input.lastKeyTime = door.ClockSeconds();
  CallerTerminal& terminal = entry.terminal;
  if (entry.Full() || entry.NoRoomToWrap()) {
    ShowBeep(terminal);
    return false;
  }
  char c = keys.Taken();
  if (entry.options.echo)
    terminal.PrintAt(std::string(1, c), {.fg = entry.options.echoFg, .bg = entry.options.echoBg});
  entry.text += c;
  if (terminal.cursorCol >= kLastCol) WrapWord(entry);
  return entry.Reached();
}

void StepBack(CallerTerminal& terminal) {
  if (terminal.localDisplay) {
    terminal.LocalBackspace(terminal.cursorRow, terminal.cursorCol);
  } else if (terminal.cursorCol > 1) {
    --terminal.cursorCol;
  } else if (terminal.cursorRow > 1) {
    --terminal.cursorRow;
    terminal.cursorCol = kLastCol;
  }
}

// Erases the last character; an emptied continuation line joins back to the line above.
void EraseCharacter(Entry& entry) {
  CallerTerminal& terminal = entry.terminal;
  std::string& text = entry.text;
  if (!text.empty()) {
    StepBack(terminal);
    if (!terminal.isLocal) terminal.port.SendString("\b \b");
    text.pop_back();
    terminal.screen.MoveCursor(terminal.cursorRow, terminal.cursorCol);
    terminal.screen.ShowCursor(true);
  }
  if (!text.empty() || entry.segments.empty()) return;
  text = entry.segments.back();
  int offset = entry.segments.size() == 1 ? entry.startCol : 1;
  terminal.cursorCol = static_cast<int16_t>(static_cast<int>(text.size()) + offset);
  --terminal.cursorRow;
  terminal.PrintAt("", {.fg = kWhite, .row = terminal.cursorRow, .col = terminal.cursorCol});
  entry.segmentTotal -= text.size();
  entry.segments.pop_back();
}

// The entry as typed: the wrapped lines and the current one.
InputEntry FinishEntry(Entry& entry) {
  if (!entry.options.suppressNewline) entry.terminal.NewLines(1);
  std::string whole;
  whole.reserve(entry.Length());
  for (const std::string& segment : entry.segments) whole += segment;
  return {.text = whole + entry.text};
}

// One GetInput call's passes: each pass runs the watchdogs, takes the keys that came in and acts
// on them; a pass that took nothing waits until the next moment a check could act.
class EntryPasses {
 public:
  EntryPasses(Door& door, const InputOptions& options)
      : door_(door),
        entry_(door.terminal, options),
        start_(door.ClockSeconds()),
        timeout_(std::llabs(static_cast<int64_t>(options.timeoutSeconds))) {}

  InputEntry Run() {
    Door& door = door_;
    const InputOptions& o = entry_.options;
    door.terminal.screen.ShowCursor(true);
    // Asking again after a timeout, with no key since, does not restart the inactivity clock: it
    // keeps the time of the caller's last key, so a prompt that asks again still times out.
    if (!door.input.lastTimedOut) door.input.lastKeyTime = start_;
    door.input.lastTimedOut = false;
    door.terminal.PrintAt(o.prompt, {.fg = o.promptFg,
                                     .bg = o.promptBg,
                                     .row = o.promptRow,
                                     .col = o.promptCol,
                                     .inlineCodes = true});
    entry_.startCol = door.terminal.cursorCol;
    door.terminal.port.BeginPasses();
    // However the passes end: with the entry, or with the visit ending in one of them.
    struct WaitsEnded {
      Machine& machine;
      ~WaitsEnded() { machine.InputWaitsEnded(); }
    } waitsEnded{door.machine};
    for (;;) {
      if (std::optional<InputEntry> ended = Pass()) return *ended;
    }
  }

 private:
  // One pass: the entry when this pass ended it.
  std::optional<InputEntry> Pass() {
    Door& door = door_;
    CheckWatchdogs();
    PassKeys keys;
    const bool tookByte = TakeRemoteByte(keys);
    // Sysop keys exist only where the door has a console of its own.
    if (door.machine.HasConsole()) {
      keys.local = door.machine.ReadLocalKey();
    } else if (door.chatActive) {
      // The sysop who chats has gone (the steering monitor left, the console's terminal closed):
      // the chat ends as the sysop's ESC would end it, and the caller goes on.
      return InputEntry{.end = EntryEnd::kChatEscape};
    }
    if (std::optional<InputEntry> ended = TakeKeys(keys)) return ended;
    const int32_t now = door.ClockSeconds();
    const int32_t elapsed = SecondsSinceStart(now);
    if (timeout_ != 0 && elapsed > timeout_) {
      door.input.lastTimedOut = true;
      return InputEntry{.end = EntryEnd::kTimedOut};
    }
    if (!tookByte && keys.local.empty()) WaitForNextDeadline(now, elapsed);
    return std::nullopt;
  }

  // The time accounting and limits, and the status rows once in each 30th second.
  void CheckWatchdogs() {
    door_.CheckTimeLimits(door_.input.lastKeyTime);
    if (door_.ClockSeconds() % kStatusEvery == 0) {
      if (!refreshedThisSecond_) door_.RefreshStatus();
      refreshedThisSecond_ = true;
    } else {
      refreshedThisSecond_ = false;
    }
  }

  // The caller's byte of this pass into keys.remote (0 when it is no text); true when a byte came.
  bool TakeRemoteByte(PassKeys& keys) {
    Door& door = door_;
    if (door.terminal.isLocal) {
      // Without a caller line a SIGHUP or SIGTERM (the sysop's terminal closed, or the BBS ending
      // the node) still ends the visit at once, as a dropped carrier does: no goodbye.
      if (HangupSignalled()) door.ExitDoor(Goodbye::kSkip);
      return false;
    }
    keys.remote = door.terminal.port.PassByte();
    if (keys.remote < 0) door.CarrierLost();
    const bool tookByte = keys.remote != 0;
    // A key of the caller's terminal that is no character (an arrow, F10) is no text.
    if (tookByte && door.terminal.keySequences.Drops(static_cast<unsigned char>(keys.remote),
                                                     door.machine.MonotonicMicros()))
      keys.remote = 0;
    // On the FOSSIL driver's line a "*" is no key, as it has always been for the door's
    // callers there (on any other line it is a character): what they type keeps its meaning.
    if (door.lineSetup.useFossil && keys.remote == '*') keys.remote = 0;
    return tookByte;
  }

  // Acts on the keys of a pass: the entry when they ended it.
  std::optional<InputEntry> TakeKeys(const PassKeys& keys) {
    Door& door = door_;
    if (keys.Either(kBackspace)) {
      EraseCharacter(entry_);
    } else if (keys.Either(kEnter) || (keys.Printable() && TakeCharacter(door, entry_, keys))) {
      return FinishEntry(entry_);
    }
    if (keys.local.empty()) return std::nullopt;
    door.input.lastKeyTime = door.ClockSeconds();
    const int code = KeyCodeOf(keys.local);
    door.HandleSysopKey(code);
    if (door.chatActive && code == kEsc) return InputEntry{.end = EntryEnd::kChatEscape};
    return std::nullopt;
  }

  int32_t SecondsSinceStart(int32_t now) const {
    int32_t elapsed = now - start_;
    return elapsed < 0 ? elapsed + kSecondsPerDay : elapsed;
  }

  // Nothing in a pass changes before the next key but at a whole second that one of the checks
  // names, so the wait lasts until the first of them: the status refresh, the entry's own timeout
  // and the time limits.
  void WaitForNextDeadline(int32_t now, int32_t elapsed) {
    Door& door = door_;
    door.machine.RenderLocalScreen(door.terminal.screen);
    int64_t due = kStatusEvery - now % kStatusEvery;
    if (timeout_ != 0) due = std::min<int64_t>(due, std::max<int64_t>(timeout_ + 1 - elapsed, 1));
    due = std::min<int64_t>(due, door.SecondsUntilTimeLimitsAct(door.input.lastKeyTime));
    door.machine.WaitForInput(door.terminal.port.line(), static_cast<int>(due));
    door.terminal.port.PassWaitEnded();
    // The passes of the seconds slept through would each have seen a second that is no multiple
    // of 30.
    if (door.ClockSeconds() != now) refreshedThisSecond_ = false;
  }

  Door& door_;
  Entry entry_;
  const int32_t start_;
  const int64_t timeout_;
  bool refreshedThisSecond_ = false;
};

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

InputEntry Door::GetInput(const InputOptions& asked) {
  return EntryPasses(*this, asked).Run();
}
