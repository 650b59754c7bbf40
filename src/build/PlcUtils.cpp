/*
 * Finds or creates a unit's helper variables by name and tests texts and bodies for expressions.
 */
#include "build/PlcUtils.h"

#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "core/PlcIdent.h"
#include "types/PlcVar.h"

namespace utils {

namespace {

CPlcVar* FindOrAppend(CPlcObjList& list, const CString& name, const CPlcType& type, CPlcProgram* unit) {
  // A variable found by name is returned as it is: the type and unit passed in are not applied to
  // it.
  if (CPlcObject* found = list.FindByName(CPlcIdent(name)); found && found->IsVar())
    return static_cast<CPlcVar*>(found);
  auto* var = new CPlcVar();
  var->SetName(CPlcIdent(name));
  var->GetType() = type;
  var->SetOwner(unit);
  var->MarkTemp();
  // The list owns the variable once it has taken it; a refused one is deleted and the caller gets
  // null.
  if (!list.AddTail(var)) {
    delete var;
    return nullptr;
  }
  return var;
}

}  // namespace

CPlcVar* CPlcUtils::MakeCPlcVarTemp(const CString& name, CPlcType type, CPlcProgram* unit) {
  if (!unit) return nullptr;
  return FindOrAppend(unit->AccessTempVarsList(), name, type, unit);
}

CPlcVar* CPlcUtils::MakeCPlcVarGenerated(const CString& name, CPlcType type, CPlcProgram* unit) {
  if (!unit) return nullptr;
  return FindOrAppend(unit->AccessGeneratedVarsList(), name, type, unit);
}

bool CPlcUtils::CheckExpression(const CString& text) {
  // One marker is enough to fail: "a := b" gives false, "a = b" gives true.
  return text.Find(L":=") < 0 && text.Find(L"(*") < 0 && text.Find(L"*)") < 0;
}

bool CPlcUtils::ContainsExpressions(const CPlcProgram* unit, ProgramType type) {
  if (!unit) return false;
  switch (type) {
    case PROGRAMTYPE_SFC: return SFCBodyContainsExpressions(unit);
    case PROGRAMTYPE_FBD: return FBDBodyContainsExpressions(unit);
    default: return false;
  }
}

}  // namespace utils
