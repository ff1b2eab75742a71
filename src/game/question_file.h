// The question file KELVAR.DAT and the walk through its questions in number order.
#pragma once

#include <string>

// Why no question could be loaded.
enum class QuestionLookup { Found, FileMissing, FileEmpty, NoQuestionOne };

extern const char kQuestionFileName[];

// Loads the question numbered currentQuestion; when there is none, starts the walk again at
// question 1.
QuestionLookup LoadCurrentQuestion();
// Moves currentQuestion to the next number and loads it; after the last question the walk starts
// again at 1.
QuestionLookup AdvanceQuestion();
// The line for the error log that names the cause.
std::string NoQuestionsLogLine(QuestionLookup cause);
