#include "screen/machine_services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "platform/dos_environment.h"
#include "platform/text_screen.h"
#include "support/door_test.h"

namespace {

class MachineServicesTest : public DoorTest {};

TEST_F(MachineServicesTest, BigErrorBannerCoversExactlyItsEightRowsAndFortyEightColumns) {
  BigText("ERROR!", "#", 8, 20, 207);
  int top = 99, bottom = 0, left = 99, right = 0;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kCols; ++col) {
      const Cell& cell = localScreen.At(row, col);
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
  localScreen.At(3, 4) = Cell{'x', 0x1F};
  BigText("I", "", 1, 1, 0x4E);
  const auto& glyph = BigFontGlyph('I');
  for (int r = 0; r < 8; ++r) {
    for (int b = 0; b < 8; ++b) {
      Cell cell = localScreen.At(1 + r, 1 + b);
      bool set = (glyph[r] & (0x80 >> b)) != 0;
      Cell unset = (r == 2 && b == 3) ? Cell{'x', 0x1F} : Cell{};
      EXPECT_EQ(cell, (set ? Cell{219, 0x4E} : unset)) << r << "," << b;
    }
  }
  ScreenReset();
  BigText("", "#", 1, 1, 7);
  BigText("\x01\x7f\x80", "#", 1, 1, 7);
  EXPECT_EQ(localScreen, TextScreen{});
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

TEST_F(MachineServicesTest, AttributesPackAndUnpack) {
  struct Case {
    int fg, bg;
    uint8_t attr;
  } cases[] = {{15, 1, 31}, {31, 4, 207}, {0, 7, 0x70}, {16, 7, 0xF0}, {14, 4, 0x4E}};
  for (const Case& c : cases) {
    uint8_t attr = 0;
    PackAttr(c.fg, c.bg, attr);
    EXPECT_EQ(attr, c.attr) << c.fg << "/" << c.bg;
    int fg = -1, bg = -1;
    UnpackAttr(c.attr, fg, bg);
    EXPECT_EQ(fg, c.fg) << int(c.attr);
    EXPECT_EQ(bg, c.bg) << int(c.attr);
  }
}

TEST_F(MachineServicesTest, LocalBackspaceBlanksTheCellBeforeTheCursor) {
  struct Case {
    int row, col, wantRow, wantCol;
  } cases[] = {{5, 1, 4, 80}, {1, 1, 1, 1}, {7, 12, 7, 11}, {23, 80, 23, 79}};
  for (const Case& c : cases) {
    ScreenReset();
    for (Cell& cell : localScreen.cells) cell = Cell{'z', 0x0F};
    ScreenMoveCursor(c.row, c.col);
    int16_t row = 0, col = 0;
    LocalBackspace(row, col);
    EXPECT_EQ(row, c.wantRow) << c.row << "," << c.col;
    EXPECT_EQ(col, c.wantCol) << c.row << "," << c.col;
    EXPECT_EQ(localScreen.At(c.wantRow, c.wantCol).ch, ' ');
    EXPECT_EQ(localScreen.At(23, 1).ch, 'z') << "no scrolling";
    int blanks = static_cast<int>(std::count_if(localScreen.cells.begin(), localScreen.cells.end(),
                                                [](const Cell& cell) { return cell.ch == ' '; }));
    EXPECT_EQ(blanks, 1);
  }
}

TEST_F(MachineServicesTest, ScreenSaveCopiesCharacterAndAttributeOfEveryCell) {
  localScreen.At(1, 1) = Cell{'A', 0x1E};
  localScreen.At(25, 80) = Cell{219, 0xCF};
  ScreenBuffer buffer{};
  ScreenSave(buffer);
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
  for (const Case& c : cases) EXPECT_EQ(FileExists(c.name), c.exists) << c.name;
}

TEST_F(MachineServicesTest, DosVersionReportsZeroAsOnePointZero) {
  struct Case {
    int major, minor, wantMajor, wantMinor;
  } cases[] = {{6, 22, 6, 22}, {0, 0, 1, 0}, {0, 5, 1, 0}, {3, 30, 3, 30}};
  for (const Case& c : cases) {
    dosVersion = {c.major, c.minor};
    int16_t major = -1, minor = -1;
    DosVersion(major, minor);
    EXPECT_EQ(major, c.wantMajor);
    EXPECT_EQ(minor, c.wantMinor);
  }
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
    Delay(c.units);
    EXPECT_EQ(machine.ElapsedMicros() - start, c.micros) << c.units;
  }
}

}  // namespace
