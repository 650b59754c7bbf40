// Programs in PLCopen XML (TC6), and what every unit reader and writer
// shares: the body of a "pou" (IL and ST text, ladder bodies as LD2), the
// abstract mark of the plain-text interface, variable sections and the
// textual body element.

#include <memory>

#include "core/PlcErrors.h"
#include "core/PlcProgram.h"
#include "exchange/ExternalSourceCode.h"
#include "exchange/PLCopenUnitSupport.h"
#include "exchange/XMLHelpers.h"
#include "ld2/PlcLD2Objects.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"

using namespace plcopenunit;

namespace {

bool IsIdentifierChar(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_';
}

// Whether word stands in text as a whole word (exact case).
bool ContainsWord(const CString& text, const wchar_t* word) {
  const CString target(word);
  for (int at = text.Find(target); at >= 0; at = text.Find(target, at + 1)) {
    const int end = at + target.GetLength();
    const bool before = at > 0 && IsIdentifierChar(text[at - 1]);
    const bool after = end < text.GetLength() && IsIdentifierChar(text[end]);
    if (!before && !after) return true;
  }
  return false;
}

bool HasChildElement(const CXMLElement& element) {
  for (CXMLNode node = element.getFirstChild(); !node.empty(); node = node.getNextSibling())
    if (node.nodeType() == XMLNODE_ELEMENT) return true;
  return false;
}

}  // namespace

void CPlcProgram::CreatePouCodeFromPLCopenXML(const CXMLElement& language, CPlcErrors* errors,
                                              CPlcModuleSymbols* symbols, CPlcModule* module,
                                              bool foreignProducer) {
  if (language.empty()) return;
  const TYSOURCE type = GetSrcType();
  if (type == TYSOURCE_IL || type == TYSOURCE_ST) {
    // The whole text of the body's node, as written: an "xhtml" element of a
    // TC6 file, the CDATA paragraph this library writes, or plain text.
    CString text = FirstChildText(language);
    if (foreignProducer && !text.IsEmpty()) {
      CExternalSourceCode converter;
      text = converter.ProcessCodesysCode(text);
    }
    SetSourceCode(text);
    return;
  }
  if (type != TYSOURCE_LD2) return;
  if (!CheckAllBlocksValidity(language, errors)) return;
  CPlcLD2Code body;
  if (!body.PLCopenXMLDeserialize(language, symbols, module, errors)) return;
  // Elements outside any network (a body without network title markers) are
  // not converted: say so rather than lose them quietly.
  if (body.networks.GetCount() == 0 && HasChildElement(language) && errors)
    errors->AddWarning(kWarnNotCarriedOver, kLetter, &GetSourceRef(), GetName().GetString(), L"LD");
  SetSourceCode(body.XMLSerialize());
}

bool CPlcProgram::IsAbstractPou(const CXMLElement& element, bool viaVendorBlock) {
  CXMLElement plain;
  if (viaVendorBlock) {
    const CXMLElement block = element.selectSingleNode(
        VendorBlockQuery(L"plcopen:addData", PLCOPEN_DATA_INTERFACEASPLAINTEXT, L"").GetString());
    if (block.empty()) return false;
    plain = block.selectSingleNode(L"plcopen:InterfaceAsPlainText");
  } else {
    plain = element.selectSingleNode(L"plcopen:InterfaceAsPlainText");
  }
  if (plain.empty()) return false;
  const CString text = FirstChildText(plain);
  if (text.IsEmpty()) return false;
  const int lineFeed = text.Find(L'\n');
  const CString firstLine = lineFeed >= 0 ? text.Left(lineFeed) : text;
  return ContainsWord(firstLine, L"ABSTRACT");
}

