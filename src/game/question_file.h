// The question file KELVAR.DAT, walked through in number order by Trivia::LoadCurrentQuestion and
// Trivia::AdvanceQuestion.
#pragma once

#include <string>

#include "core/local_date_time.h"

// Why no question could be loaded.
enum class QuestionLookup { Found, FileMissing, FileEmpty, NoQuestionOne };

constexpr char kQuestionFileName[] = "KELVAR.DAT";

// The cause in words: "no question file KELVAR.DAT", "no questions in KELVAR.DAT", "no question 1
// in KELVAR.DAT".
std::string NoQuestionsReason(QuestionLookup cause);
// The line for the error log that names the cause, stamped with that date and time.
std::string NoQuestionsLogLine(QuestionLookup cause, const LocalDateTime& when);
