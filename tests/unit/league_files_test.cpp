// The league's file work on three door directories on disk: send, the mailer's carrying
// (played here by moving what the flow files list), toss on the hub and the members, and the
// door's queue and display.
#include "league/league_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/trivia.h"
#include "league/league_bulletins.h"
#include "league/league_flow.h"
#include "league/league_queue.h"
#include "league/league_send.h"
#include "league/league_toss.h"
#include "league/outbound_names.h"
#include "league/standings.h"
#include "support/door_test.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kJanuary = 1799000000;  // 2027-01-03
// Sequence numbers count from the clock: a send at kJanuary numbers its first packet so.
const std::string kFirst = std::to_string(kJanuary);

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Board {
  std::string dir, out, in;
  LeagueConfig config;
};

class LeagueFilesTest : public ::testing::Test {
 protected:
  LeagueFilesTest() {
    hub = MakeBoard("hub", "21:1/100", "Hub BBS",
                    "role = hub\nmembers = 21:1/101 21:1/102\ndeliver = hold\n");
    one = MakeBoard("one", "21:1/101", "The Loopback BBS", "role = member\n");
    two = MakeBoard("two", "21:1/102", "Caf\xC3\xA9 BBS", "role = member\n");
  }
  ~LeagueFilesTest() override { fs::remove_all(root); }

  Board MakeBoard(const std::string& name, const std::string& address, const std::string& bbs,
                  const std::string& extra) {
    Board board{root + "/" + name, root + "/" + name + "/out", root + "/" + name + "/in", {}};
    fs::create_directories(board.out);
    fs::create_directories(board.in);
    Spit(board.dir + "/LEAGUE.CFG", "league = KTL\naddress = " + address + "@fsxnet\nname = " +
                                        bbs + "\nhub = 21:1/100\noutbound = " + board.out +
                                        "\ninbound = " + board.in + "\n" + extra);
    std::vector<std::string> problems;
    std::optional<LeagueConfig> config = LoadLeagueConfig(board.dir, problems);
    EXPECT_TRUE(config) << (problems.empty() ? "" : problems[0]);
    if (config) board.config = *config;
    return board;
  }

  // The mailer's session: what `from` lists for `to` in any flow file arrives in to's inbound;
  // "^" files are deleted once sent and the flow file is emptied.
  void Carry(const Board& from, const Board& to) {
    OutboundNode node = OutboundNodeFor(from.out, from.config.address, to.config.address);
    for (const char* ext : {".flo", ".hlo"}) {
      std::string flow = node.directory + "/" + node.base + ext;
      if (!fs::exists(flow)) continue;
      for (const FlowLine& line : ParseFlowFile(Slurp(flow))) {
        fs::copy_file(line.path, to.in + "/" + fs::path(line.path).filename().string(),
                      fs::copy_options::overwrite_existing);
        if (line.mark == '^') fs::remove(line.path);
      }
      fs::remove(flow);
    }
  }

  void Play(const Board& board, const std::string& month, const std::string& name, int64_t score) {
    RecordLeagueScore(board.dir, month, name, score, [] {});
  }

  LeagueReport Toss(const Board& board, int64_t now = kJanuary,
                    const std::string& month = "2027-01") {
    return TossLeague(board.dir, board.config, now, month);
  }

  // The shown rows of a board's table, "name@bbs=score".
  std::vector<std::string> Table(const Board& board) {
    std::vector<std::string> rows;
    std::optional<LeaguePacket> table = ReadLeagueTable(board.dir);
    if (!table) return rows;
    for (const StandingRow& row : RowsOfMonth(*table, table->month))
      rows.push_back(row.name + "@" + row.bbs + "=" + std::to_string(row.score));
    return rows;
  }

  // One round: both members send, the hub tosses, both members toss.
  void Round(int64_t now = kJanuary, const std::string& month = "2027-01") {
    SendLeagueScores(one.dir, one.config, now);
    SendLeagueScores(two.dir, two.config, now);
    Carry(one, hub);
    Carry(two, hub);
    Toss(hub, now, month);
    Carry(hub, one);
    Carry(hub, two);
    Toss(one, now, month);
    Toss(two, now, month);
  }

  std::string root = MakeTemporaryDirectory();
  Board hub, one, two;
};

}  // namespace

