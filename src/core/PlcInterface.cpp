/*
 * Holds an interface's method prototypes, the name it extends and a link to its resolved base.
 * Prototypes enter through AddMethodPrototype, which makes the interface their owner, and from
 * there the list feeds comparison, read-only marking and child listing. The base link and the
 * index are set from outside, and the hierarchy pattern needs both to be in place along the whole
 * chain of bases.
 */
#include "core/PlcInterface.h"

#include <unordered_set>

#include "core/PlcMethod.h"
#include "core/PlcVisitor.h"
#include "core/RKPlcCmpApp.h"
#include "platform/ProgramError.h"

CPlcInterface::CPlcInterface() : m_prototypes(false, L"Method prototypes"), m_pBase(nullptr), m_index(-1) {
  SetObjectType(PLCOBJ_INTERFACE);
}

// Unlike the assignment, this also takes over the base link and the index.
CPlcInterface::CPlcInterface(const CPlcInterface& other)
    : CPlcObject(other),
      m_prototypes(other.m_prototypes, other.m_prototypes.GetListName()),
      m_extends(other.m_extends),
      m_pBase(other.m_pBase),
      m_index(other.m_index) {
  SetObjectType(PLCOBJ_INTERFACE);
}

CPlcInterface& CPlcInterface::operator=(const CPlcInterface& other) {
  if (this == &other) return *this;
  CPlcObject::operator=(other);
  SetObjectType(PLCOBJ_INTERFACE);
  // CopyIn adds to what the list already holds, so the old prototypes must go first.
  m_prototypes.Reset();
  // A temporary list only refers to its entries, so no owner is passed for it.
  m_prototypes.CopyIn(other.m_prototypes, m_prototypes.IsTmpList() ? nullptr : this, false);
  m_extends.Set(other.m_extends);
  return *this;
}

CPlcInterface::~CPlcInterface() = default;

CPlcObject* CPlcInterface::CreateCopy() const {
  CPlcInterface* copy = new CPlcInterface();
  *copy = *this;
  return copy;
}

void CPlcInterface::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

int CPlcInterface::Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                           std::list<CCompareDiffItem>& items) const {
  int count = CPlcObject::Compare(other, type, fields, items);
  const CPlcInterface* that = dynamic_cast<const CPlcInterface*>(&other);
  // For an object of another kind, only the differences found by the base class count.
  if (that == nullptr || !other.IsInterface()) return count;
  if (m_extends != that->m_extends) {
    fields.emplace_back(CCompareValue(m_extends.Get()), CCompareValue(that->m_extends.Get()),
                        LoadTranslatedString(1064));
    ++count;
  }
  count += m_prototypes.CompareList(that->m_prototypes, type, false, DIFF_OBJECT, items);
  return count;
}

void CPlcInterface::SetReadOnly(bool readOnly) {
  CPlcObject::SetReadOnly(readOnly);
  for (CPlcObject* prototype : m_prototypes) prototype->SetReadOnly(readOnly);
}

bool CPlcInterface::AddMethodPrototype(CPlcMethodPrototype* prototype) {
  if (prototype == nullptr) {
    ProgramError("PlcProgram", 4607);
    return false;
  }
  // A refused prototype keeps its owner and stays with the caller, who must dispose of it.
  if (!m_prototypes.AddTail(prototype)) return false;
  prototype->SetOwner(this);
  return true;
}

void CPlcInterface::GetAllChildrenObjects(CPlcObjList& target, bool recursive) {
  if (!target.IsTmpList()) {
    ProgramError("PlcProgram", 4618);
    return;
  }
  // Earlier content of the target is dropped, so a caller cannot collect several interfaces in one
  // list.
  target.RemoveAllElements();
  target.AddTail(&m_prototypes);
  if (!recursive) return;
  for (CPlcObject* prototype : m_prototypes) {
    CPlcObjList children(true, L"");
    prototype->GetAllChildrenObjects(children, recursive);
    target.AddTail(&children);
  }
}

CString CPlcInterface::GetInterfaceHierachyPattern() const {
  CString pattern;
  std::unordered_set<const CPlcInterface*> visited;
  for (const CPlcInterface* current = this; current != nullptr; current = current->m_pBase) {
    // A single missing index discards the whole text, not just its own part: indexes 3, -1 give an
    // empty string, not "[I3]".
    if (current->m_index == -1) return CString();
    if (!visited.insert(current).second) return CString();  // the bases form a cycle
    pattern.AppendFormat(L"[I%d]", current->m_index);
  }
  return pattern;
}
