// A fresh temporary directory for a test, under $TMPDIR as every program there honours it (/tmp
// when unset), so that a run confined to a scratch area of its own stays in it. The caller
// removes it. Run as root, the tests that play the door as nobody need a $TMPDIR that others may
// search (as /tmp is).
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

// prefix names what the directory is for; the directory is prefix-XXXXXX.
inline std::string MakeTemporaryDirectory(const std::string& prefix = "kelvar-test") {
  const char* tmp = getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary directory " + pattern + ": " +
                             std::strerror(errno));
  return pattern;
}
