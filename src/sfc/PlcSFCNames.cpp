/*
 * Builds each variable name from the unit, the separator $$ and a suffix of fixed and given parts.
 * The three action names keep the characters they are given, while the other names go through
 * JoinReplacing.
 */
#include "sfc/PlcSFCNames.h"

namespace {

CString Join(const wchar_t* unit, const wchar_t* suffix) {
  CString name(unit);
  name += L"$$";
  name += suffix;
  return name;
}

// The replacement runs over the whole joined name, so the unit path changes too: unit /A/B with
// suffix SFC_ON gives _A_B$$SFC_ON.
CString JoinReplacing(const wchar_t* unit, const CString& suffix, const wchar_t* characters) {
  CString name = Join(unit, suffix);
  for (const wchar_t* c = characters; *c; ++c) name.Replace(*c, L'_');
  return name;
}

}  // namespace

CString SFCGet_ActionN_VarName(const wchar_t* unit, const wchar_t* step) {
  return Join(unit, CString(step) + L"_N_ACT");
}

CString SFCGet_ActionP_VarName(const wchar_t* unit, const wchar_t* step) {
  return Join(unit, CString(step) + L"_P_ACT");
}

CString SFCGet_Action_DebugVarName(const wchar_t* unit, const wchar_t* step) {
  return Join(unit, CString(step) + L"_ACT_DEB");
}

CString SFCGet_Transition_DebugVarName(const wchar_t* unit, const wchar_t* condition) {
  return JoinReplacing(unit, CString(condition) + L"_TRS_DEB", L"/[]");
}

// Transition and pin are joined without a separator: T1 and I1 give TRANS_T1I1.
CString SFCGet_Expr_VarName(const wchar_t* unit, const wchar_t* transition, const wchar_t* pin) {
  return JoinReplacing(unit, CString(L"TRANS_") + transition + pin, L"/");
}

CString SFCGet_Expr_DebugVarName(const wchar_t* unit, const wchar_t* transition, const wchar_t* pin) {
  return JoinReplacing(unit, CString(L"TRANS_DEB_") + transition + pin, L"/");
}

CString SFCGet_ActiveScheme_VarName(const wchar_t* unit) { return JoinReplacing(unit, L"SFC_ON", L"/"); }
