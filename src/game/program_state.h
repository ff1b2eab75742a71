// Fresh program-wide state, as at process start (each test starts from it).
#pragma once

void ResetProgramState();
