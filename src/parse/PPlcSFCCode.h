#pragma once
// Reader of the SFC text form: the chart networks (steps, transitions, jumps
// and connections with their pins), then the STEP and TRANSITION blocks that
// hold the bodies of the actions and code conditions.
//
// The handlers build the chart objects of the SFC model directly, and the
// root handler is itself the parse result that the SFC model hands out: this
// reader is the one place in the parsers that includes the SFC model.
//
// Texts that may hold blanks (step comments, network labels, expression
// conditions) are written in double quotes with "$$" for "$" and "$\"" for a
// double quote; QuotedText reads them back.

#include <cstdint>
#include <memory>

#include "core/PlcObjList.h"
#include "platform/CodeParser.h"
#include "platform/Parser.h"
#include "sfc/PlcSFCCode.h"
#include "sfc/PlcSFCObject.h"

class CPlcProgram;
class CPPlcSFCBlock;
class CPPlcSFCNetwork;

// Double quotes, "$$" and "$\"" as the SFC text form writes them.
CString SFCQuoteText(const CString& text);
// Whether the text is a keyword of the SFC text form (it cannot stand as a name there).
bool SFCIsKeyword(const CString& text);
// Whether the token is a text in double quotes.
bool SFCIsQuotedText(const CString& token);
// The text of a token in double quotes: quotes removed, "$$" and "$\""
// undone, any other "$" kept.
CString SFCUnquoteText(const CString& token);

// A pin of a step, transition, jump or connection: sfcPin, sfcPinConn or
// sfcPinCode (code true: the pin starts as a variable condition).
class CPPlcSFCPin : public CStateParser {
 public:
  explicit CPPlcSFCPin(bool conditionPin = false) : m_bConditionPin(conditionPin) {}
  CPPlcSFCPin(const CPPlcSFCPin&) = delete;
  CPPlcSFCPin& operator=(const CPPlcSFCPin&) = delete;
  ~CPPlcSFCPin() override;

  // Where finished pins go, and the object they belong to.
  void SetTarget(CPlcSFCObjList* list, CPlcSFCObject* owner) {
    m_pList = list;
    m_pOwner = owner;
  }

  using CStateParser::TokenCompareNotify;
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  void TokenCompareNotify(const CString& text, bool matched) override;
  bool StateElem(const wchar_t* text, int id) override;

 protected:
  void Clear();

  bool m_bConditionPin;
  CPlcSFCObjList* m_pList = nullptr;
  CPlcSFCObject* m_pOwner = nullptr;
  CPlcSFCPin* m_pPin = nullptr;
};

// A pin without name: the pin of a jump, the ends of a connection.
class CPPlcSFCPinConn : public CPPlcSFCPin {};

// An indexed condition name[i,j,k] (table sfcArray).
class CPPlcSFCIndexes : public CStateParser {
 public:
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  bool StateElem(const wchar_t* text, int id) override;
  const CString& GetText() const { return m_strText; }

 private:
  CString m_strText;
  int m_nCount = 0;
};

class CPPlcSFCPinCode : public CPPlcSFCPin {
 public:
  CPPlcSFCPinCode() : CPPlcSFCPin(true) {}

  CStateParser* GetStateParser(const wchar_t* table) override;
  using CPPlcSFCPin::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched) override;
  void TabReturn(const wchar_t* table, bool ok) override;
  bool StateElem(const wchar_t* text, int id) override;

 private:
  CPPlcSFCIndexes m_indexes;
};

// Shared part of the element handlers: the network being filled and the
// element under construction (owned until it is filed).
class CPPlcSFCElement : public CStateParser {
 public:
  CPPlcSFCElement(const CPPlcSFCElement&) = delete;
  CPPlcSFCElement& operator=(const CPPlcSFCElement&) = delete;
  ~CPPlcSFCElement() override;

  void SetNetwork(CPlcSFCNetwork* network) { m_pNetwork = network; }
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched) override;
  void TabFailure(const wchar_t* table) override;

 protected:
  CPPlcSFCElement() = default;
  // Creates the element when the table starts; false (internal error) when
  // no network is set or an element is still under construction.
  bool Start(CPlcSFCObject* element, const wchar_t* table);
  // Files the element in the network.
  bool Finish();

  CPlcSFCNetwork* m_pNetwork = nullptr;
  CPlcSFCObject* m_pElement = nullptr;
  const wchar_t* m_table = L"";
};

class CPPlcSFCAction : public CPPlcSFCElement {
 public:
  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  bool StateElem(const wchar_t* text, int id) override;

 private:
  CPlcSFCAction* Step() const { return static_cast<CPlcSFCAction*>(m_pElement); }
  CPPlcSFCPin m_pin;
};

class CPPlcSFCTransition : public CPPlcSFCElement {
 public:
  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  bool StateElem(const wchar_t* text, int id) override;

 private:
  CPlcSFCTransition* Transition() const { return static_cast<CPlcSFCTransition*>(m_pElement); }
  CPPlcSFCPin m_pin;
  CPPlcSFCPinCode m_pinCode;
};

