#pragma once
// plcc compare FILE1 FILE2: reads two module texts (or module XML files) into
// modules of their own and prints every difference of the first against the
// second, one record a line: its kind, the two sides, then each differing
// field (key and both values) and the records found inside, indented. Exit
// code 0 when the modules are equal, 1 when they differ or a file does not
// load (its messages on standard error), 2 on bad usage (told by the
// argument parser). The records go to standard output.

#include <string>

int RunCompare(const std::string& firstPath, const std::string& secondPath);
