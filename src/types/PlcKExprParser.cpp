/*
 * Turns the text of a constant expression into one number in steps that must run in order.
 * ResolveSymbols splits the text into tokens, enters the names in the dependency map and writes a
 * new text whose operands are all numbers. BuildPostfix lets the grammar engine walk that text
 * while CPPlcKExprCondParser gathers operands and operators from the engine's callbacks, and
 * EvaluatePostfix runs the resulting list on a value stack. The steps hand over only text and
 * token lists; the caller's dependency map carries knowledge from one definition to the next. A
 * failing step ends the evaluation and leaves the result unchanged.
 */
#include "types/PlcKExprParser.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "parse/ExpressionGrammar.h"
#include "parse/PPlcConst.h"
#include "platform/Parser.h"
#include "platform/ProgramError.h"

namespace {

const char kSource[] = "PlcKExprParser";

// Shared by ResolveSymbols and the postfix builder, so that the substituted text is split by the
// same rules as the original one.
void MakeTokenizer(CParser& tokenizer) { CreateKExpressionTokenizer(&tokenizer); }

// Parentheses and operands give OP_NONE, which lets TokenCompareNotify pass every matched token
// through here and keep only the operators.
int OperatorCode(const CString& token) {
  if (token == L"+") return CPlcKExprToken::OP_ADD;
  if (token == L"-") return CPlcKExprToken::OP_SUB;
  if (token == L"*") return CPlcKExprToken::OP_MUL;
  if (token == L"/") return CPlcKExprToken::OP_DIV;
  return CPlcKExprToken::OP_NONE;
}

}  // namespace

// ---------------------------------------------------------------------------
// Token records

CPlcKExprToken CPlcKExprToken::Operand(const wchar_t* text) {
  CPlcKExprToken token;
  token.text = CPlcIdent(text);
  token.kind = KIND_OPERAND;
  return token;
}

CPlcKExprToken CPlcKExprToken::Op(int code) {
  CPlcKExprToken token;
  token.kind = KIND_OPERATOR;
  token.op = code;
  return token;
}

// ---------------------------------------------------------------------------
// Postfix builder

CPPlcKExprCondParser::CPPlcKExprCondParser(std::vector<CPlcKExprToken>* output) : m_output(output) {}

CPPlcKExprCondParser::~CPPlcKExprCondParser() = default;

bool CPPlcKExprCondParser::Parse(const wchar_t* text) {
  if (!m_output) {
    ProgramError(kSource, __LINE__, L"postfix builder without output list");
    return false;
  }
  CParser tokenizer(nullptr, 0, L'\'', L'\\', nullptr);
  MakeTokenizer(tokenizer);
  CMsgParser sink;
  // Leftovers of an earlier call would mix into the new list, so the stacks, the output and both
  // sign flags start empty.
  m_operators.clear();
  m_operands.clear();
  m_output->clear();
  m_minus = false;
  m_plus = false;
  m_engine.SetParser(&tokenizer);
  m_engine.SetRootTable(idKExpression);
  // From here on ParseLine reports to this object through StateElem, TokenCompareNotify and
  // TabEnd, and those calls fill the lists.
  m_engine.SetStateParser(this);
  m_engine.SetMsgParser(&sink);
  const bool ok = m_engine.ParseLine(text ? text : L"");
  // The tokenizer and the message sink are locals, so the engine, which lives on as a member, must
  // let go of them before they are destroyed.
  m_engine.SetParser(nullptr);
  m_engine.SetMsgParser(nullptr);
  return ok;
}

