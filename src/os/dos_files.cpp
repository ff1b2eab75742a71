#include "os/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "core/process_end.h"
#include "core/text_lines.h"
#include "os/unique_fd.h"

namespace {

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// The name of an entry of dir that equals name without regard to case: the exact name when it
// exists, else the first match in sorted order; empty when there is none.
std::string MatchInDirectory(const std::string& dir, const std::string& name) {
  std::string here = dir.empty() ? "." : dir;
  if (Exists(JoinPath(here, name))) return name;
  DIR* listing = opendir(here.c_str());
  if (listing == nullptr) return "";
  std::vector<std::string> matches;
  while (dirent* entry = readdir(listing))
    if (SameIgnoringCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
  closedir(listing);
  if (matches.empty()) return "";
  return *std::min_element(matches.begin(), matches.end());
}

[[noreturn]] void ThrowErrno(const std::string& what, const std::string& path) {
  int saved = errno;
  throw DosError{DosErrorNumberFor(saved), what + " " + path, saved};
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a write may follow a link: only one that belongs to the door's own user or to root, as
// the kernel's protected_symlinks rule has it in a sticky directory. Anyone else who can write the
// door directory could otherwise turn the door's writes onto any file the door's user may write.
bool LinkMayBeFollowed(const struct stat& link) {
  return link.st_uid == geteuid() || link.st_uid == 0;
}

}  // namespace

std::string FileToWrite(const std::string& path) {
  constexpr int kMostLinks = 40;
  std::string at = path;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    struct stat info {};
    if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    if (!LinkMayBeFollowed(info)) {
      std::string which = at == path ? path : at + " (on the way from " + path + ")";
      throw DosError{kPermissionDenied,
                     "writing " + which + ": it is a link of uid " + std::to_string(info.st_uid) +
                         ", neither the door's user nor root, so the door does not follow it",
                     0};
    }
    std::string link(static_cast<size_t>(info.st_size) + 1, '\0');
    ssize_t length;
    // A link that grew since lstat fills the buffer; read it again with more room.
    while ((length = readlink(at.c_str(), link.data(), link.size())) >= 0 &&
           static_cast<size_t>(length) == link.size())
      link.resize(link.size() * 2);
    if (length < 0) ThrowErrno("following the link", at);
    link.resize(static_cast<size_t>(length));
    at = !link.empty() && link[0] == '/' ? link : JoinPath(DirectoryOf(at), link);
  }
  errno = ELOOP;
  ThrowErrno("following the links of", path);
}

namespace {

// Permissions for a file that replaces path: those of the old file, else 0666 less the umask.
mode_t ModeFor(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(wrote));
  }
  return true;
}

// Opens a file without waiting on a FIFO or a device that stands in its place, and refuses
// anything but a plain file with 75 (O_NONBLOCK changes nothing for a plain file).
UniqueFd OpenPlainFile(const std::string& path, int flags, const std::string& what) {
  UniqueFd fd(open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  struct stat info {};
  if (!fd.Valid()) {
    int saved = errno;
    // A FIFO with no reader refuses a write-only open (ENXIO): it is no plain file either.
    if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
      ThrowDosError(kPathFileAccessError, what + " " + path + ", which is not a plain file");
    errno = saved;
    ThrowErrno(what, path);
  }
  if (fstat(fd.Get(), &info) < 0) ThrowErrno(what, path);
  if (!S_ISREG(info.st_mode))
    ThrowDosError(kPathFileAccessError, what + " " + path + ", which is not a plain file");
  return fd;
}

}  // namespace

DosFileSystem::DosFileSystem(std::string doorDirectory, DriveRoots drives)
    : doorDirectory_(std::move(doorDirectory)), drives_(std::move(drives)) {}

std::string DosFileSystem::Path(std::string_view dosName) const {
  // An empty name names no file at all, not the door directory.
  if (dosName.empty()) return "";
  DosName name = SplitDosName(dosName, drives_);
  std::string resolved = doorDirectory_;
  if (!name.root.empty())
    resolved = name.root[0] == '/' ? name.root : JoinPath(doorDirectory_, name.root);
  bool parentExists = true;
  for (std::string& component : name.components) {
    if (parentExists && component != "." && component != "..") {
      std::string match = MatchInDirectory(resolved, component);
      if (match.empty())
        parentExists = false;
      else
        component = std::move(match);
    }
    resolved = JoinPath(resolved, component);
  }
  if (name.trailingSeparator && !resolved.empty() && resolved.back() != '/') resolved += '/';
  return resolved;
}

bool RegularFileExists(const std::string& path) {
  // Non-blocking, so a FIFO or device standing where a file is expected cannot hang the test.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) return false;
  struct stat info {};
  return fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FileMissing(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) != 0 && errno == ENOENT;
}

PathKind KindOfPath(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? PathKind::kNothing : PathKind::kUnreachable;
  if (S_ISREG(info.st_mode)) return PathKind::kPlainFile;
  if (S_ISDIR(info.st_mode)) return PathKind::kDirectory;
  if (S_ISFIFO(info.st_mode)) return PathKind::kFifo;
  if (S_ISSOCK(info.st_mode)) return PathKind::kSocket;
  return PathKind::kDevice;
}

