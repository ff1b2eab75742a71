#include "game/name_case.h"

#include "core/text_helpers.h"

void ProperCaseName(std::string& name) {
  ProperCase(name);
  bool suffix = EndsWith(name, " Ii") || EndsWith(name, " Iii") || EndsWith(name, " Iv");
  size_t blanks = 0;
  for (char c : name) blanks += c == ' ' ? 1 : 0;
  if (!suffix || blanks < 2) return;
  size_t last = name.rfind(' ');
  name = name.substr(0, last + 1) + Upper(name.substr(last + 1));
}
