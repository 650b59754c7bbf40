#pragma once
// Pieces the plcc commands share: a line of output and the read of the
// module file a command works on.

#include "platform/CString.h"

class CMsgParser;
class CPlcErrors;
class CPlcModule;
class CPlcResource;

// Writes text and a line feed to standard output, as UTF-8.
void PrintLine(const CString& text);

// Reads the module file at path (module text or XML document) into module
// and resource, its messages into errors; false when the file cannot be read.
bool ReadModuleFile(const CString& path, CPlcModule& module, CPlcResource& resource, CMsgParser& sink,
                    CPlcErrors& errors);

// True when every error of the read is one with which the PLCopen import
// left an object out (a unit in a language that is not read, a type or array
// without base type, an element that cannot be read): the rest of the module
// loaded, and save and export write it.
bool OnlyObjectsLeftOut(const CPlcErrors& errors);
