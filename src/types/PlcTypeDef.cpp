/*
 * Implements the alias type as a variable description joined with a declaration text. The CPlcVar
 * part holds type, dimensions and initial value, while m_IECDeclaration holds the text the user
 * wrote. New text is parsed by a CIECTextVarManager, which writes the result back into this
 * object. Renames and copies have to keep both halves in step.
 */
#include "types/PlcTypeDef.h"

#include "core/PlcModule.h"
#include "core/PlcUnitXMLReader.h"
#include "core/PlcVisitor.h"
#include "core/RKPlcCmpApp.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/IECTextVarManager.h"

CPlcTypeDef::CPlcTypeDef() {
  // The CPlcVar constructor has already set PLCOBJ_VAR, so the kind is set again here.
  SetObjectType(PLCOBJ_TYPEDEF);
  GetType().SetType(TYVAR_BOOL, TYVAR_NONE, 0);
}

CPlcTypeDef::CPlcTypeDef(const CPlcTypeDef& other)
    : CPlcVar(other), CPlcObjectWithIECDeclaration(other), m_errors(other.m_errors) {}

CPlcTypeDef& CPlcTypeDef::operator=(const CPlcTypeDef& other) {
  if (this == &other) return *this;
  CPlcVar::operator=(other);
  m_IECDeclaration = other.m_IECDeclaration;
  return *this;
}

CPlcTypeDef::~CPlcTypeDef() = default;

CPlcObject* CPlcTypeDef::CreateCopy() const {
  // Copies through the assignment operator, so the new object starts with its own error list and
  // does not take over m_errors.
  CPlcTypeDef* copy = new CPlcTypeDef();
  *copy = *this;
  return copy;
}

void CPlcTypeDef::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

void CPlcTypeDef::SetName(const CPlcIdent& name) {
  // Inside a list the list re-keys the typedef and calls back here without
  // its parent link, so that the text is patched in that inner call.
  if (m_pParentList == nullptr && !(name == m_name) &&
      !RenameObjectInIECDeclaration(this, name.Get(), "PlcTypeDef", __LINE__))
    return;
  CPlcVar::SetName(name);
}

// ---------------------------------------------------------------------------
// Declaration text

void CPlcTypeDef::UpdateVarIECDeclaration(CPlcVar*, CString) {}

bool CPlcTypeDef::SetIECDeclarationWithCommit(const CString& text, CString* error,
                                              std::function<bool(const CString&)> nameIsValid) {
  plc::CIECTextVarManager manager;
  // The callback is moved into the manager, so nameIsValid must not be used after this line.
  if (nameIsValid) manager.SetNameValidityCallback(std::move(nameIsValid));
  // A text that does not parse leaves the previous definition.
  return CommitIECDeclaration(text, error, [&] { manager.Commit(text, this); }, {});
}

CString CPlcTypeDef::GetIECDeclarationString() {
  // An active text is returned as it was written; otherwise a text is generated from the current
  // fields.
  if (m_IECDeclaration.GetIECDeclarationActive()) return m_IECDeclaration.GetIECDeclarationString();
  return plc::CIECTextVarManager().Update(this);
}

// ---------------------------------------------------------------------------
// Compare

int CPlcTypeDef::Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                         std::list<CCompareDiffItem>& items) const {
  // Calls the CPlcObject comparison and not that of CPlcVar, so class, attribute and location
  // differences are not counted for an alias.
  int n = CPlcObject::Compare(other, type, fields, items);
  const CPlcTypeDef* that = dynamic_cast<const CPlcTypeDef*>(&other);
  if (that == nullptr) return n;
  n += GetType().DoCompareType(that->GetType(), type, fields, 1048);
  n += GetDims().Compare(that->GetDims(), type, fields, items);
  n += GetInit().Compare(that->GetInit(), type, fields, items, 1062);
  n += m_IECDeclaration.Compare(that->m_IECDeclaration, fields);
  return n;
}

// ---------------------------------------------------------------------------
// Project XML

void CPlcTypeDef::CreateFromXMLNode(CXMLElement element, const CPlcModule* module) {
  if (module == nullptr) {
    ProgramError("PlcTypeDef", __LINE__, L"no module");
    return;
  }
  // Class and attribute are fixed because an alias has neither; the optional XML attributes read
  // below leave the member alone when they are absent.
  CPlcVar::CreateFromXMLNode(element, CLASSVAR_LOCAL, nullptr, ATTVAR_NONE, module);
  if (element.HasAttribute(L"hidden")) SetHidden(ReadXMLFlag(element.getAttribute(L"hidden")));
  const CXMLElement title = element.selectSingleNode(L"title");
  if (!title.empty()) SetTitle(title.GetText());
  if (element.HasAttribute(L"ro")) SetReadOnly(ReadXMLFlag(element.getAttribute(L"ro")));
  m_IECDeclaration.CreateFromXMLNode(element);
  unitxml::ReadExcludeFromBuild(element, *this);
  m_sourceRef.SetSourceName(module->GetName().GetString());
}
