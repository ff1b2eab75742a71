// The league's pure pieces: addresses, outbound names, flow files, LEAGUE.CFG, packets, the merge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "league/ftn_address.h"
#include "league/league_config.h"
#include "league/league_packet.h"
#include "league/league_queue.h"
#include "league/outbound_names.h"
#include "league/standings.h"

namespace {

FtnAddress Address(const std::string& text) {
  std::string why;
  std::optional<FtnAddress> address = ParseFtnAddress(text, why);
  EXPECT_TRUE(address) << text << ": " << why;
  return address.value_or(FtnAddress{});
}

LeaguePacket ScoresPacket(uint64_t sequence, const std::string& month,
                          std::vector<ScoreEntry> scores) {
  LeaguePacket packet;
  packet.league = "KTL";
  packet.from = "21:1/101@fsxnet";
  packet.sequence = sequence;
  packet.month = month;
  packet.bbs = "The Loopback BBS";
  packet.scores = std::move(scores);
  return packet;
}

}  // namespace

TEST(FtnAddress, ParsesAndFormatsFourAndFiveDimensions) {
  const std::pair<std::string, std::string> good[] = {
      {"21:1/101", "21:1/101"},
      {"21:1/101@fsxnet", "21:1/101@fsxnet"},
      {"2:5020/1042.7@FidoNet", "2:5020/1042.7@fidonet"},
      {"1:0/0.0", "1:0/0"},
  };
  for (const auto& [text, formatted] : good) EXPECT_EQ(FormatFtnAddress(Address(text)), formatted);
  for (const char* bad :
       {"", "21", "21:1", "0:1/1", "4096:1/1", "21:1/65536", "21:1/101.", "21:1/101@",
        "21:1/101@toolongdomain", "21:1/101 x", "21:-1/1", "21:1/101@fs.net"}) {
    std::string why;
    EXPECT_FALSE(ParseFtnAddress(bad, why)) << bad;
    EXPECT_NE(why.find("is not an address"), std::string::npos) << bad;
  }
  EXPECT_TRUE(SameSystem(Address("21:1/101"), Address("21:1/101@fsxnet")));
  EXPECT_FALSE(SameSystem(Address("21:1/101@agoranet"), Address("21:1/101@fsxnet")));
  EXPECT_FALSE(SameSystem(Address("21:1/101.1"), Address("21:1/101")));
}

TEST(OutboundNames, ZonesPointsAndDomainsAsTheBinkleyOutboundNamesThem) {
  struct Case {
    const char* target;
    const char* flow;
    const char* busy;
  };
  const Case cases[] = {
      {"21:1/100@fsxnet", "/spool/out/00010064.flo", "/spool/out/00010064.bsy"},
      {"21:4095/65535", "/spool/out/0fffffff.flo", "/spool/out/0fffffff.bsy"},
      {"1:229/426@fsxnet", "/spool/out.001/00e501aa.flo", "/spool/out.001/00e501aa.bsy"},
      {"21:1/100.5@fsxnet", "/spool/out/00010064.pnt/00000005.flo",
       "/spool/out/00010064.pnt/00000005.bsy"},
      {"46:1/100@agoranet", "/spool/agoranet.02e/00010064.flo", "/spool/agoranet.02e/00010064.bsy"},
  };
  FtnAddress own = Address("21:1/101@fsxnet");
  for (const Case& c : cases) {
    OutboundNode node = OutboundNodeFor("/spool/out/", own, Address(c.target));
    EXPECT_EQ(node.FlowFile(Flavour::kNormal), c.flow) << c.target;
    EXPECT_EQ(node.BusyFlag(), c.busy) << c.target;
  }
  OutboundNode hub = OutboundNodeFor("/spool/out", own, Address("21:1/100"));
  EXPECT_EQ(hub.FlowFile(Flavour::kHold), "/spool/out/00010064.hlo");
  EXPECT_EQ(hub.FlowFile(Flavour::kCrash), "/spool/out/00010064.clo");
}

TEST(FlowFile, ReadsEveryMarkAndWritesItBack) {
  std::vector<FlowLine> lines =
      ParseFlowFile("^/out/a.lsc\r\n#/out/b.pkt\n\n~/out/c\n!comment\n/out/plain\n-/out/d\n@/e");
  ASSERT_EQ(lines.size(), 7u);
  const char marks[] = {'^', '#', '~', '!', ' ', '-', '@'};
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].mark, marks[i]) << i;
  EXPECT_EQ(lines[0].path, "/out/a.lsc");
  EXPECT_EQ(lines[4].path, "/out/plain");
  EXPECT_EQ(FormatFlowFile(lines),
            "^/out/a.lsc\n#/out/b.pkt\n~/out/c\n!comment\n/out/plain\n-/out/d\n@/e\n");
}

