#include "core/dos_names.h"

DosName SplitDosName(std::string_view dosName, const DriveRoots& drives) {
  constexpr std::string_view kTop = "/";
  DosName name;
  std::string_view rest = dosName;
  char first = rest.empty() ? '\0' : rest[0];
  bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  std::string_view root;
  if (rest.size() >= 2 && rest[1] == ':' && letter) {
    int drive = first >= 'a' ? first - 'a' : first - 'A';
    root = drives[static_cast<size_t>(drive)];
    if (root.empty()) root = kTop;
    rest.remove_prefix(2);
  } else if (first == '\\' || first == '/') {
    root = kTop;
  }
  name.root = root;
  name.trailingSeparator = !rest.empty() && (rest.back() == '\\' || rest.back() == '/');
  while (!rest.empty()) {
    size_t end = rest.find_first_of("\\/");
    std::string_view component = rest.substr(0, end);
    if (!component.empty()) name.components.emplace_back(component);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return name;
}
