/*
 * Forwards questions about native function calls to one replaceable process-wide function pointer,
 * whose default answer copies the result-typing fields of a catalogue entry into the caller's
 * struct.
 */
#include "build/PlcNativeFunctionTyping.h"

#include "build/PlcNativeFunctions.h"

namespace st {

namespace {
NativeFunctionLookup s_lookup = nullptr;
}  // namespace

// The native-function catalogue: only a catalogued name is native.
bool DefaultNativeFunctionLookup(const wchar_t* name, CNativeFunctionTyping& typing) {
  bool found = false;
  const CPlcFunTypeDef& def = GetNativeFunctionInfo(name, &found);
  if (!found) return false;
  typing.retType = def.retType;
  typing.retTypeFirstPar = def.retTypeFirstPar;
  typing.retTypeLastPar = def.retTypeLastPar;
  typing.retSizeSumOfPars = def.IsReturnTypeSizeSumOfPars();
  return true;
}

NativeFunctionLookup SetNativeFunctionLookup(NativeFunctionLookup lookup) {
  // Never null: with nothing installed it names the catalogue lookup, so the returned pointer can
  // be passed back to restore the earlier state.
  const NativeFunctionLookup previous = s_lookup ? s_lookup : &DefaultNativeFunctionLookup;
  s_lookup = lookup == &DefaultNativeFunctionLookup ? nullptr : lookup;
  return previous;
}

bool FindNativeFunction(const wchar_t* name, CNativeFunctionTyping& typing) {
  // Clears values left from an earlier query, as a failed lookup writes nothing.
  typing = CNativeFunctionTyping();
  if (!name) return false;
  return s_lookup ? s_lookup(name, typing) : DefaultNativeFunctionLookup(name, typing);
}

}  // namespace st
