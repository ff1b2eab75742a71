#include "app/program_commands.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "app/door_template.h"
#include "core/text_helpers.h"
#include "version.h"

namespace {

constexpr int kDone = 0;

void PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: kelvar CONFIGFILE [options] [switches]  serve the BBS's caller\n"
      "       kelvar LOCAL                  play the door here, the sysop the caller\n"
      "       kelvar monitor [--dir DIR] [NODE]  list headless doors, or watch NODE\n"
      "       kelvar league send|toss|show|status [--dir DIR]  the InterBBS league\n"
      "       kelvar --init DIR             lay out a new door directory in DIR\n"
      "       kelvar --help | -h            show this text\n"
      "       kelvar --version              show the version\n"
      "Run the door in its door directory. CONFIGFILE names the drop file, the BBS and\n"
      "the sysop. Options and switches, after CONFIGFILE:\n"
      "  --dropfile PATH  the drop file, in place of CONFIGFILE's line 1\n"
      "  --node N         the node number (and %NODE% in CONFIGFILE's line 1)\n"
      "  --connect PORT   the caller is a connection to 127.0.0.1:PORT\n"
      "  /FD              the caller is on standard input and output (pty, socket);\n"
      "                   else DOOR32.SYS's handle or the drop file's COM port\n"
      "  /TELNET, /RAW    telnet on the caller line or not (else by the line's kind)\n"
      "  /UTF8, /CP437    the caller's terminal is UTF-8 or CP437 (else it is asked)\n"
      "  /n, %IRQ%        the serial port's interrupt line: accepted and ignored\n"
      "See kelvar(6) and /usr/share/doc/kelvar/SYSOP.md.\n",
      out);
}

// Program texts go out through stdio: the standard streams of <iostream> would set up their
// locales at every start of the door, a fifth of its memory.
void Print(std::FILE* out, const std::string& text) {
  std::fputs(text.c_str(), out);
}

void PrintVersion() {
  std::string_view built = KELVAR_GIT_DESCRIPTION;
  std::string line = std::string("kelvar ") + KELVAR_VERSION;
  if (!built.empty()) line += " (git " + std::string(built) + ")";
  Print(stdout, line + "\n");
}

int Refuse(std::string_view problem) {
  if (!problem.empty()) Print(stderr, "kelvar: " + std::string(problem) + "\n");
  PrintUsage(stderr);
  return kUsageExitCode;
}

// Options start with "--"; a first argument starting with "-" is one too. DOS switches ("/FD")
// and the configuration file are not options.
bool IsOption(std::string_view word, bool first) {
  return word.substr(0, 2) == "--" || (first && word.substr(0, 1) == "-");
}

// The options a visit takes after the configuration file, each with a value.
bool IsVisitOption(std::string_view word) {
  std::string name = Upper(word);
  return name == "--DROPFILE" || name == "--NODE" || name == "--CONNECT";
}

}  // namespace

std::optional<int> RunProgramCommand(int argc, const char* const* argv) {
  if (argc < 2) return Refuse("");
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    if (word == "--help" || word == "-h") {
      PrintUsage(stdout);
      return kDone;
    }
    if (word == "--version") {
      PrintVersion();
      return kDone;
    }
  }
  std::string_view first = argv[1];
  if (first == "--init") {
    if (argc != 3) return Refuse("--init takes one directory");
    return LayOutDoorDirectory(argv[2]);
  }
  for (int i = 1; i < argc; ++i) {
    if (i > 1 && IsVisitOption(argv[i])) {
      ++i;  // its value is the visit's to judge, whatever it looks like
      continue;
    }
    if (IsOption(argv[i], i == 1)) return Refuse("unknown option " + std::string(argv[i]));
  }
  return std::nullopt;
}
