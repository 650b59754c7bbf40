#pragma once
// Reader of the XML body form of FBD and LD units: a root element "FBD"
// (any other root name is an LD body) holding one "network" element per
// network. Every network read is resolved (CPlcFBDNetwork::ResolveReferences)
// before it is appended to the new body.
//
// Reading is tolerant of missing attributes and children, which take the
// constructors' values; text that is not XML, a route coordinate that is not
// a number, or any failure of the XML library or of memory gives no body at
// all (null), never a part of one. The class holds no state.

#include "fbd/PlcFBDCode.h"
#include "platform/CString.h"

class CXMLElement;

class CPlcXMLCode {
 public:
  // A new body that the caller owns, or null when the text is not a readable
  // body. The flag has no effect.
  CPlcFBDCode* ParseXMLGraphCode(const CString& text, bool flag);

  // A new body from the "network" children of root, as FBD or LD networks.
  // They may throw (CXMLException, std::bad_alloc, a route coordinate that
  // is not a number); nothing they built stays allocated then.
  CPlcFBDCode* ParseFBDXMLObjects(bool flag, const CXMLElement& root);
  CPlcFBDCode* ParseLDXMLObjects(bool flag, const CXMLElement& root);

  // A new, empty network from the attributes of a "network" element.
  CPlcFBDNetwork* ParseXMLFBDNetworkCode(const CXMLElement& element);
  CPlcLDNetwork* ParseXMLLDNetworkCode(const CXMLElement& element);

  // Each reads every child of its kind of the "network" element, in document
  // order, into the network.
  void ParseXMLVars(const CXMLElement& element, CPlcFBDNetwork* network);
  void ParseXMLConstants(const CXMLElement& element, CPlcFBDNetwork* network);
  void ParseXMLExpressions(const CXMLElement& element, CPlcFBDNetwork* network);
  void ParseXMLComments(const CXMLElement& element, CPlcFBDNetwork* network);
  void ParseXMLConnections(const CXMLElement& element, CPlcFBDNetwork* network);
  void ParseXMLJumps(const CXMLElement& element, CPlcFBDNetwork* network);
  void ParseXMLReturns(const CXMLElement& element, CPlcFBDNetwork* network);
  void ParseXMLOperators(const CXMLElement& element, CPlcFBDNetwork* network);
  void ParseXMLFunctions(const CXMLElement& element, CPlcFBDNetwork* network);
  // "funBlock" children, then "program" children.
  void ParseXMLBlocks(const CXMLElement& element, CPlcFBDNetwork* network);
  void ParseXMLMethods(const CXMLElement& element, CPlcFBDNetwork* network);
  void ParseXMLCrosses(const CXMLElement& element, CPlcFBDNetwork* network);
  void ParseXMLPowerRails(const CXMLElement& element, CPlcLDNetwork* network);
  void ParseXMLCoils(const CXMLElement& element, CPlcLDNetwork* network);
  void ParseXMLContacts(const CXMLElement& element, CPlcLDNetwork* network);

  // The kind named by the prefix (the text before the first colon) of a
  // reference or identifier; FBD_NONE without a colon or for an unknown prefix.
  FBDObjType ParseFindObjType(CString text);

 private:
  // Blocks from the children named elementName: a program call for
  // "program", a function-block instance otherwise.
  void ParseXMLBlockElements(const CXMLElement& element, CPlcFBDNetwork* network, const wchar_t* elementName);
  // Fills pin from the element that stands for it (an empty element for a
  // missing child): the reference in its text, the negation when asked, and
  // the owner.
  void ReadPinReference(const CXMLElement& element, CPlcFBDPin& pin, CPlcFBDObject* owner, bool withNegation);
};