bool CPPlcKExprCondParser::StateElem(const wchar_t* text, int id) {
  if (id != KEXPR_ELEMENT_OPERAND || !text) return false;
  const CString token(text);
  if (token == L"-") {
    // A sign offered to the element row: idSignedElement reads it next and
    // makes 0 - element of it.
    m_minus = true;
    m_operands.push_back(CPlcKExprToken::Operand(L"0"));
    if (m_output->empty() && m_operators.empty()) m_operators.push_back(CPlcKExprToken::Op(CPlcKExprToken::OP_SUB));
    return false;
  }
  if (token == L"+") {
    // A plus sign gets the same treatment as a minus: the 0 becomes the left operand, so +5 is
    // worked out as 0 + 5.
    m_plus = true;
    m_operands.push_back(CPlcKExprToken::Operand(L"0"));
    return false;
  }
  // Operators and parentheses are never operands.
  if (token == L"*" || token == L"/" || token == L"(" || token == L")") return false;
  m_operands.push_back(CPlcKExprToken::Operand(text));
  return true;
}

void CPPlcKExprCondParser::TokenCompareNotify(const CString& token, bool matched, PRS_ELLOG) {
  // The engine also reports comparisons that failed; pushing those would leave operators on the
  // stack that the text does not contain.
  if (!matched) return;
  const int code = OperatorCode(token);
  if (code != CPlcKExprToken::OP_NONE) m_operators.push_back(CPlcKExprToken::Op(code));
}

void CPPlcKExprCondParser::FlushPendingOperands() {
  // Operands go out in written order, which keeps the left one below the right one on the
  // evaluation stack.
  m_output->insert(m_output->end(), m_operands.begin(), m_operands.end());
  m_operands.clear();
}

bool CPPlcKExprCondParser::TabEnd(const wchar_t* table) {
  const CString name(table ? table : L"");
  // True for exactly one pending sign. An element without a sign is no operation, so the end of
  // its table must not take an operator from the stack.
  const bool oneSign = m_minus != m_plus;
  if (name == L"idAddSubExpr" || name == L"idMulDivExpr" || (name == L"idSignedElement" && oneSign)) {
    // Operands have to precede their operator. When the product in 1+2*3 ends first, 1 2 3 is
    // flushed and * follows; the end of the sum then finds nothing pending and adds +, which gives
    // 1 2 3 * + and the value 7.
    FlushPendingOperands();
    m_minus = false;
    m_plus = false;
    if (m_operators.empty()) {
      ProgramError(kSource, __LINE__, L"operator stack empty at the end of an operation");
      return false;
    }
    m_output->push_back(m_operators.back());
    m_operators.pop_back();
    return true;
  }
  if (m_minus && m_plus) ProgramError(kSource, __LINE__, L"both signs pending");
  m_minus = false;
  m_plus = false;
  return true;
}

// ---------------------------------------------------------------------------
// Evaluator

bool CPlcKExprParser::IsTokenSeparator(const CString& token) {
  return token == L"+" || token == L"-" || token == L"*" || token == L"/" || token == L"(" || token == L")";
}

// Text constants do not count as numbers. RecordDependencies treats a token that fails this test,
// and is no separator, as a name.
bool CPlcKExprParser::IsNumericLiteral(const CString& token) {
  CPLCNumericValue value;
  CString textOut;
  TYVAR type = TYVAR_NONE;
  int length = 0;
  bool undetermined = false;
  return CPPlcConst::GetConst(token.GetString(), value, textOut, type, length, undetermined) == CPPlcConst::CONST_OK &&
         type != TYVAR_STRING && type != TYVAR_WSTRING && length == 0;
}

bool CPlcKExprParser::NumberText(const CPLCNumericValue& value, CString& text) {
  if (!value.IsReal()) {
    text.Format(L"%lld", static_cast<long long>(static_cast<__int64>(value)));
    return true;
  }
  const double d = static_cast<double>(value);
  // NaN and infinities have no digits to write, so the caller has to turn them into an error.
  if (!std::isfinite(d)) return false;
  // Shortest fixed notation that reads back as the same double; an exponent
  // would be split by the expression tokenizer at its sign.
  char buffer[512];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), d, std::chars_format::fixed);
  if (r.ec != std::errc()) return false;
  std::string s(buffer, r.ptr);
  // For 2.0 the conversion yields just "2", which would pass for an integer; the suffix makes it
  // "2.0" and keeps the operand real.
  if (s.find('.') == std::string::npos) s += ".0";
  text = CString(s);
  return true;
}

