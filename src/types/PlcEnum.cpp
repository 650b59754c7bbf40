/*
 * Keeps an enumeration as a list of constant variables and holds that list in step with the base
 * type, the declaration text and the project XML. Reading from XML builds variables and passes
 * them to AddElement, which stamps base type, owner and source name on each and numbers those
 * without a value, so the enumeration's own settings must be in place first. Renaming and changing
 * the base type patch the declaration text before the object, so a failed patch leaves both as
 * they were.
 */
#include "types/PlcEnum.h"

#include <cstdint>
#include <cwchar>

#include "core/PLCNumericValue.h"
#include "core/PlcModule.h"
#include "core/PlcUnitXMLReader.h"
#include "core/PlcVisitor.h"
#include "core/RKPlcCmpApp.h"
#include "platform/ProgramError.h"
#include "types/IECTextVarManager.h"
#include "platform/XMLDocument.h"
#include "types/PlcInitElement.h"
#include "types/PlcVar.h"

namespace {

// The element's value as the numbering sees it: the first value of its
// initial value, a real truncated, anything not numeric 0; kept to 32 bits.
int32_t ElementValue(const CPlcVar& element) {
  const CPlcInitValue& value = element.GetInit()[0].Get();
  if (value.Type() != INITK_NUM) return 0;
  // The 64-bit cast drops a real's fraction and the unsigned steps then keep the low 32 bits: 2.7
  // gives 2, and 4294967301 gives 5.
  const __int64 wide = static_cast<__int64>(value.Value());
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

}  // namespace

CPlcEnum::CPlcEnum() : m_elements(false, false, nullptr) { SetObjectType(PLCOBJ_ENUM); }

// The elements stay owned by other, so this view is usable only as long as other keeps them.
// Unlike assignment, it takes the errors over as well.
CPlcEnum::CPlcEnum(const CPlcEnum& other)
    : CPlcObject(other),
      CPlcObjectWithIECDeclaration(other),
      m_elements(other.m_elements),
      m_errors(other.m_errors),
      m_baseType(other.m_baseType) {}

CPlcEnum& CPlcEnum::operator=(const CPlcEnum& other) {
  if (this == &other) return *this;
  CPlcObject::operator=(other);
  // Goes through this class's own SetName, so an enumeration that already sits in a list is
  // re-keyed there. Whatever that call patches in the declaration text is replaced below by
  // other's declaration.
  SetName(other.GetName());
  SetDescription(other.GetDescription());
  // A reference view (made by the copy constructor) becomes an owning list
  // again, so that the copies below have an owner.
  if (m_elements.IsTmpList()) m_elements = CPlcObjList(false, false, nullptr);
  m_elements.Reset();
  m_elements.CopyIn(other.m_elements, this, false);
  m_IECDeclaration = other.m_IECDeclaration;
  m_baseType = other.m_baseType;
  return *this;
}

CPlcEnum::~CPlcEnum() {
  m_errors.Reset();
  m_elements.Reset();
}

CPlcObject* CPlcEnum::CreateCopy() const {
  // Assignment into a fresh object is needed here, because the copy constructor would give only a
  // view over this enumeration's elements. The caller owns the result.
  CPlcEnum* copy = new CPlcEnum();
  *copy = *this;
  return copy;
}

void CPlcEnum::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

// ---------------------------------------------------------------------------
// Names and flags

void CPlcEnum::SetName(const CPlcIdent& name) {
  // Inside a list the list re-keys the enumeration and calls back here
  // without its parent link, so that the text is patched in that inner call.
  if (m_pParentList != nullptr) {
    m_pParentList->Rename(this, name);
    return;
  }
  // The text is patched first. When that fails the stored name stays too, so that name and text do
  // not drift apart.
  if (!RenameObjectInIECDeclaration(this, name.Get(), "PlcEnum", __LINE__)) return;
  // No owning list here: the base stores the name and re-keys the reference lists.
  CPlcObject::SetName(name);
}

void CPlcEnum::SetReadOnly(bool readOnly) {
  CPlcObject::SetReadOnly(readOnly);
  m_elements.SetAllReadOnly(readOnly);
}

void CPlcEnum::GetAllChildrenObjects(CPlcObjList& out, bool) {
  // The elements remain owned by m_elements, so only a reference list may receive them. Anything
  // out held before is dropped, and the recursion flag has no effect.
  if (!out.IsTmpList()) {
    ProgramError("PlcEnum", __LINE__, L"children asked into an owning list");
    return;
  }
  out.RemoveAllElements();
  out.AddTail(&m_elements);
}

void CPlcEnum::SetBaseType(TYVAR type, bool updateDeclaration) {
  // Text that is inactive or invalid is left alone and only the member changes. Otherwise the text
  // goes first, and an exception from the manager returns before m_baseType is touched.
  if (updateDeclaration && m_IECDeclaration.GetIECDeclarationValid() && m_IECDeclaration.GetIECDeclarationActive()) {
    try {
      m_IECDeclaration.SetIECDeclarationString(
          plc::CIECTextVarManager().SetEnumBaseType(m_IECDeclaration.GetIECDeclarationString(), type, this));
    } catch (...) {
      ProgramError("PlcEnum", __LINE__, L"the base type could not be changed in the declaration text");
      return;
    }
  }
  m_baseType = type;
}

// ---------------------------------------------------------------------------
// Declaration text

void CPlcEnum::UpdateVarIECDeclaration(CPlcVar* var, CString oldName) {
  if (var == nullptr) {
    ProgramError("PlcEnum", __LINE__);
    return;
  }
  RenameVarInIECDeclaration(*var, oldName, this);
}

bool CPlcEnum::SetIECDeclarationWithCommit(const CString& text, CString* error,
                                           std::function<bool(const CString&)> nameIsValid) {
  plc::CIECTextVarManager manager;
  if (nameIsValid) manager.SetNameValidityCallback(std::move(nameIsValid));
  // A commit that fails leaves the elements and the base type as they were.
  return CommitIECDeclaration(text, error, [&] { manager.Commit(text, this); }, {});
}

CString CPlcEnum::GetIECDeclarationString() {
  // Active text is returned as stored; without it the text is asked from the manager anew on each
  // call.
  if (m_IECDeclaration.GetIECDeclarationActive()) return m_IECDeclaration.GetIECDeclarationString();
  return plc::CIECTextVarManager().Update(this);
}

// ---------------------------------------------------------------------------
// Elements

bool CPlcEnum::AddElement(CPlcVar* element) {
  if (element == nullptr) {
    ProgramError("PlcEnum", __LINE__, L"null element");
    return false;
  }
  // The refusal comes before the element is changed in any way, so the caller gets it back
  // untouched.
  if (m_elements.FindByName(element->GetName()) != nullptr) return false;
  // Takes the base type of this moment over whatever type code the caller had set, so the base
  // type has to be known before elements are added.
  element->GetType().SetBaseType(m_baseType);
  element->SetAttr(ATTVAR_CONSTANT);
  element->SetOwner(this);
  element->AccessSourceRef().m_pObject = element;
  element->AccessSourceRef().SetSourceName(m_sourceRef.GetSourceName().GetString());
  if (element->GetInit().IsEmpty()) {
    int32_t value = 0;
    if (!m_elements.IsEmpty()) {
      // Numbering continues from the last element in the list, not from the highest value: after 5
      // and 2 the next one gets 3. An empty list starts at 0, and a last value that is not numeric
      // counts as 0, so its successor gets 1.
      const CPlcVar* last = CPlcObject::GetAsVar(m_elements.back());
      const int32_t lastValue = last != nullptr ? ElementValue(*last) : 0;
      // 32-bit signed numbering that wraps after 2147483647.
      value = static_cast<int32_t>(static_cast<uint32_t>(lastValue) + 1u);
    }
    element->GetInit().SetScalarValue(CPLCNumericValue(static_cast<int>(value)), 0);
  }
  return m_elements.AddTail(element);
}

bool CPlcEnum::RemoveElement(const wchar_t* name) {
  CPlcObject* element = m_elements.FindByName(name);
  if (element == nullptr) return false;
  // Destroys the element, so pointers obtained from FindElement become invalid. The remaining
  // elements keep their numbers.
  return m_elements.Remove(element, true);
}

void CPlcEnum::RemoveAllElements() { m_elements.Reset(); }

const CPlcVar* CPlcEnum::FindElement(const wchar_t* name) const {
  return CPlcObject::GetAsVar(static_cast<const CPlcObject*>(m_elements.FindByName(name)));
}

CPlcObject* CPlcEnum::FindElement(const CPlcIdent& name) const { return m_elements.FindByName(name); }

const CPlcVar* CPlcEnum::FindElement(const CPLCNumericValue& value) const {
  for (const CPlcObject* obj : m_elements) {
    const CPlcVar* element = CPlcObject::GetAsVar(obj);
    if (element == nullptr) continue;
    // Compares through the value's text, read according to the element's type code. A REAL is
    // parsed in single precision and then widened, so the text 0.1 does not equal the double 0.1;
    // an LREAL is parsed in full double precision.
    const CString text = element->GetInit().GetInitString();
    const TYVAR code = element->GetType().GetType();
    if (code == TYVAR_REAL) {
      if (static_cast<double>(std::wcstof(text.GetString(), nullptr)) == static_cast<double>(value)) return element;
    } else if (code == TYVAR_LREAL) {
      if (std::wcstod(text.GetString(), nullptr) == static_cast<double>(value)) return element;
    } else if (static_cast<__int64>(std::wcstoll(text.GetString(), nullptr, 10)) == static_cast<__int64>(value)) {
      return element;
    }
  }
  return nullptr;
}

CPlcVar* CPlcEnum::operator[](unsigned short index) const {
  if (index >= m_elements.size()) return nullptr;
  return CPlcObject::GetAsVar(m_elements[index]);
}

CString CPlcEnum::GetElementFullName(CString elementName) const {
  const CPlcObject* element = m_elements.FindByName(CPlcIdent(elementName));
  if (element == nullptr) return CString();
  return m_name.Get() + L"#" + element->GetName().Get();
}

// ---------------------------------------------------------------------------
// Compare

int CPlcEnum::Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                      std::list<CCompareDiffItem>& items) const {
  // The result adds up the differences of the object base, the elements, the base type and the
  // declaration text. Against an object of another class only the base's part counts.
  int n = CPlcObject::Compare(other, type, fields, items);
  const CPlcEnum* that = dynamic_cast<const CPlcEnum*>(&other);
  if (that == nullptr) return n;
  n += m_elements.CompareList(that->m_elements, type, true, DIFF_OBJECT, items);
  if (m_baseType != that->m_baseType) {
    fields.emplace_back(CCompareValue(static_cast<int>(m_baseType)), CCompareValue(static_cast<int>(that->m_baseType)),
                        LoadTranslatedString(1063));
    ++n;
  }
  n += m_IECDeclaration.Compare(that->m_IECDeclaration, fields);
  return n;
}