TEST_F(LeagueFilesTest, ARoundGivesEveryBoardTheWholeTableInScoreOrder) {
  Play(one, "2027-01", "ann example", 120);
  Play(one, "2027-01", "Bo", 40);
  Play(two, "2027-01",
       "Z\xC3\xBC"
       "rich Carl",
       80);
  Play(hub, "2027-01", "Hub Player", 60);

  LeagueReport sent = SendLeagueScores(one.dir, one.config, kJanuary);
  ASSERT_EQ(sent.done.size(), 2u);
  std::string flow = one.out + "/00010064.flo";
  std::string packet = one.out + "/ktl_21-1-101-0_" + kFirst + ".lsc";
  EXPECT_EQ(Slurp(flow), "^" + packet + "\n");
  EXPECT_TRUE(fs::exists(packet));
  EXPECT_FALSE(fs::exists(one.out + "/00010064.bsy"));
  EXPECT_EQ(SendLeagueScores(one.dir, one.config, kJanuary).done[0].substr(0, 17),
            "nothing new to se");

  Round();
  const std::vector<std::string> expected = {"ann example@The Loopback BBS=120",
                                             "Z\xC3\xBCrich Carl@Caf\xC3\xA9 BBS=80",
                                             "Hub Player@Hub BBS=60", "Bo@The Loopback BBS=40"};
  EXPECT_EQ(Table(one), expected);
  EXPECT_EQ(Table(two), expected);
  EXPECT_EQ(Table(hub), expected);
  // The hub held the standings for each member.
  EXPECT_TRUE(fs::is_empty(hub.in));
  std::string bulletin = Slurp(two.dir + "/LEAGUE.BLT");
  EXPECT_NE(bulletin.find("KTL League Standings, January 2027"), std::string::npos);
  EXPECT_NE(bulletin.find("Z\x81rich Carl"), std::string::npos);  // CP437 u-umlaut
  EXPECT_LT(bulletin.find("ann example"), bulletin.find("Bo "));
  EXPECT_NE(Slurp(two.dir + "/LEAGUEG.BLT").find("\x1b[1;31;40m"), std::string::npos);
}

TEST_F(LeagueFilesTest, ReplayedAndOutOfOrderPacketsChangeNothing) {
  Play(one, "2027-01", "Ann", 10);
  SendLeagueScores(one.dir, one.config, kJanuary);
  std::string first = Slurp(one.out + "/ktl_21-1-101-0_" + kFirst + ".lsc");
  Play(one, "2027-01", "Ann", 30);
  Round();
  std::string store = Slurp(hub.dir + "/LEAGUE.HUB");
  std::string state = Slurp(hub.dir + "/LEAGUE.STA");
  // The first packet arrives late, after the newer one, and then again.
  Spit(hub.in + "/ktl_21-1-101-0_" + kFirst + ".lsc", first);
  LeagueReport late = Toss(hub);
  EXPECT_TRUE(late.problems.empty());
  Spit(hub.in + "/ktl_21-1-101-0_" + kFirst + ".lsc", first);
  Toss(hub);
  EXPECT_EQ(Slurp(hub.dir + "/LEAGUE.HUB"), store);
  EXPECT_EQ(Slurp(hub.dir + "/LEAGUE.STA"), state);
  EXPECT_TRUE(fs::is_empty(hub.in));
  EXPECT_EQ(Table(one), (std::vector<std::string>{"Ann@The Loopback BBS=30"}));
  // The members' own toss of standings they already have changes nothing either.
  Carry(hub, one);
  std::string table = Slurp(one.dir + "/LEAGUE.TBL");
  Toss(one);
  EXPECT_EQ(Slurp(one.dir + "/LEAGUE.TBL"), table);
}

TEST_F(LeagueFilesTest, BoardsWhoseStateWasLostStillCount) {
  Play(one, "2027-01", "Ann", 10);
  Round();
  // Both the member's and the hub's LEAGUE.STA are lost (a restore from an old backup).
  fs::remove(one.dir + "/LEAGUE.STA");
  fs::remove(hub.dir + "/LEAGUE.STA");
  Play(one, "2027-01", "Ann", 25);
  Round(kJanuary + 3600);
  EXPECT_EQ(Table(one), (std::vector<std::string>{"Ann@The Loopback BBS=25"}));
  EXPECT_EQ(Table(two), (std::vector<std::string>{"Ann@The Loopback BBS=25"}));
  // The hub's own queue begun afresh counts at once.
  fs::remove(hub.dir + "/LEAGUE.QUE");
  Play(hub, "2027-01", "Hub Player", 5);
  Round(kJanuary + 7200);
  EXPECT_EQ(Table(two),
            (std::vector<std::string>{"Ann@The Loopback BBS=25", "Hub Player@Hub BBS=5"}));
}

