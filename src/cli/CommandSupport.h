#pragma once
// Pieces the plcc commands share: the output streams, the read of the
// module file a command works on and the write of its output file. Results
// (IL, orders, compare records) go to standard output; messages and status
// lines to standard error. Standard output is flushed before anything goes
// to standard error, so that the two keep their order when they are read
// together.

#include <string>

#include "cli/Activity.h"
#include "platform/CString.h"

class CMsgParser;
class CPlcErrors;
class CPlcModule;
class CPlcResource;

// Writes text to standard output, as UTF-8.
void Print(const CString& text);
// Writes text and a line feed to standard output, as UTF-8.
void PrintLine(const CString& text);
void PrintLine(const std::string& text);
// Writes text and a line feed to standard error.
void PrintDiagnostic(const std::string& text);

// The argument as a wide text.
CString Wide(const std::string& text);

// Reads the module file at path (module text or XML document) into module
// and resource, its messages into errors; false when the file cannot be read.
// Positions of module text name the file with path. With reportBodies, a
// module text's units without language and graphical bodies that do not
// read as XML are reported as the build reports them (build itself, which
// compiles the bodies, and compare leave that out).
bool ReadModuleFile(const CString& path, CPlcModule& module, CPlcResource& resource, CMsgParser& sink,
                    CPlcErrors& errors, bool reportBodies = true);

// Prints the message "PATH: error: cannot be written (REASON)" for an error
// number, on standard error.
void PrintWriteFailure(const std::string& path, int error);

// The checks on OUT before FILE is read: OUT naming the same file as FILE
// (also through a link) gives a usage error on standard error and 2; an OUT
// that cannot be written (read-only, no such folder) its line and 1; 0 when
// the command may go on.
int CheckOutputPath(const char* command, const std::string& path, const std::string& out);

// Writes bytes to out whole or not at all; false, with its line printed,
// when that fails.
bool WriteOutputFile(const std::string& out, const std::string& bytes);

// True when every error of the read is one with which the PLCopen import
// left an object out (a unit in a language that is not read, a type or array
// without base type, an element that cannot be read): the rest of the module
// loaded, and save and export write it.
bool OnlyObjectsLeftOut(const CPlcErrors& errors);

// Whether a module read from a file holds no declaration at all (no unit,
// type, variable, macro, interface or task): an empty file, or one of
// comments only.
bool HoldsNoDeclaration(const CPlcModule& module, const CPlcResource& resource);
// The warning plcc gives for such a file, on standard error.
void WarnNoDeclaration(const std::string& file);
