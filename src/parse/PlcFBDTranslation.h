#pragma once
// The translation of FBD and classic LD bodies into IL text, as the unit
// compiler calls it. The translator lives in a higher layer (fbd/) and
// defines this function there; the call is a plain link-time reference, so
// it works however the library is linked.

#include "platform/CString.h"

class CPlcErrors;
class CPlcModuleSymbols;
class CPlcProgram;

// Translates the unit's FBD body (ld false) or classic LD body (ld true)
// into il, reporting into errors. False when the body cannot be
// translated; the messages then name why.
bool TranslateFBDUnit(CPlcProgram* unit, CPlcModuleSymbols* symbols, CPlcErrors* errors, bool varInOutByRef, bool ld,
                      CString& il);
