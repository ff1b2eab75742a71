#include "app/league_command.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/cp437.h"
#include "core/local_date_time.h"
#include "core/process_end.h"
#include "core/text_helpers.h"
#include "league/league_bulletins.h"
#include "league/league_files.h"
#include "league/league_packet.h"
#include "league/league_queue.h"
#include "league/league_send.h"
#include "league/league_toss.h"
#include "league/standings.h"
#include "os/dos_files.h"
#include "os/error_log.h"
#include "os/monitor_socket.h"
#include "os/system_log.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

void Print(std::FILE* out, const std::string& text) {
  std::fputs(text.c_str(), out);
}

int Usage(const std::string& problem) {
  if (!problem.empty()) Print(stderr, "kelvar league: " + problem + "\n");
  Print(stderr,
        "usage: kelvar league send [--dir DIR]    pack the queued scores for the hub\n"
        "       kelvar league toss [--dir DIR]    take what the mailer brought in\n"
        "       kelvar league show [--dir DIR]    print the standings\n"
        "       kelvar league status [--dir DIR]  the queue, the last send and toss\n"
        "DIR is the door directory holding LEAGUE.CFG (else the current directory).\n");
  return kUsage;
}

LocalDateTime LocalTime(int64_t now) {
  time_t seconds = static_cast<time_t>(now);
  struct tm local {};
  localtime_r(&seconds, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string When(int64_t then, int64_t now) {
  if (then == 0) return "never";
  LocalDateTime at = LocalTime(then);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", at.year, at.month, at.day, at.hour,
                at.minute);
  int64_t age = now - then;
  std::string ago = age < 120                  ? Decimal(age) + " seconds"
                    : age < 2 * 3600           ? Decimal(age / 60) + " minutes"
                    : age < 2 * kSecondsPerDay ? Decimal(age / 3600) + " hours"
                                               : Decimal(age / kSecondsPerDay) + " days";
  return std::string(text) + " (" + ago + " ago)";
}

// A problem goes where a sysop of a headless board looks: standard error, the system log and
// the door's TESSEL.ERR.
void ReportProblem(const std::string& directory, const std::string& problem, int64_t now) {
  Print(stderr, "kelvar league: " + problem + "\n");
  const char* socket = std::getenv("KELVAR_SYSLOG_SOCKET");
  SendToSystemLog(socket && *socket ? socket : kSystemLogSocket, "kelvar", "league: " + problem);
  TryAppendToErrorLog(DosFileSystem(directory, DriveRoots{}),
                      MonitorLogLine("league: " + problem, LocalTime(now)));
}

// UTF-8 text padded to a width in characters.
std::string Padded(const std::string& text, size_t width) {
  size_t characters = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++characters;
  return characters >= width ? text : text + std::string(width - characters, ' ');
}

int Show(const std::string& directory) {
  std::optional<LeaguePacket> table = ReadLeagueTable(directory);
  if (!table) {
    Print(stdout,
          "No standings yet: the first toss after the hub's standings arrive writes them.\n");
    return 0;
  }
  Print(stdout, table->league + " League Standings, " + MonthName(table->month) + "\n");
  std::vector<StandingRow> rows = RowsOfMonth(*table, table->month);
  std::vector<size_t> ranks = Ranks(rows);
  for (size_t i = 0; i < rows.size(); ++i)
    Print(stdout, RightAlign(Decimal(static_cast<long long>(ranks[i])), 5) + "  " +
                      Padded(rows[i].name, 26) + Padded(rows[i].bbs, 34) +
                      RightAlign(Decimal(rows[i].score), 10) + "\n");
  if (rows.empty()) Print(stdout, "No scores yet this month.\n");
  return 0;
}

int Status(const std::string& directory, const LeagueConfig& config, int64_t now) {
  LeaguePaths paths(directory);
  bool hub = config.role == LeagueRole::kHub;
  LeagueState state = ParseLeagueState(ReadWholeFile(paths.state).value_or(""));
  LeagueQueue queue = ParseLeagueQueue(ReadWholeFile(paths.queue).value_or(""));
  Print(stdout, "League " + config.league + ": " + (hub ? "hub " : "member ") +
                    FormatFtnAddress(config.address) + " (" + config.name + ")" +
                    (hub ? "" : ", hub " + FormatFtnAddress(config.hub)) + "\n");
  size_t scores = 0;
  std::string months;
  for (const auto& [month, entries] : queue.months) {
    scores += entries.size();
    months += (months.empty() ? "" : ", ") + month + ": " +
              Decimal(static_cast<long long>(entries.size()));
  }
  bool unsent = queue.revision > StateNumber(state, "sent-revision");
  Print(stdout, "Queue: " + Decimal(static_cast<long long>(scores)) + " scores" +
                    (months.empty() ? "" : " (" + months + ")") +
                    (hub      ? ""
                     : unsent ? ", changed since the last send"
                              : ", all sent") +
                    "\n");
  if (!hub)
    Print(
        stdout,
        "Last send: " + When(static_cast<int64_t>(StateNumber(state, "last-send")), now) +
            (state.count("last-send-scores") ? ", " + state["last-send-scores"] + " scores" : "") +
            "\n");
  Print(stdout,
        "Last toss: " + When(static_cast<int64_t>(StateNumber(state, "last-toss")), now) + "\n");
  std::optional<LeaguePacket> table = ReadLeagueTable(directory);
  Print(stdout,
        table ? "Table: standings " + std::to_string(table->sequence) + " of " +
                    MonthName(table->month) + ", " +
                    Decimal(static_cast<long long>(RowsOfMonth(*table, table->month).size())) +
                    " players\n"
              : std::string("Table: none yet\n"));
  if (hub) {
    std::string why;
    std::optional<std::string> bytes = ReadWholeFile(paths.hub);
    std::optional<HubStore> store = bytes ? ParseHubStore(*bytes, why) : HubStore{};
    if (!store) Print(stdout, paths.hub + " is damaged: " + why + "\n");
    for (const FtnAddress& member : config.members) {
      std::string address = FormatFtnAddress(member);
      std::string line = "Member " + address + ": ";
      auto found = store ? store->members.find(address) : decltype(store->members.end()){};
      if (!store || found == store->members.end()) {
        line += "no packet yet";
      } else {
        line += found->second.bbs + ", last packet " + std::to_string(found->second.lastSequence) +
                " tossed " + When(found->second.lastPacketTime, now);
      }
      line += ", standings queued: " +
              (state.count("queued-" + address) ? state["queued-" + address] : std::string("none"));
      Print(stdout, line + "\n");
    }
  }
  return 0;
}

}  // namespace