TEST_F(LeagueFilesTest, BadPacketsGoToBadWithAReportAndTheRestAreTaken) {
  Play(one, "2027-01", "Ann", 10);
  SendLeagueScores(one.dir, one.config, kJanuary);
  Carry(one, hub);
  std::string good = Slurp(hub.in + "/ktl_21-1-101-0_" + kFirst + ".lsc");
  std::string corrupt = good;
  corrupt[good.find("Ann")] = 'X';
  Spit(hub.in + "/a_corrupt.lsc", corrupt);
  Spit(hub.in + "/b_cut.lsc", good.substr(0, good.size() / 2));
  // Well-made packets (their checksums over the changed bytes) of another league and another board.
  std::string why;
  LeaguePacket otherPacket = *ParseLeaguePacket(good, why);
  otherPacket.league = "ZZZ";
  LeaguePacket strangerPacket = *ParseLeaguePacket(good, why);
  strangerPacket.from = "21:1/199@fsxnet";
  Spit(hub.in + "/c_other.lsc", FormatLeaguePacket(otherPacket));
  Spit(hub.in + "/d_stranger.lsc", FormatLeaguePacket(strangerPacket));
  LeagueReport report = Toss(hub);
  ASSERT_EQ(report.problems.size(), 4u);
  EXPECT_NE(report.problems[0].find("(bad checksum)"), std::string::npos) << report.problems[0];
  EXPECT_NE(report.problems[1].find("(cut short)"), std::string::npos) << report.problems[1];
  EXPECT_NE(report.problems[2].find("of the league ZZZ"), std::string::npos);
  EXPECT_NE(report.problems[3].find("not one of the members"), std::string::npos);
  for (const char* name : {"a_corrupt.lsc", "b_cut.lsc", "c_other.lsc", "d_stranger.lsc"})
    EXPECT_TRUE(fs::exists(hub.dir + "/bad/" + name)) << name;
  EXPECT_TRUE(fs::is_empty(hub.in));
  EXPECT_EQ(Table(hub), (std::vector<std::string>{"Ann@The Loopback BBS=10"}));
}

TEST_F(LeagueFilesTest, AMemberOfflineForRoundsCatchesUpWithOnePoll) {
  Play(one, "2027-01", "Ann", 10);
  Play(two, "2027-01", "Bo", 5);
  SendLeagueScores(one.dir, one.config, kJanuary);
  Carry(one, hub);
  Toss(hub);
  // Member two is offline for a week of rounds: its held standings are replaced, not piled up.
  for (int day = 1; day <= 7; ++day) {
    Play(one, "2027-01", "Ann", 10 + day);
    SendLeagueScores(one.dir, one.config, kJanuary + day * 86400);
    Carry(one, hub);
    Toss(hub, kJanuary + day * 86400);
  }
  std::string hold = hub.out + "/00010066.hlo";
  EXPECT_EQ(ParseFlowFile(Slurp(hold)).size(), 1u);
  size_t queuedFiles = 0;
  for (const auto& entry : fs::directory_iterator(hub.out))
    queuedFiles += entry.path().extension() == ".lst";
  EXPECT_EQ(queuedFiles, 2u);  // the newest for each member
  // Back online: two's scores reach the hub (whose queue grew meanwhile) and one poll brings all.
  SendLeagueScores(two.dir, two.config, kJanuary + 8 * 86400);
  Carry(two, hub);
  Toss(hub, kJanuary + 8 * 86400);
  Carry(hub, two);
  Toss(two);
  EXPECT_EQ(Table(two),
            (std::vector<std::string>{"Ann@The Loopback BBS=17", "Bo@Caf\xC3\xA9 BBS=5"}));
}

TEST_F(LeagueFilesTest, AHubThatIsDownLosesNothingAndANewMonthKeepsLastMonthsWinners) {
  Play(one, "2027-01", "Ann", 10);
  SendLeagueScores(one.dir, one.config, kJanuary);
  Play(one, "2027-01", "Bo", 20);
  SendLeagueScores(one.dir, one.config, kJanuary + 3600);
  // The hub never called: the newer packet supersedes the older in the outbound.
  EXPECT_EQ(ParseFlowFile(Slurp(one.out + "/00010064.flo")).size(), 1u);
  Play(one, "2027-02", "Cy", 7);
  Round(kJanuary + 31 * 86400, "2027-02");
  EXPECT_EQ(Table(one), (std::vector<std::string>{"Cy@The Loopback BBS=7"}));
  std::string winners = Slurp(one.dir + "/LEAGUEW.BLT");
  EXPECT_NE(winners.find("Last Month's Winners: January 2027"), std::string::npos);
  EXPECT_LT(winners.find("Bo"), winners.find("Ann"));
  EXPECT_TRUE(fs::exists(one.dir + "/LEAGUEWG.BLT"));
}

