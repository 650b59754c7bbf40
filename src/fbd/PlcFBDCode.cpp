#include "fbd/PlcFBDCode.h"

#include "platform/XMLDocument.h"

CString CPlcFBDCode::InternalXMLSerialize(const wchar_t* rootName) {
  CXMLDocument document;
  CXMLElement root = document.appendChild(rootName);
  for (CPlcFBDNetwork* network : networks) network->XMLSerialize(root);
  return root.GetXML(false);
}
