// kelvar-questions: builds the door's question file from its text source or a question pack (Open
// Trivia JSON, CSV), builds a month's question file from a pool of packs, writes the text source
// of a question file or a pack, and checks which questions a question file can ever show.
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_text.h"
#include "core/process_end.h"
#include "core/text_helpers.h"
#include "game/pack_build.h"
#include "game/question_pack.h"
#include "game/question_source.h"
#include "os/dos_files.h"
#include "version.h"

namespace {

constexpr int kOk = 0, kProblems = 1, kUsage = 2;

void PrintUsage(std::ostream& out) {
  out << "usage: kelvar-questions import [--format F] SOURCE KELVAR.DAT\n"
         "           build a question file from text, Open Trivia JSON or CSV\n"
         "       kelvar-questions build POOL... -o KELVAR.DAT [--max N] [--seed S]\n"
         "                              [--category C]... [--difficulty D]... [--format F]\n"
         "           build a question file of up to N (999) questions chosen from packs\n"
         "       kelvar-questions export [--format F] SOURCE OUT.txt\n"
         "           write a question file or a pack as text\n"
         "       kelvar-questions check KELVAR.DAT\n"
         "           list what the door never asks\n"
         "       kelvar-questions --help | -h      show this text\n"
         "       kelvar-questions --version        show the version\n"
         "F is json, csv or text; without --format the format is told from the file.\n"
         "Exit status: 0 all is well, 1 problems found or a file unusable, 2 a wrong command\n"
         "line. The formats are in kelvar-questions(1).\n";
}

int Usage() {
  PrintUsage(std::cerr);
  return kUsage;
}

void PrintVersion() {
  std::string_view built = KELVAR_GIT_DESCRIPTION;
  std::cout << "kelvar-questions " << KELVAR_VERSION;
  if (!built.empty()) std::cout << " (git " << built << ")";
  std::cout << "\n";
}

// The system's reason for a failure, as strerror words it.
std::string Reason(const DosError& error) {
  return error.systemError != 0 ? std::strerror(error.systemError) : ErrorText(error.number);
}

bool ReadAll(const std::string& path, std::string& bytes) {
  try {
    bytes = ReadFileBytes(path, Source::kAnything);
  } catch (const DosError& error) {
    std::cerr << "kelvar-questions: cannot read " << path << ": " << Reason(error) << "\n";
    return false;
  }
  return true;
}

// The file is replaced whole (written beside it, synced and renamed into place), so that a door
// reading it meanwhile sees the old file or the new one, never half of one.
bool WriteAll(const std::string& path, const std::string& bytes) {
  try {
    ReplaceFileContents(path, bytes, Devices::kWriteInto);
  } catch (const DosError& error) {
    std::cerr << "kelvar-questions: cannot write " << path << ": " << Reason(error) << "\n";
    return false;
  }
  return true;
}

// The question file holds numbers up to 999.
constexpr size_t kFileLimit = 999;

// Prints what a pack lost and its summary line; false when the pack as a whole is unusable.
bool ReportPack(const std::string& path, PackImport& pack, bool details) {
  for (const std::string& fault : pack.faults) std::cerr << path << ": " << fault << "\n";
  if (!pack.faults.empty()) {
    std::cerr << path << ": not usable as a question pack\n";
    return false;
  }
  if (details)
    for (const PackSkip& skip : pack.skipped)
      if (skip.reason != SkipReason::kPastTheLimit)
        std::cerr << path << ": " << SkipLine(skip) << "\n";
  std::cout << path << ": " << PackSummary(pack) << "\n";
  return true;
}

// The text form with its numbers, each fault with its line; nothing written until none is left.
int ImportText(const std::string& sourcePath, const std::string& text,
               const std::string& filePath) {
  ParsedSource parsed = ParseQuestionSource(text);
  for (const SourceProblem& p : parsed.problems) {
    std::cerr << sourcePath << ":";
    if (p.line) std::cerr << p.line << ":";
    std::cerr << " " << p.message << "\n";
  }
  if (!parsed.problems.empty()) {
    std::cerr << sourcePath << ": " << parsed.problems.size() << " problems, " << filePath
              << " not written\n";
    return kProblems;
  }
  // The numbers are the sysop's, so a repeated question is reported and kept.
  PackImport pack = ReadTextPack(text);
  for (const PackSkip& skip : pack.skipped)
    std::cerr << sourcePath << ": " << skip.origin << ": " << skip.detail << " (kept)\n";
  std::cout << sourcePath << ": " << parsed.records.size() << " imported, 0 skipped";
  if (!pack.skipped.empty())
    std::cout << " (" << pack.skipped.size() << " repeating an earlier question, kept)";
  std::cout << "\n";
  if (!WriteAll(filePath, EncodeQuestionFile(parsed.records))) return kProblems;
  std::cout << filePath << ": " << parsed.records.size() << " questions written\n";
  return kOk;
}

// The format named with --format, or told from the bytes.
PackFormat FormatOf(std::optional<PackFormat> named, std::string_view bytes) {
  return named ? *named : DetectPackFormat(bytes);
}

int Import(std::optional<PackFormat> named, const std::string& sourcePath,
           const std::string& filePath) {
  std::string bytes;
  if (!ReadAll(sourcePath, bytes)) return kProblems;
  PackFormat format = FormatOf(named, bytes);
  if (format == PackFormat::kText) return ImportText(sourcePath, bytes, filePath);
  PackImport pack = ReadPack(bytes, format);
  for (size_t i = kFileLimit; i < pack.questions.size(); ++i)
    pack.skipped.push_back({pack.questions[i].origin, SkipReason::kPastTheLimit, ""});
  if (pack.questions.size() > kFileLimit) {
    std::cerr << sourcePath << ": the questions after " << pack.questions[kFileLimit - 1].origin
              << " are left out: the file holds 999 (build chooses among them)\n";
    pack.questions.resize(kFileLimit);
  }
  if (!ReportPack(sourcePath, pack, true)) return kProblems;
  if (pack.questions.empty()) {
    std::cerr << sourcePath << ": no question to write, " << filePath << " not written\n";
    return kProblems;
  }
  if (!WriteAll(filePath, EncodeQuestionFile(NumberedRecords(pack.questions)))) return kProblems;
  std::cout << filePath << ": " << pack.questions.size() << " questions written\n";
  return kOk;
}

// A pack, or a question file when the bytes are none and no format is named.
int Export(std::optional<PackFormat> named, const std::string& sourcePath,
           const std::string& textPath) {
  std::string bytes;
  if (!ReadAll(sourcePath, bytes)) return kProblems;
  PackFormat format = FormatOf(named, bytes);
  if (format != PackFormat::kUnknown) {
    PackImport pack = ReadPack(bytes, format);
    if (!ReportPack(sourcePath, pack, true)) return kProblems;
    if (!WriteAll(textPath, FormatPackSource(pack.questions))) return kProblems;
    std::cout << textPath << ": " << pack.questions.size() << " questions written\n";
    return kOk;
  }
  if (bytes.size() % kQuestionRecordLength != 0)
    std::cerr << sourcePath << ": the last " << bytes.size() % kQuestionRecordLength
              << " bytes are not a whole record and are left out\n";
  if (!WriteAll(textPath, FormatQuestionSource(bytes))) return kProblems;
  std::cout << textPath << ": " << bytes.size() / kQuestionRecordLength << " questions written\n";
  return kOk;
}

struct BuildCommand {
  std::vector<std::string> pools;
  std::string output;
  std::optional<PackFormat> format;
  BuildOptions options;
};

// Reads build's arguments; false on a wrong command line.
bool ParseBuild(int argc, char** argv, BuildCommand& command) {
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "-o" && hasValue) {
      command.output = argv[++i];
    } else if (arg == "--max" && hasValue) {
      std::string value = argv[++i];
      if (value.empty() || value.size() > 3 ||
          value.find_first_not_of("0123456789") != std::string::npos)
        return false;
      command.options.max = std::stoul(value);
      if (command.options.max < 1 || command.options.max > kFileLimit) return false;
    } else if (arg == "--seed" && hasValue) {
      command.options.seed = argv[++i];
    } else if (arg == "--category" && hasValue) {
      command.options.categories.push_back(argv[++i]);
    } else if (arg == "--difficulty" && hasValue) {
      command.options.difficulties.push_back(argv[++i]);
    } else if (arg == "--format" && hasValue) {
      command.format = PackFormatNamed(argv[++i]);
      if (!command.format) return false;
    } else if (!arg.empty() && arg[0] == '-') {
      return false;
    } else {
      command.pools.push_back(arg);
    }
  }
  return !command.pools.empty() && !command.output.empty();
}