std::string FolderKeepingOut(const std::string& path) {
  std::string folder;
  try {
    folder = DirectoryOf(FileToWrite(path));
  } catch (const DosError&) {
    folder = DirectoryOf(path);
  }
  return access(folder.c_str(), W_OK | X_OK) == 0 ? "" : folder;
}

ByteFileReader::ByteFileReader(const std::string& path, Source source) : path_(path) {
  if (source == Source::kPlainFile) {
    fd_ = OpenPlainFile(path_, O_RDONLY, "opening for reading");
    return;
  }
  fd_ = UniqueFd(open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd_.Valid()) ThrowErrno("opening for reading", path_);
}

std::string ByteFileReader::Read(size_t max) {
  // The block grows a piece at a time, so that a limit far above the file's length (a drop file
  // read up to 64 KiB) fills no memory the file does not.
  constexpr size_t kPiece = 4096;
  std::string block;
  size_t got = 0;
  while (got < max) {
    if (got == block.size()) block.resize(std::min(max, got + kPiece));
    ssize_t n = read(fd_.Get(), block.data() + got, block.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno("reading", path_);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  block.resize(got);
  return block;
}

size_t ByteFileReader::Length() const {
  struct stat info {};
  return fstat(fd_.Get(), &info) == 0 && info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
}

std::string ReadFileBytes(const std::string& path, Source source) {
  ByteFileReader file(path, source);
  std::string data;
  for (std::string block; !(block = file.Read(8192)).empty();) data += block;
  return data;
}

std::optional<std::string> ReadFileBytesUpTo(const std::string& path, size_t limit) {
  ByteFileReader file(path);
  std::string data = file.Read(limit);
  if (!file.Read(1).empty()) return std::nullopt;
  return data;
}

void DeleteFile(const std::string& path) {
  if (unlink(path.c_str()) < 0 && errno != ENOENT)
    ThrowDosError(DosErrorNumberFor(errno), "deleting " + path);
}

int64_t FileLength(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) < 0) ThrowErrno("finding the length of", path);
  return static_cast<int64_t>(info.st_size);
}

TextFileReader::TextFileReader(const std::string& path)
    : lines_(SplitTextLines(ReadFileBytes(path))) {}

bool TextFileReader::TryReadLine(std::string& line) {
  if (AtEnd()) return false;
  line = std::move(lines_[next_++]);
  return true;
}

std::string TextFileReader::ReadLine() {
  std::string line;
  if (!TryReadLine(line))
    ThrowDosError(kInputPastEnd, "reading a line past the end of a text file");
  return line;
}

std::vector<std::string> ReadTextLines(const std::string& path, size_t maxLines) {
  return SplitTextLines(ReadFileBytes(path), maxLines);
}

PreparedReplacement::PreparedReplacement(const std::string& path, std::string_view bytes,
                                         Devices devices)
    : path_(path), target_(FileToWrite(path)) {
  struct stat info {};
  bool exists = stat(target_.c_str(), &info) == 0;
  // A directory cannot be renamed over; finding that out now keeps the other files of a set
  // from changing before the rename fails.
  if (exists && S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    ThrowErrno("writing", path_);
  }
  // A device (a sysop's /dev/null, say) where one may stand takes the bytes themselves: renaming
  // a file over it would put a plain file in the device's place. Anything else that is not a
  // plain file is refused.
  if (exists && S_ISCHR(info.st_mode) && devices == Devices::kWriteInto) {
    deviceBytes_ = std::string(bytes);
    device_ = true;
    return;
  }
  if (exists && !S_ISREG(info.st_mode))
    ThrowDosError(kPathFileAccessError, "writing " + path_ + ", which is not a plain file");
  std::string temp = JoinPath(DirectoryOf(target_), "." + BaseNameOf(target_) + ".tmpXXXXXX");
  UniqueFd fd(mkstemp(temp.data()));
  if (!fd.Valid()) ThrowErrno("creating a temporary file for", path_);
  temp_ = temp;
  bool written =
      fchmod(fd.Get(), ModeFor(target_)) == 0 && WriteAll(fd.Get(), bytes) && fsync(fd.Get()) == 0;
  int saved = errno;
  if (fd.Close() < 0 && written) {
    written = false;
    saved = errno;
  }
  if (written) return;
  RemoveTemporary();
  errno = saved;
  ThrowErrno("writing", path_);
}

PreparedReplacement::~PreparedReplacement() {
  RemoveTemporary();
}

