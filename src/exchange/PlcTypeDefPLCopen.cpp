// Typedefs in PLCopen XML (TC6): a "dataType" whose "baseType" holds the
// aliased type in the type forms of variables, with the initial value.

#include "exchange/XMLHelpers.h"
#include "platform/XMLDocument.h"
#include "types/PlcTypeDef.h"

namespace {

CXMLElement NewElement(CXMLDocument& document, const wchar_t* name) {
  return CreateXMLElementNode(name, document, PLCOPEN_TC6_0201_NAMESPACE);
}

void Append(const CXMLElement& parent, const CXMLElement& child) {
  CXMLElement target = parent;
  target.appendChild(static_cast<const CXMLNode&>(child));
}

}  // namespace

// Not const, because the initial value is parsed again through UpdateValues during the export. The
// children follow the schema's sequence: baseType, initialValue, addData, documentation.
CXMLElement CPlcTypeDef::SaveToPLCopenXML(CXMLDocument& document) {
  CXMLElement dataType = NewElement(document, L"dataType");
  CreateXMLAttributeNode(L"name", PLCOPEN_TC6_0201_NAMESPACE, dataType, GetName().GetString());
  CXMLElement baseType = NewElement(document, L"baseType");
  Append(baseType, SavePLCopenTypeForm(document));
  Append(dataType, baseType);

  CPlcInit& init = GetInit();
  // A nonzero result means that the text was refused. This has to be known before a branch is
  // chosen, because the structured writer below works on the parsed value.
  const bool failed = init.UpdateValues() != 0;
  if (failed) {
    // A text the initial-value parser refuses still travels as written.
    CXMLElement initialValue = NewElement(document, L"initialValue");
    CXMLElement simpleValue = NewElement(document, L"simpleValue");
    // The reader copies the attribute of a simpleValue unchanged, so a refused text comes back
    // exactly as it was.
    CreateXMLAttributeNode(L"value", PLCOPEN_TC6_0201_NAMESPACE, simpleValue, init.GetInitString().GetString());
    Append(initialValue, simpleValue);
    Append(dataType, initialValue);
  } else if (!init.IsEmpty() || IsSimpleStringVar()) {
    // A simple string gets here even when its initial value is empty, so its element is still
    // written.
    CXMLElement initialValue = NewElement(document, L"initialValue");
    init.RecursiveSaveValueToPLCopenXML(document, initialValue);
    Append(dataType, initialValue);
  }

  CXMLElement addData = NewElement(document, L"addData");
  if (m_IECDeclaration.GetIECDeclarationActive())
    Append(addData, GetExportIecDeclarationPLCOpenXML(m_IECDeclaration, document));
  Append(addData, WriteExcludeFromBuildPLCOpenXML(document, CXMLElement()));
  Append(dataType, addData);
  SetPLCOpenExportDocum(document, dataType);
  return dataType;
}

void CPlcTypeDef::CreateFromPLCopenXML(const CXMLElement& element, CPlcErrors* errors, const wchar_t* moduleName) {
  // Set first, so that messages raised while the type form is read can name their source.
  AccessSourceRef().SetSourceName(moduleName ? moduleName : L"");
  SetName(element.getAttribute(L"name").GetString());
  ReadExcludeFromBuildPLCOpenXML(element, false);
  const CXMLElement documentation = element.selectSingleNode(L"plcopen:documentation");
  if (!documentation.empty()) SetPLCOpenImportDocum(documentation);

  // Without a type form the typedef gets no type.
  GetDims().Clear();
  // Dimensions and string length start from zero because some type forms set neither. A pointer to
  // a string without a length, for example, leaves the length at 0, which the writer takes as
  // unset.
  GetType().AccessStrLenField().SetDimension(0);
  ReadPLCopenTypeForm(element.selectSingleNode(L"plcopen:baseType/*[1]"), errors);

  // The value function throws on a holder without a value element, so an empty initialValue is
  // filtered out here and the typedef keeps its current initial value.
  if (!element.selectSingleNode(L"plcopen:initialValue/*[1]").empty()) {
    const CXMLElement initialValue = element.selectSingleNode(L"plcopen:initialValue");
    GetInit().SetInitString(PLCopenXMLRecursiveValueFunc(initialValue, false, false, CString()).GetString());
  }
}
