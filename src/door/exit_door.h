// Leaving the door: goodbye lines, the drop file written back, the port closed, exit code 0.
#pragma once

#include <string_view>

[[noreturn]] void ExitDoor(std::string_view mode);
