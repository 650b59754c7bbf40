#pragma once
// The LD2 translator as the unit compile reaches it. Declared here and
// defined with the translator (ld2/PlcLD2Preprocess.cpp), so that the parse
// layer names no class of the LD2 layer; the call is a link-time reference.

#include "platform/CString.h"

class CPlcErrors;
class CPlcModuleSymbols;
class CPlcProgram;

// Translates the unit's LD2 body into il. Sets the process-wide in-out
// option of LD2 boxes to varInOutByRef first. False when the body cannot be
// read or a network failed; the messages went to errors.
bool TranslateLD2Unit(CPlcProgram* unit, CPlcModuleSymbols* symbols, CPlcErrors* errors, bool varInOutByRef,
                      bool edgeContactsPerNetwork, CString& il);
