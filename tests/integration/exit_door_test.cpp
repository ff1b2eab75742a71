#include <gtest/gtest.h>

#include <string>

#include "core/process_end.h"
#include "core/text_screen.h"
#include "door/door.h"
#include "dropfile/door_context.h"
#include "support/connected_caller.h"
#include "support/door_test.h"
#include "support/drop_fixtures.h"

namespace {

const std::string R = "\x1b[0m";
const std::string kYellowOnBlack = "\x1b[1;33;40m";
const std::string kLightRedOnBlack = "\x1b[1;31;40m";
const std::string kLightCyanOnBlack = "\x1b[1;36;40m";
const std::string kLightMagentaOnBlack = "\x1b[1;35;40m";
const std::string kWhiteOnBlack = "\x1b[1;37;40m";

// The text of a row of the session's local screen, 80 characters.
std::string Row(const Door& session, int row) {
  std::string text;
  for (int col = 1; col <= TextScreen::kCols; ++col)
    text += char(session.terminal.screen.At(row, col).ch);
  return text;
}

class ExitDoorTest : public DoorTest {
 protected:
  // A remote caller on an open line, the cursor at the top left.
  void RemoteCall(Door& session) {
    session.SetCommandTail("DOOR.CFG");
    session.ctx.bbsName = "  Kelvar BBS ";
    ConnectCaller(session, {.ansi = false, .standardIo = false, .recordOpened = true});
  }
  // A DOOR.SYS call that has been read.
  void DoorSysCall(Door& session) {
    RemoteCall(session);
    CopyFixture("dropfiles/door.sys", "DOOR.SYS");
    session.ctx.dropFilePath = "DOOR.SYS";
    ASSERT_EQ(Run(session, [&] { session.ReadDropFile(DropFileKind::DoorSys); }), 0);
    session.terminal.isLocal = false;
  }
  static int Exit(Door& session, Goodbye goodbye) {
    return Run(session, [&] { session.ExitDoor(goodbye); });
  }
};

TEST_F(ExitDoorTest, GoodbyeLinesAreCentredForEveryTitleLength) {
  const std::string t13 = "KELVAR TRIVIA";
  const std::string t14 = "KELVAR TRIVIA ";
  const std::string t15 = "KELVAR TRIVIA!!";
  const std::string t70(70, 'T');
  const std::string plainBbs =
      std::string(22, ' ') + "Please wait while Kelvar BBS reloads." + " \r\n";
  const std::string ansiBbs = "\x1b[4;21f" + kLightCyanOnBlack + "Please wait while " + R +
                              kLightMagentaOnBlack + "Kelvar BBS" + R + kLightCyanOnBlack +
                              " reloads." + R + "\x1b[4;58f" + kWhiteOnBlack + " " + R + "\r\n";
  auto ansiTitle = [&](int col, const std::string& title) {
    return "\x1b[2;" + std::to_string(col) + "f" + kYellowOnBlack + "Thank you for using " + R +
           kLightRedOnBlack + title + R + kYellowOnBlack + R + "\r\n";
  };
  const struct {
    std::string title;
    bool ansi;
    std::string sent;
  } cases[] = {
      // Measures 33, 34, 35: 23.5 gives 24 spaces, 23 gives 23, 22.5 gives 22.
      {t13, false, std::string(24, ' ') + "Thank you for using " + t13 + "\r\n"},
      {t14, false, std::string(23, ' ') + "Thank you for using " + t14 + "\r\n"},
      {t15, false, std::string(22, ' ') + "Thank you for using " + t15 + "\r\n"},
      // The measure is capped at 78; the title itself is not cut.
      {t70, false, " Thank you for using " + t70 + "\r\n"},
      {t13, true, ansiTitle(23, t13)},
      {t14, true, ansiTitle(23, t14)},
      {t15, true, ansiTitle(22, t15)},
      {t70, true, ansiTitle(1, t70)},
  };
  for (const auto& c : cases) {
    Door session(machine, Setup());
    RemoteCall(session);
    session.identity.title = c.title;
    session.terminal.ansiDetected = c.ansi;
    session.ctx.dropFileKind = DropFileKind::GtuserBbs;
    machine.sent.clear();
    EXPECT_EQ(Exit(session, Goodbye::kShow), 0);
    EXPECT_EQ(machine.sent, "\r\n" + c.sent + "\r\n" + (c.ansi ? ansiBbs : plainBbs))
        << c.title.size() << (c.ansi ? " ansi" : " plain");
  }
  EXPECT_EQ(machine.lineCloses, 8);
}

TEST_F(ExitDoorTest, TheDropFileIsWrittenBackAfterTheGoodbye) {
  DoorSysCall(door);
  drop_test::TenMinuteVisit(door.ctx);
  EXPECT_EQ(Exit(door, Goodbye::kShow), 0);
  EXPECT_EQ(ReadFile("DOOR.SYS"), drop_test::Fixture("dropfiles/door.golden"));
  EXPECT_NE(machine.sent.find("Thank you for using"), std::string::npos);
  EXPECT_EQ(machine.lineCloses, 1);
}

TEST_F(ExitDoorTest, CarrierLossWritesTheDropFileWithoutGoodbye) {
  DoorSysCall(door);
  door.ctx.securityLevel = 77;
  door.terminal.port.SetCarrierLossHandler([&] { door.CarrierLost(); });
  door.terminal.port.ArmCarrierLoss();
  machine.DropCarrier();
  int exitCode = Run([&] {
    door.terminal.port.DataAvailable();
    ADD_FAILURE() << "the carrier loss went unnoticed";
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(drop_test::Lines(ReadFile("DOOR.SYS"))[14], "77");
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(ScreenRow(row).find("Thank you"), std::string::npos) << row;
}

TEST_F(ExitDoorTest, ALineThatDropsDuringTheGoodbyeRaisesNoSecondExit) {
  DoorSysCall(door);
  drop_test::TenMinuteVisit(door.ctx);
  door.terminal.port.SetCarrierLossHandler([] { throw ProcessEnd{9}; });
  door.terminal.port.ArmCarrierLoss();
  machine.DropCarrier();
  EXPECT_EQ(Exit(door, Goodbye::kShow), 0);
  EXPECT_EQ(ReadFile("DOOR.SYS"), drop_test::Fixture("dropfiles/door.golden"));
}

TEST_F(ExitDoorTest, LocalOnTheCommandLineWritesNothing) {
  const struct {
    std::string tail;
    bool local;
  } cases[] = {
      {"LOCAL", true},
      {"DOOR.CFG LOCAL", true},
      {"/USR/LOCAL/BBS/DOOR.CFG", false},
  };
  for (const auto& c : cases) {
    Door session(machine, Setup());
    DoorSysCall(session);
    session.ctx.securityLevel = 77;
    session.terminal.isLocal = true;
    session.lineSetup.opened = false;
    session.SetCommandTail(c.tail);
    machine.sent.clear();
    int closes = machine.lineCloses;
    EXPECT_EQ(Exit(session, Goodbye::kShow), 0) << c.tail;
    EXPECT_EQ(ReadFile("DOOR.SYS") == drop_test::Fixture("dropfiles/door.sys"), c.local) << c.tail;
    EXPECT_EQ(Row(session, 2).rfind("Returning you to DOS", 0) == 0, c.local) << c.tail;
    EXPECT_EQ(machine.sent, "") << c.tail;
    // A line start-up did not open is not given back by the exit.
    EXPECT_EQ(machine.lineCloses, closes) << c.tail;
  }
}

TEST_F(ExitDoorTest, WithoutADropFileTheSysopSeesTheErrorNotice) {
  const struct {
    int kind;
    bool notice;
  } cases[] = {
      {0, true},
      {12, true},
      // 5 is no kind: a record holding it has no drop file to write back.
      {5, true},
      {static_cast<int>(DropFileKind::GtuserBbs), false},
      // No BBS reads DOOR32.SYS back: it stays as the BBS wrote it.
      {static_cast<int>(DropFileKind::Door32Sys), false},
  };
  for (const auto& c : cases) {
    Door session(machine, Setup());
    RemoteCall(session);
    session.ctx.dropFileKind = static_cast<DropFileKind>(c.kind);
    double before = machine.ElapsedSeconds();
    EXPECT_EQ(Exit(session, Goodbye::kSkip), 0) << c.kind;
    bool shown = Row(session, 20).substr(19, 27) == "Error writing System File!!";
    EXPECT_EQ(shown, c.notice) << c.kind;
    EXPECT_EQ(Row(session, 8).find('#') != std::string::npos, c.notice) << c.kind;
    EXPECT_NEAR(machine.ElapsedSeconds() - before, c.notice ? 3.96 : 0, 0.05) << c.kind;
  }
}

}  // namespace
