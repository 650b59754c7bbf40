/*
 * Implements the structure data type: an object that holds member variables, may extend another
 * structure and can be shown as declaration text. The members and the stored text describe the
 * same type, so renaming and changes of the overlap flag patch or rebuild the text, while a commit
 * of new text goes the other way and updates the members. When no stored text is active, the text
 * is generated from the members on request. Copying has two forms: the copy constructor only
 * refers to the members of the source, whereas assignment and CreateCopy make members of their
 * own.
 */
#include "types/PlcStruct.h"

#include <unordered_set>

#include "core/PlcModule.h"
#include "core/PlcUnitXMLReader.h"
#include "core/PlcVisitor.h"
#include "core/RKPlcCmpApp.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/IECTextVarManager.h"
#include "types/PlcVar.h"

CPlcStruct::CPlcStruct() : m_members(false, false, nullptr) { SetObjectType(PLCOBJ_STRUCT); }

// The new object's member list is a view of the variables of the source, so it depends on the
// source staying alive. Use CreateCopy where an independent structure is needed.
CPlcStruct::CPlcStruct(const CPlcStruct& other)
    : CPlcObject(other),
      CPlcObjectWithIECDeclaration(other),
      m_members(other.m_members),
      m_errors(other.m_errors),
      m_dataSize(other.m_dataSize),
      m_alignment(other.m_alignment),
      m_extends(other.m_extends),
      m_pExtendsStruct(other.m_pExtendsStruct),
      m_bOverlapped(other.m_bOverlapped) {}

CPlcStruct& CPlcStruct::operator=(const CPlcStruct& other) {
  if (this == &other) return *this;
  CPlcObject::operator=(other);
  // Going through SetName lets a list that holds this structure re-key it. SetName may patch the
  // old declaration text, which the assignment of the source's text below then replaces.
  SetName(other.GetName());
  SetDescription(other.GetDescription());
  m_IECDeclaration = other.m_IECDeclaration;
  m_dataSize = other.m_dataSize;
  m_alignment = other.m_alignment;
  m_extends = other.m_extends;
  // Only the pointer is copied: both structures refer to the same base structure.
  m_pExtendsStruct = other.m_pExtendsStruct;
  m_bOverlapped = other.m_bOverlapped;
  // A reference view (made by the copy constructor) becomes an owning list
  // again, so that the copies below have an owner.
  if (m_members.IsTmpList()) m_members = CPlcObjList(false, false, nullptr);
  m_members.Reset();
  // The members are duplicated with this structure as their owner, so later changes to them do not
  // reach the source.
  m_members.CopyIn(other.m_members, this, false);
  return *this;
}

CPlcStruct::~CPlcStruct() {
  m_errors.Reset();
  m_members.Reset();
}

CPlcObject* CPlcStruct::CreateCopy() const {
  // Default construction followed by assignment is deliberate here: the copy constructor would
  // return a view of this structure's members.
  CPlcStruct* copy = new CPlcStruct();
  *copy = *this;
  return copy;
}

void CPlcStruct::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

// ---------------------------------------------------------------------------
// Names and flags

void CPlcStruct::SetName(const CPlcIdent& name) {
  // Inside a list the list re-keys the structure and calls back here without
  // its parent link, so that the text is patched in that inner call.
  if (m_pParentList != nullptr) {
    // The list calls SetName again for the actual change, so this call must stop here.
    m_pParentList->Rename(this, name);
    return;
  }
  // If the text cannot be patched, the name is not stored either, which keeps the two from
  // drifting apart.
  if (!RenameObjectInIECDeclaration(this, name.Get(), "PlcStruct", __LINE__)) return;
  // No owning list here: the base stores the name and re-keys the reference lists.
  CPlcObject::SetName(name);
}

void CPlcStruct::SetReadOnly(bool readOnly) {
  CPlcObject::SetReadOnly(readOnly);
  // The flag is passed on, since each member carries its own.
  m_members.SetAllReadOnly(readOnly);
}

void CPlcStruct::GetAllChildrenObjects(CPlcObjList& out, bool) {
  // The members already belong to this structure; an owning list would claim them a second time,
  // so only a reference list is accepted. Whatever it held before is dropped.
  if (!out.IsTmpList()) {
    ProgramError("PlcStruct", __LINE__, L"children asked into an owning list");
    return;
  }
  out.RemoveAllElements();
  out.AddTail(&m_members);
}

// ---------------------------------------------------------------------------
// Declaration text

void CPlcStruct::UpdateVarIECDeclaration(CPlcVar* var, CString oldName) {
  if (var == nullptr) {
    ProgramError("PlcStruct", __LINE__);
    return;
  }
  RenameVarInIECDeclaration(*var, oldName, this);
}

bool CPlcStruct::SetIECDeclarationWithCommit(const CString& text, CString* error,
                                             std::function<bool(const CString&)> nameIsValid) {
  plc::CIECTextVarManager manager;
  // An empty callback is not installed, and the manager then works without an extra check of
  // names.
  if (nameIsValid) manager.SetNameValidityCallback(std::move(nameIsValid));
  // A commit that fails leaves the members as they were.
  return CommitIECDeclaration(text, error, [&] { manager.Commit(text, this); }, {});
}

CString CPlcStruct::GetIECDeclarationString() {
  // An active text is returned as stored, even if the members would generate a different one.
  if (m_IECDeclaration.GetIECDeclarationActive()) return m_IECDeclaration.GetIECDeclarationString();
  return plc::CIECTextVarManager().Update(this);
}

