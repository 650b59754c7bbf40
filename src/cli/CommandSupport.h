#pragma once
// Pieces the plcc commands share: the output streams and the read of the
// module file a command works on. Results (IL, orders, compare records) go
// to standard output; messages and status lines to standard error. Standard
// output is flushed before anything goes to standard error, so that the
// two keep their order when they are read together.

#include <string>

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
// Positions of module text name the file with path.
bool ReadModuleFile(const CString& path, CPlcModule& module, CPlcResource& resource, CMsgParser& sink,
                    CPlcErrors& errors);

// Whether a module read from a file holds no declaration at all (no unit,
// type, variable, macro, interface or task): an empty file, or one of
// comments only.
bool HoldsNoDeclaration(const CPlcModule& module, const CPlcResource& resource);
// The warning plcc gives for such a file, on standard error.
void WarnNoDeclaration(const std::string& file);