int RunLeague(int argc, char** argv) {
  std::vector<std::string> words(argv, argv + argc);
  std::string command;
  std::optional<std::string> directory;
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--dir") {
      if (i + 1 >= words.size()) return Usage("--dir needs the door directory");
      directory = words[++i];
    } else if (words[i] == "--help" || words[i] == "-h") {
      Usage("");
      return 0;
    } else if (command.empty() && words[i].substr(0, 1) != "-") {
      command = words[i];
    } else {
      return Usage("\"" + words[i] + "\" is not understood");
    }
  }
  if (command != "send" && command != "toss" && command != "show" && command != "status")
    return Usage(command.empty() ? "which league command?" : "\"" + command + "\" is not one");
  if (!directory) {
    std::error_code error;
    directory = std::filesystem::current_path(error).string();
    if (error) directory = ".";
  }
  int64_t now = static_cast<int64_t>(time(nullptr));
  if (!LeagueEnabled(*directory)) {
    Print(stderr,
          "kelvar league: no LEAGUE.CFG in " + *directory +
              ": the league is off for this door (see \"Joining a league\" in the guide)\n");
    return kFailed;
  }
  std::vector<std::string> problems;
  std::optional<LeagueConfig> config = LoadLeagueConfig(*directory, problems);
  if (!config) {
    for (const std::string& problem : problems)
      Print(stderr, "kelvar league: LEAGUE.CFG " + problem + "\n");
    return kFailed;
  }
  if (command == "show") return Show(*directory);
  if (command == "status") return Status(*directory, *config, now);
  try {
    LocalDateTime today = LocalTime(now);
    LeagueReport report = command == "send" ? SendLeagueScores(*directory, *config, now)
                                            : TossLeague(*directory, *config, now,
                                                         MonthText(today.year, today.month));
    for (const std::string& line : report.done) Print(stdout, line + "\n");
    for (const std::string& problem : report.problems) ReportProblem(*directory, problem, now);
  } catch (const std::exception& error) {
    ReportProblem(*directory, command + " failed: " + error.what(), now);
    return kFailed;
  } catch (const DosError& error) {
    ReportProblem(*directory, command + " failed: " + error.detail, now);
    return kFailed;
  }
  return 0;
}
