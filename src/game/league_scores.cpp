// The door's side of the InterBBS league: the caller's month score into the league's queue where
// the top ten is updated, and the league's standings offered after the top ten. Without
// LEAGUE.CFG in the door directory neither shows nor writes anything.
#include <string>
#include <vector>

#include "core/colors.h"
#include "core/cp437.h"
#include "core/text_helpers.h"
#include "game/game_steps.h"
#include "game/name_case.h"
#include "game/trivia.h"
#include "league/league_bulletins.h"
#include "league/league_files.h"
#include "league/league_packet.h"

namespace {

// The rows that fit the screen under the title and heading.
constexpr size_t kShownRows = 15;

}  // namespace

void Trivia::EnterLeagueScore(int32_t score) {
  const std::string& directory = door.files.DoorDirectory();
  if (!LeagueEnabled(directory)) return;
  door.errorTrap.label = GameLabel::kLeagueQueue;
  std::string name = door.ctx.fullName;
  ProperCaseName(name);
  LocalDateTime now = door.machine.Now();
  RecordLeagueScore(directory, MonthText(now.year, now.month), Cp437ToUtf8(Trim(name)), score,
                    door.LockPause());
}

void Trivia::ShowLeagueStandings() {
  const std::string& directory = door.files.DoorDirectory();
  if (!LeagueEnabled(directory)) return;
  std::optional<LeaguePacket> table = ReadLeagueTable(directory);
  if (!table) return;
  door.ClearScreen(0);
  if (!WantsToSee("          Would you like to see the League Standings? [Y/n] > ")) return;
  door.ClearScreen(0);
  door.terminal.PrintAt(table->league + " League Standings, " + MonthName(table->month),
                        {.fg = kWhite, .row = 1, .newLine = true, .centre = true});
  door.terminal.PrintAt(std::string(79, static_cast<char>(205)), {.fg = kYellow, .newLine = true});
  door.terminal.PrintAt(StandingsHeading(), {.fg = kLightGreen, .newLine = true});
  std::vector<std::string> lines = StandingsLines(RowsOfMonth(*table, table->month), kShownRows);
  if (lines.empty())
    door.terminal.PrintAt("       No scores yet this month.", {.fg = kLightCyan, .newLine = true});
  for (size_t i = 0; i < lines.size(); ++i)
    door.terminal.PrintAt(lines[i], {.fg = i == 0 ? kLightRed : kLightCyan, .newLine = true});
  door.terminal.PrintAt(std::string(79, static_cast<char>(205)), {.fg = kYellow, .newLine = true});
  door.PressEnter();
}
