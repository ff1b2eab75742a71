// The InterBBS league's tosses timed on the real program: a hub's toss of 100 members' packets of
// 1,000 players each, and a member's toss of the standings that toss makes, each beside cat
// reading the same files in the same run.
#pragma once

#include <string>

void LeagueFigures(const std::string& binary);
