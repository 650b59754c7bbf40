#pragma once

#include <string>

// What plcc export writes into the headers of the file; an empty optional
// text keeps its default.
struct ExportOptions {
  std::string path;
  std::string out;
  bool hasName = false;
  std::string name;  // default: FILE's name without folder and extension
  bool hasVersion = false;
  std::string version;  // default: the module's version
  std::string author;
  std::string comment;
  std::string companyURL;
};

// plcc export FILE OUT [--name N] [--version V] [--author A] [--comment C]
// [--company-url U]: reads FILE as save does (its own objects, never the
// standard library) and writes them to OUT as a PLCopen TC6 2.01 file.
// Prints the messages one a line, what the format cannot carry (X0042)
// included. 0 when written; 1 when FILE does not load or OUT cannot be
// written (an earlier OUT is then kept).
int RunExport(const ExportOptions& options);
