#include "pack_figures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "door_node.h"
#include "figures.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kPoolQuestions = 10000;
constexpr int kRuns = 11;

// A pool as Open Trivia hands it out, in its default encoding: entities, accented letters, one
// question in ten true/false, one in fifty too long for the screen, one in a hundred twice.
std::string MakePool() {
  std::string json = R"({"response_code":0,"results":[)";
  const char* categories[] = {"Science &amp; Nature", "History", "Entertainment: Music",
                              "Geography"};
  for (int i = 0; i < kPoolQuestions; ++i) {
    int n = i % 100 == 99 ? i - 1 : i;  // the repeat of the one before
    std::string question = "Which &quot;entry&quot; number " + std::to_string(n) +
                           " is caf&eacute; &amp; na&iuml;ve&#039;s &ldquo;own&rdquo;?";
    if (i % 50 == 7) question += std::string(60, 'x');
    bool trueFalse = i % 10 == 3;
    if (i) json += ",";
    json +=
        R"({"type":")" + std::string(trueFalse ? "boolean" : "multiple") + R"(","difficulty":")" +
        (i % 3 == 0   ? "easy"
         : i % 3 == 1 ? "medium"
                      : "hard") +
        R"(","category":")" + categories[i % 4] + R"(","question":")" + question +
        R"(","correct_answer":")" + (trueFalse ? "True" : "Right &eacute; " + std::to_string(n)) +
        R"(","incorrect_answers":[)" +
        (trueFalse ? std::string(R"("False")")
                   : R"("Wrong &ouml; 1","Wrong &uuml; 2","Wrong &ntilde; )" + std::to_string(n) +
                         R"("])") +
        (trueFalse ? "]" : "") + "}";
  }
  return json + "]}";
}

// Runs the program to its end with its output thrown away; wall milliseconds, -1 on failure.
double TimedRun(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int64_t start = NowNs();
  pid_t pid = -1;
  int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return double(NowNs() - start) / 1e6;
}

}  // namespace

void PackFigures(const std::string& buildDir) {
  std::string tool = fs::absolute(fs::path(buildDir) / "kelvar-questions").string();
  char pattern[] = "/tmp/kelvar-bench-packs-XXXXXX";
  std::string dir = mkdtemp(pattern);
  std::string pool = dir + "/pool.json";
  WriteTextFile(pool, MakePool());
  char size[32];
  std::snprintf(size, sizeof size, "%.1f MiB", double(fs::file_size(pool)) / (1 << 20));
  std::fprintf(stderr, "kelvar_bench: question packs: %d questions, %s of JSON\n", kPoolQuestions,
               size);
  std::vector<std::string> python = {"python3", "-c",
                                     "import json,sys\n"
                                     "with open(sys.argv[1], encoding='utf-8') as f: json.load(f)",
                                     pool};
  std::string note = "the tool's whole run on a generated pool of 10,000 Open Trivia questions (" +
                     std::string(size) +
                     "), against python3's json.load of the same file, runs taken in turn";
  Figure import{.name = "import_10000_json_ms",
                .unit = "ms",
                .decimals = 1,
                .goal = 2.0,
                .goalOn = Figure::GoalOn::kRatio,
                .baselineName = "python3 json",
                .note = "import: " + note};
  Figure build{.name = "build_10000_pool_ms",
               .unit = "ms",
               .decimals = 1,
               .goal = 2.0,
               .goalOn = Figure::GoalOn::kRatio,
               .baselineName = "python3 json",
               .note = "build --max 999 --seed: " + note};
  for (int run = 0; run < kRuns; ++run) {
    double base = TimedRun(python);
    double imported = TimedRun({tool, "import", pool, dir + "/IMPORT.DAT"});
    double built = TimedRun(
        {tool, "build", pool, "-o", dir + "/BUILD.DAT", "--max", "999", "--seed", "2027-01"});
    if (base > 0) {
      import.baseline.push_back(base);
      build.baseline.push_back(base);
    }
    if (imported > 0) import.samples.push_back(imported);
    if (built > 0) build.samples.push_back(built);
  }
  PrintFigure(import);
  PrintFigure(build);
  fs::remove_all(dir);
}
