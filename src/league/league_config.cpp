#include "league/league_config.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "core/cp437.h"
#include "core/text_helpers.h"

namespace {

constexpr size_t kMaxBoardName = 60;

bool ValidTag(std::string_view tag) {
  if (tag.empty() || tag.size() > 8) return false;
  for (char c : tag)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

bool ValidUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    char32_t c;
    size_t length = DecodeUtf8(text, pos, c);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == ',') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// A member or hub named without a domain is in this board's domain.
FtnAddress InDomainOf(FtnAddress address, const FtnAddress& own) {
  if (address.domain.empty()) address.domain = own.domain;
  return address;
}

}  // namespace

std::optional<LeagueConfig> ParseLeagueConfig(std::string_view bytes,
                                              std::vector<std::string>& problems) {
  struct Setting {
    int line;
    std::string value;
  };
  std::map<std::string, Setting> settings;
  static const std::vector<std::string> kKeys = {"league",  "address",  "name",    "hub",
                                                 "role",    "members",  "deliver", "outbound",
                                                 "inbound", "bulletins"};
  int lineNumber = 0;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view raw = bytes.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    std::string where = "line " + Decimal(lineNumber) + ": ";
    std::string line(raw.substr(0, raw.find('#')));
    line = Trim(line);
    if (!line.empty() && line.back() == '\r') line = Trim(line.substr(0, line.size() - 1));
    if (line.empty()) continue;
    size_t equals = line.find('=');
    if (equals == std::string::npos) {
      problems.push_back(where + "\"" + line + "\" is not \"key = value\"");
      continue;
    }
    std::string key = Trim(line.substr(0, equals));
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = Trim(line.substr(equals + 1));
    if (std::find(kKeys.begin(), kKeys.end(), key) == kKeys.end()) {
      problems.push_back(where + "\"" + key + "\" is not a league setting");
    } else if (settings.count(key)) {
      problems.push_back(where + key + " is set again (first on line " +
                         Decimal(settings[key].line) + ")");
    } else if (value.empty()) {
      problems.push_back(where + key + " has no value");
    } else {
      settings[key] = {lineNumber, value};
    }
  }

  LeagueConfig config;
  auto where = [&](const std::string& key) { return "line " + Decimal(settings[key].line) + ": "; };
  auto require = [&](const std::string& key) {
    if (settings.count(key)) return true;
    problems.push_back("LEAGUE.CFG has no " + key + " setting");
    return false;
  };
  auto address = [&](const std::string& key, FtnAddress& out) {
    std::string why;
    if (std::optional<FtnAddress> parsed = ParseFtnAddress(settings[key].value, why)) {
      out = *parsed;
      return true;
    }
    problems.push_back(where(key) + why);
    return false;
  };

  if (require("league")) {
    if (ValidTag(settings["league"].value))
      config.league = Upper(settings["league"].value);
    else
      problems.push_back(where("league") + "the league's tag must be 1-8 letters and digits");
  }
  bool haveAddress = require("address") && address("address", config.address);
  if (require("name")) {
    std::string name = settings["name"].value;
    // A name the sysop's editor wrote in the PC character set is taken as that.
    config.name = ValidUtf8(name) ? name : Cp437ToUtf8(name);
    if (config.name.size() > kMaxBoardName)
      problems.push_back(where("name") + "the board's name is longer than 60 bytes");
  }
  bool haveHub = require("hub") && address("hub", config.hub);
  if (haveAddress && haveHub) config.hub = InDomainOf(config.hub, config.address);
  if (require("role")) {
    const std::string& role = settings["role"].value;
    if (role == "member") {
      config.role = LeagueRole::kMember;
    } else if (role == "hub") {
      config.role = LeagueRole::kHub;
    } else {
      problems.push_back(where("role") + "the role must be member or hub");
    }
  }
  bool hub = config.role == LeagueRole::kHub && settings.count("role");
  if (haveAddress && haveHub && settings.count("role")) {
    if (hub && !SameSystem(config.hub, config.address))
      problems.push_back(where("hub") + "a hub names itself: hub must be this board's address");
    if (!hub && SameSystem(config.hub, config.address))
      problems.push_back(where("hub") + "a member's hub is another board than its own address");
  }
  if (settings.count("members")) {
    if (!hub) {
      problems.push_back(where("members") + "members is the hub's setting only");
    } else {
      for (const std::string& word : Words(settings["members"].value)) {
        std::string why;
        std::optional<FtnAddress> member = ParseFtnAddress(word, why);
        if (!member) {
          problems.push_back(where("members") + why);
          continue;
        }
        config.members.push_back(InDomainOf(*member, config.address));
      }
    }
  } else if (hub) {
    problems.push_back("LEAGUE.CFG has no members setting (a hub names who may send)");
  }
  if (settings.count("deliver")) {
    const std::string& deliver = settings["deliver"].value;
    if (!hub)
      problems.push_back(where("deliver") + "deliver is the hub's setting only");
    else if (deliver == "hold" || deliver == "normal")
      config.deliverHold = deliver == "hold";
    else
      problems.push_back(where("deliver") + "deliver must be hold or normal");
  }
  if (require("outbound")) {
    config.outbound = settings["outbound"].value;
    config.outboundLine = settings["outbound"].line;
  }
  if (require("inbound")) {
    config.inbound = settings["inbound"].value;
    config.inboundLine = settings["inbound"].line;
  }
  if (settings.count("bulletins")) {
    config.bulletins = settings["bulletins"].value;
    config.bulletinsLine = settings["bulletins"].line;
  }
  if (!problems.empty()) return std::nullopt;
  return config;
}
