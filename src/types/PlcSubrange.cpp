#include "types/PlcSubrange.h"

#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "core/PlcUnitXMLReader.h"
#include "core/PlcVisitor.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/IECTextVarManager.h"

CPlcSubrange::CPlcSubrange() : m_baseType(TYVAR_NONE, TYVAR_NONE) { SetObjectType(PLCOBJ_SUBRANGE); }

CPlcSubrange::CPlcSubrange(const CPlcSubrange& other) : CPlcSubrange() { *this = other; }

CPlcSubrange& CPlcSubrange::operator=(const CPlcSubrange& other) {
  if (this == &other) return *this;
  CPlcObject::operator=(other);
  SetName(other.GetName());
  SetDescription(other.GetDescription());
  m_baseType = other.m_baseType;
  m_valMin = other.m_valMin;
  m_valMax = other.m_valMax;
  m_IECDeclaration = other.m_IECDeclaration;
  return *this;
}

CPlcSubrange::~CPlcSubrange() = default;

CPlcObject* CPlcSubrange::CreateCopy() const {
  CPlcSubrange* copy = new CPlcSubrange();
  *copy = *this;
  return copy;
}

void CPlcSubrange::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

void CPlcSubrange::SetName(const CPlcIdent& name) {
  // Inside a list the list re-keys the subrange and calls back here without
  // its parent link, so that the text is patched in that inner call.
  if (m_pParentList != nullptr) {
    m_pParentList->Rename(this, name);
    return;
  }
  if (!RenameObjectInIECDeclaration(this, name.Get(), "PlcSubrange", __LINE__)) return;
  // No owning list here: the base stores the name and re-keys the reference lists.
  CPlcObject::SetName(name);
}

// ---------------------------------------------------------------------------
// Declaration text

void CPlcSubrange::UpdateVarIECDeclaration(CPlcVar*, CString) {}

bool CPlcSubrange::SetIECDeclarationWithCommit(const CString& text, CString* error,
                                               std::function<bool(const CString&)> nameIsValid) {
  plc::CIECTextVarManager manager;
  if (nameIsValid) manager.SetNameValidityCallback(std::move(nameIsValid));
  // A text that does not parse leaves the previous definition.
  return CommitIECDeclaration(text, error, [&] { manager.Commit(text, this); }, {});
}

CString CPlcSubrange::GetIECDeclarationString() {
  if (m_IECDeclaration.GetIECDeclarationActive()) return m_IECDeclaration.GetIECDeclarationString();
  return plc::CIECTextVarManager().Update(this);
}

// ---------------------------------------------------------------------------
// Compare

int CPlcSubrange::Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                          std::list<CCompareDiffItem>& items) const {
  int n = CPlcObject::Compare(other, type, fields, items);
  const CPlcSubrange* that = dynamic_cast<const CPlcSubrange*>(&other);
  if (that == nullptr) return n;
  n += m_IECDeclaration.Compare(that->m_IECDeclaration, fields);
  n += m_baseType.DoCompareType(that->m_baseType, type, fields, 1072);
  // The stored texts, exactly: 100 and 16#64 differ.
  n += m_valMin.Compare(that->m_valMin, type, fields, items, 1073);
  n += m_valMax.Compare(that->m_valMax, type, fields, items, 1074);
  return n;
}

// ---------------------------------------------------------------------------
// Project XML

void CPlcSubrange::CreateFromXMLNode(CXMLElement& element, const CPlcModule* module) {
  if (module == nullptr) {
    ProgramError("PlcSubrange", __LINE__, L"no module");
    return;
  }
  if (element.HasAttribute(L"ro")) SetReadOnly(ReadXMLFlag(element.getAttribute(L"ro")));
  CPlcObject::SetName(element.getAttribute(L"name").GetString());
  if (element.HasAttribute(L"hidden")) SetHidden(ReadXMLFlag(element.getAttribute(L"hidden")));
  const CXMLElement title = element.selectSingleNode(L"title");
  if (!title.empty()) SetTitle(title.GetText());
  const CXMLElement descr = element.selectSingleNode(L"descr");
  if (!descr.empty()) SetDescription(descr.GetText());
  // By code: the base type carries the first table name of its code, and a
  // name outside the table gives UNDEF.
  m_baseType.SetType(CPlcType::GetTypeFromName(element.getAttribute(L"type").GetString()), TYVAR_NONE, 0);
  const CXMLElement minValue = element.selectSingleNode(L"minValue");
  if (!minValue.empty()) m_valMin.SetInitString(minValue.GetText().GetString());
  const CXMLElement maxValue = element.selectSingleNode(L"maxValue");
  if (!maxValue.empty()) m_valMax.SetInitString(maxValue.GetText().GetString());
  m_IECDeclaration.CreateFromXMLNode(element);
  unitxml::ReadExcludeFromBuild(element, *this);
  m_sourceRef.SetSourceName(module->GetName().GetString());
}
