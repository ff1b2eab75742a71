// The one-time probe of the caller's terminal for ANSI.
#pragma once

void DetectAnsi();
