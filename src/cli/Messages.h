#pragma once
// The English descriptions plcc installs for the codes a module read and a
// build may give (the driver and the unit compiler install their own too),
// and the one form in which plcc prints every message, on standard error:
//
//   FILE:LINE:COLUMN: error: S1312: band => unexpected text [Sorter]
//   FILE:LINE: warning: ...                  (no column known)
//   FILE: Sorter:7: error: ...               (a body of a document: the
//                                             unit and the line of its body)
//   FILE: error: ...                         (no line known)
//
// "warning:" and "note:" take the place of "error:" alike; the code is left
// out for a message that has none. LINE is the line of the file: for a body
// read from module text the unit's body line is counted on from the line
// its body starts on. The unit a message concerns ends the line in
// brackets. A message text that holds line breaks is printed on one line.
// The records themselves keep what the library gave them.

#include <string>
#include <vector>

class CPlcErrors;
class CPlcModule;
struct PLCERRREC;

void InstallPlccMessages(CPlcErrors& errors);

// What the messages of one command held.
struct MessageTally {
  int errors = 0;
  int warnings = 0;
  // The units named by errors, each once, in the order of their first error.
  std::vector<std::string> unitsWithErrors;
};

// The line of one message (without the line feed). file is the file the
// command read, as the user named it and as the read named its positions;
// module is what was read from it (null when nothing was), to find the
// units messages name. unit receives the name of the unit the message
// concerns ("" for none).
std::string FormatMessage(const PLCERRREC& record, const std::string& file, const CPlcModule* module,
                          std::string* unit = nullptr);

// Prints every message of errors, one a line, on standard error.
MessageTally PrintMessages(const CPlcErrors& errors, const std::string& file, const CPlcModule* module);

// A message of plcc itself about a file, in the same form:
// "FILE: kind: text" (kind "error", "warning" or "note").
void PrintFileMessage(const std::string& file, const char* kind, const std::string& text);
