#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "core/text_helpers.h"
#include "door/door.h"
#include "dropfile/door_context.h"
#include "support/game_visit.h"
#include "support/input_visit.h"
#include "support/screen_text.h"

namespace {

const std::string kEscKey = "\x1b";
const std::string kUp = TestMachine::Extended(0x48);
const std::string kDown = TestMachine::Extended(0x50);
const std::string kLeft = TestMachine::Extended(0x4B);
const std::string kRight = TestMachine::Extended(0x4D);
const std::string kF3 = TestMachine::Extended(0x3D);
const std::string kF4 = TestMachine::Extended(0x3E);
const std::string kF5 = TestMachine::Extended(0x3F);
const std::string kF7 = TestMachine::Extended(0x41);
const std::string kF8 = TestMachine::Extended(0x42);
const std::string kF9 = TestMachine::Extended(0x43);
const std::string kF10 = TestMachine::Extended(0x44);
const std::string kAltX = TestMachine::Extended(0x2D);
const std::string kAltN = TestMachine::Extended(0x31);

class SysopKeysTest : public InputVisitTest {
 protected:
  // The sysop presses the keys one second apart from the first second on; the caller presses
  // Enter a second after the last.
  void Press(const std::vector<std::string>& keys) {
    double at = 1;
    for (const std::string& key : keys) machine.LocalKey(key, at++);
    machine.CallerSends("\r", at);
  }
  size_t Shown(const std::string& text) const { return WithoutSequences(machine.sent).find(text); }
  // The minutes-left field of the status area.
  std::string MinutesLeftShown() const {
    return ScreenRowText(door.terminal.screen, 25).substr(70, 3);
  }
};

}  // namespace

TEST_F(SysopKeysTest, ArrowsGiveAndTakeTimeAndLevel) {
  struct Case {
    std::vector<std::string> keys;
    int32_t from;
    int16_t timeAdjust;
    int32_t level;
    const char* minutesLeft;
  };
  // A level read as "unlimited" is held at its field's limit and stays there.
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const Case cases[] = {
      {{kUp, kUp, kUp}, 20, -15, 20, " 75"},
      {{kDown}, 20, 5, 20, " 55"},
      {{kRight, kRight, kLeft}, 20, 0, 21, " 60"},
      {{kRight}, kMax, 0, kMax, " 60"},
      {{kLeft}, kMin, 0, kMin, " 60"},
  };
  for (const Case& c : cases) {
    door.ctx.timeAdjust = 0;
    door.ctx.securityLevel = c.from;
    Press(c.keys);
    Visit([&] { LineEntry(); });
    EXPECT_TRUE(returned);
    EXPECT_EQ(door.ctx.timeAdjust, c.timeAdjust);
    EXPECT_EQ(door.ctx.securityLevel, c.level);
    EXPECT_EQ(MinutesLeftShown(), c.minutesLeft);
    // The level's field holds 12 characters before "Times On".
    EXPECT_EQ(ScreenRowText(door.terminal.screen, 25).substr(14, 12),
              PadRight("Sec(0)=" + std::to_string(c.level), 12));
    DiscardPending();
    StartAt(10, 0, 0, 60);
  }
}

TEST_F(SysopKeysTest, TakingTimeBelowTwoMinutesEndsTheCallAtTheNextCheck) {
  StartAt(10, 0, 0, 3);
  Press({kDown});
  Visit([&] { LineEntry(); });
  EXPECT_FALSE(returned);
  EXPECT_NE(Shown("Sorry, but your time has expired!"), std::string::npos);
  EXPECT_DOUBLE_EQ(Elapsed(), 1 + kGoodbyeHold);
  EXPECT_EQ(door.ctx.timeLeft, 0);
}

