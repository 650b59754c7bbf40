#pragma once
// The SFC translator as the unit compile reaches it. Declared here and
// defined with the translator (sfc/PlcSFCPreprocess.cpp), so that the parse
// layer names no class of the SFC layer; the call is a link-time reference.

#include "platform/CString.h"

class CPlcErrors;
class CPlcModuleSymbols;
class CPlcObjList;
class CPlcProgram;

// Translates the unit's chart, with the bodies of its actions and code
// conditions, into il; the renaming counters start anew. resetHold frames the
// chart with its RESET and HOLD variables, looked up in resetHoldVars first
// (may be null). macroListing receives the macro-expanded bodies. False when
// the chart or a body cannot be translated; the messages went to errors.
bool TranslateSFCUnit(CPlcProgram* unit, CPlcModuleSymbols* symbols, CPlcErrors* errors, bool varInOutByRef,
                      bool preprocessAlways, bool resetHold, CPlcObjList* resetHoldVars, CString& il,
                      CString& macroListing);
