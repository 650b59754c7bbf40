#pragma once
// What the ST translator needs to know of a called standard function that
// no project declares (the native-function catalogue): whether the name is
// catalogued, and how the type of its result is found: a fixed result type,
// or the range of parameters whose types decide it, with the flag that the
// result's size is the sum of those parameters' sizes (string
// concatenation).
//
// The translator asks through FindNativeFunction, which calls the lookup in
// force: the one installed with SetNativeFunctionLookup, else the library's
// catalogue lookup (DefaultNativeFunctionLookup).

#include "types/PlcType.h"

namespace st {

struct CNativeFunctionTyping {
  CPlcType retType{TYVAR_UNDEF};
  int retTypeFirstPar = -1;
  int retTypeLastPar = -1;
  bool retSizeSumOfPars = false;

  // No deciding parameter: the result has retType.
  bool HasDeterminedReturnType() const { return retTypeFirstPar == -1 && retTypeLastPar == -1; }
  bool IsRelevantParForReturnTypeDetermination(int index) const {
    return retTypeFirstPar <= index && index <= retTypeLastPar;
  }
};

// Fills typing and returns true when name (any case) is a native function;
// false, typing untouched, otherwise.
using NativeFunctionLookup = bool (*)(const wchar_t* name, CNativeFunctionTyping& typing);

// The library's own lookup.
bool DefaultNativeFunctionLookup(const wchar_t* name, CNativeFunctionTyping& typing);

// Installs a lookup (null restores the library's own) and returns the one
// that was in force. Process-wide, like the catalogue itself.
NativeFunctionLookup SetNativeFunctionLookup(NativeFunctionLookup lookup);

// Asks the lookup in force; typing is reset to its defaults first.
bool FindNativeFunction(const wchar_t* name, CNativeFunctionTyping& typing);

}  // namespace st
