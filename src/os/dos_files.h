// DOS file services on Linux. A DosFileSystem turns DOS names into Linux paths: relative names
// start in the door directory (never in the process's current directory), "\" and "/" separate
// components, a drive letter "X:" maps to the directory its drive root gives (else to "/"; a
// relative root starts in the door directory too), and every component is matched without regard
// to case against what exists, so "players.dat" and "PLAYERS.DAT" are one file. A component that
// does not exist yet keeps the name as given. The file operations below take the Linux path. Text
// lines end at CR LF, a lone LF or Ctrl-Z (which also ends the file); written lines end in CR LF.
// Every failure throws DosError with the error-trap number.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dos_names.h"
#include "os/unique_fd.h"

class DosFileSystem {
 public:
  DosFileSystem(std::string doorDirectory, DriveRoots drives);
  // The Linux path for a DOS name; "" for an empty name, which no file operation finds.
  std::string Path(std::string_view dosName) const;
  const std::string& DoorDirectory() const { return doorDirectory_; }

 private:
  std::string doorDirectory_;
  DriveRoots drives_;
};

// The drive roots from the environment variables KELVAR_DRIVE_A ... KELVAR_DRIVE_Z, as getEnv
// gives them.
template <typename GetEnv>
DriveRoots DriveRootsFrom(GetEnv&& getEnv) {
  DriveRoots roots;
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    roots[static_cast<size_t>(letter - 'A')] = getEnv(std::string("KELVAR_DRIVE_") + letter);
  return roots;
}

// True when the path is an existing regular file that can be opened for reading.
bool RegularFileExists(const std::string& path);
// True when nothing at all stands at the path (a link that leads nowhere counts as nothing), as
// opposed to a file that is there but cannot be opened or read.
bool FileMissing(const std::string& path);

// Every file is opened without waiting: a FIFO or a device standing where a file is read, or
// where a file is written (but for a device a replacement may write into), is refused with 75.
// A write follows a symbolic link only when the link belongs to the door's own user or to root.

// The file a write to path lands on: path itself when it is no link, else the end of its chain of
// links, which need not exist yet (a dangling link). A link in the chain that belongs to anybody
// else is refused with 70; a chain that never ends is ELOOP, as the system reports it.
std::string FileToWrite(const std::string& path);

// What a read takes: the door's own reads take plain files only; the sysop's tools read whatever
// the sysop names (a pipe, /dev/stdin), waiting for it as any program does.
enum class Source { kPlainFile, kAnything };
// What stands at a path, links followed: for telling a sysop why no file could be read there.
enum class PathKind {
  kNothing,  // no such file (or a folder on the way is a file)
  kPlainFile,
  kDirectory,
  kFifo,
  kDevice,
  kSocket,
  kUnreachable,  // a folder on the way keeps the door's user out
};
PathKind KindOfPath(const std::string& path);

// The folder where a new file replacing path is made (beside the file its links lead to), when
// this process may not create files in it; "" when it may.
std::string FolderKeepingOut(const std::string& path);

// A whole file's bytes (53 when missing).
std::string ReadFileBytes(const std::string& path, Source source = Source::kPlainFile);
// A file's bytes when it holds at most limit of them, else nothing (53 when missing).
std::optional<std::string> ReadFileBytesUpTo(const std::string& path, size_t limit);
// Deletes the file; a missing file is no error.
void DeleteFile(const std::string& path);
// Reads a file's bytes in order, a block at a time, so a large file needs no large buffer.
class ByteFileReader {
 public:
  // 53 when missing.
  explicit ByteFileReader(const std::string& path, Source source = Source::kPlainFile);
  ByteFileReader(const ByteFileReader&) = delete;
  ByteFileReader& operator=(const ByteFileReader&) = delete;
  // Up to max bytes; empty at the end of the file.
  std::string Read(size_t max);
  // The open file's length in bytes (0 when it cannot be told).
  size_t Length() const;

 private:
  std::string path_;
  UniqueFd fd_;
};

// Length in bytes (53 when missing).
int64_t FileLength(const std::string& path);

