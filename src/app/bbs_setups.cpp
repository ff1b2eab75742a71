#include "app/bbs_setups.h"

#include <array>

#include "core/text_helpers.h"

namespace {

// The door's command line after the program: the configuration file and the door directory.
std::string DoorArguments(const std::string& dir) {
  return "DOOR.CFG --dir " + dir;
}

// The commands that save the door's script, for a BBS that passes the node as the script's first
// argument. One printf, so that a paste indented as the entry is still a whole script.
std::string NodeScript(const std::string& program, const std::string& dir,
                       const std::string& script) {
  return "    printf '%s\\n' '#!/bin/sh' 'exec " + program + " " + DoorArguments(dir) +
         " --node \"$1\" /FD' > " + script + "\n    chmod +x " + script + "\n";
}

std::string CheckLine(const std::string& program, const std::string& dir, bool fd) {
  return "Then check the set-up as the user the BBS runs doors as (here \"bbs\"); node 1's\n"
         "drop file must be there, so open the door once from the BBS first:\n"
         "    sudo -u bbs " +
         program + " --check " + DoorArguments(dir) + " --node 1" + (fd ? " /FD" : "") + "\n";
}

std::string Synchronet(const std::string& program, const std::string& dir) {
  return "In SCFG: External Programs > Online Programs (Doors) > a section > add\n"
         "\"Kelvar Trivia\" with:\n"
         "    Command Line          " +
         program + " " + DoorArguments(dir) +
         " --node %# /FD\n"
         "    Start-up Directory    " +
         dir +
         "\n"
         "    Native Executable     Yes\n"
         "    Intercept I/O         Yes   (the caller on the door's standard I/O: /FD)\n"
         "    BBS Drop File Type    Door32.sys\n"
         "    Place Drop File In    Node Directory\n"
         "Without /FD the door takes Synchronet's comm type 0 for a local call and the\n"
         "caller sees a blank screen.\n" +
         CheckLine(program, dir, true);
}

std::string Mystic(const std::string& program, const std::string& dir) {
  return "A menu command \"D3\" (run a DOOR32.SYS door) whose data is:\n"
         "    " +
         program + " " + DoorArguments(dir) +
         " --dropfile %P/door32.sys --node %N\n"
         "Mystic hands the caller over as the terminal of handle 0, which DOOR32.SYS names.\n" +
         CheckLine(program, dir, false);
}

std::string Enigma(const std::string& program, const std::string& dir) {
  std::string args = "[ \"DOOR.CFG\", \"--dir\", \"" + dir +
                     "\", \"--dropfile\", \"{dropFilePath}\", \"--node\", \"{node}\"";
  return "In the menu file (menus/*.hjson), a menu entry, with io: stdio (the caller on\n"
         "a pty):\n"
         "    doorKelvar: {\n"
         "        desc: Kelvar Trivia\n"
         "        module: abracadabra\n"
         "        config: {\n"
         "            name: Kelvar Trivia\n"
         "            dropFileType: DOOR32\n"
         "            cmd: " +
         program +
         "\n"
         "            args: " +
         args +
         " ]\n"
         "            io: stdio\n"
         "        }\n"
         "    }\n"
         "Leave \"encoding\" unset: ENiGMA then converts the door's CP437 for its UTF-8\n"
         "callers (with encoding: utf8 the door converts instead). With io: socket give\n"
         "            args: " +
         args +
         ", \"--connect\", \"{srvPort}\" ]\n"
         "            io: socket\n"
         "but ENiGMA's door server then listens on every address, not only the loopback\n"
         "one, and hands the caller to whoever connects first: firewall its port.\n" +
         CheckLine(program, dir, false);
}

std::string Wwiv(const std::string& program, const std::string& dir) {
  std::string line = program + " " + DoorArguments(dir) + " --dropfile %E --node %N";
  std::string text =
      "In ChainEdit (wwivconfig > Chains), a new chain:\n"
      "    Filename       " +
      line +
      "\n"
      "    Exec Mode      DOOR32 (Socket)   (the default)\n"
      "    Launch From    the BBS root (any: --dir finds the door)\n";
  if (line.size() > kWwivCommandLineLimit)
    text += "That line is " + Decimal(static_cast<long long>(line.size())) +
            " characters: ChainEdit keeps " +
            Decimal(static_cast<long long>(kWwivCommandLineLimit)) +
            ". Put the door directory on a\nshorter path (a symbolic link will do) and run --init "
            "there again.\n";
  return text +
         "In STDIO mode (for DOOR.SYS %R, CALLINFO.BBS %A or DORINFO1.DEF %D) the line\n"
         "ends in --dropfile %R --node %N /FD instead. PCBOARD.SYS (%O) cannot work from\n"
         "WWIV: it writes no PCBOARD.DAT or users file.\n" +
         CheckLine(program, dir, false);
}

std::string Magicka(const std::string& program, const std::string& dir) {
  std::string script = dir + "/magicka.sh";
  return "Save the door's script (Magicka passes the node as its first argument):\n" +
         NodeScript(program, dir, script) +
         "and give it a section in Magicka's doors.ini:\n"
         "    [KELVAR]\n"
         "    command = " +
         script +
         "\n"
         "    stdio = true\n"
         "with a menu entry that runs the door KELVAR. Keep stdio = true: in Magicka's\n"
         "socket mode a hang-up in any door ends the node without clean-up, and the\n"
         "caller is refused as \"Already Logged in\" until nodeinuse.N is deleted.\n" +
         CheckLine(program, dir, true);
}

std::string Envy(const std::string& program, const std::string& dir) {
  std::string script = dir + "/envy.sh";
  return "Save the door's script (Envy passes the node as its first argument and starts\n"
         "doors in its own directory):\n" +
         NodeScript(program, dir, script) + "and make " + script +
         " the command of an Envy door entry.\n"
         "Envy relays the caller through the door's pty (so /FD) and writes DOOR32.SYS\n"
         "under its temp path.\n" +
         CheckLine(program, dir, true);
}

std::string Maximus(const std::string& program, const std::string& dir) {
  return "A menu option of each node N:\n"
         "    command = \"xtern_door32\"\n"
         "    arguments = \"" +
         program + " " + DoorArguments(dir) +
         " --node N\"\n"
         "Maximus hands over the caller's telnet socket; the door speaks telnet on it.\n" +
         CheckLine(program, dir, false);
}

std::string Talisman(const std::string& program, const std::string& dir) {
  return "A door whose command line is (N the node, or Talisman's node specifier):\n"
         "    " +
         program + " " + DoorArguments(dir) +
         " --node N\n"
         "The door follows the handle DOOR32.SYS names.\n" +
         CheckLine(program, dir, false);
}

std::string Generic(const std::string& program, const std::string& dir) {
  return "Have the BBS run, for node N (its node specifier):\n"
         "    " +
         program + " " + DoorArguments(dir) +
         " --node N\n"
         "and add /FD when it puts the caller on the door's standard input and output\n"
         "(a pty) rather than a socket DOOR32.SYS names. --dropfile PATH names the drop\n"
         "file in place of DOOR.CFG line 1.\n" +
         CheckLine(program, dir, false);
}

constexpr std::array<BbsSetup, 9> kSetups = {{
    {"synchronet", "Synchronet", "/sbbs/node%NODE%/door32.sys",
     "run against a stand-in that starts the door as the BBS does", Synchronet},
    {"mystic", "Mystic", "/mystic/temp%NODE%/door32.sys",
     "run against a stand-in that starts the door as the BBS does", Mystic},
    {"enigma", "ENiGMA½", "/enigma-bbs/drop/node%NODE%/door32.sys", "run against a real BBS",
     Enigma},
    {"wwiv", "WWIV 5", "/opt/wwiv/e/%NODE%/temp/door32.sys", "run against a real BBS", Wwiv},
    {"magicka", "Magicka", "/bbs/magicka/node%NODE%/door32.sys", "run against a real BBS", Magicka},
    {"envy", "Envy", "/bbs/envy/temp/%NODE%/door32.sys", "run against a real BBS", Envy},
    {"maximus", "Maximus NG", "/var/max/node%NODE%/door32.sys", "from the BBS's documentation only",
     Maximus},
    {"talisman", "Talisman", "/talisman/temp/%NODE%/door32.sys",
     "from the BBS's documentation only", Talisman},
    {"generic", "any other BBS", "/bbs/node%NODE%/door32.sys", "", Generic},
}};

}  // namespace

std::optional<BbsSetup> FindBbsSetup(std::string_view name) {
  std::string wanted = Upper(name);
  for (const BbsSetup& setup : kSetups)
    if (Upper(setup.name) == wanted) return setup;
  return std::nullopt;
}

std::string BbsSetupNames() {
  std::string names;
  for (const BbsSetup& setup : kSetups) {
    if (!names.empty()) names += ", ";
    names += setup.name;
  }
  return names;
}

std::string BbsDoorConfig(const BbsSetup& bbs) {
  return std::string(bbs.dropFileLine) + "\r\nMy BBS\r\nSam\r\nSysop\r\n";
}

std::string BbsEntry(const BbsSetup& bbs, const std::string& program, const std::string& dir) {
  std::string head = "The entry for " + std::string(bbs.title);
  if (!bbs.basis.empty()) head += " (" + std::string(bbs.basis) + ")";
  head += ":\n";
  return head + bbs.entry(program, dir);
}
