#pragma once
// plcc build FILE [--all] [--il] [--order] [--lists DIR] [--no-stdlib]
// [--st-extensions] [--inout-by-ref] [--ld2-edges-per-network]
// [--sfc-reset-hold] [-j N]: reads the bundled standard library (unless
// --no-stdlib) and a module file, merges the library behind the file's
// units and builds the result. Every message goes to standard error; the
// build order and the allocation order (--order) and each compiled unit's
// generated IL with its pragmas (--il) go to standard output. The build ends
// with its summary on standard error: "build succeeded: N units, M
// warnings" or "build failed: N errors, M warnings; units with errors: A, B".
// --lists DIR writes the build's list files (ST, FBD, LD, SFC, MACRO and
// Deps) into DIR. -j N compiles the units on N threads (default: one per
// core); every output is the same for every N.
//
// Exit code 0 on success, 1 when the file does not load or the build has
// errors (2 on bad usage, told by the argument parser).

#include <string>

struct BuildOptions {
  std::string path;
  bool il = false;
  bool order = false;
  bool lists = false;
  bool all = false;
  bool standardLibrary = true;
  bool stExtensions = false;  // WAITING is a statement of ST
  bool inOutByRef = false;    // every VAR_IN_OUT of a block call must be given
  bool ld2EdgesPerNetwork = false;
  bool sfcResetHold = false;  // charts get RESET and HOLD variables
  std::string listDir;
  int threads = 0;  // compile threads; 0: one per core
};

int RunBuild(const BuildOptions& options);
