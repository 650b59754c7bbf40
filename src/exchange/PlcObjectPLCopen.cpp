// The PLCopen XML members of the object base: documentation, the declaration
// text block and the exclude-from-build block.

#include "core/PlcObject.h"
#include "exchange/XMLHelpers.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/PlcIECDeclaration.h"

// Takes the description from the first child element, whatever its name: with two paragraphs side
// by side, only the first one's text is kept. Without documentation or without a child element the
// old description stays, but a child that holds only blanks sets it to empty.
void CPlcObject::SetPLCOpenImportDocum(const CXMLElement& documentation) {
  if (documentation.empty()) return;
  const CXMLElement first = documentation.selectSingleNode(L"./*[1]");
  if (first.empty()) return;
  CString text = first.GetText();
  text.Trim();
  SetDescription(text);
}

// Writes the structure SetPLCOpenImportDocum reads back: the xhtml element is the first child and
// holds the whole description. An empty description returns before the parent is checked, so a
// missing parent is reported only when there is text to lose.
void CPlcObject::SetPLCOpenExportDocum(CXMLDocument& document, const CXMLElement& parent) const {
  if (GetDescription().IsEmpty()) return;
  if (parent.empty()) {
    ProgramError("PlcObject", __LINE__, L"no parent for the documentation");
    return;
  }
  CXMLElement documentation = CreateXMLElementNode(L"documentation", document, PLCOPEN_TC6_0201_NAMESPACE);
  CXMLElement xhtml = CreateXMLElementNode(L"xhtml", document, XHTML_NAMESPACE);
  xhtml.setAttribute(L"xmlns", XHTML_NAMESPACE);
  // A text node keeps characters such as < in the description as text, not as markup.
  const CXMLNode text = document.createTextNode(GetDescription().GetString());
  xhtml.appendChild(text);
  documentation.appendChild(static_cast<const CXMLNode&>(xhtml));
  // The copy is a handle on the same node, so appending to it changes the caller's tree although
  // parent is const.
  CXMLElement target = parent;
  target.appendChild(static_cast<const CXMLNode&>(documentation));
}

// The returned data element is not attached to anything; the caller has to place it in the tree.
CXMLElement CPlcObject::GetExportIecDeclarationPLCOpenXML(const CPlcIECDeclaration& declaration,
                                                          CXMLDocument& document) {
  // The text is rebuilt from the fields on import: a reader that does not
  // know the block should drop it rather than keep a stale copy.
  CXMLElement data = CreateXMLElementNode(L"data", document, PLCOPEN_TC6_0201_NAMESPACE);
  CreateXMLAttributeNode(L"name", PLCOPEN_TC6_0201_NAMESPACE, data, PLCOPEN_LIBRARY_DATA_NAME);
  CreateXMLAttributeNode(L"handleUnknown", PLCOPEN_TC6_0201_NAMESPACE, data, L"discard");
  CXMLElement iecDecl = CreateXMLElementNode(L"iecDecl", document, PLCOPEN_TC6_0201_NAMESPACE);
  // CDATA lets declaration text such as a < b stand without escapes.
  const CXMLNode cdata = document.createCDATASection(declaration.GetIECDeclarationString().GetString());
  iecDecl.appendChild(cdata);
  data.appendChild(static_cast<const CXMLNode&>(iecDecl));
  return data;
}

// With a parent, the block goes straight into it and that same element is returned. With an empty
// parent, a new data element is made, which the caller must attach.
CXMLElement CPlcObject::WriteExcludeFromBuildPLCOpenXML(CXMLDocument& document, const CXMLElement& parent) const {
  CXMLElement target = parent;
  if (target.empty()) {
    target = CreateXMLElementNode(L"data", document, PLCOPEN_TC6_0201_NAMESPACE);
    CreateXMLAttributeNode(L"name", PLCOPEN_TC6_0201_NAMESPACE, target, PLCOPEN_LIBRARY_DATA_NAME);
    CreateXMLAttributeNode(L"handleUnknown", PLCOPEN_TC6_0201_NAMESPACE, target, L"implementation");
  }
  CXMLElement exclude = CreateXMLElementNode(L"excludeFromBuild", document, PLCOPEN_TC6_0201_NAMESPACE);
  // Both attributes are written even for FALSE and an empty string, so the block states the whole
  // setting.
  CreateXMLAttributeNode(L"value", PLCOPEN_TC6_0201_NAMESPACE, exclude, GetExcludeFromBuild() ? L"TRUE" : L"FALSE");
  CreateXMLAttributeNode(L"excludeFromBuildIfNotDef", PLCOPEN_TC6_0201_NAMESPACE, exclude,
                         GetExcludeFromBuildIfNotDefString().GetString());
  target.appendChild(static_cast<const CXMLNode&>(exclude));
  return target;
}

// With direct set, the block must be a child of element itself; otherwise it is looked for under
// addData/data, whatever name the data element bears. The first match counts. The queries need the
// plcopen prefix bound in the document beforehand.
void CPlcObject::ReadExcludeFromBuildPLCOpenXML(const CXMLElement& element, bool direct) {
  const CXMLElement found = element.selectSingleNode(
      direct ? L"./plcopen:excludeFromBuild" : L"./plcopen:addData/plcopen:data/plcopen:excludeFromBuild");
  // A missing block resets both settings, so values the object held before the import do not
  // survive.
  if (found.empty()) {
    SetExcludeFromBuild(false);
    SetExcludeFromBuildIfNotDefString(L"");
    return;
  }
  // A block without a value attribute counts as not excluded.
  SetExcludeFromBuild(found.HasAttribute(L"value") && IsTrueText(found.getAttribute(L"value").GetString()));
  SetExcludeFromBuildIfNotDefString(found.HasAttribute(L"excludeFromBuildIfNotDef")
                                        ? found.getAttribute(L"excludeFromBuildIfNotDef").GetString()
                                        : L"");
}
