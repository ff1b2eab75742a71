#include "os/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>

namespace {

std::string Ext(int scan) {
  return std::string(1, '\0') + char(scan);
}

TEST(KeyDecoderTest, FunctionKeysBecomeScanCodes) {
  struct Case {
    int code;
    std::string key;
  } cases[] = {
      {KEY_F(1), Ext(59)}, {KEY_F(3), Ext(61)},   {KEY_F(5), Ext(63)},  {KEY_F(10), Ext(68)},
      {KEY_UP, Ext(72)},   {KEY_DOWN, Ext(80)},   {KEY_LEFT, Ext(75)},  {KEY_RIGHT, Ext(77)},
      {KEY_HOME, Ext(71)}, {KEY_END, Ext(79)},    {KEY_PPAGE, Ext(73)}, {KEY_NPAGE, Ext(81)},
      {KEY_IC, Ext(82)},   {KEY_DC, Ext(83)},     {KEY_A1, Ext(71)},    {KEY_C1, Ext(79)},
      {KEY_ENTER, "\r"},   {KEY_BACKSPACE, "\b"}, {KEY_F(11), ""},      {KEY_MOUSE, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DoorKeyFor(c.code, true), c.key) << c.code;
}

TEST(KeyDecoderTest, CharactersBecomeCp437Bytes) {
  struct Case {
    int code;
    std::string key;
  } cases[] = {
      {'a', "a"},       {'Z', "Z"},   {'1', "1"}, {27, "\x1b"}, {'\r', "\r"},
      {'\n', "\r"},     {127, "\b"},  {8, "\b"},  {3, "\x03"},  {0x00E9, "\x82"},
      {0x2591, "\xb0"}, {0x20AC, ""}, {0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DoorKeyFor(c.code, false), c.key) << c.code;
}

TEST(KeyDecoderTest, EscapeThenLetterIsAltLetter) {
  struct Case {
    int code;
    std::string key;
  } cases[] = {
      {'x', Ext(45)}, {'X', Ext(45)}, {'n', Ext(49)}, {'a', Ext(30)}, {'q', Ext(16)},
      {'m', Ext(50)}, {'z', Ext(44)}, {'1', ""},      {27, ""},       {'[', ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DoorKeyFor(c.code, false, true), c.key) << c.code;
}

}  // namespace