TEST(LeagueConfigFile, ReadsAMemberAndAHub) {
  std::vector<std::string> problems;
  std::optional<LeagueConfig> member = ParseLeagueConfig(
      "# a member\nleague = ktl\naddress = 21:1/101@fsxnet\nname = The Loopback BBS  # shown\n"
      "hub = 21:1/100\nrole = member\noutbound = /spool/out\r\ninbound = /spool/in\n",
      problems);
  ASSERT_TRUE(member) << (problems.empty() ? "" : problems[0]);
  EXPECT_EQ(member->league, "KTL");
  EXPECT_EQ(member->name, "The Loopback BBS");
  EXPECT_EQ(FormatFtnAddress(member->hub), "21:1/100@fsxnet");
  EXPECT_EQ(member->inbound, "/spool/in");
  EXPECT_TRUE(member->bulletins.empty());

  std::optional<LeagueConfig> hub = ParseLeagueConfig(
      "league=KTL\naddress=21:1/100@fsxnet\nname=Hub\nhub=21:1/100@fsxnet\nrole=hub\n"
      "members=21:1/101, 21:1/102.3\ndeliver=normal\noutbound=/o\ninbound=/i\nbulletins=/b\n",
      problems);
  ASSERT_TRUE(hub) << (problems.empty() ? "" : problems[0]);
  ASSERT_EQ(hub->members.size(), 2u);
  EXPECT_EQ(FormatFtnAddress(hub->members[1]), "21:1/102.3@fsxnet");
  EXPECT_FALSE(hub->deliverHold);
  EXPECT_EQ(hub->bulletinsLine, 10);
}

TEST(LeagueConfigFile, RefusesWithTheLineAndWhatIsWrong) {
  const std::string member =
      "league = KTL\naddress = 21:1/101@fsxnet\nname = B\nhub = 21:1/100\nrole = member\n"
      "outbound = /o\ninbound = /i\n";
  const std::pair<std::string, std::string> cases[] = {
      {member + "colour = red\n", "line 8: \"colour\" is not a league setting"},
      {member + "just words\n", "line 8: \"just words\" is not \"key = value\""},
      {member + "league = XYZ\n", "line 8: league is set again (first on line 1)"},
      {member + "members = 21:1/102\n", "line 8: members is the hub's setting only"},
      {member + "deliver = hold\n", "line 8: deliver is the hub's setting only"},
      {"league = KTL!\n" + member.substr(13), "line 1: the league's tag must be 1-8 letters"},
      {"league = KTL\naddress = 21:1:101\n" + member.substr(38), "line 2: \"21:1:101\" is not"},
      {member.substr(0, member.size() - 14), "LEAGUE.CFG has no inbound setting"},
      {"league = KTL\naddress = 21:1/101\nname = B\nhub = 21:1/101\nrole = member\n"
       "outbound = /o\ninbound = /i\n",
       "line 4: a member's hub is another board"},
      {"league = KTL\naddress = 21:1/100\nname = B\nhub = 21:1/101\nrole = hub\n"
       "members = 21:1/102\noutbound = /o\ninbound = /i\n",
       "line 4: a hub names itself"},
      {"league = KTL\naddress = 21:1/100\nname = B\nhub = 21:1/100\nrole = hub\n"
       "outbound = /o\ninbound = /i\n",
       "LEAGUE.CFG has no members setting"},
      {member + "role = boss\n", "line 8: role is set again"},
  };
  for (const auto& [text, expected] : cases) {
    std::vector<std::string> problems;
    EXPECT_FALSE(ParseLeagueConfig(text, problems)) << expected;
    ASSERT_FALSE(problems.empty()) << expected;
    EXPECT_EQ(problems[0].substr(0, expected.size()), expected);
  }
}

