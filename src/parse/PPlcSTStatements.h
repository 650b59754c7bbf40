#pragma once
// The ST statement handlers: they build the statement nodes (PlcSTObject.h)
// while the grammar engine walks the statement tables of the ST grammar.
//
// CPPlcSTStatsList serves the statement lists: it hands each statement to
// the handler of its kind and appends the finished node to the list being
// filled. One handler of each kind serves every nesting level, so each keeps
// its current node and a stack of the nodes of enclosing statements of the
// same kind; compound handlers point the statement-list handler at their
// nested lists. Nodes stay provisional until their table has matched; a
// construct that fails deletes what it had built.

#include <memory>
#include <vector>

#include "build/PlcSTObject.h"
#include "parse/PPlcSTAssign.h"
#include "parse/PPlcSTExpression.h"
#include "parse/STGrammar.h"
#include "platform/CodeParser.h"
#include "platform/SourceRef.h"

class CPPlcSTRoot;
class CPPlcSTStatsList;

// Shared by the statement handlers: the message sink and positions.
class CPPlcSTStatementBase : public CStateParser {
 public:
  explicit CPPlcSTStatementBase(CPPlcSTStatsList* list) : m_pStatsList(list) {}

 protected:
  CMsgParser* Sink() const;
  CSourceRef CurrentPosition() const;
  // Message 1287 for a ";" that was expected: locked when the row is mandatory.
  void SemicolonMissing(PRS_ELLOG flag, bool lockWhenMandatory = true) const;
  void SetCode(int code, bool lock) const;

  CPPlcSTStatsList* m_pStatsList;
  CPPlcSTExpression m_expression;
};

class CPPlcSTIf : public CPPlcSTStatementBase {
 public:
  explicit CPPlcSTIf(CPPlcSTStatsList* list) : CPPlcSTStatementBase(list) {}
  ~CPPlcSTIf() override;
  // The finished IF; the enclosing IF and its branch become current again.
  CPlcSTIf* TakeNode();
  void Reset();

  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) override;
  void TabReturn(const wchar_t* table, bool ok) override;

 private:
  void Pop();

  CPlcSTIf* m_pNode = nullptr;
  CPlcSTIfElem* m_pBranch = nullptr;
  std::vector<std::pair<CPlcSTIf*, CPlcSTIfElem*>> m_stack;
};

class CPPlcSTCase : public CPPlcSTStatementBase {
 public:
  explicit CPPlcSTCase(CPPlcSTStatsList* list) : CPPlcSTStatementBase(list) {}
  ~CPPlcSTCase() override;
  CPlcSTCase* TakeNode();
  void Reset();

  // The 40 typed-literal prefixes of CASE labels ("BOOL#" ... "ANY_DATE#"), exact case.
  static bool IsLabelPrefix(const CString& text);

  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) override;
  void TabReturn(const wchar_t* table, bool ok) override;
  bool StateElem(const wchar_t* text, int id) override;

 private:
  struct Level {
    CPlcSTCase* node;
    CPlcSTCaseElement* element;
    std::unique_ptr<CPlcSTCaseRange> range;
  };
  void Pop();

  CPlcSTCase* m_pNode = nullptr;
  CPlcSTCaseElement* m_pElement = nullptr;
  std::unique_ptr<CPlcSTCaseRange> m_pRange;
  CString m_strLabel;
  std::vector<Level> m_stack;
};

class CPPlcSTFor : public CPPlcSTStatementBase {
 public:
  explicit CPPlcSTFor(CPPlcSTStatsList* list) : CPPlcSTStatementBase(list) {}
  ~CPPlcSTFor() override;
  CPlcSTFor* TakeNode();
  void Reset();

  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) override;
  void TabReturn(const wchar_t* table, bool ok) override;

 private:
  void Pop();

  CPlcSTFor* m_pNode = nullptr;
  std::vector<CPlcSTFor*> m_stack;
  CPPlcSTAssign m_assign;
};

// WHILE, WAITING and REPEAT: a condition and a body. Node is CPlcSTWhile,
// CPlcSTWait or CPlcSTRepeat.
template <class Node>
class CPPlcSTLoop : public CPPlcSTStatementBase {
 public:
  // table: "stWhile", "stWait" or "stRepeat".
  CPPlcSTLoop(CPPlcSTStatsList* list, const wchar_t* table)
      : CPPlcSTStatementBase(list), m_table(table), m_tableId(STTableOf(table)) {}
  ~CPPlcSTLoop() override;
  Node* TakeNode();
  void Reset();

  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) override;
  void TabReturn(const wchar_t* table, bool ok) override;

 private:
  void Pop();

  const wchar_t* m_table;
  STTable m_tableId;
  Node* m_pNode = nullptr;
  std::vector<Node*> m_stack;
};

