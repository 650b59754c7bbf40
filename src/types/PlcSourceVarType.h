#pragma once
// The variable sections a block of declarations is written as: shared by
// the IEC text writer (exchange/PlcSource) and the declaration text of
// units and variable groups (types/IECDeclarationUtils).

// The variable section a block is written as.
enum PlcSourceVarType : int {
  SRCVAR_LOCAL = 0,         // VAR
  SRCVAR_GLOBAL = 1,        // VAR_GLOBAL
  SRCVAR_GLOBAL_CONST = 2,  // VAR_GLOBAL CONSTANT
  SRCVAR_GLOBAL_RETAIN = 3, // VAR_GLOBAL RETAIN
  SRCVAR_INPUT = 4,         // VAR_INPUT
  SRCVAR_OUTPUT = 5,        // VAR_OUTPUT
  SRCVAR_INOUT = 6,         // VAR_IN_OUT
  SRCVAR_EXTERNAL = 7,      // VAR_EXTERNAL
  SRCVAR_LOCAL_CONST = 8,   // VAR CONSTANT
};
