#pragma once
// Pieces the plcc commands share: a line of output and the read of the
// module file a command works on.

#include "platform/CString.h"

class CMsgParser;
class CPlcErrors;
class CPlcModule;
class CPlcResource;

#include "cli/Activity.h"
// Writes text and a line feed to standard output, as UTF-8.
void PrintLine(const CString& text);

// Reads the module file at path (module text or XML document) into module
// and resource, its messages into errors; false when the file cannot be read.
// A module text's units without language and graphical bodies that do not
// read as XML are reported as the build reports them.
bool ReadModuleFile(const CString& path, CPlcModule& module, CPlcResource& resource, CMsgParser& sink,
                    CPlcErrors& errors);
