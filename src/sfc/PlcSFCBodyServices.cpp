#include "sfc/PlcSFCBodyServices.h"

#include "platform/Support.h"
#include "platform/XMLDocument.h"

namespace {

const CPlcSFCBodyServices* g_installed = nullptr;

}  // namespace

CPlcSFCBodyServices::~CPlcSFCBodyServices() = default;

SFCBodyConversion CPlcSFCBodyServices::GraphBodyToXML(const CString& text, TYSOURCE language, CString& xml) const {
  const wchar_t* rootName = language == TYSOURCE_LD ? L"LD" : L"FBD";
  // Anything else (legacy text, another root) needs the FBD model's converter.
  if (!IsXMLString(text.GetString())) return SFCBodyConversion::Unavailable;
  CXMLDocument document;
  if (!document.loadXML(text.GetString())) return SFCBodyConversion::Unavailable;
  CXMLElement root = document.getDocumentElement();
  if (root.empty() || root.GetNodeName() != rootName) return SFCBodyConversion::Unavailable;
  // Already the body's XML element: passed on as it was stored.
  xml = root.GetXML(false);
  return SFCBodyConversion::Done;
}

SFCBodyConversion CPlcSFCBodyServices::ReadSFCText(const CString&, CPlcProgram*, int*, CSourceRef*, CString*,
                                                   CPlcSFCParsingResult** result) const {
  if (result) *result = nullptr;
  return SFCBodyConversion::Unavailable;
}

SFCBodyConversion CPlcSFCBodyServices::WriteSFCText(CPlcSFCParsingResult*, CString& text) const {
  text.Empty();
  return SFCBodyConversion::Unavailable;
}

const CPlcSFCBodyServices& CPlcSFCBodyServices::Get() {
  static const CPlcSFCBodyServices builtIn;
  return g_installed ? *g_installed : builtIn;
}

void CPlcSFCBodyServices::Install(const CPlcSFCBodyServices* services) { g_installed = services; }
