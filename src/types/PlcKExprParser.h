#pragma once
// Constant expressions of initial values (N*2+1): every name is replaced by
// its value, the text is parsed with the constant-expression grammar into a
// postfix list, and the list is evaluated with CPLCNumericValue arithmetic.
// A map of which defined names depend on which catches definitions through
// themselves.

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "core/PLCNumericValue.h"
#include "core/PlcIdent.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "types/PlcInit.h"
#include "types/PlcInitElement.h"

// One record of the postfix list and of the builder's stacks.
struct CPlcKExprToken {
  enum Kind { KIND_NONE = 0, KIND_OPERAND = 1, KIND_OPERATOR = 2 };
  enum Operator { OP_NONE = 0, OP_ADD = 1, OP_SUB = 2, OP_MUL = 3, OP_DIV = 4 };

  CPlcIdent text;  // an operand's text
  int kind = KIND_NONE;
  int op = OP_NONE;

  static CPlcKExprToken Operand(const wchar_t* text);
  static CPlcKExprToken Op(int op);
};

// Builds the postfix list while the grammar engine walks idKExpression:
// operands wait in a list until the operator that takes them ends its table.
class CPPlcKExprCondParser : public CStateParser {
 public:
  explicit CPPlcKExprCondParser(std::vector<CPlcKExprToken>* output);
  CPPlcKExprCondParser(const CPPlcKExprCondParser&) = delete;
  CPPlcKExprCondParser& operator=(const CPPlcKExprCondParser&) = delete;
  ~CPPlcKExprCondParser() override;

  // Tokenises and parses the text from the root table; true when the whole
  // text is one constant expression.
  bool Parse(const wchar_t* text);

  bool TabEnd(const wchar_t* table) override;
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& token, bool matched, PRS_ELLOG flags) override;
  bool StateElem(const wchar_t* text, int id) override;

  const std::vector<CPlcKExprToken>& GetPendingOperands() const { return m_operands; }
  const std::vector<CPlcKExprToken>& GetOperatorStack() const { return m_operators; }

 private:
  void FlushPendingOperands();

  CCodeParser m_engine;
  std::vector<CPlcKExprToken> m_operators;
  std::vector<CPlcKExprToken> m_operands;
  std::vector<CPlcKExprToken>* m_output;
  bool m_minus = false;
  bool m_plus = false;
};

class CPlcKExprParser {
 public:
  using SymbolResolver = std::function<CPlcInitValue(const wchar_t*)>;
  using DependencyMap = std::map<CString, std::set<CString>>;

  CPlcKExprParser() = default;
  CPlcKExprParser(const CPlcKExprParser&) = default;
  CPlcKExprParser& operator=(const CPlcKExprParser&) = default;

  // Value of the expression; definedName is the entity being defined (its
  // written name keys the dependency map).
  InitResult EvaluateExpression(const wchar_t* expression, const CPlcIdent& definedName, SymbolResolver symbolResolver,
                                DependencyMap& dependencies, CPLCNumericValue& result);
  // The expression with every operand replaced by its number.
  InitResult ResolveSymbols(const wchar_t* expression, const CPlcIdent& definedName, SymbolResolver symbolResolver,
                            DependencyMap& dependencies, CString& resolvedText);

  // Postfix list of a text of numbers and operators (as ResolveSymbols makes
  // it); false when the grammar does not accept the text.
  static bool BuildPostfix(const wchar_t* text, std::vector<CPlcKExprToken>& postfix);
  // Evaluates a postfix list.
  static InitResult EvaluatePostfix(const std::vector<CPlcKExprToken>& postfix, CPLCNumericValue& result);
  // Text of a number that reads back to the same value: 64-bit decimal for an
  // integer, fixed notation with a "." for a real; false for NaN and infinities.
  static bool NumberText(const CPLCNumericValue& value, CString& text);

 private:
  static bool IsTokenSeparator(const CString& token);
  static bool IsNumericLiteral(const CString& token);
  static InitResult RecordDependencies(const std::vector<CString>& tokens, const CString& defined,
                                       DependencyMap& dependencies);

  std::set<CString> m_names;  // stays empty: the evaluation keeps no state
};
