// The standard prompts and the display of screen files.
#pragma once

#include <string_view>

void PressEnter();
void PressEnterOrExit();
void ShowFile(std::string_view fileName, int afterMode);
void ShowPagedFile(std::string_view fileName);
void ShowTopTen(std::string_view ask);
