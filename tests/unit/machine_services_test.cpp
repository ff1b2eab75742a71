#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string>

#include "core/big_font.h"
#include "core/text_helpers.h"
#include "core/text_screen.h"
#include "door/door.h"
#include "support/door_test.h"

namespace {

class MachineServicesTest : public DoorTest {};

TEST_F(MachineServicesTest, BigErrorBannerCoversExactlyItsEightRowsAndFortyEightColumns) {
  door.terminal.BigText("ERROR!", "#", 8, 20, 207);
  int top = 99, bottom = 0, left = 99, right = 0;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kCols; ++col) {
      const Cell& cell = door.terminal.screen.At(row, col);
      if (cell == Cell{}) continue;
      EXPECT_EQ(cell, (Cell{'#', 207})) << row << "," << col;
      top = std::min(top, row);
      bottom = std::max(bottom, row);
      left = std::min(left, col);
      right = std::max(right, col);
    }
  }
  EXPECT_EQ(top, 8);
  EXPECT_EQ(bottom, 15);
  EXPECT_EQ(left, 20);
  EXPECT_EQ(right, 67);
}

TEST_F(MachineServicesTest, BigTextDrawsGlyphBitsAndLeavesClearCellsAlone) {
  door.terminal.screen.At(3, 4) = Cell{'x', 0x1F};
  door.terminal.BigText("I", "", 1, 1, 0x4E);
  const auto& glyph = BigFontGlyph('I');
  for (int r = 0; r < 8; ++r) {
    for (int b = 0; b < 8; ++b) {
      Cell cell = door.terminal.screen.At(1 + r, 1 + b);
      bool set = (glyph[r] & (0x80 >> b)) != 0;
      Cell unset = (r == 2 && b == 3) ? Cell{'x', 0x1F} : Cell{};
      EXPECT_EQ(cell, (set ? Cell{219, 0x4E} : unset)) << r << "," << b;
    }
  }
  door.terminal.screen.Reset();
  door.terminal.BigText("", "#", 1, 1, 7);
  door.terminal.BigText("\x01\x7f\x80", "#", 1, 1, 7);
  EXPECT_EQ(door.terminal.screen, TextScreen{});
}

TEST_F(MachineServicesTest, EveryVisibleCharacterHasAGlyph) {
  const std::array<uint8_t, 8> blank{};
  for (int ch = 0; ch < 128; ++ch) {
    bool visible = ch > 32 && ch < 127;
    EXPECT_EQ(BigFontGlyph(static_cast<uint8_t>(ch)) != blank, visible) << ch;
  }
  EXPECT_NE(BigFontGlyph('O'), BigFontGlyph('0'));
  EXPECT_NE(BigFontGlyph('l'), BigFontGlyph('1'));
}

TEST_F(MachineServicesTest, LocalBackspaceBlanksTheCellBeforeTheCursor) {
  struct Case {
    int row, col, wantRow, wantCol;
  } cases[] = {{5, 1, 4, 80}, {1, 1, 1, 1}, {7, 12, 7, 11}, {23, 80, 23, 79}};
  for (const Case& c : cases) {
    door.terminal.screen.Reset();
    for (Cell& cell : door.terminal.screen.cells) cell = Cell{'z', 0x0F};
    door.terminal.screen.MoveCursor(c.row, c.col);
    int16_t row = 0, col = 0;
    door.terminal.LocalBackspace(row, col);
    EXPECT_EQ(row, c.wantRow) << c.row << "," << c.col;
    EXPECT_EQ(col, c.wantCol) << c.row << "," << c.col;
    EXPECT_EQ(door.terminal.screen.At(c.wantRow, c.wantCol).ch, ' ');
    EXPECT_EQ(door.terminal.screen.At(23, 1).ch, 'z') << "no scrolling";
    int blanks = static_cast<int>(std::count_if(door.terminal.screen.cells.begin(),
                                                door.terminal.screen.cells.end(),
                                                [](const Cell& cell) { return cell.ch == ' '; }));
    EXPECT_EQ(blanks, 1);
  }
}

TEST_F(MachineServicesTest, ScreenSaveCopiesCharacterAndAttributeOfEveryCell) {
  door.terminal.screen.At(1, 1) = Cell{'A', 0x1E};
  door.terminal.screen.At(25, 80) = Cell{219, 0xCF};
  ScreenBuffer buffer{};
  door.terminal.ScreenSave(buffer);
  EXPECT_EQ(buffer[0], 0x1E41);
  EXPECT_EQ(buffer[1], 0x0720);
  EXPECT_EQ(buffer[1999], 0xCFDB);
}

TEST_F(MachineServicesTest, FileExistsOnlyForReadableRegularFiles) {
  WriteFile("DOOR.SYS", "x");
  mkdir((dir + "/SUBDIR").c_str(), 0755);
  std::string longName(79, 'A');
  WriteFile(longName, "x");
  struct Case {
    std::string name;
    bool exists;
  } cases[] = {
      {"DOOR.SYS", true},
      {"door.sys", true},
      {std::string("DOOR.SYS\0junk", 13), true},
      {"", false},
      {std::string("\0DOOR.SYS", 9), false},
      {"MISSING.DAT", false},
      {"SUBDIR", false},
      {longName + "BCD", true},
  };
  for (const Case& c : cases) EXPECT_EQ(door.FileExists(c.name), c.exists) << c.name;
}

TEST_F(MachineServicesTest, ProperCaseCapitalisesEachRunOfLetters) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"o'BRIEN-SMITH jr", "O'Brien-Smith Jr"},
      {"MCDONALD", "Mcdonald"},
      {"r2d2 c3po", "R2D2 C3Po"},
      {"  john  doe ", "  John  Doe "},
      {"\x8e"
       "bERG",
       "\x8e"
       "Berg"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    ProperCase(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST_F(MachineServicesTest, DelayWaitsEighteenTimerTicksAUnit) {
  struct Case {
    int units;
    int64_t micros;
  } cases[] = {{0, 0}, {-3, 0}, {1, 988657}, {2, 1977314}};
  for (const Case& c : cases) {
    int64_t start = machine.ElapsedMicros();
    door.terminal.Delay(c.units);
    EXPECT_EQ(machine.ElapsedMicros() - start, c.micros) << c.units;
  }
}

}  // namespace
