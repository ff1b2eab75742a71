#include "dropfile/command_line.h"

#include "core/text_helpers.h"

std::string CommandTailOf(int argc, const char* const* argv) {
  std::string joined;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) joined += ' ';
    joined += argv[i];
  }
  return CommandTailOf(joined);
}

std::string CommandTailOf(std::string_view text) {
  return TrimLeft(Upper(text));
}

std::string TailConfigFile(const std::string& tail) {
  return tail.substr(0, tail.find(' '));
}

std::string TailSwitches(const std::string& tail) {
  size_t blank = tail.find(' ');
  return blank == std::string::npos ? "" : tail.substr(blank + 1);
}

bool TailSelectsLocal(const std::string& tail) {
  return TailConfigFile(tail) == "LOCAL" || TailSwitches(tail).find("LOCAL") != std::string::npos;
}

bool TailSelectsFossil(const std::string& tail) {
  return TailSwitches(tail).find("/FD") != std::string::npos;
}

int16_t TailIrq(const std::string& tail, const std::string& irqVariable) {
  std::string switches = TailSwitches(tail);
  if (switches.find_first_of("/*") == std::string::npos) return 0;
  if (switches.find("%IRQ%") != std::string::npos) return ToInt16(irqVariable);
  // Without a "/" the number comes from the first two characters, which normally gives 0.
  size_t slash = switches.find('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  return ToInt16(switches.substr(start, 2));
}

bool IsOptionWithValue(std::string_view word) {
  std::string name = Upper(word);
  return name == "--DROPFILE" || name == "--NODE" || name == "--CONNECT" || name == "--DIR";
}

namespace {

// "--node" and "--connect" take a whole number in range; anything else is refused.
std::optional<long> WholeNumber(const std::string& text, long low, long high) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  long value = std::stol(text);
  if (value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

DoorOptions ParseDoorOptions(const std::vector<std::string>& arguments) {
  DoorOptions options;
  for (const std::string& word : WithoutOptionValues(arguments))
    if (!word.empty()) {
      options.configFile = word;
      break;
    }
  std::string switches;
  for (size_t i = 1; i < arguments.size(); ++i) {
    std::string name = Upper(arguments[i]);
    if (name == "--CONSOLE") options.console = true;
    if (!IsOptionWithValue(name)) {
      switches += " " + name;
      continue;
    }
    if (i + 1 >= arguments.size()) {
      options.problem = arguments[i] + " is given without a value";
      continue;
    }
    const std::string& value = arguments[++i];
    if (name == "--DROPFILE") {
      if (value.empty())
        options.problem = "--dropfile is given an empty path";
      else
        options.dropFile = value;
    } else if (name == "--DIR") {
      if (value.empty())
        options.problem = "--dir is given an empty path";
      else
        options.directory = value;
    } else if (name == "--NODE") {
      if (auto node = WholeNumber(value, 1, 32767))
        options.node = static_cast<int16_t>(*node);
      else
        options.problem = "--node " + value + ": the node is a number from 1 to 32767";
    } else if (auto port = WholeNumber(value, 1, 65535)) {
      options.connectPort = static_cast<int>(*port);
    } else {
      options.problem = "--connect " + value + ": the port is a number from 1 to 65535";
    }
  }
  if (switches.find("/TELNET") != std::string::npos) options.telnet = TelnetChoice::kOn;
  if (switches.find("/RAW") != std::string::npos) options.telnet = TelnetChoice::kOff;
  if (switches.find("/UTF8") != std::string::npos) options.charset = CharsetChoice::kUtf8;
  if (switches.find("/CP437") != std::string::npos) options.charset = CharsetChoice::kCp437;
  return options;
}

std::vector<std::string> WithoutOptionValues(const std::vector<std::string>& arguments) {
  std::vector<std::string> kept;
  for (size_t i = 0; i < arguments.size(); ++i) {
    kept.push_back(arguments[i]);
    if (i > 0 && IsOptionWithValue(arguments[i])) ++i;
  }
  return kept;
}

std::vector<std::string> ArgumentWords(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    words.emplace_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

std::string CommandTailOfArguments(const std::vector<std::string>& arguments) {
  std::string joined;
  for (const std::string& word : WithoutOptionValues(arguments)) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  return CommandTailOf(joined);
}