TEST_F(SysopKeysTest, TogglesShowTheHelpVersionWithTheirMarks) {
  struct Case {
    std::string key;
    bool DoorContext::*flag;
    size_t markAt;  // index in status row 25
  };
  const Case cases[] = {
      {kF3, &DoorContext::printerOn, 11},
      {kF4, &DoorContext::pageBell, 23},
      {kF7, &DoorContext::callerAlarm, 46},
  };
  for (const Case& c : cases) {
    for (const auto& [presses, value, mark] :
         {std::tuple{1, true, 'Y'}, std::tuple{2, false, 'N'}}) {
      door.ctx.*c.flag = false;
      door.RefreshStatus();
      Press(std::vector<std::string>(static_cast<size_t>(presses), c.key));
      Visit([&] { LineEntry(); });
      EXPECT_EQ(door.ctx.*c.flag, value) << c.markAt << " " << presses;
      EXPECT_TRUE(door.helpLineShown) << c.markAt << " " << presses;
      EXPECT_EQ(ScreenRowText(door.terminal.screen, 25)[c.markAt], mark)
          << c.markAt << " " << presses;
      DiscardPending();
    }
  }
}

TEST_F(SysopKeysTest, HomeSwitchesBetweenTheTwoVersions) {
  Press({TestMachine::Extended(0x47)});
  Visit([&] { LineEntry(); });
  EXPECT_TRUE(door.helpLineShown);
  EXPECT_NE(ScreenRowText(door.terminal.screen, 25).find("F10=Chat"), std::string::npos);
  DiscardPending();
  Press({TestMachine::Extended(0x47)});
  Visit([&] { LineEntry(); });
  EXPECT_FALSE(door.helpLineShown);
  EXPECT_NE(ScreenRowText(door.terminal.screen, 25).find("HOME=Help"), std::string::npos);
}

TEST_F(SysopKeysTest, AltXAndAltNChangeOnlyPcboardsFlag) {
  struct Case {
    DropFileKind kind;
    std::string key;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {DropFileKind::DoorSys, kAltX, "", ""},      {DropFileKind::DoorSys, kAltN, "N", "N"},
      {DropFileKind::PcboardSys, kAltX, " ", "X"}, {DropFileKind::PcboardSys, kAltX, "X", " "},
      {DropFileKind::PcboardSys, kAltX, "N", "X"}, {DropFileKind::UsersSys, kAltN, "X", "N"},
      {DropFileKind::PcboardSys, kAltN, "N", " "},
  };
  for (const Case& c : cases) {
    door.ctx.dropFileKind = c.kind;
    door.ctx.pcbSysopFlag = c.before;
    door.RefreshStatus();
    Press({c.key});
    Visit([&] { LineEntry(); });
    EXPECT_EQ(door.ctx.pcbSysopFlag, c.after) << c.before;
    if (c.kind != DropFileKind::DoorSys) {
      EXPECT_EQ(ScreenRow(24)[73], c.after[0]) << c.before;
    }
    DiscardPending();
  }
}

TEST_F(SysopKeysTest, F8SendsTheCallerBackWithTheGoodbye) {
  Press({kF8});
  EXPECT_EQ(Visit([&] { LineEntry(); }), 0);
  EXPECT_FALSE(returned);
  EXPECT_NE(Shown("Thank you for using KELVAR TRIVIA"), std::string::npos);
  EXPECT_TRUE(Exists("DOOR.SYS"));
}

TEST_F(SysopKeysTest, F8WorksInsideAChat) {
  Press({kF10, kF8});
  Visit([&] { LineEntry(); });
  EXPECT_FALSE(returned);
  EXPECT_LT(Shown("Sysop CHAT active"), Shown("Thank you for using KELVAR TRIVIA"));
  EXPECT_TRUE(Exists("DOOR.SYS"));
}

TEST_F(SysopKeysTest, EscapeOutsideAChatAndF10InsideOneDoNothing) {
  machine.LocalKey(kEscKey, 1);
  machine.CallerSends("ab\r", 2);
  Visit([&] { LineEntry(); });
  EXPECT_EQ(entry.text, "ab");
  EXPECT_EQ(Shown("Sysop CHAT"), std::string::npos);

  DiscardPending();
  machine.TakeSent();
  for (const auto& [key, at] : {std::pair{kF10, 1}, std::pair{kF10, 2}, std::pair{kEscKey, 3}})
    machine.LocalKey(key, at);
  machine.CallerSends("\r", 4);  // the chat's Enter prompt
  machine.CallerSends("\r", 5);
  Visit([&] { LineEntry(); });
  EXPECT_TRUE(returned);
  std::string shown = WithoutSequences(machine.sent);
  EXPECT_EQ(CountOf(shown, "Sysop CHAT active"), 1u);
  EXPECT_EQ(CountOf(shown, "Sysop CHAT ended"), 1u);
  EXPECT_FALSE(door.chatActive);
}

