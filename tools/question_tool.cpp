// kelvar-questions: builds the door's question file from its text source, writes the text source
// of a question file, and checks which questions a question file can ever show.
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "core/error_text.h"
#include "core/process_end.h"
#include "game/question_source.h"
#include "os/dos_files.h"
#include "version.h"

namespace {

constexpr int kOk = 0, kProblems = 1, kUsage = 2;

void PrintUsage(std::ostream& out) {
  out << "usage: kelvar-questions import SOURCE.txt KELVAR.DAT  build a question file from text\n"
         "       kelvar-questions export KELVAR.DAT SOURCE.txt  write a question file as text\n"
         "       kelvar-questions check KELVAR.DAT              list what the door never asks\n"
         "       kelvar-questions --help | -h                   show this text\n"
         "       kelvar-questions --version                     show the version\n"
         "Exit status: 0 all is well, 1 problems found or a file unusable, 2 a wrong command\n"
         "line. The text format is in kelvar-questions(1).\n";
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

int Import(const std::string& sourcePath, const std::string& filePath) {
  std::string text;
  if (!ReadAll(sourcePath, text)) return kProblems;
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
  if (!WriteAll(filePath, EncodeQuestionFile(parsed.records))) return kProblems;
  std::cout << filePath << ": " << parsed.records.size() << " questions written\n";
  return kOk;
}

int Export(const std::string& filePath, const std::string& sourcePath) {
  std::string bytes;
  if (!ReadAll(filePath, bytes)) return kProblems;
  if (bytes.size() % kQuestionRecordLength != 0)
    std::cerr << filePath << ": the last " << bytes.size() % kQuestionRecordLength
              << " bytes are not a whole record and are left out\n";
  if (!WriteAll(sourcePath, FormatQuestionSource(bytes))) return kProblems;
  std::cout << sourcePath << ": " << bytes.size() / kQuestionRecordLength << " questions written\n";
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
  if (command == "import" && argc == 4) return Import(argv[2], argv[3]);
  if (command == "export" && argc == 4) return Export(argv[2], argv[3]);
  if (command == "check" && argc == 3) return Check(argv[2]);
  return Usage();
}