int Build(const BuildCommand& command) {
  std::vector<NamedPack> packs;
  bool usable = true;
  for (const std::string& path : command.pools) {
    std::string bytes;
    if (!ReadAll(path, bytes)) {
      usable = false;
      continue;
    }
    NamedPack named{path, ReadPack(bytes, FormatOf(command.format, bytes))};
    usable = ReportPack(path, named.pack, false) && usable;
    packs.push_back(std::move(named));
  }
  if (!usable) {
    std::cerr << command.output << ": not written\n";
    return kProblems;
  }
  PoolBuild build = BuildFromPool(packs, command.options);
  for (const std::string& line : build.dropped) std::cerr << line << "\n";
  if (build.records.empty()) {
    std::cerr << command.output << ": no question in the pool, not written\n";
    return kProblems;
  }
  if (!WriteAll(command.output, EncodeQuestionFile(build.records))) return kProblems;
  std::cout << command.output << ": " << build.records.size()
            << " questions written, chosen from a pool of " << build.pool << " (seed "
            << command.options.seed << "; " << build.dropped.size()
            << " dropped as repeating a question of an earlier pack";
  if (build.filteredOut)
    std::cout << "; " << build.filteredOut << " left out by --category or --difficulty";
  std::cout << ")\n";
  return kOk;
}

int Check(const std::string& filePath) {
  std::string bytes;
  if (!ReadAll(filePath, bytes)) return kProblems;
  FileCheck check = CheckQuestionFile(bytes);
  for (const std::string& finding : check.findings)
    std::cout << filePath << ": " << finding << "\n";
  std::cout << filePath << ": " << check.summary << "\n";
  return check.ok ? kOk : kProblems;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if ((command == "--help" || command == "-h") && argc == 2) {
    PrintUsage(std::cout);
    return kOk;
  }
  if (command == "--version" && argc == 2) {
    PrintVersion();
    return kOk;
  }
  if (command == "import" || command == "export") {
    std::optional<PackFormat> format;
    int first = 2;
    if (argc > 3 && std::string_view(argv[2]) == "--format") {
      format = PackFormatNamed(argv[3]);
      if (!format) return Usage();
      first = 4;
    }
    if (argc != first + 2) return Usage();
    return command == "import" ? Import(format, argv[first], argv[first + 1])
                               : Export(format, argv[first], argv[first + 1]);
  }
  if (command == "build") {
    BuildCommand build;
    if (!ParseBuild(argc, argv, build)) return Usage();
    return Build(build);
  }
  if (command == "check" && argc == 3) return Check(argv[2]);
  return Usage();
}