using CPPlcSTWhile = CPPlcSTLoop<CPlcSTWhile>;
using CPPlcSTWait = CPPlcSTLoop<CPlcSTWait>;
using CPPlcSTRepeat = CPPlcSTLoop<CPlcSTRepeat>;

// Block calls ("fb(in := 1, out => v);") and RETURN.
class CPPlcSTSubProg : public CPPlcSTStatementBase {
 public:
  explicit CPPlcSTSubProg(CPPlcSTStatsList* list) : CPPlcSTStatementBase(list) {}
  ~CPPlcSTSubProg() override;
  // The finished block call or RETURN.
  CPlcSTObject* TakeNode();
  void Reset();

  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) override;
  void TabReturn(const wchar_t* table, bool ok) override;
  bool StateElem(const wchar_t* text, int id) override;

 private:
  std::unique_ptr<CPlcSTBlockCall> m_pCall;
  std::unique_ptr<CPlcSTReturn> m_pReturn;
  CPPlcSTAssign m_assign;
};

// An expression followed by ";".
class CPPlcSTVoidExpr : public CPPlcSTStatementBase {
 public:
  explicit CPPlcSTVoidExpr(CPPlcSTStatsList* list) : CPPlcSTStatementBase(list) {}
  ~CPPlcSTVoidExpr() override;
  CPlcSTAssignment* TakeNode() { return m_pNode.release(); }
  void Reset();

  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) override;
  void TabReturn(const wchar_t* table, bool ok) override;

 private:
  std::unique_ptr<CPlcSTAssignment> m_pNode;
};

// IL text between two "{IL}" marks.
class CPPlcSTILBlock : public CPPlcSTStatementBase {
 public:
  explicit CPPlcSTILBlock(CPPlcSTStatsList* list) : CPPlcSTStatementBase(list) {}
  ~CPPlcSTILBlock() override;
  CPlcSTILBlock* TakeNode() { return m_pNode.release(); }
  void Reset();

  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) override;

 private:
  std::unique_ptr<CPlcSTILBlock> m_pNode;
  CSourceRef m_start;
  int m_nMarks = 0;
};

class CPPlcSTStatsList : public CStateParser {
 public:
  // Sets the ST extension switch and clears the root's error-token flag.
  CPPlcSTStatsList(bool extended, bool* rootErrorToken);
  CPPlcSTStatsList(const CPPlcSTStatsList&) = delete;
  CPPlcSTStatsList& operator=(const CPPlcSTStatsList&) = delete;
  ~CPPlcSTStatsList() override;

  // The list that receives the statements (not owned).
  void SetTarget(CPlcSTObjList* target) { m_pTarget = target; }
  // The root told of every statement the list adds (null: none, the parse
  // tells nobody of its calls).
  void SetCallRoot(CPPlcSTRoot* root) { m_pCallRoot = root; }
  CPlcSTObjList* GetTarget() const { return m_pTarget; }
  // A token that begins no statement reached the error slot in the statement being tried.
  bool GetStatementErrorToken() const { return m_bStatementErrorToken; }
  void ClearRootErrorToken() {
    if (m_pRootErrorToken) *m_pRootErrorToken = false;
  }
  // Drops every provisional node and stacked state (a new parse).
  void Reset();

  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) override;
  void TabReturn(const wchar_t* table, bool ok) override;
  bool StateElem(const wchar_t* text, int id) override;
  FirstTokenMiss GetFirstTokenMiss(const wchar_t* table) override;
  int CheckFirstToken(const wchar_t* table, int token) override;

 private:
  CPlcSTObjList* m_pTarget = nullptr;
  CPPlcSTRoot* m_pCallRoot = nullptr;
  std::vector<CPlcSTObjList*> m_targets;
  std::unique_ptr<CPlcSTObject> m_pPending;
  bool m_bStatementErrorToken = false;
  bool* m_pRootErrorToken;

  std::unique_ptr<CPPlcSTVoidExpr> m_pVoidExpr;
  std::unique_ptr<CPPlcSTAssign> m_pAssign;
  std::unique_ptr<CPPlcSTSubProg> m_pSubProg;
  std::unique_ptr<CPPlcSTCase> m_pCase;
  std::unique_ptr<CPPlcSTFor> m_pFor;
  std::unique_ptr<CPPlcSTWhile> m_pWhile;
  std::unique_ptr<CPPlcSTWait> m_pWait;
  std::unique_ptr<CPPlcSTRepeat> m_pRepeat;
  std::unique_ptr<CPPlcSTIf> m_pIf;
  std::unique_ptr<CPPlcSTILBlock> m_pILBlock;
};
