#pragma once
// Builders for LD2 trees and the units their boxes call, and a guard that
// puts the process-wide switches back.

#include <string>
#include <vector>

#include "core/PlcIdent.h"
#include "core/PlcObjList.h"
#include "ld2/PlcLD2Objects.h"
#include "types/PlcVar.h"

namespace ld2test {

inline CPlcVar* Var(const wchar_t* name, CLASSVAR cls, const wchar_t* type, bool hidden = false) {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->SetClass(cls);
  var->GetType().SetType(type);
  var->SetHidden(hidden);
  return var;
}

// The parameter lists of a function block, owned here.
struct Params {
  CPlcObjList inputs{false, L"in"};
  CPlcObjList outputs{false, L"out"};
  CPlcObjList inOuts{false, L"inout"};
  void In(const wchar_t* name, const wchar_t* type, bool hidden = false) {
    inputs.AddTail(Var(name, CLASSVAR_INPUT, type, hidden));
  }
  void Out(const wchar_t* name, const wchar_t* type, bool hidden = false) {
    outputs.AddTail(Var(name, CLASSVAR_OUTPUT, type, hidden));
  }
  void InOut(const wchar_t* name, const wchar_t* type) { inOuts.AddTail(Var(name, CLASSVAR_INOUT, type)); }
};

inline CPlcLD2Pin* Pin(const LD2ObjectList& list, int index) { return static_cast<CPlcLD2Pin*>(list.GetAt(index)); }

// The ids of the pins of a list, in order.
inline std::vector<std::wstring> Ids(const LD2ObjectList& list) {
  std::vector<std::wstring> ids;
  for (const CPlcLD2Object* obj : list) ids.push_back(obj->id.str());
  return ids;
}

// The ids of the pins that carry the rung line.
inline std::vector<std::wstring> LinePins(const LD2ObjectList& list) {
  std::vector<std::wstring> ids;
  for (const CPlcLD2Object* obj : list)
    if (static_cast<const CPlcLD2Pin*>(obj)->outputLine) ids.push_back(obj->id.str());
  return ids;
}

inline CPlcLD2Contact* Contact(const wchar_t* id, const wchar_t* name) {
  auto* contact = new CPlcLD2Contact();
  contact->id = id;
  contact->name = name;
  return contact;
}

inline CPlcLD2Coil* Coil(const wchar_t* id, const wchar_t* name) {
  auto* coil = new CPlcLD2Coil();
  coil->id = id;
  coil->name = name;
  return coil;
}

inline CPlcLD2Pin* NewPin(const wchar_t* id, TYVAR type, int direction) {
  auto* pin = new CPlcLD2Pin();
  pin->id = id;
  pin->dataType = type;
  pin->direction = direction;
  return pin;
}

// Appends obj to list with holder as its parent.
template <typename T>
T* Add(LD2ObjectList& list, CPlcLD2Object* holder, T* obj) {
  obj->parent = holder;
  list.AddTail(obj);
  return obj;
}

// Puts the process-wide options back when the test ends.
struct OptionGuard {
  bool byRef = CPlcLD2ExeObject::s_isVarIOByRefOption;
  bool caseSensitive = CPlcIdent::GetCaseSensitivity();
  ~OptionGuard() {
    CPlcLD2ExeObject::SetVarIOByRefOption(byRef);
    CPlcIdent::SetCaseSensitivity(caseSensitive);
  }
};

}  // namespace ld2test
