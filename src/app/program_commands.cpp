#include "app/program_commands.h"

#include <iostream>
#include <string>
#include <string_view>

#include "app/door_template.h"
#include "version.h"

namespace {

constexpr int kDone = 0;

void PrintUsage(std::ostream& out) {
  out << "usage: kelvar CONFIGFILE [switches]  serve the caller the BBS hands over\n"
         "       kelvar LOCAL                 play the door at this terminal, with no caller\n"
         "       kelvar --init DIR            lay out a new door directory in DIR\n"
         "       kelvar --help | -h           show this text\n"
         "       kelvar --version             show the version\n"
         "Run it in the door directory. CONFIGFILE names the drop file, the BBS and the sysop.\n"
         "Switches, after CONFIGFILE:\n"
         "  /FD        the caller is on standard input and output (telnet and SSH BBSes);\n"
         "             without it, the serial device of the drop file's COM port\n"
         "  /n, %IRQ%  the serial port's interrupt line: accepted and ignored\n"
         "See kelvar(6).\n";
}

void PrintVersion() {
  std::string_view built = KELVAR_GIT_DESCRIPTION;
  std::cout << "kelvar " << KELVAR_VERSION;
  if (!built.empty()) std::cout << " (git " << built << ")";
  std::cout << "\n";
}

int Refuse(std::string_view problem) {
  if (!problem.empty()) std::cerr << "kelvar: " << problem << "\n";
  PrintUsage(std::cerr);
  return kUsageExitCode;
}

// The door's own options start with "--"; a first argument starting with "-" is one too. DOS
// switches ("/FD") and the configuration file are not options.
bool IsOption(std::string_view word, bool first) {
  return word.substr(0, 2) == "--" || (first && word.substr(0, 1) == "-");
}

}  // namespace

std::optional<int> RunProgramCommand(int argc, const char* const* argv) {
  if (argc < 2) return Refuse("");
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    if (word == "--help" || word == "-h") {
      PrintUsage(std::cout);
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
  for (int i = 1; i < argc; ++i)
    if (IsOption(argv[i], i == 1)) return Refuse("unknown option " + std::string(argv[i]));
  return std::nullopt;
}
