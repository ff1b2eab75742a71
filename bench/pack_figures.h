// The question tool's figures: importing and building from a pool of 10,000 Open Trivia questions
// the bench writes itself, beside python3 reading the same JSON with its json module.
#pragma once

#include <string>

void PackFigures(const std::string& buildDir);
