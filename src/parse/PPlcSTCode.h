#pragma once
// CPPlcSTCode: parses the ST body of one unit into its statement tree. It is
// the root handler of the ST grammar: it owns the tokenizer, the grammar
// engine, the message sink and the statement-list handler (which owns every
// other ST handler), and stores itself in the engine's second handler slot,
// where the handlers find the module symbols, the error collection and the
// source text.
//
// A failed parse leaves one message in the sink: its code, the position of
// the token it was raised at (zero-based line) and, for the codes that name
// one, the token. The statements recognised before the failure stay in the
// caller's list.
//
// Construction sets two process-wide switches of the ST grammar (the ST
// extensions and the keyword case flag): two ST parses must not run at the
// same time. A parser kept for several parses sets them again with
// ApplySwitches before each (another parser may have changed them since).

#include "build/PlcSTObject.h"
#include "parse/PPlcSTRoot.h"
#include "parse/PPlcSTStatements.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/Parser.h"

class CPlcProgram;
class CPlcModuleSymbols;
class CPlcErrors;

class CPPlcSTCode : public CPPlcSTRoot {
 public:
  // extended: the ST extensions (WAITING); opt: tokenizer options 7 instead of 3.
  CPPlcSTCode(bool extended, bool opt);
  CPPlcSTCode() : CPPlcSTCode(false, false) {}
  CPPlcSTCode(const CPPlcSTCode&) = delete;
  CPPlcSTCode& operator=(const CPPlcSTCode&) = delete;
  ~CPPlcSTCode() override;

  // Sets the grammar's switches and the engine's case and keyword settings
  // as construction did, for the current identifier case setting.
  void ApplySwitches();

  // The collection that receives the warnings of calls with formal parameters.
  void SetErrors(CPlcErrors* errors) { m_pErrors = errors; }
  // The owning list that receives the top-level statements.
  void SetStatementList(CPlcSTObjList* list) { m_pStatements = list; }
  CPlcSTObjList* GetStatementList() const { return m_pStatements; }

  // True when the whole text parsed as a sequence of statements; false
  // (leaving the list untouched) without symbols.
  bool ParseCode(const wchar_t* text, CPlcProgram* pou, CPlcModuleSymbols* syms);
  // A token that begins no statement ended the parse (message 1312).
  bool HasErrorToken() const { return m_bErrorToken; }
  // The parse was abandoned because statements or expressions nest deeper
  // than the parser follows.
  bool NestedTooDeep() const { return m_engine.ReachedDepthLimit(); }
  const CMsgParser& GetMsgParser() const { return m_msg; }

  CPlcModuleSymbols* GetModuleSymbols() const override { return m_pSymbols; }
  CPlcErrors* GetErrors() const override { return m_pErrors; }
  CString GetSourceCode() const override { return m_strSource; }

  CStateParser* GetStateParser(const wchar_t* table) override;
  void TabReturn(const wchar_t* table, bool ok) override;

 private:
  // An unclosed comment: message 1312 with "(*" at the line where it opens.
  bool ReportUnclosedComment(CPlcProgram* pou);

  // Destroyed in reverse order: tokenizer, engine, handlers, texts, sink.
  CMsgParser m_msg;
  bool m_bExtended;
  CPlcErrors* m_pErrors = nullptr;
  CPlcModuleSymbols* m_pSymbols = nullptr;
  CPlcSTObjList* m_pStatements = nullptr;
  CString m_strSource;
  bool m_bErrorToken = false;
  CPPlcSTStatsList m_statsList;
  CCodeParser m_engine;
  CParser m_tokenizer;
};