TEST_F(LeagueFilesTest, ASendStoppedMidwayLeavesNothingThatDoublesAScore) {
  Play(one, "2027-01", "Ann", 10);
  // A send stopped after writing its packet but before the flow file: a packet of its own that no
  // flow file lists, and its busy flag, whose process is gone.
  Spit(one.out + "/ktl_21-1-101-0_9.lsc", "half");
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  Spit(one.out + "/00010064.bsy", std::to_string(gone) + "\n");
  SendLeagueScores(one.dir, one.config, kJanuary);
  std::vector<FlowLine> lines = ParseFlowFile(Slurp(one.out + "/00010064.flo"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].path, one.out + "/ktl_21-1-101-0_" + kFirst + ".lsc");
  EXPECT_FALSE(fs::exists(one.out + "/ktl_21-1-101-0_9.lsc"));
  EXPECT_FALSE(fs::exists(one.out + "/00010064.bsy"));
  // Stopped after the flow file but before the state: the next send sends the same scores again
  // under a new number, which the hub takes in place of the first.
  std::string state = Slurp(one.dir + "/LEAGUE.STA");
  state.replace(state.find("sent-revision 1"), 15, "sent-revision 0");
  Spit(one.dir + "/LEAGUE.STA", state);
  SendLeagueScores(one.dir, one.config, kJanuary);
  Carry(one, hub);
  Toss(hub);
  EXPECT_EQ(Table(hub), (std::vector<std::string>{"Ann@The Loopback BBS=10"}));
}

TEST_F(LeagueFilesTest, DeliverNormalQueuesTheStandingsAsNormalMail) {
  hub.config.deliverHold = false;
  Play(one, "2027-01", "Ann", 10);
  SendLeagueScores(one.dir, one.config, kJanuary);
  Carry(one, hub);
  Toss(hub);
  EXPECT_TRUE(fs::exists(hub.out + "/00010065.flo"));
  EXPECT_TRUE(fs::exists(hub.out + "/00010066.flo"));
  EXPECT_FALSE(fs::exists(hub.out + "/00010065.hlo"));
}

TEST_F(LeagueFilesTest, ATossWaitsWhileAnotherHoldsTheLeaguesLock) {
  Play(one, "2027-01", "Ann", 10);
  SendLeagueScores(one.dir, one.config, kJanuary);
  Carry(one, hub);
  std::atomic<bool> tossed{false};
  std::thread second;
  {
    LeagueLock first(LeaguePaths(hub.dir).lock, 1);
    second = std::thread([&] {
      Toss(hub);
      tossed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(tossed);
    EXPECT_FALSE(fs::is_empty(hub.in));
  }
  second.join();
  EXPECT_TRUE(tossed);
  EXPECT_EQ(Table(hub), (std::vector<std::string>{"Ann@The Loopback BBS=10"}));
}

TEST_F(LeagueFilesTest, ConfigurationFoldersMustExist) {
  Spit(one.dir + "/LEAGUE.CFG", Slurp(one.dir + "/LEAGUE.CFG") + "bulletins = " + root + "/none\n");
  fs::remove_all(one.in);
  std::vector<std::string> problems;
  EXPECT_FALSE(LoadLeagueConfig(one.dir, problems));
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0], "line 6: inbound " + one.in + " is not a folder that exists");
  EXPECT_EQ(problems[1].substr(0, 18), "line 8: bulletins ");
}

class LeagueDoorTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    door.identity.title = "KELVAR TRIVIA ";
    door.identity.shortName = "QUIZMO1";
    door.ctx.fullName = "JOHN DOE";
    machine.SetNow(2027, 1, 3, 10, 11, 12);
  }
  Trivia trivia{door};
};

TEST_F(LeagueDoorTest, TheGameEndQueuesTheMonthScoreOnlyWithLeagueCfg) {
  Run([&] { trivia.UpdateTopTen(42); });
  EXPECT_FALSE(Exists("LEAGUE.QUE"));
  WriteFile("LEAGUE.CFG", "league = KTL\n");
  Run([&] { trivia.UpdateTopTen(42); });
  Run([&] { trivia.UpdateTopTen(50); });
  LeagueQueue queue = ParseLeagueQueue(ReadFile("LEAGUE.QUE"));
  ASSERT_EQ(queue.months["2027-01"].size(), 1u);
  EXPECT_EQ(queue.months["2027-01"][0], (ScoreEntry{50, "John Doe"}));
}