// Thousands of presses of a held key, or a paste from the monitor, hold the adjustment at its
// field's limit instead of wrapping it round to take the caller's time away; a chat's minutes
// given back stop there too.
TEST_F(SysopKeysTest, TimeAdjustmentsStopAtTheirLimits) {
  door.ctx.timeAdjust = 0;
  for (int i = 0; i < 7000; ++i) machine.LocalKey(kUp, 1 + i * 0.01);
  machine.CallerSends("\r", 80);
  Visit([&] { LineEntry(); });
  EXPECT_TRUE(returned);
  EXPECT_EQ(door.ctx.timeAdjust, std::numeric_limits<int16_t>::min());
  EXPECT_EQ(door.ctx.timeLeft, std::numeric_limits<int16_t>::max());
  DiscardPending();

  StartAt(10, 58, 0, 60);
  door.ctx.timeAdjust = std::numeric_limits<int16_t>::min() + 2;
  machine.LocalKey(kF10, 1);
  machine.LocalKey(kEscKey, 300);
  machine.CallerSends("\r", 301);
  machine.CallerSends("\r", 302);
  Visit([&] { LineEntry(); });
  EXPECT_TRUE(returned);
  EXPECT_EQ(door.ctx.timeAdjust, std::numeric_limits<int16_t>::min());
  DiscardPending();
}

TEST_F(SysopKeysTest, AChatGivesItsMinutesBack) {
  struct Case {
    int hour, minute;
    double escAt;
    const char* started;
    const char* ended;
    int16_t timeAdjust;
  };
  const Case cases[] = {
      {10, 58, 300, "Sysop CHAT active at 10:58", "Sysop CHAT ended at 11:03", -5},
      {23, 58, 240, "Sysop CHAT active at 23:58", "Sysop CHAT ended at 00:02", -4},
  };
  for (const Case& c : cases) {
    StartAt(c.hour, c.minute, 0, 60);
    door.ctx.timeAdjust = 0;
    machine.TakeSent();
    machine.LocalKey(kF10, 1);
    machine.LocalKey(kEscKey, c.escAt);
    machine.CallerSends("\r", c.escAt + 1);
    machine.CallerSends("\r", c.escAt + 2);
    Visit([&] { LineEntry(); });
    EXPECT_TRUE(returned) << c.started;
    EXPECT_EQ(door.ctx.timeAdjust, c.timeAdjust) << c.started;
    EXPECT_NE(Shown(c.started), std::string::npos) << c.started;
    EXPECT_NE(Shown(c.ended), std::string::npos) << c.started;
    DiscardPending();
  }
}

TEST_F(SysopKeysTest, BothSidesTypeIntoTheChat) {
  machine.LocalKey(kF10, 1);
  machine.CallerSends("hi", 2);
  machine.LocalKey("!", 3);
  machine.CallerSends("\r", 4);
  machine.LocalKey("o", 5);
  machine.LocalKey("k", 6);
  machine.LocalKey(kEscKey, 7);
  machine.CallerSends("\r", 8);  // the Enter prompt after the chat
  machine.CallerSends("\r", 9);
  Visit([&] { LineEntry(); });
  EXPECT_TRUE(returned);
  EXPECT_NE(Shown("Sysop CHAT active at 10:00\r\n"), std::string::npos);
  EXPECT_NE(Shown("hi!\r\nok\r\n\r\nSysop CHAT ended at 10:00"), std::string::npos);
  // Both sides are echoed in light green.
  for (const char* echo : {"\x1b[1;32;40mh", "\x1b[1;32;40m!", "\x1b[1;32;40mk"})
    EXPECT_NE(machine.sent.find(echo), std::string::npos) << echo;
}

