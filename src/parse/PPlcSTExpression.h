#pragma once
// CPPlcSTExpression: turns an ST expression into its flat postfix element
// list (PlcSTExprElement.h) while the grammar engine walks the expression
// and operand tables of the ST grammar. The owner points the handler at a
// target list before handing it out; the handler appends to it.
//
// One handler serves every nesting level of its expression: parentheses,
// operator calls, calls and array accesses keep their state on stacks.
// A table that fails gives back what it added to the target list and to
// the stacks, so a later alternative starts from the same state; a failed
// expression empties the whole target list.
//
// A "," counts for the list it separates: the indexes of the innermost open
// array access, the arguments of the innermost open call, or (counted by
// its own table) the arguments of an operator call.
//
// Calls of functions, methods and prototypes are completed when their table
// ends: the callee is resolved through the root's module symbols (see
// PPlcSTRoot.h), the arguments are checked against its parameters and the
// call element is appended. Formal parameters are read by a CPPlcSTAssign
// made for each one.

#include <cstdint>
#include <memory>
#include <vector>

#include "build/PlcSTExprElement.h"
#include "build/PlcSTObject.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/SourceRef.h"

class CPPlcSTAssign;
class CPPlcSTRoot;
class CPlcFunction;

// Message codes of the ST parser.
enum : int {
  ST_ERR_SYNTAX = 1,
  ST_ERR_END_IF = 1284,
  ST_ERR_ASSIGNMENT = 1286,
  ST_ERR_SEMICOLON = 1287,
  ST_ERR_EXPRESSION = 1288,
  ST_ERR_DO = 1289,
  ST_ERR_END_WHILE = 1290,
  ST_ERR_END_FOR = 1291,
  ST_ERR_END_REPEAT = 1292,
  ST_ERR_THEN = 1293,
  ST_ERR_TO = 1294,
  ST_ERR_BY = 1295,
  ST_ERR_UNTIL = 1296,
  ST_ERR_ADR = 1298,
  ST_ERR_SIZEOF = 1299,
  ST_ERR_PARENTHESES = 1304,
  ST_ERR_NOT_CALLABLE = 1305,
  ST_ERR_FORMAL_PARAM_SIDE = 1306,
  ST_ERR_UNKNOWN_PARAM = 1307,
  ST_ERR_END_WAITING = 1311,
  ST_ERR_UNEXPECTED_TOKEN = 1312,
  ST_ERR_TOO_MANY_ARGS = 1315,
  ST_WARN_TOO_FEW_ARGS = 1316,
  ST_ERR_DUPLICATE_PARAM = 1317,
  ST_ERR_THIS_SUPER = 1318,
  ST_ERR_REF = 1320,
  ST_ERR_IL_BLOCK = 1321,
  ST_ERR_MISSING_INOUT = 1323,
  ST_ERR_NO_DEFAULT = 1324,
  ST_ERR_NOT_A_BLOCK = 1325,
  ST_ERR_TOO_FEW_INOUTS = 1326,
  ST_ERR_COMPARE_ARGS = 1327,
  ST_ERR_ARITH_ARGS = 1328,
  ST_ERR_INTERFACE_ASSIGN = 7777,
};

class CPPlcSTExpression : public CStateParser {
 public:
  CPPlcSTExpression();
  CPPlcSTExpression(const CPPlcSTExpression&) = delete;
  CPPlcSTExpression& operator=(const CPPlcSTExpression&) = delete;
  ~CPPlcSTExpression() override;

  // The list that receives the elements (not owned; null clears it).
  void SetTarget(CPlcSTObjList* target) { m_pTarget = target; }
  // Points the handler at a list that must be empty (a non-empty one is an
  // internal error, and is used anyway).
  void SetEmptyTarget(CPlcSTObjList* target);
  CPlcSTObjList* GetTarget() const { return m_pTarget; }
  // Drops every stacked state (a new parse).
  void Reset();
  // Parenthesis depth of the innermost open expression.
  int GetDepth() const { return m_nDepth; }

  // The 26 typed-constant prefixes ("SINT#" ... "LTOD#"), null-terminated.
  static const wchar_t* const* TypedConstantPrefixes();
  static bool IsTypedConstantPrefix(const CString& text);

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
  int GetFirstTokenClass(const wchar_t* table) override;
  std::uint32_t ClassifyToken(int token) override;
  unsigned GetTableWork(const wchar_t* table) override;
  const void* GetAnswerKey() const override;