TEST(LeaguePacketFormat, RoundTripsScoresAndStandingsInUtf8) {
  LeaguePacket scores = ScoresPacket(7, "2027-01", {{120, "Ann Ex\xC3\xA4mple"}, {-5, "Bo"}});
  std::string why;
  std::optional<LeaguePacket> back = ParseLeaguePacket(FormatLeaguePacket(scores), why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(*back, scores);

  LeaguePacket standings = ScoresPacket(3, "2027-02", {});
  standings.kind = PacketKind::kStandings;
  standings.rows = {{"2027-02", 50, "21:1/101@fsxnet", "The Loopback BBS", "Ann"},
                    {"2027-01", 9, "21:1/102@fsxnet", "Caf\xC3\xA9 BBS", "Bo Z"}};
  back = ParseLeaguePacket(FormatLeaguePacket(standings), why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(*back, standings);
}

TEST(LeaguePacketFormat, NamesTravelCleaned) {
  LeaguePacket scores =
      ScoresPacket(1, "2027-01", {{1, "Tab\there\x01"}, {2, std::string("\x84rger")}});
  std::string why;
  std::optional<LeaguePacket> back = ParseLeaguePacket(FormatLeaguePacket(scores), why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->scores[0].name, "Tab here");
  EXPECT_EQ(back->scores[1].name, "\xC3\xA4rger");  // CP437 0x84 is a-umlaut
  EXPECT_EQ(TravellingName(std::string(80, 'x')).size(), kMaxLeagueNameBytes);
}

TEST(LeaguePacketFormat, RefusesDamagedPackets) {
  const std::string good =
      FormatLeaguePacket(ScoresPacket(7, "2027-01", {{120, "Ann"}, {9, "Bo"}}));
  std::string flipped = good;
  flipped[good.find("120")] = '9';
  std::string newer = good;
  newer.replace(0, 15, "KELVAR LEAGUE 2");
  std::string huge = good;
  huge.replace(huge.find("count 2"), 7, "count 999999999");
  const std::pair<std::string, std::string> cases[] = {
      {good.substr(0, good.size() - 1), "cut short"},
      {good.substr(0, good.find("score 9")), "cut short"},
      {good.substr(0, 30), "cut short"},
      {flipped, "bad checksum"},
      {newer, "version 2 is newer than this door's (1)"},
      {huge, "implausibly large"},
      {good + "x\n", "bytes after its end line"},
      {"PK\x03\x04", "not a league packet"},
      {std::string(kMaxLeaguePacketBytes + 1, ' '), "implausibly large"},
  };
  for (const auto& [bytes, expected] : cases) {
    std::string why;
    EXPECT_FALSE(ParseLeaguePacket(bytes, why)) << expected;
    EXPECT_EQ(why, expected);
  }
}

TEST(LeagueMerge, ANewerPacketReplacesTheMonthAndReplaysChangeNothing) {
  HubStore store;
  const std::string member = "21:1/101@fsxnet";
  EXPECT_TRUE(ApplyScores(store, member, ScoresPacket(5, "2027-01", {{10, "Ann"}}), 100));
  EXPECT_TRUE(
      ApplyScores(store, member, ScoresPacket(6, "2027-01", {{30, "Ann"}, {20, "Bo"}}), 200));
  HubStore before = store;
  // A replay and a packet that arrives after a newer one.
  EXPECT_FALSE(ApplyScores(store, member, ScoresPacket(6, "2027-01", {{99, "Ann"}}), 300));
  EXPECT_FALSE(ApplyScores(store, member, ScoresPacket(5, "2027-01", {{10, "Ann"}}), 300));
  EXPECT_EQ(store, before);
  // An older month's packet still counts for that month.
  EXPECT_TRUE(ApplyScores(store, member, ScoresPacket(4, "2026-12", {{7, "Cy"}}), 400));
  EXPECT_EQ(store.members[member].lastSequence, 6u);

  LeaguePacket other = ScoresPacket(1, "2027-01", {{20, "Al"}, {40, "Di"}});
  other.bbs = "Second BBS";
  ApplyScores(store, "21:1/102@fsxnet", other, 500);
  std::vector<StandingRow> rows = StandingsOf(store, "2027-01");
  std::vector<std::string> order;
  for (const StandingRow& row : rows) order.push_back(row.name + "@" + row.bbs);
  EXPECT_EQ(order, (std::vector<std::string>{"Di@Second BBS", "Ann@The Loopback BBS",
                                             "Al@Second BBS", "Bo@The Loopback BBS"}));
  EXPECT_EQ(Ranks(rows), (std::vector<size_t>{1, 2, 3, 3}));

  std::string why;
  std::optional<HubStore> back = ParseHubStore(FormatHubStore(store), why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(*back, store);
  EXPECT_FALSE(ParseHubStore("member x\n", why));
  PruneMonths(store, "2027-01");
  EXPECT_EQ(store.members[member].months.count("2026-12"), 0u);
}

TEST(LeagueQueueFile, KeepsTheLatestMonthScoreOfEachNameAndDropsOldMonths) {
  LeagueQueue queue;
  RecordScore(queue, "2026-11", "Old Timer", 5);
  RecordScore(queue, "2026-12", "Ann", 10);
  RecordScore(queue, "2027-01", "Ann", 10);
  RecordScore(queue, "2027-01", "ANN", 4);
  RecordScore(queue, "2027-01", "Bo", 8);
  EXPECT_EQ(queue.revision, 5u);
  EXPECT_EQ(queue.months.count("2026-11"), 0u);
  ASSERT_EQ(queue.months["2027-01"].size(), 2u);
  EXPECT_EQ(queue.months["2027-01"][0], (ScoreEntry{4, "ANN"}));
  LeagueQueue back = ParseLeagueQueue(FormatLeagueQueue(queue));
  EXPECT_EQ(back.revision, queue.revision);
  EXPECT_EQ(back.months, queue.months);
  EXPECT_EQ(PreviousMonth("2027-01"), "2026-12");
  EXPECT_EQ(PreviousMonth("2027-10"), "2027-09");
}
