#include "core/cursor_report.h"

#include <gtest/gtest.h>

#include <string>

TEST(CursorReport, TheFirstCompleteReportAmongTheBytes) {
  struct Case {
    std::string bytes;
    int row;  // 0: no report
    int column;
  };
  const Case cases[] = {
      {"\x1b[24;80R", 24, 80},
      {"noise\x1b[1;2Rmore", 1, 2},
      {"\x1b[3;4R\x1b[5;6R", 3, 4},
      {"\x1b[24;80", 0, 0},  // not in yet
      {"\x1b[24;", 0, 0},
      {"\x1b[;5R\x1b[7;8R", 7, 8},       // an empty row is no report
      {"\x1b[2;R", 0, 0},                // nor an empty column
      {"\x1b[12345;1R\x1b[9;9R", 9, 9},  // nor five digits
      {"\x1b[1;99999R", 0, 0},
      {"\x1b[2;3X\x1b[4;5R", 4, 5},
      {"\x1b\x1b[6;7R", 6, 7},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    std::optional<CursorPosition> report = FindCursorReport(c.bytes);
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    if (c.row == 0) {
      EXPECT_FALSE(report.has_value());
    } else {
      ASSERT_TRUE(report.has_value());
      EXPECT_EQ(report->row, c.row);
      EXPECT_EQ(report->column, c.column);
    }
  }
}
