#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <new>
#include <string>

#include "core/error_text.h"
#include "core/local_date_time.h"
#include "core/process_end.h"
#include "core/text_screen.h"
#include "door/door.h"
#include "support/connected_caller.h"
#include "support/door_test.h"
#include "support/screen_text.h"

namespace {

class ErrorTrapTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    machine.SetNow(1994, 12, 21, 10, 11, 12);
  }
  void OpenCallerLine() {
    ASSERT_TRUE(ConnectCaller(door, {.ansi = false, .color = false, .localDisplay = false}));
  }
};

TEST_F(ErrorTrapTest, LogLineCarriesNumberLabelDateAndTime) {
  struct Case {
    int number, label;
    std::string line;
  } cases[] = {
      {53, 20, "Tessel: ERROR #  53  in Line 20  ON 12-21-1994 AT 10:11:12"},
      {61, 0, "Tessel: ERROR #  61  in Line 0  ON 12-21-1994 AT 10:11:12"},
      {63, -7, "Tessel: ERROR #  63  in Line-7  ON 12-21-1994 AT 10:11:12"},
      {8, 99, "Tessel: ERROR #  8  in Line 99  ON 12-21-1994 AT 10:11:12"},
      {-1, 32767, "Tessel: ERROR # -1  in Line 32767  ON 12-21-1994 AT 10:11:12"},
  };
  const LocalDateTime at{1994, 12, 21, 10, 11, 12};
  for (const Case& c : cases) EXPECT_EQ(ErrorLogLine(c.number, c.label, at), c.line);
  EXPECT_EQ(ErrorLogLine(1, 1, {2001, 3, 4, 5, 6, 7}),
            "Tessel: ERROR #  1  in Line 1  ON 03-04-2001 AT 05:06:07");
}

TEST_F(ErrorTrapTest, ErrorTextsFollowTheFixedList) {
  struct Case {
    int number;
    const char* text;
  } cases[] = {
      {1, "NEXT without FOR"},   {11, "Division by Zero"},  {24, "Device Timeout"},
      {53, "File not found"},    {61, "Disk Full"},         {62, "Input Past End"},
      {63, "Bad record number"}, {70, "Permission denied"}, {75, "Path/File access error"},
      {76, "Path not found"},    {8, "Undefined error"},    {99, "Undefined error"},
      {0, "Undefined error"},    {-53, "Undefined error"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorText(c.number), c.text) << c.number;
}

TEST_F(ErrorTrapTest, BannerAppearsOnTheLocalScreenOnlyAndTheProcessEndsFatally) {
  OpenCallerLine();
  door.terminal.localDisplay = false;
  door.terminal.screen.At(3, 5) = Cell{'x', 7};
  door.terminal.screen.At(24, 1) = Cell{'3', 0x4E};
  int64_t start = machine.ElapsedMicros();

  EXPECT_EQ(Run([&] { door.ErrorTrap(kFileNotFound, DoorLabel::kReadCallinfoBbs); }),
            kFatalExitCode);

  EXPECT_EQ(machine.sent, "");
  EXPECT_TRUE(door.terminal.localDisplay);
  EXPECT_EQ(machine.beeps, 1);
  EXPECT_EQ(machine.lineCloses, 1);
  EXPECT_FALSE(door.terminal.port.IsOpen());
  EXPECT_GE(machine.ElapsedMicros() - start, 2'000'000);
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 3), "");
  EXPECT_EQ(door.terminal.screen.At(24, 1), (Cell{'3', 0x4E}));
  EXPECT_EQ(door.terminal.screen.At(8, 20), (Cell{'#', 207}));
  const std::string message = "File not found  Aborting.......";
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 20), std::string(19, ' ') + message);
  EXPECT_EQ(door.terminal.screen.At(20, 20).attr, 0x8C);
  EXPECT_EQ(door.terminal.screen.At(20, 33).attr, 0x8C);
  EXPECT_EQ(door.terminal.screen.At(20, 34).attr, 0x0F);
  EXPECT_EQ(ReadFile("TESSEL.ERR"),
            "Tessel: ERROR #  53  in Line 20  ON 12-21-1994 AT 10:11:14\r\n");
}

TEST_F(ErrorTrapTest, SuccessiveFatalRunsAppendToTheLog) {
  WriteFile("TESSEL.ERR", "earlier\r\n");
  EXPECT_EQ(Run([&] { door.ErrorTrap(99, DoorLabel{-3}); }), kFatalExitCode);
  EXPECT_EQ(Run([&] { door.ErrorTrap(kDiskFull, DoorLabel::kNone); }), kFatalExitCode);
  EXPECT_EQ(ReadFile("TESSEL.ERR"),
            "earlier\r\n"
            "Tessel: ERROR #  99  in Line-3  ON 12-21-1994 AT 10:11:14\r\n"
            "Tessel: ERROR #  61  in Line 0  ON 12-21-1994 AT 10:11:16\r\n");
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 20),
            std::string(19, ' ') + "Disk Full  Aborting.......");
}