// A Press Enter prompt keeps its own row; a chat opened while it waits ends its lines as any
// chat does.
TEST_F(SysopKeysTest, AChatDuringAnEnterPromptEndsItsLines) {
  machine.LocalKey(kF10, 1);
  machine.CallerSends("hi\r", 2);
  machine.LocalKey("o", 3);
  machine.LocalKey("k", 4);
  machine.LocalKey(kEscKey, 5);
  machine.CallerSends("\r", 6);  // the Enter prompt after the chat
  machine.CallerSends("\r", 7);  // the prompt the chat interrupted
  Visit([&] { door.PressEnter(); });
  EXPECT_TRUE(returned);
  EXPECT_NE(Shown("hi\r\nok\r\n\r\nSysop CHAT ended at 10:00"), std::string::npos);
  const std::string shown = WithoutSequences(machine.sent);
  EXPECT_NE(shown.substr(shown.size() - 2), "\r\n") << "the interrupted prompt ends on its row";
}

class InterruptedEntryTest : public SysopKeysTest {
 protected:
  // A screen with colours on the first and last rows of the text area and an entry at row 12
  // holding "ab"; the keys interrupt it, the caller answers the Enter prompt at enterAt seconds
  // and finishes the entry with "c".
  void InterruptWith(const std::vector<std::string>& keys, double enterAt) {
    door.terminal.PrintAt("Question 1?", {.fg = kYellow, .bg = kBlue, .row = 1, .col = 1});
    door.terminal.PrintAt("Last row", {.fg = kLightRed, .blink = true, .row = 23, .col = 70});
    machine.CallerSends("ab", 1);
    double at = 2;
    for (const std::string& key : keys) machine.LocalKey(key, at++);
    machine.CallerSends("\r", enterAt);
    machine.CallerSends("c\r", enterAt + 1);
    Visit([&] {
      entry = door.GetInput({.echoFg = kLightGreen,
                             .prompt = "Answer: ",
                             .promptFg = kLightCyan,
                             .promptRow = 12,
                             .promptCol = 1,
                             .echo = true});
    });
  }
  void ExpectTheEntryWentOn() {
    EXPECT_TRUE(returned);
    EXPECT_EQ(entry.text, "abc");
    EXPECT_EQ(ScreenRowText(door.terminal.screen, 1), "Question 1?");
    EXPECT_EQ(door.terminal.screen.At(1, 1).attr, 0x1E);
    EXPECT_EQ(ScreenRowText(door.terminal.screen, 12), "Answer: abc");
    EXPECT_EQ(ScreenRowText(door.terminal.screen, 23), std::string(69, ' ') + "Last row");
    EXPECT_EQ(door.terminal.screen.At(23, 70).attr, 0x8C);
    // The caller's cursor is put back after "Answer: ab" for the last letter.
    const std::string tail = "\x1b[12;11f\x1b[1;32;40mc\x1b[0m\r\n";
    EXPECT_EQ(machine.sent.substr(machine.sent.size() - tail.size()), tail);
  }
};

TEST_F(InterruptedEntryTest, AfterAChat) {
  InterruptWith({kF10, kEscKey}, 4);
  ExpectTheEntryWentOn();
  EXPECT_NE(Shown("Sysop CHAT ended at"), std::string::npos);
}

TEST_F(InterruptedEntryTest, AfterAShellLongerThanTheInactivityLimit) {
  machine.shellSeconds = 600;
  InterruptWith({kF5}, 603);
  ExpectTheEntryWentOn();
  EXPECT_EQ(machine.shellRuns, 1);
  EXPECT_LT(Shown("Sysop has exited to DOS ..."), Shown("I'm back. Thanks for waiting!"));
  EXPECT_EQ(door.ctx.timeAdjust, 0) << "the shell's minutes are not given back";
}

TEST_F(SysopKeysTest, F9BlanksTheLocalScreenAndBringsTheStatusBack) {
  door.terminal.PrintAt("Hello", {.fg = kWhite, .row = 1, .col = 1});
  machine.LocalKey(kF9, 1);
  machine.CallerSends("x\r", 2);
  Visit([&] { LineEntry(); });
  EXPECT_FALSE(door.terminal.localDisplay);
  for (int row : {1, 24, 25}) EXPECT_EQ(ScreenRowText(door.terminal.screen, row), "") << row;
  EXPECT_NE(Shown("x\r\n"), std::string::npos) << "the caller's side goes on";

  DiscardPending();
  machine.LocalKey(kF9, 1);
  machine.CallerSends("\r", 2);
  Visit([&] { LineEntry(); });
  EXPECT_TRUE(door.terminal.localDisplay);
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 1), "");
  EXPECT_NE(ScreenRowText(door.terminal.screen, 25).find("HOME=Help"), std::string::npos);
  EXPECT_NE(ScreenRowText(door.terminal.screen, 24).find("JOHN SMITH"), std::string::npos);
}