// Reads a text file line by line.
class TextFileReader {
 public:
  explicit TextFileReader(const std::string& path);  // 53 when missing
  bool AtEnd() const { return next_ >= lines_.size(); }
  // The next line without its line end; at the end of the file throws DosError 62.
  std::string ReadLine();
  // The next line, or false at the end of the file.
  bool TryReadLine(std::string& line);

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

// Up to maxLines lines of a text file; stops early at the end (53 when missing).
std::vector<std::string> ReadTextLines(const std::string& path, size_t maxLines);

// Whether a replacement may write into a device standing at its path (a bulletin or a copy the
// sysop sends to /dev/null) or refuses it like any other file that is not a plain one.
enum class Devices { kRefuse, kWriteInto };

// New contents for a path, written whole to a temporary file beside the
// file they replace but not yet in place: Commit renames it over that file, so it is either the
// old file or the new one; dropped without Commit, the temporary file is removed and the old file
// stays as it was. When the path is a symbolic link (or a chain of them, the last possibly
// dangling), the file replaced is the one the links lead to, so the links keep working. A device
// (such as /dev/null) is written into instead, never replaced, where devices allows it; any other
// kind of file is refused. A new file gets the permissions of the file it replaces, else the
// usual ones for a new file.
class PreparedReplacement {
 public:
  // Throws DosError.
  PreparedReplacement(const std::string& path, std::string_view bytes,
                      Devices devices = Devices::kRefuse);
  ~PreparedReplacement();
  PreparedReplacement(const PreparedReplacement&) = delete;
  PreparedReplacement& operator=(const PreparedReplacement&) = delete;
  // Puts the new contents in place; throws DosError on failure (the temporary file is removed).
  void Commit();

 private:
  void RemoveTemporary();

  std::string path_;     // as given, for messages
  std::string target_;   // the file replaced
  std::string temp_;     // empty once committed or removed
  bool device_ = false;  // the target is a device: the bytes go into it at Commit
  std::string deviceBytes_;
};

// Writes a text file. Replace writes to a temporary file in the same directory as the file and
// renames it over the old one at Close, so a failure never leaves a half-written file; Append adds
// everything in one write at Close.
class TextFileWriter {
 public:
  enum class Mode { Replace, Append };
  TextFileWriter(const std::string& path, Mode mode, Devices devices = Devices::kRefuse);
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;
  void Write(std::string_view bytes) { buffer_.append(bytes); }
  void WriteLine(std::string_view line) {
    buffer_.append(line);
    buffer_.append("\r\n");
  }
  // Replace: writes the new file beside the old one now and leaves putting it in place to Close,
  // so that several files can be made ready before any of them changes; what is written after
  // it is not kept. A writer destroyed without Close leaves the old file as it was. Throws
  // DosError on failure.
  void Prepare();
  // Commits what was written; throws DosError on failure.
  void Close();

 private:
  std::string path_;
  Mode mode_;
  Devices devices_;
  std::string buffer_;
  std::unique_ptr<PreparedReplacement> prepared_;
  bool closed_ = false;
};

// Replaces a file's contents at once (a PreparedReplacement committed at once).
void ReplaceFileContents(const std::string& path, std::string_view bytes,
                         Devices devices = Devices::kRefuse);

// A file of fixed-length records, numbered from 1.
class RecordFile {
 public:
  enum class Mode { Read, ReadWrite };
  // ReadWrite creates a missing file empty; Read throws 53 for a missing file. Anything but a
  // regular file (a directory, a device, a FIFO) under the name throws 75.
  RecordFile(const std::string& path, size_t recordLength, Mode mode);
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  // Number of whole records (a partial record at the end does not count).
  long Count() const;
  // Record n (63 when n < 1); past the end the missing bytes read as zero bytes.
  std::string Read(long recordNumber) const;
  // Writes record n, padded with blanks or cut to the record length (63 when n < 1).
  void Write(long recordNumber, std::string_view data);
  void Close();
  int Fd() const { return fd_.Get(); }
  size_t RecordLength() const { return length_; }

 private:
  std::string path_;
  size_t length_;
  UniqueFd fd_;
};
