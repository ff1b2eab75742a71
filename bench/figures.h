// A benchmark figure: the door's samples and, where there is one, the samples of its baseline
// measured in the same run (cat, the raw echo program), printed as medians with their ratio and
// the goal, and whether the goal is met.
#pragma once

#include <string>
#include <vector>

struct Figure {
  enum class GoalOn { kValue, kRatio };

  std::string name = {};
  std::string unit = {};
  int decimals = 0;
  double goal = 0;  // the most the value (or the ratio to the baseline) may be
  GoalOn goalOn = GoalOn::kValue;
  std::string baselineName = {};  // empty when the figure has no baseline
  std::string note = {};          // printed at the end of the line
  std::vector<double> samples = {};
  std::vector<double> baseline = {};

  // The median ratio of the figure to its baseline; negative when there is none (no baseline,
  // or one of zero).
  double Ratio() const;
  // True when the figure has samples and its median (or ratio) is within the goal.
  bool Met() const;
};

double Median(std::vector<double> values);
// The value below which the given fraction of the values lie (nearest rank).
double Percentile(std::vector<double> values, double fraction);
// One line on standard output:
// "name median unit (min a, max b) | baseline median unit | ratio r | goal <= g | met".
void PrintFigure(const Figure& figure);
