#include "game/name_case.h"

#include <gtest/gtest.h>

TEST(ProperCaseName, CapitalisesWordsAndGenerationSuffixes) {
  struct Case {
    std::string given;
    std::string expected;
  };
  const Case cases[] = {
      {"JOHN O'NEIL-SMITH", "John O'Neil-Smith"},     {"john smith", "John Smith"},
      {"JOHN SMITH III", "John Smith III"},           {"JOHN SMITH II", "John Smith II"},
      {"mary ann jones iv", "Mary Ann Jones IV"},     {"JOHN IV", "John Iv"},
      {"JOHN SMITH IVY", "John Smith Ivy"},           {"R2D2 MCDONALD", "R2D2 Mcdonald"},
      {"J\x81RGEN M\x94LLER", "J\x81Rgen M\x94Ller"}, {"", ""},
  };
  for (const Case& c : cases) {
    std::string name = c.given;
    ProperCaseName(name);
    EXPECT_EQ(name, c.expected) << c.given;
  }
}
