/*
 * Converts the bodies of SFC charts between stored text and the XML or network form a writer asks
 * for, and links the chart code to the SFC text parser and writer. Callers go through Get, which
 * prefers an installed object over the built-in one. FBD and LD bodies pass unchanged when they
 * already have the asked form, and otherwise go through a CPlcFBDCode model that lives for one
 * call.
 */
#include "sfc/PlcSFCBodyServices.h"

#include <memory>

#include "core/PlcProgram.h"
#include "fbd/PlcFBDCode.h"
#include "parse/PPlcSFCCode.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"

namespace {

// Borrowed, not owned: an installed object must outlive its use here. Null selects the built-in
// services.
const CPlcSFCBodyServices* g_installed = nullptr;

}  // namespace

CPlcSFCBodyServices::~CPlcSFCBodyServices() = default;

SFCBodyConversion CPlcSFCBodyServices::GraphBodyToXML(const CString& text, TYSOURCE language, CString& xml) const {
  const bool ld = language == TYSOURCE_LD;
  const wchar_t* rootName = ld ? L"LD" : L"FBD";
  // A body that already is its XML element is passed on as it was stored.
  if (IsXMLString(text.GetString())) {
    CXMLDocument document;
    if (document.loadXML(text.GetString())) {
      CXMLElement root = document.getDocumentElement();
      // The root must match the asked language: an "FBD" root asked for as LD is not passed on but
      // goes to the model below.
      if (!root.empty() && root.GetNodeName() == rootName) {
        xml = root.GetXML(false);
        return SFCBodyConversion::Done;
      }
    }
  }
  // Network text reads through the FBD model, which writes it as XML.
  std::unique_ptr<CPlcFBDCode> body(
      CPlcFBDCode::Deserialize(text.GetString(), nullptr, nullptr, ld ? NetType::NET_LD : NetType::NET_FBD));
  if (!body) return SFCBodyConversion::Failed;
  xml = body->InternalXMLSerialize(rootName);
  return SFCBodyConversion::Done;
}

SFCBodyConversion CPlcSFCBodyServices::GraphBodyToText(const CString& text, TYSOURCE language, CString& legacy) const {
  // Legacy text stays as it is stored; an XML body is written as network text.
  if (!IsXMLString(text.GetString())) {
    legacy = text;
    return SFCBodyConversion::Done;
  }
  const bool ld = language == TYSOURCE_LD;
  std::unique_ptr<CPlcFBDCode> body(
      CPlcFBDCode::Deserialize(text.GetString(), nullptr, nullptr, ld ? NetType::NET_LD : NetType::NET_FBD));
  if (!body) return SFCBodyConversion::Failed;
  legacy = body->InternalOldSerialize();
  return SFCBodyConversion::Done;
}

SFCBodyConversion CPlcSFCBodyServices::ReadSFCText(const CString& text, CPlcProgram* owner, int* messageCode,
                                                   CSourceRef* position, CString* message,
                                                   CPlcSFCParsingResult** result) const {
  // Cleared first, so a caller that gets Failed finds null and not an old pointer.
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
  // Without a result pointer this is a syntax check, and the parser is freed on return. Otherwise
  // the caller takes ownership of it.
  if (!result) return SFCBodyConversion::Done;
  *result = parser.release();
  return SFCBodyConversion::Done;
}

SFCBodyConversion CPlcSFCBodyServices::WriteSFCText(CPlcSFCParsingResult* result, CString& text) const {
  // WriteTextForm fetches the services through Get for its graphical bodies, so these go to the
  // installed object, which need not be this one.
  text = CPlcSFCCode::WriteTextForm(result);
  return SFCBodyConversion::Done;
}

const CPlcSFCBodyServices& CPlcSFCBodyServices::Get() {
  static const CPlcSFCBodyServices builtIn;
  return g_installed ? *g_installed : builtIn;
}

void CPlcSFCBodyServices::Install(const CPlcSFCBodyServices* services) { g_installed = services; }