InitResult CPlcKExprParser::RecordDependencies(const std::vector<CString>& tokens, const CString& defined,
                                               DependencyMap& dependencies) {
  // Tracking is opt-in: the caller must have entered the defined name beforehand, otherwise
  // nothing is recorded and no circle is reported.
  if (dependencies.find(defined) == dependencies.end()) return INIT_OK;
  for (const CString& token : tokens) {
    if (IsTokenSeparator(token) || IsNumericLiteral(token)) continue;
    // Indexing creates an empty set for a name seen for the first time. References into a std::map
    // survive later insertions, so own stays valid when the next line adds an entry.
    std::set<CString>& own = dependencies[token];
    std::set<CString>& definedSet = dependencies[defined];
    definedSet.insert(token);
    // What the token depends on is inherited as well. The address test covers a name used in its
    // own definition, where both references are the same set and would be inserted into itself.
    if (&own != &definedSet) definedSet.insert(own.begin(), own.end());
    // Names that depend on the defined one now depend on the token too. With A := B+1 recorded as
    // A {B}, a later B := A finds B in the set of A, and since A is the token itself the
    // definition is circular.
    for (auto& [name, set] : dependencies) {
      if (set.find(defined) == set.end()) continue;
      if (name == token) return INIT_CIRCULAR;
      set.insert(token);
    }
  }
  return INIT_OK;
}

InitResult CPlcKExprParser::ResolveSymbols(const wchar_t* expression, const CPlcIdent& definedName,
                                           SymbolResolver symbolResolver, DependencyMap& dependencies,
                                           CString& resolvedText) {
  resolvedText.Empty();
  if (!symbolResolver) {
    ProgramError(kSource, __LINE__, L"constant expression without symbol resolver");
    return INIT_EXPR_ERROR;
  }
  CParser tokenizer(nullptr, 0, L'\'', L'\\', nullptr);
  MakeTokenizer(tokenizer);
  // An open comment or quote would silently drop the rest of the text.
  if (!tokenizer.Parse(expression ? expression : L"")) return INIT_EXPR_ERROR;
  std::vector<CString> tokens;
  tokens.reserve(static_cast<std::size_t>(tokenizer.GetTokenCount()));
  for (int i = 0; i < tokenizer.GetTokenCount(); ++i) tokens.push_back(tokenizer.GetToken(i));

  // Recording comes before the lookup, so a circular definition is reported before the resolver is
  // asked for any value.
  const InitResult recorded = RecordDependencies(tokens, definedName.Get(), dependencies);
  if (recorded != INIT_OK) return recorded;

  bool lastWasOperand = false;
  for (const CString& token : tokens) {
    if (IsTokenSeparator(token)) {
      resolvedText += token;
      lastWasOperand = false;
      continue;
    }
    // Literals take this path as well as names, so the resolver must also answer for a token such
    // as 2 with an INITK_NUM value.
    const CPlcInitValue value = symbolResolver(token.GetString());
    if (value.Type() == INITK_UNDEF) return INIT_UNRESOLVED;
    if (value.Type() != INITK_NUM) return INIT_EXPR_ERROR;  // a string, address or structure is no number
    CString number;
    if (!NumberText(value.Value(), number)) return INIT_EXPR_ERROR;
    // Two operands written side by side stay apart, so that the grammar refuses them.
    if (lastWasOperand) resolvedText += L' ';
    resolvedText += number;
    lastWasOperand = true;
  }

  // Substituted negative numbers after a minus: fold each run of signs.
  for (int guard = resolvedText.GetLength(); guard >= 0; --guard) {
    // With N = -3 the text 5-N has become 5--3, and its run of two turns into 5+3; a run of three
    // would leave a single minus. Each replacement shortens the text, so the initial length is
    // enough as a bound for the passes.
    const int pos = resolvedText.Find(L"--");
    if (pos < 0) return INIT_OK;
    int end = pos;
    while (end < resolvedText.GetLength() && resolvedText[end] == L'-') ++end;
    const int run = end - pos;
    if (run < 2) {
      ProgramError(kSource, __LINE__, L"inconsistent position while folding signs");
      return INIT_EXPR_ERROR;
    }
    const CString runText(L'-', run);
    resolvedText.Replace(runText.GetString(), run % 2 == 0 ? L"+" : L"-");
  }
  ProgramError(kSource, __LINE__, L"folding signs does not end");
  return INIT_EXPR_ERROR;
}