void CPlcStruct::SetOverlapped(bool overlapped, bool updateDeclaration) {
  // The flag has to be set first because the text below is generated from this object. A stored
  // text that is inactive or not valid is left as it is.
  m_bOverlapped = overlapped;
  if (updateDeclaration && m_IECDeclaration.GetIECDeclarationValid() && m_IECDeclaration.GetIECDeclarationActive())
    m_IECDeclaration.SetIECDeclarationString(plc::CIECTextVarManager().Update(this));
}

// ---------------------------------------------------------------------------
// Members

void CPlcStruct::AddVar(CPlcVar* var) {
  if (var == nullptr) {
    ProgramError("PlcStruct", __LINE__, L"null member");
    return;
  }
  // The owner is set before the variable enters the list, so it is never a member without one.
  var->SetOwner(this);
  m_members.AddTail(var);
}

bool CPlcStruct::RemoveVar(CPlcVar* var) {
  // The membership test keeps a variable of another structure from being removed through this one.
  if (var == nullptr || !m_members.FindByObject(var)) {
    ProgramError("PlcStruct", __LINE__, L"not a member");
    return false;
  }
  return m_members.Remove(var, true);
}

CPlcVar* CPlcStruct::FindVariable(const CPlcIdent& name) const {
  return CPlcObject::GetAsVar(m_members.FindByName(name));
}

// Empties the member list only; name, EXTENDS, sizes and declaration text are not touched.
void CPlcStruct::Reset() { m_members.Reset(); }

// Tells whether the variable's structure type is this structure or extends it, directly or through
// others. If C extends B and B extends A, a variable of type C makes A walk C, B, A and answer
// true.
bool CPlcStruct::IsAncestor(const CPlcVar* var) const {
  if (var == nullptr) {
    ProgramError("PlcStruct", __LINE__);
    return false;
  }
  const CPlcObject* base = var->GetBaseObject();
  if (base == nullptr || base->GetObjectType() != PLCOBJ_STRUCT) return false;
  const CPlcStruct* current = static_cast<const CPlcStruct*>(base);
  std::unordered_set<const CPlcStruct*> seen;
  while (current != nullptr) {
    if (current == this) return true;
    if (current->m_extends.IsEmpty()) return false;
    // A cycle of EXTENDS pointers never reaches this structure.
    if (!seen.insert(current).second) return false;
    // A base that is named but not linked gives null here, which ends the walk with false.
    current = current->m_pExtendsStruct;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Compare

int CPlcStruct::Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                        std::list<CCompareDiffItem>& items) const {
  int n = CPlcObject::Compare(other, type, fields, items);
  const CPlcStruct* that = dynamic_cast<const CPlcStruct*>(&other);
  // An object of another class has no members to compare, so only the differences found by the
  // base class count.
  if (that == nullptr) return n;
  // Differences between members go to items, those of the text and of EXTENDS to fields; the
  // return value adds them all up.
  n += m_members.CompareList(that->m_members, type, true, DIFF_OBJECT, items);
  n += m_IECDeclaration.Compare(that->m_IECDeclaration, fields);
  // The names are compared and not the pointers, so structures from two separate projects can
  // match although their base objects differ.
  if (m_extends != that->m_extends) {
    fields.emplace_back(CCompareValue(m_extends.Get()), CCompareValue(that->m_extends.Get()),
                        LoadTranslatedString(1064));
    ++n;
  }
  return n;
}

// ---------------------------------------------------------------------------
// Project XML

void CPlcStruct::CreateFromXMLNode(CXMLElement& element, const CPlcModule* module) {
  if (module == nullptr) {
    ProgramError("PlcStruct", __LINE__, L"no module");
    return;
  }
  // The base version is called on purpose: SetName of this class would go through the parent list
  // or patch a declaration text that is read only further down.
  CPlcObject::SetName(element.getAttribute(L"name").GetString());
  // Only the name of the base structure is read; the pointer to it is not set here.
  m_extends.Set(element.getAttribute(L"extends").GetString());
  // A missing attribute leaves the current value alone, as with the other optional attributes
  // below.
  if (element.HasAttribute(L"overlap")) m_bOverlapped = ReadXMLFlag(element.getAttribute(L"overlap"));
  const CXMLElement title = element.selectSingleNode(L"title");
  if (!title.empty()) SetTitle(title.GetText());
  if (element.HasAttribute(L"hidden")) SetHidden(ReadXMLFlag(element.getAttribute(L"hidden")));
  if (element.HasAttribute(L"version")) AccessVersion().SetVersion(element.getAttribute(L"version").GetString());
  const CXMLElement descr = element.selectSingleNode(L"descr");
  if (!descr.empty()) SetDescription(descr.GetText());
  for (const CXMLElement& varElement : element.selectNodes(L"vars/var")) {
    CPlcVar* var = new CPlcVar();
    var->CreateFromXMLNode(varElement, CLASSVAR_LOCAL, this, ATTVAR_NONE, module);
    m_members.AddTail(var);
  }
  if (element.HasAttribute(L"ro")) {
    // This has to follow the loop over the variables, because SetAllReadOnly reaches only members
    // already in the list.
    const bool readOnly = ReadXMLFlag(element.getAttribute(L"ro"));
    m_bReadOnly = readOnly;
    m_members.SetAllReadOnly(readOnly);
  }
  unitxml::ReadExcludeFromBuild(element, *this);
  m_IECDeclaration.CreateFromXMLNode(element);
  m_sourceRef.SetSourceName(module->GetName().GetString());
}
