#pragma once
// The IEC standard library that plcc brings: the standard functions, the
// typed conversions and the standard function blocks, every one with binary
// code, so that a build compiles none of them and depends on none. plcc
// reads it as a module of its own named "STANDARD" before the user's file and
// merges it behind the user's units, so that the build sees it like a
// library merged into the project.

#include <memory>
#include <string_view>

class CPlcErrors;
class CPlcModule;

// The name of the library's module.
inline constexpr const wchar_t* kStandardLibraryName = L"STANDARD";

// The library's module text (compiled in from stdlib/standard.st).
std::string_view GetStandardLibraryText();

// Reads the library's text into module; its messages go into errors. True
// when the text loads.
bool ReadStandardLibrary(CPlcModule& module, CPlcErrors& errors);

// The library in a module of its own. A text that does not load is an
// internal error, never a message of the user's build: the result is then
// null and plcc goes on without the library.
std::unique_ptr<CPlcModule> LoadStandardLibrary();

// Moves the library's units behind the module's own (the library module is
// left empty). Lookups by name find the first unit of a name, so a user's
// unit of a standard name is the one used; the merge reports nothing.
void MergeStandardLibrary(CPlcModule& module, CPlcModule& library);