TEST_F(SysopKeysTest, TheCallersBytesNeverReachTheSysopKeys) {
  const std::string sequences[] = {
      "\x1b[A",
      "\x1b[B",
      "\x1b[C",
      "\x1b[D",
      "\x1bOA",
      "\x1b[H",
      "\x1bOP",
      "\x1bOR",
      "\x1b[15~",
      "\x1b[19~",
      "\x1b[20~",
      "\x1b[21~",
      "\x1b"
      "X",
      "\x1bn",
      std::string("\0H", 2),
      std::string("\0?", 2),
      std::string("\0B", 2),
      std::string("\0D", 2),
  };
  door.ctx.dropFileKind = DropFileKind::PcboardSys;
  door.ctx.pcbSysopFlag = " ";
  for (const std::string& sequence : sequences) {
    machine.TakeSent();
    machine.CallerSends(sequence + "\r", 1);
    Visit([&] { LineEntry(); });
    // A key sequence of the caller's terminal is dropped whole; of anything else the bytes from
    // 32 up are text.
    std::string ordinary;
    bool keySequence =
        sequence.size() > 2 && sequence[0] == '\x1b' && (sequence[1] == '[' || sequence[1] == 'O');
    for (char ch : sequence)
      if (!keySequence && static_cast<unsigned char>(ch) >= 32) ordinary += ch;
    EXPECT_TRUE(returned);
    EXPECT_EQ(entry.text, ordinary);
    EXPECT_EQ(WithoutSequences(machine.sent), ordinary + "\r\n");
    EXPECT_EQ(door.ctx.timeAdjust, 0);
    EXPECT_EQ(door.ctx.securityLevel, 0);
    EXPECT_EQ(door.ctx.pcbSysopFlag, " ");
    EXPECT_TRUE(door.terminal.localDisplay);
    EXPECT_FALSE(door.helpLineShown);
    EXPECT_EQ(machine.shellRuns, 0);
    DiscardPending();
  }
}

TEST_F(SysopKeysTest, ScreenRestoreSendsRunsOfEqualColours) {
  ScreenBuffer buffer;
  buffer.fill(0x0720);
  buffer[0] = 0x1E41;    // "A" yellow on blue
  buffer[1] = 0x1E42;    // "B"
  buffer[159] = 0x8C58;  // "X" blinking light red at the end of row 2
  machine.TakeSent();
  Run([&] { door.ScreenRestore(buffer); });
  const std::string grey = "\x1b[0;37;40m";
  const std::string blink = "\x1b[1;31;40m\x1b[5;31;40m";
  const std::string R = "\x1b[0m";
  const std::string expected =
      "\x1b[1;37;40m\x1b[2J\x1b[H"
      // A run, a differing cell alone, then a new run of its colour.
      "\x1b[1;1f\x1b[1;33;44mAB" +
      R + "\x1b[1;3f" + grey + " " + R + "\x1b[1;4f" + grey + std::string(77, ' ') + R +
      "\r\n"
      // A differing last cell leaves an empty run for the line end.
      + "\x1b[2;1f" + grey + std::string(79, ' ') + R + "\x1b[2;80f" + blink + "X" + R +
      "\x1b[2;80f" + blink + R +
      "\r\n"
      // The next row starts by sending the empty run of the old colour.
      + "\x1b[3;1f" + blink + R + "\x1b[3;1f" + grey + " " + R + "\x1b[3;2f" + grey +
      std::string(79, ' ') + R + "\r\n";
  EXPECT_EQ(machine.sent.substr(0, expected.size()), expected);
  const std::string lastRow = "\x1b[23;1f" + grey + std::string(80, ' ') + R;  // no line end
  EXPECT_EQ(machine.sent.substr(machine.sent.size() - lastRow.size()), lastRow);
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      uint16_t saved = buffer[static_cast<size_t>((row - 1) * 80 + col - 1)];
      const Cell& cell = door.terminal.screen.At(row, col);
      EXPECT_EQ(cell.ch | cell.attr << 8, saved) << row << "," << col;
    }
  }
}
