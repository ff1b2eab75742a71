// The top-ten list: the data file QUIZMO1.BUL and the plain and ANSI bulletins published from it
// (read and written by Trivia::LoadTopTen, WriteTopTenFiles, UpdateTopTen and RewriteTopTen).
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TopTenEntry {
  int32_t score = 0;
  std::string name;
};

// Position 1 (index 0) is the best.
using TopTenTable = std::array<TopTenEntry, 10>;

// The list as the data file holds it: line 1 names the plain bulletin, then the ten entries.
struct TopTenList {
  std::string bulletin;
  TopTenTable table;
};

// The data file's name: the door's short name without blanks, then ".BUL".
std::string TopTenDataFileName(const std::string& doorShortName);
// The ANSI bulletin's name derived from the plain bulletin's name ("QUIZMO1.BLT" gives
// "QUIZMO1G.BLT").
std::string AnsiBulletinName(const std::string& plainBulletin);