bool CPlcProgram::CheckAllBlocksValidity(const CXMLElement& ld, CPlcErrors* errors) {
  for (const CXMLElement& block : ld.selectNodes(L"plcopen:block")) {
    if (!block.selectSingleNode(L"plcopen:inputVariables/plcopen:variable").empty() &&
        !block.selectSingleNode(L"plcopen:outputVariables/plcopen:variable").empty())
      continue;
    if (errors) {
      const CString typeName = block.getAttribute(L"typeName");
      errors->AddError(kErrLadderBlock, kLetter, &GetSourceRef(),
                       block.HasAttribute(L"typeName") ? typeName.GetString() : nullptr);
    }
    return false;
  }
  return true;
}

CXMLElement CPlcProgram::SaveVarsToPLCOpenXML(const CPlcObjList& list, const wchar_t* sectionName, bool constant,
                                              bool retain, CXMLDocument& document) const {
  CXMLElement section = NewElement(document, sectionName);
  SetAttribute(section, L"constant", constant ? L"true" : L"false");
  SetAttribute(section, L"retain", retain ? L"true" : L"false");
  for (CPlcObject* object : list) {
    CPlcVar* var = CPlcObject::GetAsVar(object);
    if (var == nullptr) continue;
    Append(section, var->SaveToPLCopenXML(document));
  }
  return section;
}

CXMLElement CPlcProgram::SetTextualCodePLCopenXML(CXMLDocument& document) const {
  const TYSOURCE type = GetSrcType();
  if (type != TYSOURCE_ST && type != TYSOURCE_IL) return CXMLElement();
  CXMLElement language = NewElement(document, type == TYSOURCE_ST ? L"ST" : L"IL");
  CXMLElement paragraph = CreateXMLElementNode(L"xhtml:p", document, XHTML_NAMESPACE);
  // A text holding "]]>" is written as consecutive CDATA sections, which read
  // back as the one text.
  paragraph.appendChild(document.createCDATASection(GetSourceCode().GetString()));
  Append(language, paragraph);
  return language;
}

CXMLElement CPlcProgram::SaveToPLCopenXML(CXMLDocument& document) {
  return WriteUnit(
      *this, document, L"program",
      [&](const CXMLElement& interface) { AppendLocalSections(*this, document, interface); },
      [](const CXMLElement&) {});
}

bool CPlcProgram::CreateFromPLCopenXML(const CXMLElement& pou, CPlcErrors* errors, CPlcModuleSymbols* symbols,
                                       CPlcModule* module, bool foreignProducer, const wchar_t* sourceName) {
  const int before = MessageCount(errors);
  try {
    if (!ReadUnitName(*this, pou, L"pou", errors, sourceName)) return false;
    ReadExcludeFromBuildPLCOpenXML(pou, false);
    // A program has no parameters: every section gives locals or constants.
    for (const CXMLElement& variable : pou.selectNodes(L"plcopen:interface/*/plcopen:variable")) {
      const CXMLElement section(variable.getParentNode());
      const CString name = section.GetNodeName();
      const bool constant = IsFlagSet(section, L"constant");
      const bool retain = IsFlagSet(section, L"retain");
      // The locals of a retain section keep RETAIN: the export writes them so.
      const bool retained = !constant && IsRetainLocals(section);
      const ATTVAR attribute = constant ? ATTVAR_CONSTANT : retained ? ATTVAR_RETAIN : ATTVAR_NONE;
      if (ReadVariable(variable, CLASSVAR_LOCAL, attribute, errors, sourceName, this,
                       constant ? AccessConstList() : AccessVarList()) == nullptr)
        continue;
      int warning = 0;
      if (retained) warning = 0;
      else if (retain) warning = constant ? 12 : 17;
      else if (name != L"localVars") warning = constant ? 7 : 6;
      if (warning != 0 && errors) errors->AddWarning(warning, kLetter, &GetSourceRef(), name.GetString());
    }
    const CXMLElement documentation = pou.selectSingleNode(L"plcopen:interface/plcopen:documentation");
    if (!documentation.empty()) SetPLCOpenImportDocum(documentation);
    return ReadUnitBodyAndSource(*this, pou, errors, symbols, module, foreignProducer, sourceName, before);
  } catch (...) {
    // The caller destroys the unit: its messages must not point at it.
    DetachMessages(errors, before);
    throw;
  }
}