TEST_F(ErrorTrapTest, ALogThatCannotBeWrittenStillEndsTheProcess) {
  mkdir((dir + "/TESSEL.ERR").c_str(), 0755);
  EXPECT_EQ(Run([&] { door.ErrorTrap(kDeviceIoError, DoorLabel{1}); }), kFatalExitCode);
}

TEST_F(ErrorTrapTest, ACarrierDropDuringTheBannerDoesNotTakeOver) {
  OpenCallerLine();
  door.terminal.port.SetCarrierLossHandler([] { throw ProcessEnd{77}; });
  door.terminal.port.ArmCarrierLoss();
  machine.DropCarrier(0.5);
  EXPECT_EQ(Run([&] { door.ErrorTrap(kDeviceIoError, DoorLabel{1}); }), kFatalExitCode);
  EXPECT_TRUE(Exists("TESSEL.ERR"));
}

TEST_F(ErrorTrapTest, RunGuardedTurnsEndsAndFileErrorsIntoExitCodes) {
  door.errorTrap.label = DoorLabel::kNone;
  EXPECT_EQ(Run([&] {}), 0);
  EXPECT_EQ(Run([&] { throw ProcessEnd{0}; }), 0);
  EXPECT_EQ(Run([&] { throw ProcessEnd{3}; }), 3);
  EXPECT_FALSE(Exists("TESSEL.ERR"));
  EXPECT_EQ(Run([&] {
              door.errorTrap.label = DoorLabel{42};
              ThrowDosError(kPathNotFound, "opening C:\\NOWHERE\\DOOR.SYS");
            }),
            kFatalExitCode);
  EXPECT_EQ(ReadFile("TESSEL.ERR"),
            "Tessel: ERROR #  76  in Line 42  ON 12-21-1994 AT 10:11:14\r\n");
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 20),
            std::string(19, ' ') + "Path not found  Aborting.......");
  // The sysop also sees what was being done and on which file.
  EXPECT_EQ(ScreenRowText(door.terminal.screen, 22), "opening C:\\NOWHERE\\DOOR.SYS");
}

TEST_F(ErrorTrapTest, AnyOtherExceptionEndsLikeAFatalErrorWithTheLineGivenBack) {
  const struct {
    const char* what;
    std::function<void()> fails;
    const char* text;
    const char* detail;
    const char* logged;
  } cases[] = {
      {"out of memory", [] { throw std::bad_alloc(); }, "Out of Memory", "",
       "Tessel: ERROR #  7  in Line 30  ON 12-21-1994 AT 10:11:14\r\n"},
      {"a library error", [] { (void)std::string("abc").at(5); }, "Illegal Function Call",
       "basic_string::at", "Tessel: ERROR #  5  in Line 30  ON 12-21-1994 AT 10:11:14\r\n"},
      {"no exception type at all", [] { throw 42; }, "Illegal Function Call", "",
       "Tessel: ERROR #  5  in Line 30  ON 12-21-1994 AT 10:11:14\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((dir + "/TESSEL.ERR").c_str());
    machine.SetNow(1994, 12, 21, 10, 11, 12);
    machine.TakeSent();
    OpenCallerLine();
    int closes = machine.lineCloses;
    door.errorTrap.label = DoorLabel::kReadDoorSys;
    EXPECT_EQ(Run(c.fails), kFatalExitCode);
    EXPECT_EQ(ReadFile("TESSEL.ERR"), c.logged);
    EXPECT_EQ(ScreenRowText(door.terminal.screen, 20),
              std::string(19, ' ') + c.text + "  Aborting.......");
    // What the exception said is shown to the sysop under the banner.
    EXPECT_EQ(ScreenRowText(door.terminal.screen, 22).substr(0, std::string(c.detail).size()),
              c.detail);
    if (*c.detail == '\0') {
      EXPECT_EQ(ScreenRowText(door.terminal.screen, 22), "");
    }
    EXPECT_EQ(door.terminal.screen.At(8, 20), (Cell{'#', 207}));
    EXPECT_EQ(machine.sent, "");
    EXPECT_EQ(machine.lineCloses, closes + 1);
    EXPECT_FALSE(door.terminal.port.IsOpen());
  }
}

}  // namespace
