// How start-up set the caller line up: what the command tail asks of it (the FOSSIL role, the
// IRQ) and what came of it (the driver's signature, whether a line was opened).
#pragma once

#include <cstdint>

struct LineSetup {
  int16_t irq = 0;
  bool useFossil = false;    // "/FD": standard I/O plays the FOSSIL driver's part
  int16_t fossilStatus = 0;  // the driver's signature once the line is open in that role
  bool opened = false;       // start-up opened the caller line
};
