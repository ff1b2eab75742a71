// A game: the question screen and its keys, judging and scoring.
#include <algorithm>
#include <array>
#include <string>

#include "core/text_helpers.h"
#include "game/game_steps.h"
#include "game/question_file.h"
#include "game/trivia.h"
#include "os/error_log.h"

namespace {

constexpr int64_t kScoreCap = 999'999'999;

void Draw(CallerTerminal& terminal, std::string_view text, int fg, int row, int col) {
  terminal.PrintAt(Trim(text), {.fg = fg, .row = row, .col = col, .newLine = true});
}

void DrawQuestionScreen(Trivia& trivia) {
  Door& door = trivia.door;
  const GameState& state = trivia.state;
  door.SetVisitPhase(VisitPhase::kQuestion, state.currentQuestion);
  door.ClearScreen(0);
  door.ShowFile("0002.DAT");
  Draw(door.terminal, "Your Score", kLightGrey, 19, 5);
  Draw(door.terminal, Decimal(state.score), kWhite, 19, 17);
  Draw(door.terminal, "STATUS:", kLightGrey, 19, 42);
  Draw(door.terminal, state.question, kLightMagenta, 4, 2);
  const std::array<std::string_view, 4> answers = {state.answerA, state.answerB, state.answerC,
                                                   state.answerD};
  if (!door.terminal.ansiDetected) {
    // Without positioning every text is a line of its own: each answer goes with its letter.
    for (int i = 0; i < 4; ++i)
      Draw(door.terminal, std::string(1, static_cast<char>('A' + i)) + ". " + Trim(answers[i]),
           kLightMagenta, 8 + i, 6);
    return;
  }
  for (int i = 0; i < 4; ++i)
    Draw(door.terminal, std::string(1, static_cast<char>('A' + i)) + ".", kLightGreen, 8 + i, 6);
  for (int i = 0; i < 4; ++i) Draw(door.terminal, answers[i], kLightMagenta, 8 + i, 9);
}

// The answer key, upper-cased: one of A B C D E Q R V H.
char AskForKey(Door& door) {
  for (;;) {
    std::string key = Upper(door.GetInput({.timeoutSeconds = 120,
                                           .echoFg = kCyan,
                                           .prompt = "YOUR ANSWER =====> ",
                                           .promptFg = kLightCyan,
                                           .promptRow = 21,
                                           .promptCol = 4,
                                           .echo = true})
                                .text);
    if (key.size() == 1 && std::string_view("ABCDEQRVH").find(key[0]) != std::string_view::npos)
      return key[0];
  }
}

void Judge(Trivia& trivia, char key) {
  Door& door = trivia.door;
  GameState& state = trivia.state;
  if (std::string(1, key) == Upper(Trim(state.correctLetter))) {
    state.score = static_cast<int32_t>(std::min<int64_t>(int64_t{state.score} + 10, kScoreCap));
    door.terminal.PrintAt("CORRECT ",
                          {.fg = kYellow, .blink = true, .row = 19, .col = 51, .newLine = true});
  } else {
    door.terminal.PrintAt(
        "WRONG",
        {.fg = kYellow, .blink = true, .beep = true, .row = 19, .col = 51, .newLine = true});
  }
  door.terminal.Delay(2);
}

// The question file has nothing to ask: the caller is told, the sysop's error log says why.
void TellNoQuestions(Door& door, QuestionLookup cause) {
  door.errorTrap.label = GameLabel::kQuestionFile;
  AppendToErrorLog(door.files, NoQuestionsLogLine(cause, door.machine.Now()));
  door.ReportToSysop("reading the question file in " + door.files.DoorDirectory() + ": " +
                     NoQuestionsReason(cause) +
                     ", so the caller is told that no questions are available — build it with "
                     "kelvar-questions import and check it with kelvar-questions check");
  door.ClearScreen(0);
  door.terminal.PrintAt(
      "Sorry, no questions are available right now.",
      {.fg = kLightRed, .beep = true, .row = 12, .newLine = true, .centre = true});
  door.PressEnter();
}

}  // namespace

bool Trivia::PlayGame() {
  FindPlayer();
  QuestionLookup loaded = LoadCurrentQuestion();
  if (loaded != QuestionLookup::Found) {
    TellNoQuestions(door, loaded);
    return false;
  }
  for (;;) {
    DrawQuestionScreen(*this);
    const char key = AskForKey(door);
    switch (key) {
      case 'Q':
        SavePlayer();
        return false;
      case 'E':
        SavePlayer();
        EndGame();
        return true;
      case 'R':
        break;
      case 'V':
        UpdateTopTen(state.score);
        ShowTopTen(false);
        door.PressEnter();
        break;
      case 'H':
        door.ClearScreen(0);
        door.ShowPagedFile("HELP.DAT");
        door.PressEnter();
        door.ClearScreen(0);
        break;
      default: {
        Judge(*this, key);
        QuestionLookup next = AdvanceQuestion();
        if (next != QuestionLookup::Found) {
          // The score won so far is kept.
          SavePlayer();
          TellNoQuestions(door, next);
          return false;
        }
        door.ClearScreen(0);
        break;
      }
    }
  }
}
