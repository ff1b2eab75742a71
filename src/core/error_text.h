// The texts of the error-trap table and the error log's line format.
#pragma once

#include <string>

#include "core/error_number.h"
#include "core/local_date_time.h"

// The text of an error number ("File not found" for 53; "Undefined error" when not listed).
std::string ErrorText(int errorNumber);
// The TESSEL.ERR line for an error at that date and time, without its line end.
std::string ErrorLogLine(int errorNumber, int errorLine, const LocalDateTime& now);
