#pragma once
// The reader of the XML form of SFC bodies, and the parse result it yields.

#include "core/PlcObjList.h"
#include "platform/CString.h"
#include "sfc/PlcSFCCode.h"
#include "sfc/PlcSFCObject.h"

class CPlcProgram;
class CXMLElement;

class CPlcXMLSFCCode : public CPlcSFCParsingResult {
 public:
  // Empty body lists; the chart is created by ParseXMLGraphCode.
  explicit CPlcXMLSFCCode(CPlcProgram* owner);
  // A view of the other holder's chart and body lists: only the holder that
  // read them deletes them.
  CPlcXMLSFCCode(const CPlcXMLSFCCode& other);
  CPlcXMLSFCCode& operator=(const CPlcXMLSFCCode& other);
  ~CPlcXMLSFCCode() override;

  CPlcSFCCode* GetSFCCode() override { return m_pSFCCode; }
  CPlcObjList* GetStepsList() override { return m_pStepsList; }
  CPlcObjList* GetTransList() override { return m_pTransList; }
  // The holder has no text of its own.
  virtual CString Serialize(bool xml);

  // Reads the whole document into the chart and the body lists; false (and
  // nothing read) when the text is not XML.
  bool ParseXMLGraphCode(const wchar_t* text, CPlcProgram* owner);

 private:
  void Release();
  void ParseSFCXMLObjects(const CXMLElement& root, CPlcProgram* owner);
  CPlcSFCNetwork* ParseXMLSFCNetworkCode(const CXMLElement& element);
  CPlcSFCAction* ParseXMLActions(const CXMLElement& element);
  CPlcSFCJump* ParseXMLSFCJumps(const CXMLElement& element);
  CPlcSFCTransition* ParseXMLTrans(const CXMLElement& element);
  CPlcSFCConnection* ParseXMLSFCConnections(const CXMLElement& element);
  void ParseXMLBodies(const CXMLElement& section, const wchar_t* itemName, bool steps, CPlcObjList& list,
                      CPlcProgram* owner);
  // Splits a reference text "kind:name" into the name (the connection
  // reference) and the kind its prefix names ("C", "ACT", "TR", "J"; SFC_NONE else).
  static SFCObjType ParseFindSFCObjType(const CString& text, CString& reference);

  CPlcSFCCode* m_pSFCCode;
  CPlcObjList* m_pTransList;
  CPlcObjList* m_pStepsList;
  CPlcProgram* m_pOwner;
  bool m_bOwner;
};