void PreparedReplacement::Commit() {
  if (device_) {
    device_ = false;
    UniqueFd fd(open(target_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid()) ThrowErrno("opening for writing", path_);
    if (!WriteAll(fd.Get(), deviceBytes_)) ThrowErrno("writing", path_);
    return;
  }
  if (temp_.empty()) return;
  if (rename(temp_.c_str(), target_.c_str()) == 0) {
    temp_.clear();
    return;
  }
  int saved = errno;
  RemoveTemporary();
  errno = saved;
  ThrowErrno("writing", path_);
}

void PreparedReplacement::RemoveTemporary() {
  if (temp_.empty()) return;
  unlink(temp_.c_str());
  temp_.clear();
}

void ReplaceFileContents(const std::string& path, std::string_view bytes, Devices devices) {
  PreparedReplacement(path, bytes, devices).Commit();
}

TextFileWriter::TextFileWriter(const std::string& path, Mode mode, Devices devices)
    : path_(path), mode_(mode), devices_(devices) {}

// What was written but never closed is dropped; the old file stays as it was.
TextFileWriter::~TextFileWriter() = default;

void TextFileWriter::Prepare() {
  if (mode_ != Mode::Replace || closed_ || prepared_) return;
  prepared_ = std::make_unique<PreparedReplacement>(path_, buffer_, devices_);
}

void TextFileWriter::Close() {
  if (closed_) return;
  closed_ = true;
  if (mode_ == Mode::Replace) {
    if (!prepared_) prepared_ = std::make_unique<PreparedReplacement>(path_, buffer_, devices_);
    std::unique_ptr<PreparedReplacement> ready = std::move(prepared_);
    ready->Commit();
    return;
  }
  // O_NOFOLLOW: a link put in the place of the file once it was looked at is refused too.
  UniqueFd fd = OpenPlainFile(FileToWrite(path_), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW,
                              "opening for appending");
  // One write, so that lines appended by several nodes at once never interleave.
  ssize_t wrote;
  do {
    wrote = write(fd.Get(), buffer_.data(), buffer_.size());
  } while (wrote < 0 && errno == EINTR);
  if (wrote < 0) ThrowErrno("appending to", path_);
  if (static_cast<size_t>(wrote) != buffer_.size()) {
    // A short append (the disk filled) is taken back, so the file never ends in half a line.
    // It is cut only while those bytes are still the file's last ones.
    struct stat info {};
    if (wrote > 0 && fstat(fd.Get(), &info) == 0) {
      off_t start = info.st_size - wrote;
      if (lseek(fd.Get(), 0, SEEK_CUR) == info.st_size) {
        int cut = ftruncate(fd.Get(), start);  // when even this fails, the disk-full error stands
        (void)cut;
      }
    }
    throw DosError{kDiskFull, "appending to " + path_ + " (disk full)", ENOSPC};
  }
}

RecordFile::RecordFile(const std::string& path, size_t recordLength, Mode mode)
    : path_(path), length_(recordLength) {
  if (mode == Mode::Read)
    fd_ = OpenPlainFile(path_, O_RDONLY, "opening the record file");
  else
    fd_ =
        OpenPlainFile(FileToWrite(path_), O_RDWR | O_CREAT | O_NOFOLLOW, "opening the record file");
}

long RecordFile::Count() const {
  struct stat info {};
  if (fstat(fd_.Get(), &info) < 0) ThrowErrno("finding the length of", path_);
  return static_cast<long>(static_cast<size_t>(info.st_size) / length_);
}

std::string RecordFile::Read(long recordNumber) const {
  if (recordNumber < 1)
    ThrowDosError(kBadRecordNumber,
                  "reading record " + std::to_string(recordNumber) + " of " + path_);
  std::string record(length_, '\0');
  off_t offset = static_cast<off_t>(recordNumber - 1) * static_cast<off_t>(length_);
  size_t done = 0;
  while (done < length_) {
    ssize_t got = pread(fd_.Get(), record.data() + done, length_ - done, offset + done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowErrno("reading record " + std::to_string(recordNumber) + " of", path_);
    if (got == 0) break;  // past the end: the rest stays zero bytes
    done += static_cast<size_t>(got);
  }
  return record;
}

void RecordFile::Write(long recordNumber, std::string_view data) {
  std::string what = "writing record " + std::to_string(recordNumber) + " of";
  if (recordNumber < 1) ThrowDosError(kBadRecordNumber, what + " " + path_);
  if ((fcntl(fd_.Get(), F_GETFL) & O_ACCMODE) == O_RDONLY)
    ThrowDosError(kBadFileMode, what + " " + path_ + " (opened for reading)");
  std::string record(data.substr(0, std::min(data.size(), length_)));
  record.resize(length_, ' ');
  off_t offset = static_cast<off_t>(recordNumber - 1) * static_cast<off_t>(length_);
  struct stat before {};
  bool extending =
      fstat(fd_.Get(), &before) == 0 && offset + static_cast<off_t>(length_) > before.st_size;
  size_t done = 0;
  while (done < length_) {
    ssize_t wrote = pwrite(fd_.Get(), record.data() + done, length_ - done, offset + done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      int saved = wrote == 0 ? ENOSPC : errno;
      // A record that only partly reached the end of the file is taken back, so the file
      // still holds whole records.
      if (extending && done > 0 && ftruncate(fd_.Get(), before.st_size) != 0) saved = errno;
      errno = saved;
      ThrowErrno(what, path_);
    }
    done += static_cast<size_t>(wrote);
  }
}

void RecordFile::Close() {
  fd_.Reset();
}
