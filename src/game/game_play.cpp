#include "game/game_play.h"

#include <algorithm>
#include <string>

#include "door/input_engine.h"
#include "door/prompts.h"
#include "game/game_end.h"
#include "game/game_state.h"
#include "game/player_file.h"
#include "game/question_file.h"
#include "game/top_ten.h"
#include "platform/dos_files.h"
#include "platform/process_end.h"
#include "platform/text_helpers.h"
#include "screen/machine_services.h"
#include "screen/output.h"

namespace {

constexpr int64_t kScoreCap = 999'999'999;
constexpr int16_t kQuestionFileLabel = 30;

void Draw(std::string_view text, int fg, int row, int col) {
  PrintAt(Trim(text), fg, 0, 0, 0, row, col, 1, 0, 0, 0);
}

void DrawQuestionScreen() {
  ClearScreen(0);
  ShowFile("0002.DAT", 0);
  Draw("Your Score", 7, 19, 5);
  Draw(game.score, 15, 19, 17);
  Draw("STATUS:", 7, 19, 42);
  Draw(game.question, 13, 4, 2);
  Draw("A.", 10, 8, 6);
  Draw("B.", 10, 9, 6);
  Draw("C.", 10, 10, 6);
  Draw("D.", 10, 11, 6);
  Draw(game.answerA, 13, 8, 9);
  Draw(game.answerB, 13, 9, 9);
  Draw(game.answerC, 13, 10, 9);
  Draw(game.answerD, 13, 11, 9);
}

// The answer key, upper-cased: one of A B C D E Q R V H.
char AskForKey() {
  for (;;) {
    GetInput(0, 120, 3, 0, 1, "YOUR ANSWER =====> ", 11, 0, 21, 4, 1);
    std::string key = Upper(inputText);
    if (key.size() == 1 && std::string_view("ABCDEQRVH").find(key[0]) != std::string_view::npos)
      return key[0];
  }
}

void Judge() {
  if (Upper(Trim(inputText)) == Upper(Trim(game.correctLetter))) {
    int64_t raised = std::min<int64_t>(static_cast<int64_t>(ToInt32(game.score)) + 10, kScoreCap);
    game.score = Decimal(raised);
    PrintAt("CORRECT ", 14, 0, 1, 0, 19, 51, 1, 0, 0, 0);
  } else {
    PrintAt("WRONG", 14, 0, 1, 1, 19, 51, 1, 0, 0, 0);
  }
  Delay(2);
}

// The question file has nothing to ask: the caller is told, the sysop's error log says why.
void TellNoQuestions(QuestionLookup cause) {
  errorLabel = kQuestionFileLabel;
  TextFileWriter log("TESSEL.ERR", TextFileWriter::Mode::Append);
  log.WriteLine(NoQuestionsLogLine(cause));
  log.Close();
  ClearScreen(0);
  PrintAt("Sorry, no questions are available right now.", 12, 0, 0, 1, 12, 0, 1, 1, 0, 0);
  PressEnter();
}

}  // namespace

void PlayGame() {
  FindPlayer();
  QuestionLookup loaded = LoadCurrentQuestion();
  if (loaded != QuestionLookup::Found) {
    TellNoQuestions(loaded);
    return;
  }
  for (;;) {
    DrawQuestionScreen();
    switch (AskForKey()) {
      case 'Q':
        SavePlayer();
        return;
      case 'E':
        SavePlayer();
        EndGame();
      case 'R':
        break;
      case 'V':
        UpdateTopTen(ToInt32(game.score));
        ShowTopTen("N");
        PressEnter();
        break;
      case 'H':
        ClearScreen(0);
        ShowPagedFile("HELP.DAT");
        PressEnter();
        ClearScreen(0);
        break;
      default: {
        Judge();
        QuestionLookup next = AdvanceQuestion();
        if (next != QuestionLookup::Found) {
          // The score won so far is kept.
          SavePlayer();
          TellNoQuestions(next);
          return;
        }
        ClearScreen(0);
        break;
      }
    }
  }
}
