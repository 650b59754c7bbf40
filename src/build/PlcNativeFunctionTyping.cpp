#include "build/PlcNativeFunctionTyping.h"

namespace st {

namespace {
NativeFunctionLookup s_lookup = nullptr;
}  // namespace

bool DefaultNativeFunctionLookup(const wchar_t*, CNativeFunctionTyping&) {
  // The catalogue of native functions is not part of this library yet: every
  // called name is a function the project declares.
  return false;
}

NativeFunctionLookup SetNativeFunctionLookup(NativeFunctionLookup lookup) {
  const NativeFunctionLookup previous = s_lookup ? s_lookup : &DefaultNativeFunctionLookup;
  s_lookup = lookup == &DefaultNativeFunctionLookup ? nullptr : lookup;
  return previous;
}

bool FindNativeFunction(const wchar_t* name, CNativeFunctionTyping& typing) {
  typing = CNativeFunctionTyping();
  if (!name) return false;
  return s_lookup ? s_lookup(name, typing) : DefaultNativeFunctionLookup(name, typing);
}

}  // namespace st
