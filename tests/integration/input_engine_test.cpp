#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "door/door.h"
#include "support/game_visit.h"
#include "support/input_visit.h"
#include "support/screen_text.h"

namespace {

class InputEngineTest : public InputVisitTest {};

// "word " fifteen times: 75 characters that end with a space.
std::string Words75() {
  std::string words;
  for (int i = 0; i < 15; ++i) words += "word ";
  return words;
}

// "21 10:02:01": the day of the month and the time of day.
std::string DayAndTime(const LocalDateTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d %02d:%02d:%02d", t.day, t.hour, t.minute, t.second);
  return text;
}

}  // namespace

TEST_F(InputEngineTest, EntriesFromTheCaller) {
  struct Case {
    const char* what;
    int maxLength;
    bool autoEnter;
    bool useFossil;
    std::string typed;
    std::string text;
    std::string shown;  // what the caller's terminal shows, sequences removed
  };
  const Case cases[] = {
      {"Enter on an empty line", 0, false, true, "\r", "", "\r\n"},
      {"one key ends a one-key entry", 1, true, true, "xy", "x", "x\r\n"},
      {"Enter alone still ends it", 1, true, true, "\r", "", "\r\n"},
      {"a fourth key only beeps", 3, false, true, "abcd\r", "abc", "abc\a\r\n"},
      {"after a backspace a key is taken", 3, false, true, "abcd\bx\r", "abx", "abc\a\b \bx\r\n"},
      {"three backspaces", 0, false, true, "abc\b\b\bd\r", "d", "abc\b \b\b \b\b \bd\r\n"},
      {"a backspace on nothing does nothing", 0, false, true, "\ba\r", "a", "a\r\n"},
      {"bytes above 127 are ignored, 127 is taken", 0, false, true, "a\xc8\x7f\xff\r", "a\x7f",
       "a\x7f\r\n"},
      {"other control bytes are ignored", 0, false, true, "a\x01\t\x1b\n\r", "a", "a\r\n"},
      {"FOSSIL mode drops a star", 0, false, true, "a*b\r", "ab", "ab\r\n"},
      {"direct mode keeps a star", 0, false, false, "a*b\r", "a*b", "a*b\r\n"},
  };
  for (const Case& c : cases) {
    door.lineSetup.useFossil = c.useFossil;
    machine.TakeSent();
    machine.CallerSends(c.typed, 1);
    EXPECT_EQ(Visit([&] {
                entry = door.GetInput({.length = c.autoEnter ? EntryLength::EndsAt(c.maxLength)
                                                             : EntryLength::UpTo(c.maxLength),
                                       .echoFg = kLightGreen,
                                       .promptFg = kLightCyan,
                                       .echo = true});
              }),
              0);
    EXPECT_TRUE(returned) << c.what;
    EXPECT_EQ(entry.text, c.text) << c.what;
    EXPECT_EQ(WithoutSequences(machine.TakeSent()), c.shown) << c.what;
    DiscardPending();
  }
}

TEST_F(InputEngineTest, BackspacesReachTheCallerWithTheLocalDisplayOnOrOff) {
  for (bool display : {true, false}) {
    door.terminal.screen.Reset();
    door.terminal.localDisplay = display;
    door.terminal.cursorRow = 5;
    door.terminal.cursorCol = 1;
    machine.TakeSent();
    machine.CallerTypes("abc\b\b\bd\r", 1);
    Visit([&] { LineEntry(); });
    EXPECT_EQ(entry.text, "d");
    EXPECT_EQ(WithoutSequences(machine.TakeSent()), "abc\b \b\b \b\b \bd\r\n") << display;
    EXPECT_EQ(ScreenRowText(door.terminal.screen, 5), display ? "d" : "") << display;
  }
}

TEST_F(InputEngineTest, EchoOffCollectsWithoutShowing) {
  machine.CallerTypes("secret\r", 1);
  Visit([&] { entry = door.GetInput({.echoFg = kLightGreen, .promptFg = kLightCyan}); });
  EXPECT_EQ(entry.text, "secret");
  EXPECT_EQ(WithoutSequences(machine.sent), "\r\n");
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 1), "");
}

