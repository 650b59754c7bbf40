#pragma once
// plcc build FILE [--all] [--il] [--order] [--lists DIR] [--no-stdlib]:
// reads the bundled standard library (unless --no-stdlib) and a module text
// (or module XML) file, merges the library behind the file's units, builds
// the result and prints every message, then the build
// order and the allocation order (with --order, or always after a
// successful build; see the source) and, with --il, each compiled unit's
// generated IL with its pragmas. --lists DIR writes the build's list files
// (ST, FBD, LD, SFC, MACRO and Deps) into DIR.
//
// Exit code 0 on success, 1 when the file does not load or the build has
// errors, 2 on bad usage.

// argv holds the arguments after the command word (argc of them).
int RunBuild(int argc, char** argv);