 private:
  // What a "," separates.
  enum class ListKind { Index, Call, OperatorCall };

  struct CallState {
    int argCount = 1;
    bool formal = false;
    std::unique_ptr<CPlcSTObjList> names;   // owning: the called name
    std::unique_ptr<CPlcSTObjList> params;  // owning: formal parameters
  };

  struct ArrayState {
    int indexCount = 1;
    int memberStart = 0;
    int indexStart = 0;
    CSourceRef namePos;
    int beginOffset = 0;
    int endOffset = 0;
    CString name;
    CString pattern;
    CString member;
    CString trailing;
    CString caret;
  };

  // What a table found when it began, restored when it fails: a table gives
  // back the elements, operators, operator calls and parentheses it added
  // (stExpression empties its whole list instead). Tables that fail only
  // when a sub-table that restores its own failure failed, or that add
  // nothing before their last row matched, have nothing to give back and
  // take no mark (see HasMark).
  struct Mark {
    int targetCount = 0;
    std::size_t operators = 0;
    std::size_t opCalls = 0;
    int depth = 0;
  };

  struct PendingOperator {
    CPlcSTExprElement::STOpType type;
    CSourceRef position;
  };

  struct OperatorCall {
    int argCount = 1;
    bool firstComma = true;
  };

  CCodeParser* Engine() const { return GetCodeParser(); }
  CPPlcSTRoot* Root() const;
  CMsgParser* Sink() const;
  CSourceRef CurrentPosition() const;
  CSourceRef TableStartPosition() const;
  void SetCode(int code, bool lock) const;
  // Sets a message at the sink's position (the token examined last).
  void SetMessageHere(int code, const wchar_t* token, bool lock) const;
  // A name or member path that ends with its dot: a locked "unexpected
  // text" at the dot, naming the token.
  void RefuseMemberDot(const CString& text, const CSourceRef& token) const;

  CPlcSTExprElement* AppendOperand(const CString& text, const CSourceRef& position);
  CPlcSTExprElement* AppendOperand(CString&& text, const CSourceRef& position);
  // The same at the current token's position, written into the element.
  CPlcSTExprElement* AppendOperandHere(CString&& text);
  CPlcSTExprElement* AppendOperator(CPlcSTExprElement::STOpType type, const CSourceRef& position,
                                    const wchar_t* text = L"");
  void TruncateTarget(int count);

  bool StateReal(const CString& text, int id);
  bool Adjacent() const;
  void SetLastPart();

  void PushMark();
  void PopMark(bool restore);
  // Whether a table takes a mark when it begins (see the mark's note).
  static bool HasMark(int table);

  void CompleteArray(ArrayState& array);
  bool IsInOutVariable(const CString& path) const;

  // Calls.
  // Whether the call table that begins at the token index can match at all:
  // an instance followed by "(", and for the formal form empty parentheses
  // or a ":=" or "=>" directly inside them. A call that cannot match is
  // refused at its first token, so that its arguments are not parsed for
  // nothing (parse time would double with every nesting level).
  bool CallCanMatch(int first, bool formal) const;
  CPlcFunction* ResolveCallee(CallState& call, CString& name) const;
  bool CompletePositionalCall(CallState& call);
  bool CompleteFormalCall(CallState& call);
  void AppendCallElement(const CPlcFunction& callee, const CString& name, int count, const CSourceRef& position);
  void FreeCall(CallState& call);

  CPlcSTObjList* m_pTarget = nullptr;

  CPlcSTExprElement::STOpType m_pendingUnary = CPlcSTExprElement::stOpNone;
  std::vector<CPlcSTExprElement::STOpType> m_unary;
  std::vector<PendingOperator> m_operators;
  int m_nDepth = 0;
  std::vector<int> m_depths;
  std::vector<ListKind> m_lists;
  std::vector<CallState> m_calls;
  std::vector<ArrayState> m_arrays;
  std::vector<OperatorCall> m_opCalls;
  std::vector<Mark> m_marks;

  // Constants.
  CString m_strRealText;
  CString m_strRealPrefix;
  int m_nLastPartLine = -1;
  int m_nLastPartEnd = -1;
  CString m_strLiteral;

  // Set on the instance handler of a call that cannot match: it refuses
  // the instance's first token.
  bool m_bRefuseInstance = false;
  std::unique_ptr<CPPlcSTAssign> m_pParamHandler;
  std::unique_ptr<CPPlcSTExpression> m_pInstanceHandler;
};
