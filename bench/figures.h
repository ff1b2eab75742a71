// A benchmark figure: repeated samples printed as their median with the spread and the goal.
#pragma once

#include <string>
#include <vector>

struct Figure {
  std::string name;
  std::string unit;
  double goal = 0;  // the most the figure may be
  int decimals = 0;
  std::vector<double> samples;
  std::string note;  // printed after the goal
};

double Median(std::vector<double> values);
// The value below which the given fraction of the values lie (nearest rank).
double Percentile(std::vector<double> values, double fraction);
// "name value unit (min a, max b; goal <= g)" on standard output.
void PrintFigure(const Figure& figure);
