// kelvar-questions: builds the door's question file from its text source, writes the text source
// of a question file, and checks which questions a question file can ever show.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "game/question_source.h"

namespace {

constexpr int kOk = 0, kProblems = 1, kUsage = 2;

int Usage() {
  std::cerr << "usage: kelvar-questions import SOURCE.txt KELVAR.DAT\n"
               "       kelvar-questions export KELVAR.DAT SOURCE.txt\n"
               "       kelvar-questions check KELVAR.DAT\n";
  return kUsage;
}

bool ReadAll(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "kelvar-questions: cannot read " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  bytes = s.str();
  return true;
}

// Writes beside the target and renames it into place, so that a door reading the file meanwhile
// sees the old file or the new one, never half of one.
bool WriteAll(const std::string& path, const std::string& bytes) {
  std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) out << bytes;
    if (!out || !out.flush()) {
      std::cerr << "kelvar-questions: cannot write " << temporary << ": " << std::strerror(errno)
                << "\n";
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::cerr << "kelvar-questions: cannot rename " << temporary << " to " << path << ": "
              << std::strerror(errno) << "\n";
    std::remove(temporary.c_str());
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
  if (command == "import" && argc == 4) return Import(argv[2], argv[3]);
  if (command == "export" && argc == 4) return Export(argv[2], argv[3]);
  if (command == "check" && argc == 3) return Check(argv[2]);
  return Usage();
}
