#include "os/dos_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/process_end.h"
#include "core/text_helpers.h"
#include "support/temporary_directory.h"

namespace fs = std::filesystem;

namespace {

// An empty door directory (removed afterwards) and the file system on it, without drive roots.
class DosFiles : public ::testing::Test {
 protected:
  ~DosFiles() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::string Path(std::string_view dosName) const { return files.Path(dosName); }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(fs::path(dir) / name, std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(fs::path(dir) / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Names in the door directory other than the ones a test made (a left-over temporary file).
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The DOS error number a body throws, 0 when it throws none.
  static int ErrorOf(const std::function<void()>& body) {
    try {
      body();
    } catch (const DosError& error) {
      return error.number;
    }
    return 0;
  }

  std::string dir = MakeTemporaryDirectory();  // the door directory
  DosFileSystem files{dir, DriveRoots{}};
};

TEST_F(DosFiles, NamesResolveWithoutRegardToCase) {
  fs::create_directories(dir + "/Sub/Inner");
  WriteFile("Sub/Inner/Players.Dat", "");
  WriteFile("MiXeD.TxT", "");
  WriteFile("ab", "");
  WriteFile("AB", "");
  DriveRoots drives;
  drives['C' - 'A'] = dir;
  drives['D' - 'A'] = "Sub";  // a relative root starts in the door directory
  DosFileSystem withDrives(dir, drives);

  const struct {
    std::string dosName;
    std::string path;
  } cases[] = {
      {"sub\\inner\\PLAYERS.DAT", "Sub/Inner/Players.Dat"},
      {"SUB/INNER/players.dat", "Sub/Inner/Players.Dat"},
      {"mixed.txt", "MiXeD.TxT"},
      {"sub\\inner\\NEW.DAT", "Sub/Inner/NEW.DAT"},  // a file that does not exist yet
      {"nowhere\\Sub\\x.dat", "nowhere/Sub/x.dat"},  // nor does its directory
      {"sub\\", "Sub/"},
      {"ab", "ab"},  // the exact name wins
      {"AB", "AB"},
      {"Ab", "AB"},  // else the first in sorted order
      {"C:\\SUB\\INNER\\players.dat", dir + "/Sub/Inner/Players.Dat"},
      {"c:/sub", dir + "/Sub"},
      {Upper(dir) + "\\MIXED.TXT", dir + "/MiXeD.TxT"},  // an absolute name from /
      {"Q:\\TMP", "/tmp"},                               // an unmapped drive is /
      {"d:inner\\players.dat", "Sub/Inner/Players.Dat"},
      {"", ""},  // names no file
  };
  // Relative names start in the door directory, whatever the process's current directory is.
  for (const auto& c : cases) {
    std::string want = c.path.empty() || c.path[0] == '/' ? c.path : dir + "/" + c.path;
    EXPECT_EQ(withDrives.Path(c.dosName), want) << c.dosName;
  }

  // Another door directory resolves on its own; unset drives are "/".
  std::string other = MakeTemporaryDirectory();
  EXPECT_EQ(DosFileSystem(other, {}).Path("mixed.txt"), other + "/mixed.txt");
  EXPECT_EQ(DosFileSystem(other, {}).Path("c:\\TMP"), "/tmp");
  fs::remove(other);

  const std::map<std::string, std::string> environment = {{"KELVAR_DRIVE_C", "/bbs"},
                                                          {"KELVAR_DRIVE_Z", "/z"}};
  DriveRoots fromEnvironment = DriveRootsFrom([&](const std::string& name) {
    auto it = environment.find(name);
    return it == environment.end() ? std::string() : it->second;
  });
  EXPECT_EQ(fromEnvironment['C' - 'A'], "/bbs");
  EXPECT_EQ(fromEnvironment['Z' - 'A'], "/z");
  EXPECT_EQ(fromEnvironment['A' - 'A'], "");
}

TEST_F(DosFiles, TextLinesEndAtCrLfLoneLfOrCtrlZ) {
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      {"one\r\n\r\nthree\n", {"one", "", "three"}},
      {"one\r\ntwo\x1Aghost\r\n", {"one", "two"}},
      {"a\rb\r\n", {"a\rb"}},
      {"\x1A", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    WriteFile("LINES.TXT", c.bytes);
    EXPECT_EQ(ReadTextLines(Path("lines.txt"), 10), c.lines) << c.bytes;
  }

  WriteFile("LINES.TXT", "one\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(ReadTextLines(Path("LINES.TXT"), 2), (std::vector<std::string>{"one", "two"}));
  TextFileReader reader(Path("LINES.TXT"));
  for (int i = 0; i < 3; ++i) reader.ReadLine();
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(ErrorOf([&] { reader.ReadLine(); }), 62);
}

TEST_F(DosFiles, MissingFilesAre53) {
  std::string none = Path("NONE.TXT");
  EXPECT_EQ(ErrorOf([&] { ReadTextLines(none, 1); }), 53);
  EXPECT_EQ(ErrorOf([&] { ReadFileBytes(none); }), 53);
  try {
    ReadFileBytes(none);
  } catch (const DosError& error) {
    EXPECT_EQ(error.systemError, ENOENT);  // the reason the question tool prints
  }
  EXPECT_EQ(ErrorOf([&] { TextFileReader{none}; }), 53);
  EXPECT_EQ(ErrorOf([&] { FileLength(none); }), 53);
  EXPECT_EQ(ErrorOf([&] { RecordFile(Path("NONE.DAT"), 4, RecordFile::Mode::Read); }), 53);
  EXPECT_FALSE(RegularFileExists(none));
  EXPECT_TRUE(FileMissing(none));
  EXPECT_TRUE(FileMissing(Path("")));
  fs::create_directory(dir + "/ADIR");
  EXPECT_FALSE(RegularFileExists(Path("adir")));
  EXPECT_FALSE(FileMissing(Path("adir")));
  for (RecordFile::Mode mode : {RecordFile::Mode::Read, RecordFile::Mode::ReadWrite})
    EXPECT_EQ(ErrorOf([&] { RecordFile(Path("ADIR"), 4, mode); }), 75);
  WriteFile("THERE.TXT", "12345");
  EXPECT_TRUE(RegularFileExists(Path("there.txt")));
  EXPECT_FALSE(FileMissing(Path("there.txt")));
  EXPECT_EQ(FileLength(Path("there.txt")), 5);
}

TEST_F(DosFiles, RecordFilesReadPastTheEndAsZeroBytesAndPadWithBlanks) {
  {
    RecordFile file(Path("recs.dat"), 4, RecordFile::Mode::ReadWrite);  // created empty
    EXPECT_EQ(file.Count(), 0);
    file.Write(2, "xy");
    file.Write(3, "toolong");
    EXPECT_EQ(file.Count(), 3);
    EXPECT_EQ(file.Read(1), std::string(4, '\0'));
    EXPECT_EQ(file.Read(2), "xy  ");
    EXPECT_EQ(file.Read(3), "tool");
    EXPECT_EQ(file.Read(4), std::string(4, '\0'));
    EXPECT_EQ(ErrorOf([&] { file.Read(0); }), 63);
    EXPECT_EQ(ErrorOf([&] { file.Write(0, "x"); }), 63);
    EXPECT_EQ(ErrorOf([&] { file.Write(-1, "x"); }), 63);
  }
  EXPECT_EQ(ReadFile("recs.dat"), std::string(4, '\0') + "xy  tool");

  WriteFile("recs.dat", ReadFile("recs.dat") + "ab");  // a partial record does not count
  RecordFile reading(Path("RECS.DAT"), 4, RecordFile::Mode::Read);
  EXPECT_EQ(reading.Count(), 3);
  EXPECT_EQ(reading.Read(4), std::string("ab\0\0", 4));
  EXPECT_EQ(ErrorOf([&] { reading.Write(1, "x"); }), 54);
}

TEST_F(DosFiles, ReplaceSwapsTheWholeFileAndKeepsItsPermissions) {
  WriteFile("BULL.TXT", "old contents\r\n");
  chmod((dir + "/BULL.TXT").c_str(), 0640);
  {
    TextFileWriter abandoned(Path("bull.txt"), TextFileWriter::Mode::Replace);
    abandoned.WriteLine("never closed");
  }
  EXPECT_EQ(ReadFile("BULL.TXT"), "old contents\r\n");

  TextFileWriter writer(Path("bull.txt"), TextFileWriter::Mode::Replace);
  writer.WriteLine("one");
  writer.Write("two");
  writer.Close();
  EXPECT_EQ(ReadFile("BULL.TXT"), "one\r\ntwo");
  EXPECT_EQ(Listing(), std::vector<std::string>{"BULL.TXT"});
  EXPECT_EQ(fs::status(dir + "/BULL.TXT").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(DosFiles, ReplaceInADirectoryWithoutWriteAccessIs70AndLeavesTheOldFile) {
  WriteFile("BULL.TXT", "old contents\r\n");
  // Read and search only, for its owner too.
  chmod(dir.c_str(), 0555);
  // Root writes anywhere, so under root the writer runs as an ordinary user in a child process.
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(1);
    int number = ErrorOf([&] {
      TextFileWriter writer(Path("BULL.TXT"), TextFileWriter::Mode::Replace);
      writer.WriteLine("new");
      writer.Close();
    });
    _exit(number);
  }
  int status = 0;
  pid_t reaped = waitpid(child, &status, 0);
  // Writable again, so that the directory can be cleared away.
  chmod(dir.c_str(), 0700);
  ASSERT_EQ(reaped, child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 70);
  EXPECT_EQ(ReadFile("BULL.TXT"), "old contents\r\n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"BULL.TXT"});
}

TEST_F(DosFiles, APreparedReplacementChangesNothingUntilItIsCommitted) {
  WriteFile("BULL.TXT", "old contents\r\n");
  {
    PreparedReplacement dropped(Path("BULL.TXT"), "dropped");
    EXPECT_EQ(ReadFile("BULL.TXT"), "old contents\r\n");
  }
  {
    TextFileWriter writer(Path("BULL.TXT"), TextFileWriter::Mode::Replace);
    writer.WriteLine("prepared, never closed");
    writer.Prepare();
  }
  EXPECT_EQ(ReadFile("BULL.TXT"), "old contents\r\n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"BULL.TXT"});

  TextFileWriter writer(Path("BULL.TXT"), TextFileWriter::Mode::Replace);
  writer.WriteLine("new");
  writer.Prepare();
  EXPECT_EQ(ReadFile("BULL.TXT"), "old contents\r\n");
  writer.Close();
  EXPECT_EQ(ReadFile("BULL.TXT"), "new\r\n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"BULL.TXT"});

  // A directory standing in the way is found before anything is written.
  fs::create_directory(dir + "/ADIR");
  EXPECT_EQ(ErrorOf([&] { PreparedReplacement(Path("ADIR"), "x"); }), 75);
  EXPECT_TRUE(fs::is_directory(dir + "/ADIR"));
}

TEST_F(DosFiles, ReplacingThroughASymbolicLinkWritesItsTargetAndKeepsTheLink) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name, what it points to
    std::string written;                                     // the name written to
    std::string target;                                      // the file that must change
  };
  const Case cases[] = {
      {"a link to a file in another directory", {{"BULL.TXT", "gen/blt7"}}, "bull.txt", "gen/blt7"},
      {"an absolute link", {{"BULL.TXT", "@/gen/blt7"}}, "BULL.TXT", "gen/blt7"},
      {"a link beside its target", {{"gen/BULL.TXT", "blt7"}}, "GEN\\BULL.TXT", "gen/blt7"},
      {"a chain of links",
       {{"BULL.TXT", "gen/link2"}, {"gen/link2", "../other/blt8"}},
       "BULL.TXT",
       "other/blt8"},
      {"a dangling link", {{"BULL.TXT", "gen/new.blt"}}, "BULL.TXT", "gen/new.blt"},
  };
  for (const Case& c : cases) {
    for (const std::string& name : Listing()) fs::remove_all(dir + "/" + name);
    fs::create_directories(dir + "/gen");
    fs::create_directories(dir + "/other");
    WriteFile("gen/blt7", "old bulletin\r\n");
    WriteFile("other/blt8", "old bulletin\r\n");
    for (const auto& [name, to] : c.links)
      fs::create_symlink(to[0] == '@' ? dir + to.substr(1) : to, dir + "/" + name);
    TextFileWriter writer(Path(c.written), TextFileWriter::Mode::Replace);
    writer.WriteLine("new bulletin");
    writer.Close();
    EXPECT_EQ(ReadFile(c.target), "new bulletin\r\n") << c.what;
    for (const auto& link : c.links) {
      EXPECT_TRUE(fs::is_symlink(dir + "/" + link.first)) << c.what << ": " << link.first;
      EXPECT_EQ(ReadFile(link.first), "new bulletin\r\n") << c.what << ": " << link.first;
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      EXPECT_NE(entry.path().filename().string()[0], '.') << c.what << ": " << entry.path();
  }

  // Links that lead round in a circle name no file; nothing is written.
  fs::create_symlink("LOOP2", dir + "/LOOP1");
  fs::create_symlink("LOOP1", dir + "/LOOP2");
  EXPECT_EQ(ErrorOf([&] { ReplaceFileContents(Path("LOOP1"), "x"); }), 75);
  EXPECT_TRUE(fs::is_symlink(dir + "/LOOP1"));
}

TEST_F(DosFiles, TheNewFileIsMadeBesideTheLinksTarget) {
  // The link lies in a directory the writer cannot write to, its target in one it can.
  fs::create_directory(dir + "/gen");
  WriteFile("gen/blt7", "old bulletin\r\n");
  fs::create_symlink("gen/blt7", dir + "/BULL.TXT");
  chmod(dir.c_str(), 0555);
  if (geteuid() == 0) {
    ASSERT_EQ(chown((dir + "/gen").c_str(), 65534, 65534), 0);
  }
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(1);
    _exit(ErrorOf([&] { ReplaceFileContents(Path("BULL.TXT"), "new bulletin\r\n"); }));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod(dir.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile("gen/blt7"), "new bulletin\r\n");
  EXPECT_TRUE(fs::is_symlink(dir + "/BULL.TXT"));
}

TEST_F(DosFiles, AppendAddsToTheEndAndCreatesAMissingFile) {
  for (const char* line : {"first", "second"}) {
    TextFileWriter writer(Path("log.txt"), TextFileWriter::Mode::Append);
    writer.WriteLine(line);
    writer.Close();
  }
  EXPECT_EQ(ReadFile("log.txt"), "first\r\nsecond\r\n");
}

// A sysop who points a bulletin copy at /dev/null (or a link to it) throws the bulletin away; the
// device must stay a device, never become a plain file renamed into its place.
// Any other file the door writes refuses a device like any file that is not a plain one.
TEST_F(DosFiles, ReplacingADeviceWritesIntoItAndLeavesItADevice) {
  fs::create_symlink("/dev/null", dir + "/DISCARD");
  for (const std::string& path : {std::string("/dev/null"), Path("discard")}) {
    EXPECT_EQ(ErrorOf([&] { ReplaceFileContents(path, "a bulletin\r\n", Devices::kWriteInto); }), 0)
        << path;
    EXPECT_EQ(ErrorOf([&] { ReplaceFileContents(path, "a data file\r\n"); }), 75) << path;
    EXPECT_TRUE(fs::is_character_file("/dev/null")) << path;
  }
  EXPECT_TRUE(fs::is_symlink(dir + "/DISCARD"));
  EXPECT_EQ(ErrorOf([] { ReplaceFileContents("/dev/full", "lost", Devices::kWriteInto); }), 61);
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  ASSERT_EQ(mkfifo((dir + "/PIPE").c_str(), 0600), 0);
  EXPECT_EQ(ErrorOf([&] { ReplaceFileContents(Path("pipe"), "x"); }), 75);
  EXPECT_TRUE(fs::is_fifo(dir + "/PIPE"));
}

// A FIFO or a device standing where the door reads or writes a file of its own is refused at once
// with 75: nothing waits for a writer or a reader that never comes. Each use runs in a child with
// an alarm, so an open that waited shows as a failure instead of holding the test run.
TEST_F(DosFiles, AFifoOrADeviceInPlaceOfAFileIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo((dir + "/PIPE").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir + "/ZERO");
  using Use = std::function<void(const std::string&)>;
  const std::pair<const char*, Use> uses[] = {
      {"read whole", [](const std::string& path) { ReadFileBytes(path); }},
      {"read up to a limit", [](const std::string& path) { ReadFileBytesUpTo(path, 10); }},
      {"read as text", [](const std::string& path) { TextFileReader reader(path); }},
      {"appended to",
       [](const std::string& path) {
         TextFileWriter log(path, TextFileWriter::Mode::Append);
         log.WriteLine("a line");
         log.Close();
       }},
      {"replaced", [](const std::string& path) { ReplaceFileContents(path, "x"); }},
      {"a record file read",
       [](const std::string& path) { RecordFile(path, 4, RecordFile::Mode::Read); }},
      {"a record file written",
       [](const std::string& path) { RecordFile(path, 4, RecordFile::Mode::ReadWrite); }},
  };
  for (const char* name : {"pipe", "zero"}) {
    for (const auto& [what, use] : uses) {
      pid_t child = fork();
      if (child == 0) {
        alarm(5);
        _exit(ErrorOf([&] { use(Path(name)); }));
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 75)
          << name << " " << what << ": status " << status;
    }
  }
  EXPECT_TRUE(fs::is_fifo(dir + "/PIPE"));
  EXPECT_TRUE(fs::is_symlink(dir + "/ZERO"));
}

TEST_F(DosFiles, AReadUpToALimitRefusesALargerFile) {
  WriteFile("DOOR.SYS", std::string(100, 'x'));
  EXPECT_EQ(ReadFileBytesUpTo(Path("DOOR.SYS"), 100), std::string(100, 'x'));
  EXPECT_EQ(ReadFileBytesUpTo(Path("DOOR.SYS"), 99), std::nullopt);
  EXPECT_EQ(ErrorOf([&] { ReadFileBytesUpTo(Path("NONE.SYS"), 99); }), 53);
}

// A write follows a link only when the link belongs to the door's own user or to root, the rule
// the kernel's protected_symlinks applies in sticky directories: in a door directory others may
// write, anyone else's link (or one on the way) is refused with 70, and nothing outside is touched,
// for each kind of write the door makes. Run as root, where root is the door's user, and as
// nobody, where the two differ.
TEST_F(DosFiles, WritesFollowOnlyTheLinksOfTheDoorsUserOrRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make links that belong to other users";
  constexpr uid_t kNobody = 65534;
  enum Owner { kDoorUser, kRoot, kOther };
  const struct {
    const char* what;
    std::vector<Owner> chain;  // the link in the door directory first, then the links it leads to
    bool dangling;             // the last link leads to no file yet
    bool followed;
  } cases[] = {
      {"another user's link to a file outside", {kOther}, false, false},
      {"the door's user's link", {kDoorUser}, false, true},
      {"root's link", {kRoot}, false, true},
      {"another user's dangling link", {kOther}, true, false},
      {"the door's user's dangling link", {kDoorUser}, true, true},
      {"a chain through another user's link", {kDoorUser, kRoot, kOther}, false, false},
      {"a chain of the door's user's and root's links", {kDoorUser, kRoot}, false, true},
  };
  using Write = std::function<void(const std::string&)>;
  const struct {
    const char* what;
    Write write;
    std::string oldBytes, newBytes;  // the file outside before and after a followed write
  } writes[] = {
      {"replace", [](const std::string& path) { ReplaceFileContents(path, "new!"); }, "old!",
       "new!"},
      {"append",
       [](const std::string& path) {
         TextFileWriter log(path, TextFileWriter::Mode::Append);
         log.WriteLine("more");
         log.Close();
       },
       "old!", "old!more\r\n"},
      {"record",
       [](const std::string& path) {
         RecordFile(path, 4, RecordFile::Mode::ReadWrite).Write(1, "new!");
       },
       "old!", "new!"},
  };
  for (uid_t doorUser : {uid_t{0}, kNobody}) {
    SCOPED_TRACE(doorUser == 0 ? "door as root" : "door as nobody");
    const uid_t owners[] = {doorUser, 0, doorUser == 0 ? kNobody : kNobody - 1};
    std::string outside = MakeTemporaryDirectory();
    chmod(dir.c_str(), 0777);
    chmod(outside.c_str(), 0777);
    std::vector<std::string> names;  // in the door directory, one for each case and write
    for (size_t c = 0; c < std::size(cases); ++c) {
      for (size_t w = 0; w < std::size(writes); ++w) {
        std::string tag = std::to_string(c) + "-" + std::to_string(w);
        std::string target = outside + "/target" + tag;
        if (!cases[c].dangling) {
          std::ofstream(target, std::ios::binary) << writes[w].oldBytes;
          chmod(target.c_str(), 0666);
        }
        std::string next = target;
        for (size_t hop = cases[c].chain.size(); hop-- > 0;) {
          std::string link =
              hop == 0 ? dir + "/LINK" + tag : outside + "/hop" + tag + "-" + std::to_string(hop);
          fs::create_symlink(next, link);
          ASSERT_EQ(lchown(link.c_str(), owners[cases[c].chain[hop]], 0), 0) << link;
          next = link;
        }
        names.push_back(dir + "/LINK" + tag);
      }
    }
    std::set<std::string> outsideBefore;
    for (const auto& entry : fs::directory_iterator(outside))
      outsideBefore.insert(entry.path().filename());

    int results[2];
    ASSERT_EQ(pipe(results), 0);
    pid_t child = fork();
    if (child == 0) {
      if (doorUser != 0 && (setgid(doorUser) != 0 || setuid(doorUser) != 0)) _exit(1);
      size_t at = 0;
      for (size_t c = 0; c < std::size(cases); ++c)
        for (const auto& write : writes) {
          char number = static_cast<char>(ErrorOf([&] { write.write(names[at++]); }));
          (void)!::write(results[1], &number, 1);
        }
      _exit(0);
    }
    close(results[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    size_t at = 0;
    for (size_t c = 0; c < std::size(cases); ++c) {
      for (size_t w = 0; w < std::size(writes); ++w, ++at) {
        SCOPED_TRACE(std::string(cases[c].what) + ", " + writes[w].what);
        char number = -1;
        ASSERT_EQ(read(results[0], &number, 1), 1);
        std::string target = outside + "/target" + std::to_string(c) + "-" + std::to_string(w);
        EXPECT_TRUE(fs::is_symlink(names[at]));
        if (cases[c].followed) {
          EXPECT_EQ(number, 0);
          std::string expected = writes[w].newBytes;
          if (cases[c].dangling && writes[w].what == std::string("append")) expected = "more\r\n";
          std::ifstream in(target, std::ios::binary);
          std::ostringstream bytes;
          bytes << in.rdbuf();
          EXPECT_EQ(bytes.str(), expected);
        } else {
          EXPECT_EQ(number, 70);
          if (cases[c].dangling) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
          } else {
            std::ifstream in(target, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            EXPECT_EQ(bytes.str(), writes[w].oldBytes);
          }
        }
      }
    }
    close(results[0]);
    // Nothing new outside but the targets of the followed dangling links, no temporary file.
    for (const auto& entry : fs::directory_iterator(outside)) {
      std::string name = entry.path().filename();
      if (outsideBefore.count(name) != 0) continue;
      bool madeByFollowedDanglingLink = false;
      for (size_t c = 0; c < std::size(cases); ++c)
        for (size_t w = 0; w < std::size(writes); ++w)
          if (cases[c].dangling && cases[c].followed &&
              name == "target" + std::to_string(c) + "-" + std::to_string(w))
            madeByFollowedDanglingLink = true;
      EXPECT_TRUE(madeByFollowedDanglingLink) << name;
    }
    fs::remove_all(outside);
    for (const std::string& name : names) fs::remove(name);
  }
}

}  // namespace
