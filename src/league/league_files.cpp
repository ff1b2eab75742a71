#include "league/league_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "core/dos_names.h"
#include "core/process_end.h"
#include "core/text_helpers.h"
#include "league/league_queue.h"
#include "os/dos_files.h"
#include "os/file_lock.h"
#include "os/unique_fd.h"

namespace {

std::string Failure(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The process id a busy flag names, 0 when it names none.
pid_t FlagOwner(const std::string& path) {
  std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return 0;
  std::string digits;
  for (char c : *bytes) {
    if (c >= '0' && c <= '9')
      digits += c;
    else if (!digits.empty() || (c != ' ' && c != '\t'))
      break;
  }
  return digits.empty() || digits.size() > 9 ? 0 : static_cast<pid_t>(std::stol(digits));
}

}  // namespace

LeaguePaths::LeaguePaths(const std::string& doorDirectory) {
  DosFileSystem files(doorDirectory, DriveRoots{});
  config = files.Path("LEAGUE.CFG");
  queue = files.Path("LEAGUE.QUE");
  queueLock = files.Path("LEAGUE.QLK");
  lock = files.Path("LEAGUE.LCK");
  state = files.Path("LEAGUE.STA");
  hub = files.Path("LEAGUE.HUB");
  table = files.Path("LEAGUE.TBL");
  winners = files.Path("LEAGUE.WIN");
  bulletin = files.Path("LEAGUE.BLT");
  ansiBulletin = files.Path("LEAGUEG.BLT");
  winnersBulletin = files.Path("LEAGUEW.BLT");
  ansiWinnersBulletin = files.Path("LEAGUEWG.BLT");
  bad = files.Path("bad");
}

bool LeagueEnabled(const std::string& doorDirectory) {
  return RegularFileExists(LeaguePaths(doorDirectory).config);
}

std::optional<LeagueConfig> LoadLeagueConfig(const std::string& doorDirectory,
                                             std::vector<std::string>& problems) {
  LeaguePaths paths(doorDirectory);
  std::optional<std::string> bytes = ReadWholeFile(paths.config);
  if (!bytes) {
    problems.push_back("cannot read " + paths.config + ": " + std::strerror(errno));
    return std::nullopt;
  }
  std::optional<LeagueConfig> config = ParseLeagueConfig(*bytes, problems);
  if (!config) return std::nullopt;
  auto folder = [&](int line, const char* key, const std::string& path) {
    if (!IsDirectory(path))
      problems.push_back("line " + Decimal(line) + ": " + key + " " + path +
                         " is not a folder that exists");
  };
  folder(config->outboundLine, "outbound", config->outbound);
  folder(config->inboundLine, "inbound", config->inbound);
  if (!config->bulletins.empty()) folder(config->bulletinsLine, "bulletins", config->bulletins);
  if (!problems.empty()) return std::nullopt;
  return config;
}

void RecordLeagueScore(const std::string& doorDirectory, const std::string& month,
                       const std::string& name, int64_t score, const std::function<void()>& pause) {
  LeaguePaths paths(doorDirectory);
  if (!RegularFileExists(paths.config)) return;
  FileLock lock(paths.queueLock, pause);
  LeagueQueue queue = ParseLeagueQueue(ReadWholeFile(paths.queue).value_or(""));
  RecordScore(queue, month, name, score);
  ReplaceFileContents(paths.queue, FormatLeagueQueue(queue));
}

std::optional<LeaguePacket> ReadLeagueTable(const std::string& doorDirectory) {
  std::optional<std::string> bytes = ReadWholeFile(LeaguePaths(doorDirectory).table);
  if (!bytes) return std::nullopt;
  std::string why;
  return ParseLeaguePacket(*bytes, why);
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) return std::nullopt;
  struct stat info {};
  if (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    errno = EISDIR;
    return std::nullopt;
  }
  std::string bytes;
  char block[65536];
  for (;;) {
    ssize_t got = read(fd.Get(), block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    bytes.append(block, static_cast<size_t>(got));
  }
  return bytes;
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  try {
    ReplaceFileContents(path, bytes);
  } catch (const DosError& error) {
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(error.systemError));
  }
}

