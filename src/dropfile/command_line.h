// The command tail and its switches. The configuration file name is the first blank-separated
// word; the switches are looked for only in the tail after it (so a path such as
// /usr/local/bbs/door.cfg selects nothing), except that a first word of exactly "LOCAL" selects
// local mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The tail as DOS hands it over from the program's arguments: joined by blanks, upper-cased,
// leading blanks removed.
std::string CommandTailOf(int argc, const char* const* argv);
// The same for a tail given as one text.
std::string CommandTailOf(std::string_view text);

// The configuration file name: everything before the first blank.
std::string TailConfigFile(const std::string& tail);
// The tail after the configuration file name.
std::string TailSwitches(const std::string& tail);
// Local mode ("LOCAL").
bool TailSelectsLocal(const std::string& tail);
// The standard-I/O line ("/FD").
bool TailSelectsFossil(const std::string& tail);
// The interrupt line for the directly driven UART, only when the switches contain "/" or "*":
// with "%IRQ%" the number in irqVariable (the environment variable IRQ), else the number formed by
// the two characters after the first "/" of the switches. 0 otherwise (the port's default).
int16_t TailIrq(const std::string& tail, const std::string& irqVariable);

// The door's own options after the configuration file name, for BBSes that pass the drop file
// and node as arguments and for today's lines. They are read from the arguments as given, so a
// path keeps its own case and may hold blanks: "--dropfile PATH" in place of configuration line
// 1, "--node N" (the node number, and the value of a "%NODE%" in configuration line 1),
// "--connect PORT" (the line is a connection to 127.0.0.1:PORT), "--dir DIR" (the door directory,
// for a BBS that cannot start the door in it), and the switches "/TELNET" and
// "/RAW" (telnet on the line or not, whatever the line is), "/UTF8" and "/CP437" (the caller's
// character set, without asking the terminal), and "--console": the terminal the door was
// started from is the sysop's console even when the caller is on a socket (which otherwise
// leaves the door headless, offering its screen to `kelvar monitor`).
enum class TelnetChoice { kByLine, kOn, kOff };
enum class CharsetChoice { kAsk, kUtf8, kCp437 };

struct DoorOptions {
  std::string configFile;  // the command tail's first word in its own case, for reports
  std::optional<std::string> dropFile;
  std::optional<int16_t> node;
  std::optional<int> connectPort;
  std::optional<std::string> directory;
  TelnetChoice telnet = TelnetChoice::kByLine;
  CharsetChoice charset = CharsetChoice::kAsk;
  bool console = false;
  std::string problem;  // an option given without a usable value, for the error log
};

// "--dropfile", "--node", "--connect" and "--dir", in any case: the options that take a value.
bool IsOptionWithValue(std::string_view word);
// arguments[0] is the configuration file name.
DoorOptions ParseDoorOptions(const std::vector<std::string>& arguments);
// The arguments without the values of the options that take one, so that a path given to
// "--dropfile" selects no switch of the command tail ("/USR/LOCAL/..." is not "LOCAL").
std::vector<std::string> WithoutOptionValues(const std::vector<std::string>& arguments);
// The command tail of the arguments, with the options' values left out.
std::string CommandTailOfArguments(const std::vector<std::string>& arguments);
// A text split at blanks, for a tail given as one text.
std::vector<std::string> ArgumentWords(std::string_view text);
