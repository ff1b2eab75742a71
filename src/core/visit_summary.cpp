/*
 * Turns a visit's phase into words, adding the number only for a question; a value outside the
 * named phases gives an empty text.
 */
#include "core/visit_summary.h"

#include "core/text_helpers.h"

std::string VisitPhaseText(const VisitSummary& visit) {
  switch (visit.phase) {
    case VisitPhase::kStarting:
      return "starting";
    case VisitPhase::kTitle:
      return "title";
    case VisitPhase::kMenu:
      return "menu";
    case VisitPhase::kQuestion:
      return "question " + Decimal(visit.question);
    case VisitPhase::kGameEnd:
      return "game end";
  }
  return "";
}
