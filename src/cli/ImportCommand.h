#pragma once

#include <string>

// plcc import FILE OUT [--xml]: reads a CODESYS text export, or a PLCopen XML
// file (told by its root element "project"), and writes the imported module (only it, never the standard library) to OUT as module
// text in UTF-8, or with --xml as a native project document. Prints the
// messages one a line. 0 when every block was imported; 1 when a block or
// object was left out, or a part that module text cannot hold (OUT holds the
// rest), or nothing was imported (no OUT).
int RunImport(const std::string& path, const std::string& out, bool xml);
