// Transcripts of the caller's terminal, in the manner of a terminal library's tests: the bytes the
// caller sends, then exactly the bytes the door sends back, the cells of the local screen that
// matter (character and attribute) and where its cursor is left. A transcript says everything the
// exchange sent, so a stray sequence, a missing reset or a doubled echo fails it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/text_screen.h"
#include "support/test_machine.h"

// A run of cells on one row of the local screen, all in one attribute.
struct ScreenCells {
  int row;
  int col;
  std::string text;
  uint8_t attr;
};

struct Transcript {
  const char* what;
  std::string in;   // what the caller types, a key every hundredth of a second from 1 s on
  std::string out;  // exactly what the door sends meanwhile
  std::vector<ScreenCells> cells;
  int cursorRow;  // the local screen's cursor afterwards
  int cursorCol;
};

// Runs exchange (the door's side: a PrintAt, a GetInput…) with the caller's bytes scripted, then
// checks everything the transcript says.
inline void ExpectTranscript(TestMachine& machine, const TextScreen& screen, const Transcript& t,
                             const std::function<void()>& exchange) {
  SCOPED_TRACE(t.what);
  machine.TakeSent();
  if (!t.in.empty()) machine.CallerTypes(t.in, 1);
  exchange();
  EXPECT_EQ(machine.TakeSent(), t.out);
  for (const ScreenCells& run : t.cells) {
    for (size_t i = 0; i < run.text.size(); ++i) {
      int col = run.col + static_cast<int>(i);
      const Cell& cell = screen.At(run.row, col);
      EXPECT_EQ(cell.ch, static_cast<uint8_t>(run.text[i])) << "row " << run.row << " col " << col;
      EXPECT_EQ(cell.attr, run.attr) << "row " << run.row << " col " << col;
    }
  }
  EXPECT_EQ(screen.cursorRow, t.cursorRow);
  EXPECT_EQ(screen.cursorCol, t.cursorCol);
}