// ---------------------------------------------------------------------------
// Project XML

void CPlcEnum::CreateFromXMLNode(const CXMLElement& element, const CPlcModule* module) {
  if (module == nullptr) {
    ProgramError("PlcEnum", __LINE__, L"no module");
    return;
  }
  if (element.HasAttribute(L"ro")) SetReadOnly(ReadXMLFlag(element.getAttribute(L"ro")));
  const CString name = element.getAttribute(L"name");
  // Calls the base directly, because this class's SetName would try to patch a declaration text
  // that is read only at the end of this method.
  CPlcObject::SetName(name.GetString());
  if (element.HasAttribute(L"hidden")) SetHidden(ReadXMLFlag(element.getAttribute(L"hidden")));
  const CXMLElement title = element.selectSingleNode(L"title");
  if (!title.empty()) SetTitle(title.GetText());
  const CString baseType = element.getAttribute(L"baseType");
  // Has to precede the element loop, since AddElement copies the base type into each element.
  m_baseType = baseType.IsEmpty() ? TYVAR_DINT : CPlcType::GetTypeFromName(baseType.GetString());
  const CXMLElement descr = element.selectSingleNode(L"descr");
  if (!descr.empty()) SetDescription(descr.GetText());
  // Before the elements: each takes the source name over when it is added.
  m_sourceRef.SetSourceName(module->GetName().GetString());

  for (const CXMLElement& item : element.selectNodes(L"elements/element")) {
    CPlcVar* var = new CPlcVar();
    var->SetName(item.getAttribute(L"name").GetString());
    var->GetType().SetName(CPlcIdent(name));
    const CXMLElement itemDescr = item.selectSingleNode(L"descr");
    if (!itemDescr.empty()) var->SetDescription(itemDescr.GetText());
    const CXMLElement value = item.selectSingleNode(L"value");
    // Without a value node the initial value stays empty and AddElement numbers the element: three
    // such elements in a row become 0, 1 and 2.
    if (!value.empty()) var->GetInit().SetInitString(value.GetText().GetString());
    // The first element of a name is kept. A refused one still belongs to this loop and must be
    // freed here.
    if (!AddElement(var)) delete var;  // a duplicate name
  }

  unitxml::ReadExcludeFromBuild(element, *this);
  m_IECDeclaration.CreateFromXMLNode(element);
}