TEST_F(InputEngineTest, TheEntryStartsAfterThePrompt) {
  machine.CallerTypes("42\r", 1);
  Visit([&] {
    entry = door.GetInput({.echoFg = kLightGreen,
                           .prompt = "Your choice: ",
                           .promptFg = kLightCyan,
                           .promptRow = 3,
                           .promptCol = 5,
                           .echo = true});
  });
  EXPECT_EQ(entry.text, "42");
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 3), "    Your choice: 42");
}

TEST_F(InputEngineTest, ALongLineWrapsItsLastWordAndComesBackWhole) {
  machine.CallerTypes(Words75() + "wrapping\r", 1);
  Visit([&] { LineEntry(); });
  EXPECT_EQ(entry.text, Words75() + "wrapping");
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 1), Words75().substr(0, 74));
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 2), "wrapping");
  // Only the screens break the line; the entry itself holds none.
  EXPECT_EQ(entry.text.find_first_of("\r\n"), std::string::npos);
}

TEST_F(InputEngineTest, BackspacingOverTheWrappedWordReturnsToTheLineAbove) {
  // "wrap" reaches the edge and moves down; four backspaces erase it and rejoin the first line.
  machine.CallerTypes(Words75() + "wrap\b\b\b\bX\r", 1);
  Visit([&] { LineEntry(); });
  EXPECT_EQ(entry.text, Words75() + "X");
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 1), Words75() + "X");
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 2), "");
}

TEST_F(InputEngineTest, BackspacesWalkBackOverSeveralWrappedLinesAfterAPrompt) {
  // The prompt takes ten columns, so the first line holds 69 typed characters.
  std::string text;
  for (int i = 0; i < 40; ++i) text += "ab ";
  std::string script = text + std::string(text.size(), '\b') + "ok\r";
  machine.CallerTypes(script, 1);
  Visit([&] {
    entry = door.GetInput(
        {.echoFg = kLightGreen, .prompt = "Message: ", .promptFg = kLightCyan, .echo = true});
  });
  EXPECT_EQ(entry.text, "ok");
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 1), "Message: ok");
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 2), "");
}

TEST_F(InputEngineTest, ALongWordNeverWraps) {
  const std::string word(100, 'x');
  machine.CallerTypes(word + "\r", 1);
  Visit([&] { LineEntry(); });
  EXPECT_EQ(entry.text, word);
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 1), std::string(80, 'x'));
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 2), "");
}

TEST_F(InputEngineTest, ALineWithNoSegmentLeftBeepsUntilABackspace) {
  // Twenty wrapped lines of 75 characters, then a line that reaches the edge with nowhere to go.
  std::string text;
  for (int i = 0; i < 400; ++i) text += "word ";
  const size_t kept = 20 * 75 + 79;
  machine.CallerTypes(text + "\bZ!\r", 1, 0.001);
  Visit([&] { LineEntry(); });
  EXPECT_TRUE(returned);
  EXPECT_EQ(entry.text, text.substr(0, kept - 1) + "Z");
  // Every character after the last place a line could break only beeps, as does one more after
  // the backspace.
  std::string shown = WithoutSequences(machine.sent);
  EXPECT_EQ(CountOf(shown, "\a"), text.size() - kept + 1);
  EXPECT_EQ(shown.substr(shown.size() - 7), "\b \bZ\a\r\n");
}

TEST_F(InputEngineTest, TimeoutEndsTheCallWithMinusOne) {
  struct Case {
    const char* what;
    int hour, minute, second;
    int32_t timeout;
    std::string typed;  // sent 60 seconds in
    double endsAfter;
    std::string endsAt;
  };
  const Case cases[] = {
      {"no key", 10, 0, 0, 120, "", 121, "21 10:02:01"},
      {"keys do not extend it", 10, 0, 0, 120, "abc", 121, "21 10:02:01"},
      {"a negative timeout counts as positive", 10, 0, 0, -30, "", 31, "21 10:00:31"},
      {"across midnight", 23, 59, 50, 30, "", 31, "22 00:00:21"},
  };
  for (const Case& c : cases) {
    double start = Elapsed();
    door.input.lastTimedOut = false;  // each case is the first call of a visit of its own
    StartAt(c.hour, c.minute, c.second, 60);
    machine.TakeSent();
    machine.CallerTypes(c.typed, 60);
    Visit([&] { LineEntry(c.timeout); });
    EXPECT_TRUE(returned) << c.what;
    EXPECT_EQ(entry.end, EntryEnd::kTimedOut) << c.what;
    EXPECT_EQ(entry.text, "") << c.what;
    EXPECT_DOUBLE_EQ(Elapsed() - start, c.endsAfter) << c.what;
    EXPECT_EQ(DayAndTime(machine.Now()), c.endsAt) << c.what;
    EXPECT_EQ(WithoutSequences(machine.TakeSent()), c.typed) << c.what << ": no line end";
  }
}