void MakeDirectories(const std::string& path) {
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty() || IsDirectory(partial)) continue;
    if (mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
      throw std::runtime_error(Failure("cannot make the folder", partial));
  }
}

BusyFlag::BusyFlag(std::string path, int waitSeconds) : path_(std::move(path)) {
  // The flag appears with its owner in it (a file written first, then linked to the flag's name),
  // so a process stopped while making it never leaves a flag that names nobody.
  size_t slash = path_.find_last_of('/');
  std::string directory = slash == std::string::npos ? "." : path_.substr(0, slash);
  std::string temp = directory + "/" + kBusyTempPrefix + std::to_string(getpid());
  std::string owner = std::to_string(getpid()) + " kelvar league\n";
  UniqueFd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.Valid()) throw std::runtime_error(Failure("cannot make the busy flag", path_));
  bool written = write(fd.Get(), owner.data(), owner.size()) == static_cast<ssize_t>(owner.size());
  fd.Reset();
  if (!written) {
    unlink(temp.c_str());
    throw std::runtime_error(Failure("cannot make the busy flag", path_));
  }
  for (int tries = 0; tries <= waitSeconds * 5; ++tries) {
    if (link(temp.c_str(), path_.c_str()) == 0) {
      held_ = true;
      break;
    }
    if (errno != EEXIST) {
      int saved = errno;
      unlink(temp.c_str());
      errno = saved;
      throw std::runtime_error(Failure("cannot make the busy flag", path_));
    }
    // A flag left by a process that is gone (a mailer or a send killed mid-way) holds nothing.
    pid_t flagOwner = FlagOwner(path_);
    if (flagOwner > 0 && kill(flagOwner, 0) != 0 && errno == ESRCH) {
      unlink(path_.c_str());
      continue;
    }
    if (tries < waitSeconds * 5) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  unlink(temp.c_str());
}

BusyFlag::~BusyFlag() {
  if (held_) unlink(path_.c_str());
}

void RemoveLeftovers(const std::string& directory, const std::vector<std::string>& prefixes) {
  DIR* dir = opendir(directory.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    for (const std::string& prefix : prefixes)
      if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
        names.push_back(name);
  }
  closedir(dir);
  for (const std::string& name : names) {
    std::string path = directory + "/" + name;
    // A busy flag's first copy stays while its process lives.
    if (name.compare(0, sizeof kBusyTempPrefix - 1, kBusyTempPrefix) == 0) {
      pid_t owner = static_cast<pid_t>(std::atol(name.c_str() + sizeof kBusyTempPrefix - 1));
      if (owner > 0 && (kill(owner, 0) == 0 || errno != ESRCH)) continue;
    }
    unlink(path.c_str());
  }
}

void RemoveStoppedWrites(const LeaguePaths& paths, const LeagueConfig& config) {
  std::vector<std::string> prefixes;
  std::vector<std::string> bulletins;
  for (const std::string* path :
       {&paths.state, &paths.hub, &paths.table, &paths.winners, &paths.bulletin,
        &paths.ansiBulletin, &paths.winnersBulletin, &paths.ansiWinnersBulletin}) {
    std::string name = path->substr(path->find_last_of('/') + 1);
    prefixes.push_back("." + name + ".tmp");
    if (path != &paths.state && path != &paths.hub && path != &paths.table &&
        path != &paths.winners)
      bulletins.push_back("." + name + ".tmp");
  }
  std::string directory = paths.state.substr(0, paths.state.find_last_of('/'));
  RemoveLeftovers(directory, prefixes);
  if (!config.bulletins.empty()) RemoveLeftovers(config.bulletins, bulletins);
}

LeagueLock::LeagueLock(const std::string& path, int waitSeconds) {
  fd_.Reset(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (!fd_.Valid()) throw std::runtime_error(Failure("cannot open the lock file", path));
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  for (int tries = 0; fcntl(fd_.Get(), F_OFD_SETLK, &lock) != 0; ++tries) {
    if ((errno != EAGAIN && errno != EACCES) || tries >= waitSeconds * 5)
      throw std::runtime_error("another kelvar league command holds " + path +
                               " (still busy after " + Decimal(waitSeconds) + " seconds)");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}
