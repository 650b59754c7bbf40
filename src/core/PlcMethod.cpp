/*
 * Implements methods of function blocks and the bodiless prototypes of interfaces, the second
 * built on the first. A prototype reuses the method's storage but sets its own object type and
 * accepts only parameters. The two meet in CopyFromPrototype, which gives a method the signature
 * of a prototype, and in IsEqualPrototype, which tells whether two signatures match. Copies meant
 * to stand alone are made by assignment, since the copy constructor gives only a view.
 */
#include "core/PlcMethod.h"

#include "core/PlcFunctionBlock.h"
#include "core/PlcInterface.h"
#include "core/PlcVisitor.h"
#include "platform/ProgramError.h"

namespace {

// Both implicit variables start as a derived type without a type name being set here.
void SetUpImplicitVar(CPlcVar& var, const wchar_t* name, CLASSVAR cls) {
  var.SetName(name);
  var.SetClass(cls);
  var.GetType().SetType(TYVAR_DERIVED, TYVAR_NONE, 0);
}

// Pairwise equal definitions; an entry that is not a variable is an internal error.
bool EqualVariableLists(const CPlcObjList& a, const CPlcObjList& b) {
  // The loop below tests only the end of the first list, so equal counts are what keep the second
  // iterator in range.
  if (a.GetCount() != b.GetCount()) return false;
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    const CPlcVar* va = CPlcObject::GetAsVar(*ia);
    const CPlcVar* vb = CPlcObject::GetAsVar(*ib);
    if (va == nullptr || vb == nullptr) {
      ProgramError("PlcProgram", 3588);
      return false;
    }
    if (!va->IsEqualDefinition(*vb)) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// CPlcMethod

CPlcMethod::CPlcMethod(CPlcFunctionBlock* owner)
    : m_spare(0), m_visibility(VISIBILITY_PUBLIC), m_vtblIndex(-1), m_interfaceIndex(-1) {
  SetObjectType(PLCOBJ_METHOD);
  SetOwner(owner);
  // Each method has its own pair, so changing the type of one method's THIS or SUPER leaves other
  // methods alone.
  SetUpImplicitVar(m_thisVar, L"THIS", CLASSVAR_THIS);
  SetUpImplicitVar(m_superVar, L"SUPER", CLASSVAR_SUPER);
}

CPlcMethod::CPlcMethod(const CPlcMethod& other)
    : CPlcFunction(other),
      m_thisVar(other.m_thisVar),
      m_superVar(other.m_superVar),
      m_spare(other.m_spare),
      m_visibility(other.m_visibility),
      m_vtblIndex(other.m_vtblIndex),
      m_interfaceIndex(other.m_interfaceIndex) {
  SetObjectType(PLCOBJ_METHOD);
}

CPlcMethod::~CPlcMethod() = default;

CPlcMethod& CPlcMethod::operator=(const CPlcMethod& other) {
  if (this == &other) return *this;
  CPlcFunction::operator=(other);
  m_thisVar = other.m_thisVar;
  m_superVar = other.m_superVar;
  m_spare = other.m_spare;
  m_visibility = other.m_visibility;
  m_vtblIndex = other.m_vtblIndex;
  m_interfaceIndex = other.m_interfaceIndex;
  return *this;
}

CPlcObject* CPlcMethod::CreateCopy() const {
  // Built empty and then assigned, because the assignment copies deeply. The new method starts
  // without an owner, and the caller receives the object.
  CPlcMethod* copy = new CPlcMethod(nullptr);
  *copy = *this;
  return copy;
}

void CPlcMethod::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

// Generated code is locked whatever its source type; otherwise the source type decides.
bool CPlcMethod::IsUneditableCode() const {
  if (GetCodeGenInternal()) return true;
  const TYSOURCE type = GetSrcType();
  return type == TYSOURCE_EMBEDDED || type == TYSOURCE_BINARY || type == TYSOURCE_ABSTRACT;
}

void CPlcMethod::SetVisibility(const CString& text) {
  if (text == L"public")
    m_visibility = VISIBILITY_PUBLIC;
  else if (text == L"protected")
    m_visibility = VISIBILITY_PROTECTED;
  else
    m_visibility = VISIBILITY_PRIVATE;
}

// Values outside the enumeration end in the default branch, so a stored 7 reads as "private".
CString CPlcMethod::GetVisibilityString() const {
  switch (m_visibility) {
    case VISIBILITY_PUBLIC: return L"public";
    case VISIBILITY_PROTECTED: return L"protected";
    default: return L"private";
  }
}

// The name, the visibility and the body stay as they are. Calling this twice with a prototype of
// two inputs leaves four inputs, so start from empty parameter lists.
void CPlcMethod::CopyFromPrototype(const CPlcMethodPrototype* prototype) {
  if (prototype == nullptr) return;
  AccessResultVar() = prototype->GetResultVar();
  // The result variable is a member of this method, so its owner must be this method and not the
  // prototype.
  AccessResultVar().SetOwner(this);
  AccessInOutVars().CopyIn(prototype->GetInOutVars(), this, false);
  AccessInputVars().CopyIn(prototype->GetInputVars(), this, false);
  AccessOutputVars().CopyIn(prototype->GetOutputVars(), this, false);
  AccessExternalVars().CopyIn(prototype->GetExternalVars(), this, false);
}

// Parameters are matched by position within each list, so the same inputs in another order make
// the prototypes unequal.
bool CPlcMethod::IsEqualPrototype(const CPlcMethod& other) const {
  if (GetName() != other.GetName()) return false;
  if (!GetResultVar().IsEqualDefinition(other.GetResultVar())) return false;
  return EqualVariableLists(GetInOutVars(), other.GetInOutVars()) &&
         EqualVariableLists(GetInputVars(), other.GetInputVars()) &&
         EqualVariableLists(GetOutputVars(), other.GetOutputVars());
}

// ---------------------------------------------------------------------------
// CPlcMethodPrototype

CPlcMethodPrototype::CPlcMethodPrototype(CPlcInterface* owner) : CPlcMethod(nullptr) {
  // The base constructor has just set the plain method type, so this must follow it. The owner is
  // also set here, because the base constructor accepts only a function block.
  SetObjectType(PLCOBJ_METHODPROTOTYPE);
  SetOwner(owner);
}

CPlcMethodPrototype::CPlcMethodPrototype(const CPlcMethodPrototype& other) : CPlcMethod(other) {
  // Replaces the method type that the base copy constructor sets.
  SetObjectType(PLCOBJ_METHODPROTOTYPE);
}

CPlcMethodPrototype::~CPlcMethodPrototype() = default;

CPlcMethodPrototype& CPlcMethodPrototype::operator=(const CPlcMethodPrototype& other) {
  if (this == &other) return *this;
  CPlcMethod::operator=(other);
  AccessResultVar() = other.GetResultVar();
  AccessResultVar().SetOwner(this);
  DeepCopyList(AccessInOutVars(), other.GetInOutVars(), this);
  DeepCopyList(AccessInputVars(), other.GetInputVars(), this);
  DeepCopyList(AccessOutputVars(), other.GetOutputVars(), this);
  return *this;
}

CPlcObject* CPlcMethodPrototype::CreateCopy() const {
  // Has to create a prototype of its own; the inherited version would return a plain method.
  CPlcMethodPrototype* copy = new CPlcMethodPrototype(nullptr);
  *copy = *this;
  return copy;
}

void CPlcMethodPrototype::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

bool CPlcMethodPrototype::AddVar(CPlcVar* var) {
  if (var == nullptr) {
    ProgramError(kErrorSource, __LINE__, L"null variable");
    return false;
  }
  // The variable's class picks the list, so it must be set before the call. With any class but
  // these three, no list is touched and the variable remains the caller's.
  switch (var->GetClass()) {
    case CLASSVAR_INPUT: return AddOwned(AccessInputVars(), var);
    case CLASSVAR_OUTPUT: return AddOwned(AccessOutputVars(), var);
    case CLASSVAR_INOUT: return AddOwned(AccessInOutVars(), var);
    default: return false;
  }
}
