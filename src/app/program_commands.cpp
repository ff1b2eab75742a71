#include "app/program_commands.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/bbs_setups.h"
#include "app/door_template.h"
#include "app/setup_check.h"
#include "core/text_helpers.h"
#include "dropfile/command_line.h"
#include "version.h"

namespace {

constexpr int kDone = 0;

void PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: kelvar CONFIGFILE [options] [switches]  serve the BBS's caller\n"
      "       kelvar LOCAL [--dir DIR]      play the door here, the sysop the caller\n"
      "       kelvar monitor [--dir DIR] [NODE] [--pid PID]  list headless doors, or watch one\n"
      "       kelvar league send|toss|show|status [--dir DIR]  the InterBBS league\n"
      "       kelvar --init DIR [--bbs NAME]  lay out a door directory (and NAME's set-up)\n"
      "       kelvar --check CONFIGFILE [options] [switches]  try a set-up, writing nothing\n"
      "       kelvar --help | -h            show this text\n"
      "       kelvar --version              show the version\n"
      "Run the door in its door directory, or name it with --dir. CONFIGFILE names the\n"
      "drop file, the BBS and the sysop. Options and switches, after CONFIGFILE:\n"
      "  --dir DIR        the door directory (else the working directory)\n"
      "  --dropfile PATH  the drop file, in place of CONFIGFILE's line 1\n"
      "  --node N         the node number (and %NODE% in CONFIGFILE's line 1)\n"
      "  --connect PORT   the caller is a connection to 127.0.0.1:PORT\n"
      "  --console        this terminal is the sysop's console even with the caller on a\n"
      "                   socket (else that door is headless: see kelvar monitor)\n"
      "  /FD              the caller is on standard input and output (pty, socket);\n"
      "                   else DOOR32.SYS's handle or the drop file's COM port\n"
      "  /TELNET, /RAW    telnet on the caller line or not (else by the line's kind)\n"
      "  /UTF8, /CP437    the caller's terminal is UTF-8 or CP437 (else it is asked)\n"
      "  /n, %IRQ%        the serial port's interrupt line: accepted and ignored\n",
      out);
  std::string guide = InstalledGuide();
  std::fputs(("See kelvar(6)" + (guide.empty() ? "" : " and " + guide) + ".\n").c_str(), out);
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
    if (argc == 3) return LayOutDoorDirectory(argv[2]);
    if (argc < 4 || std::string_view(argv[3]) != "--bbs")
      return Refuse("--init takes one directory");
    if (argc != 5) return Refuse("--bbs takes one name: " + BbsSetupNames());
    std::optional<BbsSetup> bbs = FindBbsSetup(argv[4]);
    if (!bbs) return Refuse("--bbs " + std::string(argv[4]) + ": one of " + BbsSetupNames());
    return LayOutDoorDirectory(argv[2], &*bbs);
  }
  if (first == "--check") {
    if (argc < 3) return Refuse("--check takes the configuration file and the door's options");
    return RunSetupCheck(std::vector<std::string>(argv + 2, argv + argc));
  }
  for (int i = 1; i < argc; ++i) {
    if (i > 1 && IsOptionWithValue(argv[i])) {
      ++i;  // its value is the visit's to judge, whatever it looks like
      continue;
    }
    if (i > 1 && Upper(argv[i]) == "--CONSOLE") continue;
    if (IsOption(argv[i], i == 1)) return Refuse("unknown option " + std::string(argv[i]));
  }
  return std::nullopt;
}
