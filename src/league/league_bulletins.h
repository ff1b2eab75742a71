// The league's screens: the plain and ANSI bulletins of a standings table, and the lines the door
// and `kelvar league show` list. Pure: the table in, CP437 bytes out (names travel in UTF-8;
// a character the PC set lacks is shown as "?").
#pragma once

#include <string>
#include <vector>

#include "league/league_packet.h"

// The rows of one month from a standings packet, in their order.
std::vector<StandingRow> RowsOfMonth(const LeaguePacket& table, const std::string& month);
// "January 2027" for "2027-01".
std::string MonthName(const std::string& month);
// UTF-8 to CP437, "?" for what CP437 cannot show.
std::string ShownText(const std::string& utf8);
// " Rank  Name ... BBS ... Score" and one line a row (79 columns, CP437).
std::string StandingsHeading();
std::vector<std::string> StandingsLines(const std::vector<StandingRow>& rows, size_t maxRows);
// The whole bulletins, CR LF lines; stamp is the "Updated ..." line.
std::string PlainBulletin(const std::string& title, const std::string& stamp,
                          const std::vector<StandingRow>& rows);
std::string AnsiBulletin(const std::string& title, const std::string& stamp,
                         const std::vector<StandingRow>& rows);
// The rows a bulletin lists.
constexpr size_t kBulletinRows = 100;
