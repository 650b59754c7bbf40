#pragma once
// plcc check FILE [--no-stdlib]: reads a module text (or module XML) file
// into a standard module with a target resource and prints every message of
// the read, one a line, on standard error (a file that holds no declaration
// at all gets a warning saying so); the bundled standard library is loaded first and
// merged in, unless --no-stdlib. Exit code 0 when the file loads without
// errors, 1 otherwise.

#include <string>

int RunCheck(const std::string& path, bool standardLibrary);
