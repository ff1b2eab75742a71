// Capitalisation of a caller's name for the top-ten list.
#pragma once

#include <string>

// Capitalises every word; a generation suffix II, III or IV after a first and last name is
// written in capitals.
void ProperCaseName(std::string& name);
