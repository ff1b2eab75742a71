// The top-ten list: the data file QUIZMO1.BUL and the plain and ANSI bulletins published from it.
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

// The data file's name: doorShortName without blanks, then ".BUL".
std::string TopTenDataFileName();
// The ANSI bulletin's name derived from the plain bulletin's name ("QUIZMO1.BLT" gives
// "QUIZMO1G.BLT").
std::string AnsiBulletinName(const std::string& plainBulletin);

// Reads the data file, creating it when missing and recreating it when damaged (under 10 bytes),
// and sets topTenBulletin.
TopTenTable LoadTopTen();
// Writes the data file and both bulletins; the three are replaced together or, on a failure,
// not at all.
void WriteTopTenFiles(const TopTenTable& table);
// Enters the caller's score (fullName) and rewrites the three files, all under one lock.
void UpdateTopTen(int32_t score);
// Rewrites the three files with the list unchanged (a fresh "Last updated" line).
void RewriteTopTen();