class CPPlcSFCJump : public CPPlcSFCElement {
 public:
  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  using CPPlcSFCElement::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched) override;
  bool StateElem(const wchar_t* text, int id) override;

 private:
  CPlcSFCJump* Jump() const { return static_cast<CPlcSFCJump*>(m_pElement); }
  CPlcSFCObjList* m_pCurrentList = nullptr;
  CPPlcSFCPinConn m_pin;
};

class CPPlcSFCConn : public CPPlcSFCElement {
 public:
  CPPlcSFCConn() : m_pins(false) {}

  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  void TabReturn(const wchar_t* table, bool ok) override;
  bool StateElem(const wchar_t* text, int id) override;

 private:
  CPlcSFCConnection* Connection() const { return static_cast<CPlcSFCConnection*>(m_pElement); }
  CPlcSFCObjList m_pins;
  std::uint16_t m_x = 0;
  std::uint16_t m_y = 0;
  bool m_bFirstPoint = true;
  int m_nPinCount = 0;
  CPPlcSFCPinConn m_pin;
};

class CPPlcSFCNetwork : public CStateParser {
 public:
  explicit CPPlcSFCNetwork(CPlcSFCCode* chart) : m_pChart(chart) {}
  CPPlcSFCNetwork(const CPPlcSFCNetwork&) = delete;
  CPPlcSFCNetwork& operator=(const CPPlcSFCNetwork&) = delete;
  ~CPPlcSFCNetwork() override;

  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched) override;
  bool StateElem(const wchar_t* text, int id) override;

 private:
  void SetElementNetwork(CPlcSFCNetwork* network);

  CPlcSFCCode* m_pChart;
  CPlcSFCNetwork* m_pNetwork = nullptr;
  CPPlcSFCAction m_action;
  CPPlcSFCTransition m_transition;
  CPPlcSFCJump m_jump;
  CPPlcSFCConn m_connection;
};

class CPPlcSFCBlock;

// The text of one step body: every token up to the END_STEP that balances
// the STEP blocks nested in it.
class CPPlcSFCStepCode : public CStateParser {
 public:
  explicit CPPlcSFCStepCode(CPPlcSFCBlock* /*block*/) {}
  void InitState(const wchar_t* table) override;
  bool StateElem(const wchar_t* text, int id) override;

 private:
  int m_nLevel = 0;
};

// The STEP and TRANSITION blocks: one unit per block, its name, language and
// body text cut out of the source unchanged.
class CPPlcSFCBlock : public CStateParser {
 public:
  explicit CPPlcSFCBlock(const wchar_t* text);
  CPPlcSFCBlock(const CPPlcSFCBlock&) = delete;
  CPPlcSFCBlock& operator=(const CPPlcSFCBlock&) = delete;
  ~CPPlcSFCBlock() override;

  CPlcObjList* GetStepsList() { return m_pSteps.get(); }
  CPlcObjList* GetTransList() { return m_pTransitions.get(); }

  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched) override;
  void TabReturn(const wchar_t* table, bool ok) override;
  bool StateElem(const wchar_t* text, int id) override;

 private:
  // The body from the recorded start up to the first character of the current token.
  void CutBody();

  std::unique_ptr<CPlcObjList> m_pSteps;
  std::unique_ptr<CPlcObjList> m_pTransitions;
  CPlcProgram* m_pUnit = nullptr;
  CPPlcSFCStepCode m_stepCode;
  int m_nBodyStart = 0;
  CString m_strText;
};

// Root handler and parse result.
class CPPlcSFCCode : public CStateParser, public CPlcSFCParsingResult {
 public:
  // codeOnly: the STEP and TRANSITION blocks alone, without networks.
  explicit CPPlcSFCCode(bool codeOnly = false);
  CPPlcSFCCode(const CPPlcSFCCode&) = delete;
  CPPlcSFCCode& operator=(const CPPlcSFCCode&) = delete;
  ~CPPlcSFCCode() override;

  // False on a syntax error; GetMsgParser() then holds code, position and token.
  bool ParseCode(const wchar_t* text);
  // Fill this chart instead of a new one; it stays the caller's.
  void SetExtCode(CPlcSFCCode* code);
  // The unit that becomes the owner of every body.
  void SetOwner(CPlcProgram* owner) { m_pOwner = owner; }
  CPlcProgram* GetOwner() const { return m_pOwner; }
  const CMsgParser& GetMsgParser() const { return m_msg; }

  CStateParser* GetStateParser(const wchar_t* table) override;

  CPlcSFCCode* GetSFCCode() override { return m_pCode; }
  CPlcObjList* GetStepsList() override;
  CPlcObjList* GetTransList() override;

 private:
  CMsgParser m_msg;
  CPlcProgram* m_pOwner = nullptr;
  CPlcSFCCode* m_pCode = nullptr;
  bool m_bExtCode = false;
  CParser m_tokenizer;
  CCodeParser m_engine;
  std::unique_ptr<CPPlcSFCNetwork> m_pNetwork;
  std::unique_ptr<CPPlcSFCBlock> m_pBlock;
};