bool CPlcKExprParser::BuildPostfix(const wchar_t* text, std::vector<CPlcKExprToken>& postfix) {
  // The handler writes straight into the caller's list and clears it first, so old records do not
  // survive.
  CPPlcKExprCondParser handler(&postfix);
  if (!handler.Parse(text)) return false;
  // An expression of one element leaves its operand pending.
  if (postfix.empty() && handler.GetPendingOperands().size() == 1) postfix = handler.GetPendingOperands();
  return true;
}

InitResult CPlcKExprParser::EvaluatePostfix(const std::vector<CPlcKExprToken>& postfix, CPLCNumericValue& result) {
  if (postfix.empty()) {
    result = CPLCNumericValue(0);
    return INIT_OK;
  }
  std::vector<CPLCNumericValue> stack;
  stack.reserve(postfix.size());
  for (const CPlcKExprToken& record : postfix) {
    if (record.kind == CPlcKExprToken::KIND_OPERAND) {
      // Operands have been text up to this point; the conversion to a number happens here.
      stack.emplace_back(record.text.Get());
      continue;
    }
    if (record.kind != CPlcKExprToken::KIND_OPERATOR) {
      ProgramError(kSource, __LINE__, L"postfix record of unknown kind");
      return INIT_EXPR_ERROR;
    }
    if (stack.size() < 2) return INIT_EXPR_ERROR;
    // The right operand was pushed last and comes off first. For 7 2 - the stack gives right = 2
    // and left = 7, hence 5; swapping them would break subtraction and division.
    const CPLCNumericValue right = stack.back();
    stack.pop_back();
    const CPLCNumericValue left = stack.back();
    stack.pop_back();
    switch (record.op) {
      case CPlcKExprToken::OP_ADD:
        stack.push_back(left + right);
        break;
      case CPlcKExprToken::OP_SUB:
        stack.push_back(left - right);
        break;
      case CPlcKExprToken::OP_MUL:
        stack.push_back(left * right);
        break;
      case CPlcKExprToken::OP_DIV:
        // Only a division of two integers by zero is refused; as soon as one side is real, the
        // division is left to CPLCNumericValue.
        if (!left.IsReal() && !right.IsReal() && right == 0) return INIT_EXPR_ERROR;
        stack.push_back(left / right);
        break;
      default:
        ProgramError(kSource, __LINE__, L"postfix operator out of range");
        return INIT_EXPR_ERROR;
    }
  }
  if (stack.empty() || (postfix.size() == 1 && stack.size() != 1)) {
    ProgramError(kSource, __LINE__, L"postfix evaluation left no single value");
    return INIT_EXPR_ERROR;
  }
  result = stack.back();
  return INIT_OK;
}

InitResult CPlcKExprParser::EvaluateExpression(const wchar_t* expression, const CPlcIdent& definedName,
                                               SymbolResolver symbolResolver, DependencyMap& dependencies,
                                               CPLCNumericValue& result) {
  CString trimmed(expression ? expression : L"");
  trimmed.Trim();
  // A blank expression counts as 0 and needs neither a resolver nor an entry in the dependency
  // map.
  if (trimmed.IsEmpty()) {
    result = CPLCNumericValue(0);
    return INIT_OK;
  }
  CString resolved;
  const InitResult resolvedResult = ResolveSymbols(trimmed.GetString(), definedName, symbolResolver, dependencies, resolved);
  if (resolvedResult != INIT_OK) return resolvedResult;
  std::vector<CPlcKExprToken> postfix;
  if (!BuildPostfix(resolved.GetString(), postfix)) return INIT_EXPR_ERROR;
  return EvaluatePostfix(postfix, result);
}
