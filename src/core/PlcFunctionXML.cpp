// The reader of the function element of the native project XML and the
// array bounds of a function's result.

#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcModule.h"
#include "core/PlcUnitXMLReader.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"

// Fills a function from its XML element and handles the array bounds of its result in both
// directions. The reader sets the name before it reads the result, because the result variable
// copies that name; the variable lists, body, declaration and images follow. Only a failed module
// check makes it return false, before the function is changed.
bool CPlcFunction::CreateFromXMLNode(const CXMLElement& element, const CPlcModule* module, CPlcErrors* errors) {
  if (!unitxml::CheckModule(module, element, L"Function", errors, kErrorSource, __LINE__)) return false;
  if (element.HasAttribute(L"ro")) SetReadOnly(unitxml::Flag(element.getAttribute(L"ro")));
  unitxml::ReadTitleAndDescription(element, *this);
  CPlcObject::SetName(element.getAttribute(L"name").GetString());
  unitxml::ReadVersion(element, *this);
  unitxml::ReadHidden(element, *this);
  ReadResultFromXML(element);

  unitxml::ReadVariables(element, L"vars/localVars/var|vars/localVars/group/var", CLASSVAR_LOCAL, ATTVAR_NONE, this,
                         module, AccessVarList());
  unitxml::ReadVariables(element, L"vars/localConsts/const", CLASSVAR_LOCAL, ATTVAR_CONSTANT, this, module,
                         AccessConstList());
  unitxml::ReadVariables(element, L"vars/inoutVars/var", CLASSVAR_INOUT, ATTVAR_NONE, this, module, m_inOuts);
  unitxml::ReadVariables(element, L"vars/inputVars/var", CLASSVAR_INPUT, ATTVAR_NONE, this, module, m_inputs);
  unitxml::ReadVariables(element, L"vars/outputVars/var", CLASSVAR_OUTPUT, ATTVAR_NONE, this, module, m_outputs);
  unitxml::ReadVariables(element, L"vars/externalVars/var|vars/externalVars/group/var", CLASSVAR_EXTERNAL,
                         ATTVAR_NONE, this, module, m_externals);

  // A function without "sourceCode" keeps its language and body.
  const CXMLElement sourceCode = element.selectSingleNode(L"sourceCode");
  if (!sourceCode.empty()) unitxml::ReadSourceCode(sourceCode, *this, unitxml::BODY_RULE_FUNCTION);
  AccessIECDeclaration().CreateFromXMLNode(element);
  unitxml::ReadDates(element, *this);
  LoadImages(element, errors);
  unitxml::ReadExcludeFromBuild(element, *this);
  AccessSourceRef().SetSourceName(module->GetName());
  return true;
}

// Sets up m_result as a variable of the result class, named after the function and owned by it,
// then derives its type from the text of returnValue. A missing element and one without text both
// give a void function.
void CPlcFunction::ReadResultFromXML(const CXMLElement& element) {
  m_result.SetClass(CLASSVAR_RESULT);
  m_result.SetName(GetName());
  m_result.SetOwner(this);
  const CXMLElement returnValue = element.selectSingleNode(L"returnValue");
  const CString typeText = returnValue.empty() ? CString() : returnValue.GetText();
  if (typeText.IsEmpty()) {
    // A void function: no type, no string length.
    m_result.GetType().AccessStrLenField().SetDimension(0);
    SetVoid();
  } else {
    CPlcType& type = m_result.GetType();
    // The type has to be set first, since the string test below asks for the resolved type. A
    // string result with length="80" passes "80" on as text; without the attribute its length is
    // 32.
    type.SetType(typeText.GetString());
    if (type.GetType() == TYVAR_STRING || type.GetType() == TYVAR_WSTRING) {
      if (returnValue.HasAttribute(L"length")) {
        type.AccessStrLenField().SetDimensionString(returnValue.getAttribute(L"length"));
      } else {
        type.AccessStrLenField().SetDimension(32);
      }
    }
  }
  // Depends on the element, not on its text, so bounds are also looked for when the text was
  // empty.
  if (!returnValue.empty()) ReadResultDimensions(returnValue);
}

// Takes up to three dimensions: idxMin0="1" with idx0="10" sets the bounds of dims[0] to 1 and 10.
// A bound whose attribute is absent is left as it was. Pack runs once, after all bounds are in
// place.
void CPlcFunction::ReadResultDimensions(const CXMLElement& returnValue) {
  static const wchar_t* const kMinNames[3] = {L"idxMin0", L"idxMin1", L"idxMin2"};
  static const wchar_t* const kMaxNames[3] = {L"idx0", L"idx1", L"idx2"};
  CVarDims& dims = m_result.GetDims();
  for (int i = 0; i < 3; ++i) {
    if (returnValue.HasAttribute(kMinNames[i])) dims[i].SetMinIndexString(returnValue.getAttribute(kMinNames[i]), true);
  }
  for (int i = 0; i < 3; ++i) {
    if (returnValue.HasAttribute(kMaxNames[i])) dims[i].SetMaxIndexString(returnValue.getAttribute(kMaxNames[i]), true);
  }
  dims.Pack();
}

// Writes the bounds of one dimension under attribute names chosen by the caller. An index outside
// 0 to 2 returns before the dimensions are accessed, and a dimension that is not a vector adds no
// attributes.
void CPlcFunction::WriteResultDimensions(CXMLElement& element, int index, const wchar_t* minName,
                                         const wchar_t* maxName) const {
  if (index < 0 || index > 2) return;
  const CVarDim& dim = m_result.GetDims()[index];
  if (!dim.IsVector()) return;
  element.setAttribute(minName, dim.GetMinIndexString());
  element.setAttribute(maxName, dim.GetMaxIndexString());
}
