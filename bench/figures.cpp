/*
 * Reduces a figure's samples and baseline to medians, judges them against the goal and prints one
 * line per figure. Ratio feeds both the verdict and the printed text, with -1 standing for a ratio
 * that cannot be formed.
 */
#include "figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  // An even count averages the middle pair: 1, 2, 4, 9 gives 3.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Nearest rank, counted from 1: 0.5 of five values is 2.5, rounded up to rank 3, index 2. The
  // clamp below keeps a fraction of 0 on the first value.
  size_t rank = static_cast<size_t>(std::ceil(fraction * double(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

double Figure::Ratio() const {
  if (samples.empty() || baseline.empty()) return -1;
  double base = Median(baseline);
  return base > 0 ? Median(samples) / base : -1;
}

bool Figure::Met() const {
  if (samples.empty()) return false;
  if (goalOn == GoalOn::kRatio) {
    double ratio = Ratio();
    // Without the lower bound, the -1 of a missing ratio would count as meeting the goal.
    return ratio >= 0 && ratio <= goal;
  }
  return Median(samples) <= goal;
}

void PrintFigure(const Figure& f) {
  const int d = f.decimals;
  std::string line = f.name + " ";
  char part[160];
  if (f.samples.empty()) {
    line += "n/a (no run completed)";
  } else {
    auto [lo, hi] = std::minmax_element(f.samples.begin(), f.samples.end());
    std::snprintf(part, sizeof part, "%.*f %s (min %.*f, max %.*f, %zu runs)", d, Median(f.samples),
                  f.unit.c_str(), d, *lo, d, *hi, f.samples.size());
    line += part;
  }
  if (f.baselineName.empty()) {
    line += " | no baseline";
  } else if (f.baseline.empty()) {
    line += " | " + f.baselineName + " n/a";
  } else {
    // The baseline gets one decimal more than the samples.
    std::snprintf(part, sizeof part, " | %s %.*f %s", f.baselineName.c_str(), d + 1,
                  Median(f.baseline), f.unit.c_str());
    line += part;
    double ratio = f.Ratio();
    if (ratio >= 0) {
      std::snprintf(part, sizeof part, " | ratio %.2f", ratio);
      line += part;
    } else {
      line += " | ratio n/a (baseline 0)";
    }
  }
  std::snprintf(part, sizeof part, " | goal %s<= %g%s | %s",
                f.goalOn == Figure::GoalOn::kRatio ? "ratio " : "", f.goal,
                f.goalOn == Figure::GoalOn::kRatio ? "" : (" " + f.unit).c_str(),
                f.Met() ? "met" : "NOT MET");
  line += part;
  // Appended straight to the string, so the size of part does not limit a note's length.
  if (!f.note.empty()) line += " (" + f.note + ")";
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}