struct AskAgainCase {
  const char* what;
  std::string typed;
  double typedAt;
  int asked;          // calls that came back before the caller was timed out
  double timedOutAt;  // seconds after the first call began
  int fewestResets, mostResets;
};

class AskAgainTest : public InputEngineTest, public testing::WithParamInterface<AskAgainCase> {};

// A prompt that asks again after each 120-second timeout, as the main menu and the question
// screen do: the idle spell runs on through the new calls, and only a key restarts it.
TEST_P(AskAgainTest, TheCallerIsTimedOutFiveMinutesAfterTheLastKey) {
  const AskAgainCase& c = GetParam();
  if (!c.typed.empty()) machine.CallerSends(c.typed, c.typedAt);
  int asked = 0;
  EXPECT_EQ(Visit([&] {
              for (;;) {
                LineEntry(120);
                ++asked;
              }
            }),
            0);
  EXPECT_FALSE(returned);
  EXPECT_EQ(asked, c.asked);
  std::string shown = WithoutSequences(machine.sent);
  size_t timeout = shown.find("Keyboard timeout after 5.0 minutes . . .\a\r\n");
  EXPECT_NE(timeout, std::string::npos);
  EXPECT_LT(timeout, shown.find("Thank you for using KELVAR TRIVIA"));
  // Then Delay(3) and the goodbye's hold.
  EXPECT_NEAR(Elapsed(), c.timedOutAt + 3 * 18 * 0.0549254 + kGoodbyeHold, 0.01);
  // The port is reset in the two windows of each spell, not again in every new call: on
  // standard I/O, where the reset changes nothing, once in each window.
  EXPECT_GE(machine.lineReopens, c.fewestResets);
  EXPECT_LE(machine.lineReopens, c.mostResets);
  EXPECT_TRUE(Exists("DOOR.SYS"));
}

