// What every importer's pack must hold, whatever its bytes: each question fits the question
// screen in CP437 without a control byte, has four different answers and a letter A to D, no two
// questions are the same, and the pack's text form reads back to the same questions.
#pragma once

#include "game/question_pack.h"

void CheckPack(const PackImport& pack);
