// What the sysop's monitor lists for one visit: the node, who is on, the minutes left and what the
// caller is doing. The game tells the session its phase; the session fills the rest from the
// caller record whenever the status rows are refreshed.
#pragma once

#include <cstdint>
#include <string>

enum class VisitPhase : uint8_t {
  kStarting = 0,  // start-up, before the title screen
  kTitle = 1,
  kMenu = 2,
  kQuestion = 3,  // a question screen; the summary names the question
  kGameEnd = 4,
};

struct VisitSummary {
  int node = 0;
  std::string caller;  // CP437
  int minutesLeft = 0;
  VisitPhase phase = VisitPhase::kStarting;
  int32_t question = 0;  // the question on screen, in the question phase
  bool operator==(const VisitSummary&) const = default;
};

// "title", "menu", "question 12" ...: the phase as the monitor's list shows it.
std::string VisitPhaseText(const VisitSummary& visit);