INSTANTIATE_TEST_SUITE_P(
    Spells, AskAgainTest,
    testing::Values(AskAgainCase{"silent", "", 0, 2, 301, 2, 2},
                    AskAgainCase{"a key that ends no entry restarts it", "a", 100, 3, 401, 3, 3},
                    AskAgainCase{"an ended entry restarts it", "\r", 200, 4, 501, 4, 4}),
    [](const testing::TestParamInfo<AskAgainCase>& instance) {
      std::string name;
      for (char ch : std::string(instance.param.what))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST_F(InputEngineTest, LocalKeysTypeLikeTheCallersAndOneKeyIsTakenAPass) {
  struct Case {
    const char* what;
    std::string before;  // typed by the caller first
    std::string remote;  // then, at the same moment, one byte from each side
    std::string local;
    std::string text;
    int16_t timeAdjust;
  };
  const Case cases[] = {
      {"the local character wins", "", "a", "b", "b", 0},
      {"a backspace from the caller wins", "xy", "\b", "z", "x", 0},
      {"a backspace from the sysop wins", "xy", "z", "\b", "x", 0},
      {"an Enter from either side wins", "xy", "z", "\r", "xy", 0},
      {"the caller's character beside a sysop key", "", "a", TestMachine::Extended(0x48), "a", -5},
  };
  for (const Case& c : cases) {
    door.ctx.timeAdjust = 0;
    machine.CallerTypes(c.before, 1);
    machine.CallerSends(c.remote, 2);
    machine.LocalKey(c.local, 2);
    machine.CallerSends("\r", 3);
    Visit([&] { LineEntry(); });
    EXPECT_EQ(entry.text, c.text) << c.what;
    EXPECT_EQ(door.ctx.timeAdjust, c.timeAdjust) << c.what;
    DiscardPending();
  }
}

TEST_F(InputEngineTest, TheSysopTypesAtTheLocalKeyboard) {
  machine.LocalKey("h", 1);
  machine.LocalKey("i", 2);
  machine.LocalKey("\r", 3);
  Visit([&] { LineEntry(); });
  EXPECT_EQ(entry.text, "hi");
  EXPECT_EQ(WithoutSequences(machine.sent), "hi\r\n");
}

TEST_F(InputEngineTest, AHeadlessDoorReadsNoLocalKeys) {
  machine.hasConsole = false;
  // Keys and bytes at one moment: the keys stay unread while the caller's bytes are taken.
  machine.LocalKey("x", 1);
  machine.LocalKey(TestMachine::Extended(0x42), 1);  // F8 would drop the caller
  machine.CallerSends("ok\r", 1);
  Visit([&] { LineEntry(); });
  EXPECT_TRUE(returned);
  EXPECT_EQ(entry.text, "ok");
}

TEST_F(InputEngineTest, KeyCodes) {
  EXPECT_EQ(KeyCodeOf(""), 0);
  EXPECT_EQ(KeyCodeOf("A"), 65);
  EXPECT_EQ(KeyCodeOf("\xe9"), 233);
  EXPECT_EQ(KeyCodeOf(TestMachine::Extended(0x48)), SysopKey::kUp);
  EXPECT_EQ(KeyCodeOf(TestMachine::Extended(0x44)), SysopKey::kF10);
}

// The caller's cursor, keypad and function keys are dropped whole at a prompt, however the line
// delivers them; a lone ESC drops only itself, and the key typed after it counts.
TEST_F(InputEngineTest, TheCallersCursorAndFunctionKeysAreNoText) {
  struct Piece {
    std::string bytes;
    double at;  // seconds from the start of the entry
  };
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    int maxLength;
    std::string text;
  };
  const Case cases[] = {
      {"an arrow", {{"\x1b[Ax\r", 1}}, 0, "x"},
      {"a keypad arrow", {{"\x1bOAx\r", 1}}, 0, "x"},
      {"F10", {{"a\x1b[21~b\r", 1}}, 0, "ab"},
      {"an arrow with a modifier", {{"\x1b[1;5Cx\r", 1}}, 0, "x"},
      {"a keypad key with a modifier", {{"\x1bO5Px\r", 1}}, 0, "x"},
      {"a private parameter", {{"\x1b[?1~x\r", 1}}, 0, "x"},
      {"the Linux console's F1", {{"\x1b[[Ax\r", 1}}, 0, "x"},
      {"keys one after another", {{"\x1b[A\x1b[B\x1bOD\x1b[6~x\r", 1}}, 0, "x"},
      {"at a one-key prompt", {{"\x1b[Dy", 1}}, 1, "y"},
      {"split across two reads", {{"\x1b[2", 1}, {"1~x\r", 1.05}}, 0, "x"},
      {"split after ESC", {{"\x1b", 1}, {"[Ax\r", 1.1}}, 0, "x"},
      {"a lone ESC and a key typed later", {{"\x1b", 1}, {"OK\r", 2}}, 0, "OK"},
      {"a lone ESC and a bracket typed later", {{"\x1b", 1}, {"[A\r", 2}}, 0, "[A"},
      {"ESC and a letter: only ESC goes", {{"\x1bq\r", 1}}, 0, "q"},
      {"a sequence cut short by Enter", {{"x\x1b[2\r", 1}}, 0, "x"},
      {"a sequence whose rest comes late", {{"\x1b[2", 1}, {"4x\r", 2}}, 0, "4x"},
      {"no sequence holds more than 16 parameters",
       {{"\x1b[" + std::string(20, '1') + "\r", 1}},
       0,
       "1111"},
  };
  for (const Case& c : cases) {
    machine.TakeSent();
    for (const Piece& piece : c.pieces) machine.CallerSends(piece.bytes, piece.at);
    EXPECT_EQ(Visit([&] {
                entry = door.GetInput({.length = EntryLength::EndsAt(c.maxLength),
                                       .echoFg = kLightGreen,
                                       .promptFg = kLightCyan,
                                       .echo = true});
              }),
              0);
    EXPECT_TRUE(returned) << c.what;
    EXPECT_EQ(entry.text, c.text) << c.what;
    EXPECT_EQ(WithoutSequences(machine.TakeSent()), c.text + "\r\n") << c.what;
    DiscardPending();
  }
}
