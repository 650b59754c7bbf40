#pragma once
// Names of the state variables that the translation of a chart declares in
// its unit. The host's debugger finds the variables through these builders;
// the translation names its variables through them too. The unit is the full
// object path of the SFC unit; the arguments are not validated.

#include "platform/CString.h"

// unit$$<step>_N_ACT
CString SFCGet_ActionN_VarName(const wchar_t* unit, const wchar_t* step);
// unit$$<step>_P_ACT
CString SFCGet_ActionP_VarName(const wchar_t* unit, const wchar_t* step);
// unit$$<step>_ACT_DEB
CString SFCGet_Action_DebugVarName(const wchar_t* unit, const wchar_t* step);
// unit$$<condition>_TRS_DEB with "/", "[" and "]" turned into "_".
CString SFCGet_Transition_DebugVarName(const wchar_t* unit, const wchar_t* condition);
// unit$$TRANS_<transition><pin> with "/" turned into "_".
CString SFCGet_Expr_VarName(const wchar_t* unit, const wchar_t* transition, const wchar_t* pin);
// unit$$TRANS_DEB_<transition><pin> with "/" turned into "_".
CString SFCGet_Expr_DebugVarName(const wchar_t* unit, const wchar_t* transition, const wchar_t* pin);
// unit$$SFC_ON with "/" turned into "_".
CString SFCGet_ActiveScheme_VarName(const wchar_t* unit);
