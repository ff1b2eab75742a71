#include "figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t rank = static_cast<size_t>(std::ceil(fraction * double(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

void PrintFigure(const Figure& f) {
  std::string note = f.note.empty() ? "" : "; " + f.note;
  if (f.samples.empty()) {
    std::printf("%s n/a %s (no run completed; goal <= %g%s)\n", f.name.c_str(), f.unit.c_str(),
                f.goal, note.c_str());
  } else {
    auto [lo, hi] = std::minmax_element(f.samples.begin(), f.samples.end());
    int d = f.decimals;
    std::printf("%s %.*f %s (min %.*f, max %.*f; goal <= %g%s)\n", f.name.c_str(), d,
                Median(f.samples), f.unit.c_str(), d, *lo, d, *hi, f.goal, note.c_str());
  }
  std::fflush(stdout);
}
