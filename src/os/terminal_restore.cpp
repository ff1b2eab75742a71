#include "os/terminal_restore.h"

#include <fcntl.h>

#include <cstdlib>

namespace {

// The modes held now, the latest first. Plain data, so that it is in force before main and still
// there when the exit handler runs.
struct HeldList {
  HeldModes* latest = nullptr;
  bool exitHandlerRegistered = false;
};
HeldList held;

}  // namespace

HeldModes::HeldModes(int fd, bool terminal) : fd_(fd), flags_(fcntl(fd, F_GETFL)) {
  terminal_ = terminal && tcgetattr(fd, &settings_) == 0;
  if (!held.exitHandlerRegistered) {
    std::atexit(RestoreAllAtExit);
    held.exitHandlerRegistered = true;
  }
  next_ = held.latest;
  held.latest = this;
}

HeldModes::~HeldModes() {
  Restore();
  for (HeldModes** link = &held.latest; *link != nullptr; link = &(*link)->next_) {
    if (*link == this) {
      *link = next_;
      break;
    }
  }
}

void HeldModes::Restore() const {
  if (terminal_) tcsetattr(fd_, TCSANOW, &settings_);
  if (flags_ >= 0) fcntl(fd_, F_SETFL, flags_);
}

void HeldModes::RestoreAllAtExit() {
  for (const HeldModes* modes = held.latest; modes != nullptr; modes = modes->next_)
    modes->Restore();
}
