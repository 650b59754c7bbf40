#pragma once
// Conditions of conditional compilation: a Boolean expression over names with
// AND, OR, NOT and parentheses. A name is true when the project has an object
// of that name that takes part in the build; an object that carries a
// condition of its own (its exclude-if-not-defined text) is true when that
// condition is, so evaluation follows those conditions and refuses one that
// depends on itself. Used by macro expansion for the conditional blocks of IL
// and ST text and by the graphical translators for network conditions.
//
// AND binds more strongly than OR, both associate to the left, NOT applies to
// a single name: "A AND B OR C AND D" is (A AND B) OR (C AND D).

#include <list>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/PlcIdent.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"

class CPlcObject;
class CPlcModuleSymbols;

// Result of CPlcIfDefParser::Eval.
enum IfDefRetCode : int {
  IFDEF_OK = 0,         // the condition was evaluated
  IFDEF_MALFORMED = 1,  // the condition is malformed
  IFDEF_RECURSIVE = 2,  // an object's condition depends on the object itself
  IFDEF_INTERNAL = 3,   // internal error
};

// One element of the postfix form of a condition.
struct IfDefCondItem {
  enum : int { KIND_OPERAND = 1, KIND_OPERATOR = 2 };
  enum : int { OP_AND = 1, OP_OR = 2 };

  CPlcIdent name;        // operand name, normalised
  bool negated = false;  // the operand was written after NOT
  int kind = 0;          // KIND_OPERAND or KIND_OPERATOR
  int op = 0;            // OP_AND or OP_OR
};

// Grammar of conditions; the root is the table idExpression itself.
extern PRS_ELEM idExpression[];
extern PRS_ELEM idOrExprBase[];
extern PRS_ELEM idOrExpr[];
extern PRS_ELEM idAndExprBase[];
extern PRS_ELEM idAndExpr[];
extern PRS_ELEM idFactor[];
extern PRS_ELEM idNotExpr[];
extern PRS_ELEM idSubExpr[];

// Element id of a name in idFactor and idNotExpr.
constexpr int IFDEF_ELEM_NAME = 1;

// Handler of the condition grammar: turns the infix condition into its postfix
// form. Operands are emitted as they are read and each operator when its right
// operand is complete, which gives the precedence of the grammar; what a table
// emitted is taken back when the table fails, so backtracking leaves no trace.
class CPPlcIfDefCondParser : public CStateParser {
 public:
  explicit CPPlcIfDefCondParser(std::list<IfDefCondItem>* output);
  CPPlcIfDefCondParser(const CPPlcIfDefCondParser&) = delete;
  CPPlcIfDefCondParser& operator=(const CPPlcIfDefCondParser&) = delete;
  ~CPPlcIfDefCondParser() override;

  // Tokenizes and parses a condition; false when it is malformed.
  bool Parse(const CString& condition);

  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) override;
  bool StateElem(const wchar_t* text, int id) override;

 private:
  void Close(const wchar_t* table, bool keep);

  CCodeParser m_engine;
  CMsgParser m_msg;
  std::list<IfDefCondItem>* m_pOutput;  // owned by the caller
  // Output size when each open table began: what a failed table emitted is dropped.
  std::vector<std::size_t> m_marks;
  bool m_bNotPending = false;  // between NOT and its name
};

class CPlcIfDefParser {
 public:
  CPlcIfDefParser() = default;

  // Evaluates a condition (null or blank: true). result is valid only when
  // the return value is IFDEF_OK.
  IfDefRetCode Eval(const wchar_t* condition, const CPlcModuleSymbols& symbols, bool& result);

 private:
  // One evaluation and the object conditions it follows. An object whose
  // condition was evaluated once has that value wherever it is met again
  // (its condition cannot lead back to it, else the evaluation had failed),
  // so each object's condition is evaluated at most once.
  struct EvalState {
    std::set<const CPlcObject*> active;  // conditions on the way to the current one
    std::unordered_map<const CPlcObject*, bool> known;
  };
  static IfDefRetCode Evaluate(const CString& condition, const CPlcModuleSymbols& symbols, bool& result,
                               EvalState& state);
  // The postfix form of a condition; false when it is malformed.
  static bool ParseCondition(const CString& condition, std::list<IfDefCondItem>& output);

  // Objects whose conditions are being evaluated on the way to this one.
  std::set<const CPlcObject*> m_active;
};
