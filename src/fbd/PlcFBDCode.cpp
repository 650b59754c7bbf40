/*
 * Converts a graphical body between its stored text and a list of networks. Reading falls back
 * from the XML form to the network grammar; writing, upper-casing and dumping walk the networks in
 * list order, so that order decides the order of the text.
 */
#include "fbd/PlcFBDCode.h"

#include <memory>

#include "fbd/PlcXMLCode.h"
#include "parse/PPlcFBDCode.h"
#include "platform/XMLDocument.h"

CPlcFBDCode* CPlcFBDCode::DeserializeFBD(const wchar_t* text, CString* message) {
  return Deserialize(text, message, L"ErrParsFBD.txt", NET_FBD);
}

CPlcFBDCode* CPlcFBDCode::DeserializeLD(const wchar_t* text, CString* message) {
  return Deserialize(text, message, L"ErrParsLD.txt", NET_LD);
}

CPlcFBDCode* CPlcFBDCode::Deserialize(const wchar_t* text, CString* message, const wchar_t* /*errorFile*/,
                                      NetType type) {
  const CString body(text != nullptr ? text : L"");
  // The net type is not passed to the XML reader, so it has no influence on a body that reads as
  // XML.
  if (CPlcFBDCode* code = CPlcXMLCode().ParseXMLGraphCode(body, false)) return code;
  if (type != NET_FBD && type != NET_LD) return nullptr;
  CPPlcFBDCode parser(type == NET_LD ? 1 : 0);
  if (parser.Parse(body.GetString())) return parser.TakeCode();
  // The message is written only when the network grammar fails; on success, or for another net
  // type, it keeps what the caller put there.
  if (message != nullptr)
    message->Format(L"Parser error:\t\t\t\n\nLine:\t%d\nToken:\t%s", parser.GetErrorLine(), parser.GetErrorToken());
  return nullptr;
}

CString CPlcFBDCode::Serialize(bool xml, bool ld) {
  if (!xml) return InternalOldSerialize();
  return InternalXMLSerialize(ld ? L"LD" : L"FBD");
}

void CPlcFBDCode::MakeUpper(bool /*ld*/) {
  for (CPlcFBDNetwork* network : networks) network->MakeUpper();
}

CString CPlcFBDCode::InternalOldSerialize() {
  CString text;
  for (CPlcFBDNetwork* network : networks) text += network->Serialize();
  return text;
}

CString CPlcFBDCode::InternalXMLSerialize(const wchar_t* rootName) {
  CXMLDocument document;
  CXMLElement root = document.appendChild(rootName);
  // Each network adds its own element under the root, so a body without networks still yields the
  // root element.
  for (CPlcFBDNetwork* network : networks) network->XMLSerialize(root);
  return root.GetXML(false);
}

void CPlcFBDCode::Dump(const wchar_t* fileName) const {
  if (!CPlcFBDDump::Open(fileName)) return;
  CPlcFBDDump::PrintRaw(L"\n\n***** FBD CODE DUMPING *****\n\n");
  CPlcFBDDump::SetDepth(0);
  for (const CPlcFBDNetwork* network : networks) network->Dump(true);
  CPlcFBDDump::PrintRaw(L"\n\n***** FBD CODE END DUMP *****\n\n");
  CPlcFBDDump::Close();
}
