#include "line/telnet_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/memory_line.h"

using namespace std::string_literals;

namespace {

const std::string kIac = "\xff";
const std::string kOffers = "\xff\xfb\x01\xff\xfb\x03";  // WILL ECHO, WILL SUPPRESS-GO-AHEAD

struct Transcript {
  const char* what;
  std::string in;       // bytes from the caller's side
  std::string data;     // what the door reads
  std::string replies;  // what the door answers on the line
};

const Transcript kTranscripts[] = {
    {"plain bytes", "abc\x80z", "abc\x80z", ""},
    {"IAC IAC is a data byte 255",
     "a\xff\xff"
     "b",
     "a\xff"
     "b",
     ""},
    {"commands without an option are dropped",
     "a\xff\xf1"
     "b\xff\xf9"
     "c",
     "abc", ""},
    {"CR NUL is Enter", "A\r\0B"s, "A\rB", ""},
    {"CR LF is Enter", "A\r\nB", "A\rB", ""},
    {"CR CR LF", "\r\r\n", "\r\r", ""},
    {"a lone LF stays", "A\nB", "A\nB", ""},
    {"a subnegotiation is taken out",
     "a\xff\xfa\x18\x00xterm\xff\xf0"
     "b"s,
     "ab", ""},
    {"IAC IAC inside a subnegotiation", "\xff\xfa\x18\xff\xff\xff\xf0z", "z", ""},
    {"the caller's window size",
     "\xff\xfb\x1f\xff\xfa\x1f\x00\x84\x00\x32\xff\xf0"
     "k"s,
     "k", "\xff\xfd\x1f"},
    {"confirmations of the door's offers are not answered", "\xff\xfd\x01\xff\xfd\x03", "", ""},
    {"BINARY is accepted both ways", "\xff\xfd\x00\xff\xfb\x00"s, "", "\xff\xfb\x00\xff\xfd\x00"s},
    {"other options are refused", "\xff\xfd\x18\xff\xfb\x05", "", "\xff\xfc\x18\xff\xfe\x05"},
    {"a refused option asked again is refused again", "\xff\xfd\x18\xff\xfd\x18", "",
     "\xff\xfc\x18\xff\xfc\x18"},
    {"DONT ECHO turns the door's echo off once", "\xff\xfe\x01\xff\xfe\x01", "", "\xff\xfc\x01"},
    {"WONT of an option never on is not answered", "\xff\xfc\x1f", "", ""},
};

// The transcript with the caller's bytes split into two reads at every point.
TEST(TelnetFilter, TranscriptsInEverySplitAcrossTwoReads) {
  for (const Transcript& t : kTranscripts) {
    for (size_t split = 0; split <= t.in.size(); ++split) {
      MemoryLineState state;
      TelnetFilter filter(std::make_unique<MemoryLine>(state));
      EXPECT_EQ(state.written, kOffers) << t.what;
      state.written.clear();
      std::string data;
      char buffer[64];
      state.chunks.push_back(t.in.substr(0, split));
      long n = filter.Read(buffer, sizeof buffer);
      ASSERT_GE(n, 0) << t.what;
      data.append(buffer, static_cast<size_t>(n));
      state.chunks.push_back(t.in.substr(split));
      data += ReadAll(filter);
      EXPECT_EQ(data, t.data) << t.what << " split at " << split;
      EXPECT_EQ(state.written, t.replies) << t.what << " split at " << split;
    }
  }
}

TEST(TelnetFilter, TheWindowSizeIsKept) {
  MemoryLineState state;
  TelnetFilter filter(std::make_unique<MemoryLine>(state));
  EXPECT_FALSE(filter.windowSize());
  state.chunks.push_back("\xff\xfb\x1f\xff\xfa\x1f\x00\x84\x00\x32\xff\xf0"s);
  ReadAll(filter);
  ASSERT_TRUE(filter.windowSize());
  EXPECT_EQ(filter.windowSize()->columns, 132);
  EXPECT_EQ(filter.windowSize()->rows, 50);
  // A window of 255 columns has its 255 doubled inside the subnegotiation.
  state.chunks.push_back("\xff\xfa\x1f\x00\xff\xff\x00\x19\xff\xf0"s);
  ReadAll(filter);
  EXPECT_EQ(filter.windowSize()->columns, 255);
  EXPECT_EQ(filter.windowSize()->rows, 25);
}

TEST(TelnetFilter, AByte255GoesOutDoubled) {
  MemoryLineState state;
  TelnetFilter filter(std::make_unique<MemoryLine>(state));
  state.written.clear();
  EXPECT_TRUE(
      filter.Write("a\xff"
                   "b\xff\xff"));
  EXPECT_EQ(state.written,
            "a\xff\xff"
            "b\xff\xff\xff\xff");
  EXPECT_TRUE(filter.Write("plain"));
  EXPECT_EQ(state.written,
            "a\xff\xff"
            "b\xff\xff\xff\xffplain");
}

// A purge loses the caller's data but still answers what was asked, and a command cut by the
// purge's end goes on being read as one.
TEST(TelnetFilter, APurgeDropsDataButKeepsTheConversation) {
  MemoryLineState state;
  TelnetFilter filter(std::make_unique<MemoryLine>(state));
  state.written.clear();
  state.chunks.push_back("typed\xff\xfd\x18\xff");
  filter.Purge();
  EXPECT_EQ(state.written, "\xff\xfc\x18");
  state.chunks.push_back(
      "\xff"
      "ok");
  EXPECT_EQ(ReadAll(filter),
            "\xff"
            "ok");
}

// Reads that bring only commands are followed by the next one: nothing read means nothing waits.
TEST(TelnetFilter, OneReadGoesPastReadsOfCommandsOnly) {
  MemoryLineState state;
  TelnetFilter filter(std::make_unique<MemoryLine>(state));
  state.chunks = {"\xff\xfd\x18", "\xff\xfb\x05", "x"};
  char buffer[8];
  ASSERT_EQ(filter.Read(buffer, sizeof buffer), 1);
  EXPECT_EQ(buffer[0], 'x');
}

// A caller who sends nothing but commands (a subnegotiation that never ends) cannot keep a read
// going: each pass reads a few blocks and gives nothing, and the data after the flood comes.
TEST(TelnetFilter, AFloodOfCommandsEndsEachReadPassSoon) {
  MemoryLineState state;
  TelnetFilter filter(std::make_unique<MemoryLine>(state));
  state.chunks.push_back("\xff\xfa\x18");
  for (int block = 0; block < 40; ++block) state.chunks.push_back(std::string(4096, 'x'));
  state.chunks.push_back(
      "\xff\xf0"
      "A");
  char buffer[4096];
  long got = 0;
  int passes = 0;
  for (; got == 0 && passes < 100; ++passes) {
    int readsBefore = state.reads;
    got = filter.Read(buffer, sizeof buffer);
    EXPECT_LE(state.reads - readsBefore, 4) << "pass " << passes;
  }
  ASSERT_EQ(got, 1);
  EXPECT_EQ(buffer[0], 'A');
  EXPECT_GT(passes, 10);
}

TEST(TelnetFilter, AHangUpIsPassedOn) {
  MemoryLineState state;
  TelnetFilter filter(std::make_unique<MemoryLine>(state));
  state.hungUp = true;
  char buffer[8];
  EXPECT_EQ(filter.Read(buffer, sizeof buffer), -1);
  EXPECT_FALSE(filter.CarrierPresent());
  EXPECT_FALSE(filter.Write("x"));
}

}  // namespace
