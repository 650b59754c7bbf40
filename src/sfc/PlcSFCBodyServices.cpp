#include "sfc/PlcSFCBodyServices.h"

#include <memory>

#include "core/PlcProgram.h"
#include "parse/PPlcSFCCode.h"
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

SFCBodyConversion CPlcSFCBodyServices::GraphBodyToText(const CString& text, TYSOURCE, CString& legacy) const {
  // Legacy text already; an XML body needs the FBD model's converter.
  if (IsXMLString(text.GetString())) return SFCBodyConversion::Unavailable;
  legacy = text;
  return SFCBodyConversion::Done;
}

SFCBodyConversion CPlcSFCBodyServices::ReadSFCText(const CString& text, CPlcProgram* owner, int* messageCode,
                                                   CSourceRef* position, CString* message,
                                                   CPlcSFCParsingResult** result) const {
  if (result) *result = nullptr;
  auto parser = std::make_unique<CPPlcSFCCode>(false);
  parser->SetOwner(owner);
  if (!parser->ParseCode(text.GetString())) {
    const CMsgParser& sink = parser->GetMsgParser();
    // The tokenizer counts lines from 0; the position names them as the text shows them.
    CSourceRef where = sink.GetSourceRef();
    where.m_nLine += 1;
    if (messageCode) *messageCode = sink.GetCode();
    if (position) *position = where;
    if (message)
      message->Format(L"Parser error:\t\t\t\n\nLine:\t%d\nToken:\t%s", where.m_nLine, sink.GetToken().GetString());
    return SFCBodyConversion::Failed;
  }
  if (!result) return SFCBodyConversion::Done;
  *result = parser.release();
  return SFCBodyConversion::Done;
}

SFCBodyConversion CPlcSFCBodyServices::WriteSFCText(CPlcSFCParsingResult* result, CString& text) const {
  text = CPlcSFCCode::WriteTextForm(result);
  return SFCBodyConversion::Done;
}

const CPlcSFCBodyServices& CPlcSFCBodyServices::Get() {
  static const CPlcSFCBodyServices builtIn;
  return g_installed ? *g_installed : builtIn;
}

void CPlcSFCBodyServices::Install(const CPlcSFCBodyServices* services) { g_installed = services; }
