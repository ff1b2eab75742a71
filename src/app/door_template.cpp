#include "app/door_template.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/process_end.h"
#include "os/dos_files.h"
#include "os/unique_fd.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLaidOut = 0;
constexpr int kProblem = 1;

// Through stdio: the standard streams of <iostream> would set up their locales at every start of
// the door, which shares this program.
void Print(std::FILE* out, const std::string& text) {
  std::fputs(text.c_str(), out);
}

// The template of an installed door is share/kelvar/door beside the program's bin folder; a door
// still in its build tree has it in the build tree's own share folder.
fs::path TemplateDirectory() {
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  fs::path bin = program.parent_path();
  for (const fs::path& candidate :
       {bin.parent_path() / "share/kelvar/door", bin / "share/kelvar/door"})
    if (fs::is_directory(candidate, error)) return candidate;
  return {};
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

// Writes a new file; false (with errno) when anything, even a dangling link, stands there.
bool CreateNewFile(const fs::path& target, const std::string& bytes) {
  UniqueFd fd(open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd.Valid()) return false;
  bool written = WriteAll(fd.Get(), bytes);
  int saved = errno;
  if (fd.Close() != 0 && written) {
    saved = errno;
    written = false;
  }
  if (!written) {
    unlink(target.c_str());
    errno = saved;
  }
  return written;
}

bool Present(const fs::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

enum class Outcome { kNew, kKept, kFailed };

// One entry of the template into the door directory.
Outcome LayOut(const fs::directory_entry& entry, const fs::path& target, std::string& reason) {
  std::error_code error;
  if (entry.is_directory(error)) {
    if (fs::is_directory(target, error)) return Outcome::kKept;
    if (mkdir(target.c_str(), 0777) == 0) return Outcome::kNew;
    reason = Present(target) ? "something that is not a folder stands there" : strerror(errno);
    return Outcome::kFailed;
  }
  if (Present(target)) return Outcome::kKept;
  std::string bytes;
  try {
    bytes = ReadFileBytes(entry.path().string());
  } catch (const DosError& failure) {
    reason = "cannot read the template's copy: " +
             std::string(failure.systemError != 0 ? strerror(failure.systemError) : "unreadable");
    return Outcome::kFailed;
  }
  if (CreateNewFile(target, bytes)) return Outcome::kNew;
  reason = errno == EEXIST ? "something else made it meanwhile" : strerror(errno);
  return Outcome::kFailed;
}

void PrintNextSteps(const fs::path& dir) {
  std::string text =
      "Next steps:\n"
      "  1. Try the door at this terminal:  cd " +
      dir.string() +
      " && kelvar LOCAL\n"
      "  2. Write the configuration file the BBS names on the door's command line, "
      "for\n"
      "     example " +
      (dir / "DOOR.CFG").string() +
      ": line 1 the drop file's path (one file\n"
      "     serves every node: /bbs/node%NODE%/door32.sys with --node N), line 2 the\n"
      "     BBS's name, lines 3 and 4 the sysop's first and last name.\n"
      "  3. Point SYSOP.CFG lines 1 and 2 at the BBS's bulletins (now the bulletins\n"
      "     folder here), and give the door's user the right to write this directory.\n"
      "  4. Have the BBS start the door, for example\n"
      "     kelvar DOOR.CFG --dir " +
      dir.string() +
      " --dropfile PATH --node N\n"
      "     (add /FD where the BBS puts the caller on standard I/O). The entry for\n"
      "     your BBS: kelvar --init " +
      dir.string() + " --bbs NAME (" + BbsSetupNames() +
      ").\n"
      "     Each BBS's set-up: man 6 kelvar";
  std::string guide = InstalledGuide();
  if (!guide.empty()) text += " and\n     " + guide;
  Print(stdout, text + ".\n");
}

// The lines after the first indented under a numbered step.
std::string Indented(std::string text) {
  for (size_t at = text.find('\n'); at != std::string::npos && at + 1 < text.size();
       at = text.find('\n', at + 1))
    text.insert(at + 1, "     ");
  return text;
}

// DOOR.CFG for the BBS, never over one that is there, and the steps that follow.
int WriteBbsConfiguration(const fs::path& dir, const BbsSetup& bbs) {
  fs::path config = dir / "DOOR.CFG";
  bool kept = Present(config);
  if (!kept && !CreateNewFile(config, BbsDoorConfig(bbs))) {
    Print(stdout, "  DOOR.CFG      NOT written\n");
    Print(stderr, "kelvar: cannot write " + config.string() + ": " + strerror(errno) + "\n");
    return kProblem;
  }
  Print(stdout, kept ? "  DOOR.CFG      kept: already there, left as it was\n"
                     : "  DOOR.CFG      written for " + std::string(bbs.title) + "\n");
  std::string program = ProgramPath();
  Print(stdout,
        "Next steps:\n"
        "  1. Try the door at this terminal:  " +
            program + " LOCAL --dir " + dir.string() +
            "\n"
            "  2. In " +
            config.string() +
            " put the BBS's name on line 2 and yours on\n"
            "     lines 3 and 4; line 1 is where the BBS writes node %NODE%'s drop file.\n"
            "  3. Point SYSOP.CFG lines 1 and 2 at the BBS's bulletins, and give the BBS's\n"
            "     user this directory:  sudo chown -R bbs: " +
            dir.string() + "\n  4. " + Indented(BbsEntry(bbs, program, dir.string())));
  return kLaidOut;
}

}  // namespace

std::string ProgramPath() {
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string("kelvar") : program.string();
}

std::string InstalledGuide() {
  fs::path from = TemplateDirectory();
  if (from.empty()) return "";
  fs::path guide = from.parent_path().parent_path() / "doc/kelvar/SYSOP.md";
  std::error_code error;
  return fs::exists(guide, error) ? guide.string() : "";
}

int LayOutDoorDirectory(const std::string& dirName, const BbsSetup* bbs) {
  fs::path from = TemplateDirectory();
  if (from.empty()) {
    Print(stderr,
          "kelvar: the door-directory template is missing (share/kelvar/door beside the "
          "program's folder); install kelvar again\n");
    return kProblem;
  }
  // Nothing laid out is ever group- or world-writable, whatever the sysop's umask: anyone who could
  // write the door directory could put files and links in the door's way.
  umask(umask(0) | 022);
  std::error_code error;
  fs::path dir = fs::absolute(dirName, error).lexically_normal();
  if (!dir.has_filename()) dir = dir.parent_path();  // "DIR/" names DIR
  fs::create_directories(dir, error);
  if (error || !fs::is_directory(dir)) {
    Print(stderr, "kelvar: cannot make the door directory " + dir.string() + ": " +
                      (error ? error.message() : "something that is not a folder stands there") +
                      "\n");
    return kProblem;
  }

  std::vector<fs::directory_entry> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from, error))
    entries.push_back(entry);
  if (error) {
    Print(stderr,
          "kelvar: cannot read the template " + from.string() + ": " + error.message() + "\n");
    return kProblem;
  }
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path() < b.path(); });

  Print(stdout, "The door directory " + dir.string() + ", from " + from.string() + ":\n");
  int status = kLaidOut;
  for (const fs::directory_entry& entry : entries) {
    fs::path name = entry.path().lexically_relative(from);
    std::string reason;
    Outcome outcome = LayOut(entry, dir / name, reason);
    std::string shown = name.string() + (entry.is_directory(error) ? "/" : "");
    if (shown.size() < 14) shown.append(14 - shown.size(), ' ');
    Print(stdout, "  " + shown);
    if (outcome == Outcome::kNew) Print(stdout, "laid out\n");
    if (outcome == Outcome::kKept) Print(stdout, "kept: already there, left as it was\n");
    if (outcome == Outcome::kFailed) {
      Print(stdout, "NOT laid out\n");
      Print(stderr, "kelvar: cannot lay out " + (dir / name).string() + ": " + reason + "\n");
      status = kProblem;
    }
  }
  if (status != kLaidOut) return status;
  if (bbs != nullptr) return WriteBbsConfiguration(dir, *bbs);
  PrintNextSteps(dir);
  return status;
}
