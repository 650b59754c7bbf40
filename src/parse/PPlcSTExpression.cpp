/*
 * Turns an ST expression into a flat list of elements in postfix order while the grammar engine
 * walks its tables: "a + b * c" becomes a, b, c, *, +. StateElem appends operands as they are read
 * and stacks operators, and TabEnd appends an operator once its right operand is in the list.
 * Calls, array accesses, parentheses and unary operators nest, so each has its own stack, which
 * InitState pushes and TabEnd, TabFailure or TabReturn pops. Marks taken at the start of a table
 * let a failed attempt cut the list and stacks back. Before a table is tried, CheckFirstToken and
 * ClassifyToken can tell from its first token that it must fail, which saves the attempt.
 */
#include "parse/PPlcSTExpression.h"

#include <cwchar>
#include <string_view>
#include <unordered_set>

#include "core/PlcFunction.h"
#include "core/PlcIdent.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcObject.h"
#include "parse/PPlcConst.h"
#include "parse/PPlcSTAssign.h"
#include "parse/PPlcSTRoot.h"
#include "parse/STGrammar.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "types/PlcVar.h"

using Op = CPlcSTExprElement::STOpType;

namespace {

bool StartsWithNoCase(const CString& text, const wchar_t* prefix) {
  return StringStartsWith(text.GetString(), prefix, true);
}

bool StartsWithAnyNoCase(const CString& text, std::initializer_list<const wchar_t*> prefixes) {
  if (text.Find(L'#') < 0) return false;  // every prefix ends with "#"
  for (const wchar_t* p : prefixes)
    if (StartsWithNoCase(text, p)) return true;
  return false;
}

// The literal status for a token that begins a date, date-and-time or
// time-of-day literal (0 for any other token). Such a literal is cut at its
// "-" and ":" by the tokenizer and read in parts by its own rows; as one
// token it is always a literal the rows could not read.
int PartedLiteralStatus(const CString& text) {
  // Every prefix begins with "D", "L" or "T" and ends with "#".
  const std::wstring& s = text.str();
  if (s.empty()) return 0;
  const wchar_t up = AsciiToUpper(s[0]);
  if (up != L'D' && up != L'L' && up != L'T') return 0;
  if (text.Find(L'#') < 0) return 0;
  // The "#" is part of the prefix, so the groups do not overlap: "DATE_AND_TIME#..." does not
  // begin with "DATE#" and falls through to the next test.
  if (StartsWithAnyNoCase(text, {L"DATE#", L"LDATE#", L"D#", L"LD#"})) return CPPlcConst::CONST_ERR_DATE;
  if (StartsWithAnyNoCase(text, {L"DT#", L"LDT#", L"DATE_AND_TIME#", L"LDATE_AND_TIME#"}))
    return CPPlcConst::CONST_ERR_DATE_AND_TIME;
  if (StartsWithAnyNoCase(text, {L"TOD#", L"LTOD#", L"TIME_OF_DAY#", L"LTIME_OF_DAY#"}))
    return CPPlcConst::CONST_ERR_TIME_OF_DAY;
  return 0;
}

// A name or path that ends with its member's dot ("k."): no operand. Numbers
// keep their own reading.
bool EndsWithMemberDot(const CString& text) {
  const std::wstring& s = text.str();
  if (s.empty() || s.back() != L'.') return false;
  // "k." is refused as a name, while "5." or "-5." is left to be read as a number.
  const wchar_t first = s.front();
  return !(first >= L'0' && first <= L'9') && first != L'+' && first != L'-';
}

// The whole text is a decimal integer (digits, at least one).
bool IsDecimalInteger(const CString& text) {
  const std::wstring& s = text.str();
  if (s.empty()) return false;
  for (wchar_t c : s)
    if (c < L'0' || c > L'9') return false;
  return true;
}

// The whole text is a decimal floating-point number without exponent:
// digits with at most one full stop, at least one digit.
bool IsDecimalReal(const CString& text) {
  // "1.5", "1." and ".5" pass. A lone "." fails for want of a digit, as does the empty text, and a
  // second full stop or a sign ends the test at once.
  const std::wstring& s = text.str();
  bool digit = false;
  bool point = false;
  for (wchar_t c : s) {
    if (c >= L'0' && c <= L'9') {
      digit = true;
    } else if (c == L'.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

bool IsSign(const CString& text) { return text == L"+" || text == L"-"; }

// Replaces the first "%s" of piece by value.
CString FillPiece(const CString& piece, const CString& value) {
  // At most one placeholder is filled, so a "%s" inside the value itself is left alone. A piece
  // without a placeholder comes back unchanged.
  CString out(piece);
  const int at = out.Find(L"%s");
  if (at < 0) return out;
  out.Delete(at, 2);
  out.Insert(at, value.GetString());
  return out;
}

}  // namespace

// The list ends with a null pointer, which stops the loop in IsTypedConstantPrefix. The pure date
// prefixes such as "DATE#" and "D#" are absent; ST_ELEM_DATE_PREFIX tests those itself.
const wchar_t* const* CPPlcSTExpression::TypedConstantPrefixes() {
  static const wchar_t* const kPrefixes[] = {
      L"SINT#",  L"USINT#", L"INT#",          L"UINT#",           L"DINT#",        L"UDINT#",        L"LINT#",
      L"ULINT#", L"REAL#",  L"LREAL#",        L"BYTE#",           L"WORD#",        L"DWORD#",        L"LWORD#",
      L"TIME#",  L"LTIME#", L"T#",            L"LT#",             L"DATE_AND_TIME#", L"LDATE_AND_TIME#", L"DT#",
      L"LDT#",   L"TIME_OF_DAY#", L"LTIME_OF_DAY#", L"TOD#",      L"LTOD#",        nullptr};
  return kPrefixes;
}

// The whole token has to be the prefix: "INT#" passes, "INT#5" does not. The test of the last
// character spares other tokens the walk through the list.
bool CPPlcSTExpression::IsTypedConstantPrefix(const CString& text) {
  if (text.IsEmpty() || text[text.GetLength() - 1] != L'#') return false;
  for (const wchar_t* const* p = TypedConstantPrefixes(); *p; ++p)
    if (text.CompareNoCase(*p) == 0) return true;
  return false;
}

CPPlcSTExpression::CPPlcSTExpression() = default;

CPPlcSTExpression::~CPPlcSTExpression() = default;

// The list must start empty because a failed expression empties its whole target in TabFailure,
// which would also delete elements put there by others. A list that is not empty is reported but
// still becomes the target.
void CPPlcSTExpression::SetEmptyTarget(CPlcSTObjList* target) {
  if (target && !target->IsEmpty()) ProgramError("PPlcSTCode", __LINE__, L"expression target list is not empty");
  m_pTarget = target;
}

// Clears the state that tables stack up, for use after a parse that may have stopped in the middle
// of nested tables. The target itself is left to the caller. The parameter handler is deleted,
// while the instance handler is kept, reset in turn and cut off from the list it was filling.
void CPPlcSTExpression::Reset() {
  m_pendingUnary = Op::stOpNone;
  m_unary.clear();
  m_operators.clear();
  m_nDepth = 0;
  m_depths.clear();
  m_lists.clear();
  m_calls.clear();
  m_arrays.clear();
  m_opCalls.clear();
  m_marks.clear();
  m_strRealText.Empty();
  m_strRealPrefix.Empty();
  m_nLastPartLine = m_nLastPartEnd = -1;
  m_strLiteral.Empty();
  m_pParamHandler.reset();
  m_bRefuseInstance = false;
  if (m_pInstanceHandler) {
    m_pInstanceHandler->Reset();
    m_pInstanceHandler->SetTarget(nullptr);
  }
}

// ---------------------------------------------------------------------------
// Helpers

CPPlcSTRoot* CPPlcSTExpression::Root() const { return CPPlcSTRoot::FromEngine(Engine()); }

CMsgParser* CPPlcSTExpression::Sink() const { return Engine() ? Engine()->GetMsgParser() : nullptr; }

CSourceRef CPPlcSTExpression::CurrentPosition() const {
  return Engine() ? Engine()->GetCurrentPosition() : CSourceRef();
}

CSourceRef CPPlcSTExpression::TableStartPosition() const {
  return Engine() ? Engine()->GetTableStartPosition() : CSourceRef();
}

void CPPlcSTExpression::SetCode(int code, bool lock) const {
  if (CMsgParser* sink = Sink()) sink->SetCode(code, lock);
}

void CPPlcSTExpression::RefuseMemberDot(const CString& text, const CSourceRef& token) const {
  // The message stands at the dot, the last character of the token.
  CSourceRef dot = token;
  const int length = text.GetLength();
  // For "k." at offsets 10 to 12 and column 10 the dot starts at offset 11 and stands in column
  // 11. The start is moved only when the token has a length, so it cannot slip before the token.
  if (token.m_nEnd > token.m_nStart) dot.m_nStart = token.m_nEnd - 1;
  if (length > 0) dot.m_nCol = token.m_nCol + length - 1;
  dot.m_nEndCol = dot.m_nCol;
  if (CMsgParser* sink = Sink()) sink->SetMessage(ST_ERR_UNEXPECTED_TOKEN, dot, text.GetString(), true);
}

void CPPlcSTExpression::SetMessageHere(int code, const wchar_t* token, bool lock) const {
  CMsgParser* sink = Sink();
  if (!sink) return;
  sink->SetToken(token);
  sink->SetCode(code, lock);
}

CPlcSTExprElement* CPPlcSTExpression::AppendOperand(const CString& text, const CSourceRef& position) {
  return AppendOperand(CString(text), position);
}

// Takes over the caller's text instead of copying it. Without a target nothing is created and the
// result is null, so a caller that uses the element has to test it.
CPlcSTExprElement* CPPlcSTExpression::AppendOperand(CString&& text, const CSourceRef& position) {
  if (!m_pTarget) return nullptr;
  auto* element = new CPlcSTExprElement();
  element->elemType = stElemOperand;
  element->text = std::move(text);
  element->sourceRef = position;
  m_pTarget->AddTail(element);
  return element;
}

// Like AppendOperand, but the engine writes the current token's position straight into the new
// element.
CPlcSTExprElement* CPPlcSTExpression::AppendOperandHere(CString&& text) {
  if (!m_pTarget) return nullptr;
  auto* element = new CPlcSTExprElement();
  element->elemType = stElemOperand;
  element->text = std::move(text);
  if (const CCodeParser* engine = Engine()) engine->PositionOf(engine->GetCurrentTokenIndex(), element->sourceRef);
  m_pTarget->AddTail(element);
  return element;
}

// Appends at the end, so the call has to come after the operands of the operator are in the list.
// That order is what makes the list postfix.
CPlcSTExprElement* CPPlcSTExpression::AppendOperator(Op type, const CSourceRef& position, const wchar_t* text) {
  if (!m_pTarget) return nullptr;
  auto* element = new CPlcSTExprElement();
  element->elemType = stElemOperator;
  element->opType = type;
  element->text = text;
  element->sourceRef = position;
  m_pTarget->AddTail(element);
  return element;
}

// Removes from the end until count elements are left; a list that is already as short stays as it
// is.
void CPPlcSTExpression::TruncateTarget(int count) {
  if (!m_pTarget) return;
  while (m_pTarget->GetCount() > count) m_pTarget->RemoveTail();
}

// Notes how far the list and stacks have grown, not what they hold. That is enough to undo a
// table, because what it adds goes on their ends.
void CPPlcSTExpression::PushMark() {
  Mark mark;
  mark.targetCount = m_pTarget ? m_pTarget->GetCount() : 0;
  mark.operators = m_operators.size();
  mark.opCalls = m_opCalls.size();
  mark.depth = m_nDepth;
  m_marks.push_back(mark);
}

// Drops the newest mark and, with restore, cuts everything back to it: if the list had 3 elements
// at the mark and has 5 now, the last two go. Marks nest like the tables, so each PushMark needs
// exactly one PopMark.
void CPPlcSTExpression::PopMark(bool restore) {
  if (m_marks.empty()) return;
  const Mark mark = m_marks.back();
  m_marks.pop_back();
  if (!restore) return;
  TruncateTarget(mark.targetCount);
  // Only ever shrinks. An operator already taken off since the mark is not replaced by a blank
  // entry.
  if (m_operators.size() > mark.operators) m_operators.resize(mark.operators);
  if (m_opCalls.size() > mark.opCalls) m_opCalls.resize(mark.opCalls);
  m_nDepth = mark.depth;
}


// No mark: the precedence levels (stExpOr ... stExpPower), the operators
// that only a keyword or token begins (their operand restores its own
// failure), the choices (stOperMulDivMod, stExpPrimary, stVariable,
// stExpConst, stArrNext: every alternative restores its own failure), the
// unary operator (tokens only), and the operands and literals whose only
// element that adds anything is their last row. Their failure leaves the
// list, the operators, the operator calls and the depth as they found them.
bool CPPlcSTExpression::HasMark(int table) {
  // InitState, TabEnd and TabFailure all ask this, so the answer for a table must not depend on
  // state, or marks would be pushed and not popped. A table that gets a mark also needs kMarked in
  // GetTableWork, because the mark is handled in those three callbacks.
  switch (static_cast<STTable>(table)) {
    case STTable::Expression:
    case STTable::ExpOr:
    case STTable::ExpXor:
    case STTable::ExpAnd:
    case STTable::ExpEqual:
    case STTable::ExpCompar:
    case STTable::ExpAddSub:
    case STTable::ExpMulDiv:
    case STTable::ExpPower:
    case STTable::OperOr:
    case STTable::OperXor:
    case STTable::OperAnd:
    case STTable::OperPower:
    case STTable::OperMod:
    case STTable::OperMulDivMod:
    case STTable::OperUnary:
    case STTable::ExpPrimary:
    case STTable::Variable:
    case STTable::ExpConst:
    case STTable::ExpConstNoSign:
    case STTable::ExpConstSign:
    case STTable::Date:
    case STTable::DateTime:
    case STTable::TimeOfDay:
    case STTable::SignedInteger:
    case STTable::SignedCast:
    case STTable::Sign:
    case STTable::ArrBaseRef:
    case STTable::ArrNext:
      return false;
    default:
      return true;
  }
}

// The callbacks each table has work for: GetStateParser hands out another
// handler for the parameter and instance tables only, TabReturn has work
// for the calls, operator calls, ADR and REF, and array accesses; the
// tables without a mark have work only where their own branch does some.
unsigned CPPlcSTExpression::GetTableWork(const wchar_t* table) {
  // The three callbacks that push and pop a mark. Leaving one out for a marked table would leave
  // its mark on the stack for the table around it.
  constexpr unsigned kMarked = WorkInitState | WorkTabEnd | WorkTabFailure;
  switch (STTableOf(table)) {
    case STTable::ExpOr:
    case STTable::ExpXor:
    case STTable::ExpAnd:
    case STTable::ExpEqual:
    case STTable::ExpCompar:
    case STTable::ExpAddSub:
    case STTable::ExpMulDiv:
    case STTable::ExpPower:
    case STTable::OperMulDivMod:
    case STTable::ExpPrimary:
    case STTable::Variable:
    case STTable::ExpConst:
    case STTable::ExpConstSign:
    case STTable::Date:
    case STTable::DateTime:
    case STTable::TimeOfDay:
    case STTable::SignedInteger:
    case STTable::SignedCast:
    case STTable::Sign:
    case STTable::ArrNext:
      return 0;
    case STTable::ExpConstNoSign:
      // The start of this table empties the real prefix, which StateReal reads later.
      return WorkInitState;
    case STTable::OperOr:
    case STTable::OperXor:
    case STTable::OperAnd:
    case STTable::OperPower:
    case STTable::OperMod:
    case STTable::OperUnary:
    case STTable::ArrBaseRef:
      // These have no mark and push nothing at their start. Their work is to append an operator,
      // or to note a unary operator or a caret, once they have matched.
      return WorkTabEnd;
    case STTable::Expression:
    case STTable::ExpUnary:
    case STTable::OperMulDiv:
    case STTable::OperAddSub:
    case STTable::OperCompar:
    case STTable::OperEqual:
      // The expression table has no mark but needs the same callbacks: they save, check and
      // restore the parenthesis depth.
      return kMarked;
    case STTable::FuncCall:
    case STTable::FuncCallNom:
    case STTable::FuncOperator:
    case STTable::ArrBase:
    case STTable::OAdr:
    case STTable::ORef:
    case STTable::OSizeof:
      // The call, operator call and array tables also push onto m_lists, which TabReturn pops. For
      // ADR and REF, TabReturn appends the operator.
      return kMarked | WorkTabReturn;
    default:
      return WorkAll;
  }
}

// Operators after an operand, unary operators, operator calls, calls,
// array accesses and the literals are tried at every operand and mostly
// fail at their first token. Such a failed attempt changes nothing that is
// read later: the operator tables begun by a keyword or token have no work
// but at their end; the others are checked against their first token (and
// for an array access the token after it) as their rows would refuse it.
// The answers depend on the table alone: every expression handler gives them.
const void* CPPlcSTExpression::GetAnswerKey() const {
  // The address is the key, not the value. Being static, it is the same for every object of this
  // class, so answers worked out through one handler hold for the nested ones too.
  static const char kKey = 0;
  return &kKey;
}

CStateParser::FirstTokenMiss CPPlcSTExpression::GetFirstTokenMiss(const wchar_t* table) {
  switch (STTableOf(table)) {
    case STTable::OperOr:
    case STTable::OperXor:
    case STTable::OperAnd:
    case STTable::OperPower:
    case STTable::OperMod:
    case STTable::OperUnary:
      return FirstTokenMiss::Quiet;
    case STTable::OperMulDivMod:
    case STTable::OperMulDiv:
    case STTable::OperAddSub:
    case STTable::OperCompar:
    case STTable::OperEqual:
    case STTable::FuncOperator:
    case STTable::FuncCallNom:
    case STTable::FuncCall:
    case STTable::ArrBase:
    case STTable::ExpConst:
    case STTable::Date:
    case STTable::DateTime:
    case STTable::TimeOfDay:
    case STTable::SignedInteger:
    case STTable::SignedCast:
      return FirstTokenMiss::Ask;
    default:
      // Also covers tables whose start has an effect that is read later, such as stExpConstNoSign
      // with its clearing of the real prefix.
      return FirstTokenMiss::Heard;
  }
}

namespace {

// Compares in place without building a string, since the checks below run on a great many tokens.
bool ViewStartsNoCase(std::wstring_view text, std::wstring_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (AsciiToUpper(text[i]) != AsciiToUpper(prefix[i])) return false;
  return true;
}

bool ViewStartsWithAnyNoCase(std::wstring_view text, std::initializer_list<std::wstring_view> prefixes) {
  if (text.find(L'#') == std::wstring_view::npos) return false;  // every prefix ends with "#"
  for (const std::wstring_view p : prefixes)
    if (ViewStartsNoCase(text, p)) return true;
  return false;
}

// The operator names of operator calls, compared as the identifiers they
// are compared as, or without regard to case (which accepts no fewer).
bool MayBeOperatorName(std::wstring_view text) {
  // The length test turns most names away before the list is searched. Lengths are compared again
  // in the loop because the comparison itself only looks at the beginning: "GTX" begins with "GT"
  // but is no operator name.
  if (text.size() < 2 || text.size() > 3) return false;
  static constexpr std::wstring_view kNames[] = {L"ADD", L"SUB", L"MUL", L"DIV", L"GT",
                                                 L"LT",  L"LE",  L"GE",  L"EQ",  L"NE"};
  for (const std::wstring_view name : kNames)
    if (text.size() == name.size() && ViewStartsNoCase(text, name)) return true;
  return false;
}

}  // namespace

// Each answer but kMayMatch is the token the failing rows examine last: the
// first token, which the first row (an element, or a choice of elements and
// keywords) refuses, or for an array access the token after its name when
// that is no "[". Element rows are offered no keyword and no unreadable
// token, and this handler's elements refuse every token while it refuses
// an instance. Where a check is not exact it lets more attempts be heard,
// never fewer (the prefix of a typed literal: any text ending in "#").
int CPPlcSTExpression::CheckFirstToken(const wchar_t* table, int token) {
  using namespace std::string_view_literals;
  // Gives kMayMatch when the table has to be tried, otherwise the index of the token where it
  // would fail. An error towards kMayMatch costs a useless attempt; an error the other way would
  // reject valid source.
  const CCodeParser* engine = GetCodeParser();
  if (engine == nullptr || engine->GetParser() == nullptr) return kMayMatch;
  if (!engine->IsReadableToken(token)) return token;
  const CParserToken word = engine->GetParser()->GetToken(token);
  const std::wstring_view text = word.view();
  // An empty text has no first or last character to test, so the rows decide.
  if (text.empty()) return kMayMatch;
  const std::size_t n = text.size();
  const wchar_t first = text[0];
  const wchar_t last = text[n - 1];
  const STTable t = STTableOf(table);
  // A sign is matched as a token and not as an element, so this answer comes before the tests for
  // a refused instance and for keywords.
  if (t == STTable::SignedInteger) return n == 1 && (first == L'+' || first == L'-') ? kMayMatch : token;
  if (t == STTable::OperMulDivMod && n == 3) {
    // MOD has to be recognised before the keyword test below, which would turn it away.
    const bool mod = s_bSTKeywordsNoCase ? ViewStartsNoCase(text, L"MOD"sv) : text == L"MOD"sv;
    if (mod) return kMayMatch;
  }
  // The rest begin with an element row.
  if (m_bRefuseInstance || engine->IsKeywordToken(token)) return token;
  bool may = true;
  switch (t) {
    case STTable::OperMulDivMod:
    case STTable::OperMulDiv: may = n == 1 && (first == L'*' || first == L'/'); break;
    case STTable::OperAddSub: may = n == 1 && (first == L'+' || first == L'-'); break;
    // Takes "<", ">", "<=" and ">=". "<>" has the right first character but does not end in "=",
    // and belongs to the equality operators in the next case.
    case STTable::OperCompar: may = (first == L'<' || first == L'>') && (n == 1 || (n == 2 && last == L'=')); break;
    case STTable::OperEqual: may = (n == 1 && first == L'=') || (n == 2 && first == L'<' && last == L'>'); break;
    case STTable::FuncOperator: may = MayBeOperatorName(text); break;
    case STTable::FuncCallNom:
    case STTable::FuncCall: may = CallCanMatch(token, t == STTable::FuncCallNom); break;
    case STTable::ArrBase: {
      if (last == L'.') return kMayMatch;  // a member dot is refused with its message
      // StateElem refuses an array name with "%" as well, so the failure lies at the name itself.
      if (text.find(L'%') != std::wstring_view::npos) return token;
      // The name row would accept this token, so a miss lies one token further on: in "a + b" the
      // answer for "a" is the index of "+".
      const int next = engine->GetReadIndex(token + 1);
      if (engine->IsReadableToken(next) && engine->GetParser()->GetToken(next) == L'[') return kMayMatch;
      return next;
    }
    // The tokenizer cuts "1.5E-3" after the "E", so a real begins with a token ending in that
    // letter. A variable called "valve" passes too and is refused later, when StateReal finds that
    // "valv" is no number.
    case STTable::ExpConst: may = last == L'#' || last == L'e' || last == L'E'; break;
    case STTable::SignedCast: may = last == L'#'; break;
    case STTable::Date:
    case STTable::DateTime:
    case STTable::TimeOfDay: {
      // Every prefix begins with "D", "L" or "T" and ends with "#".
      const wchar_t up = AsciiToUpper(first);
      // One character rules out most tokens before the prefixes are compared.
      if (up != L'D' && up != L'L' && up != L'T') return token;
      if (t == STTable::Date) may = ViewStartsWithAnyNoCase(text, {L"DATE#"sv, L"LDATE#"sv, L"D#"sv, L"LD#"sv});
      else if (t == STTable::DateTime)
        may = ViewStartsWithAnyNoCase(text, {L"DT#"sv, L"LDT#"sv, L"DATE_AND_TIME#"sv, L"LDATE_AND_TIME#"sv});
      else
        may = ViewStartsWithAnyNoCase(text, {L"TOD#"sv, L"LTOD#"sv, L"TIME_OF_DAY#"sv, L"LTIME_OF_DAY#"sv});
      break;
    }
    default: break;
  }
  return may ? kMayMatch : token;
}

// The checked tables whose answer depends on the tokens alone, but for the
// refusal of an instance (which the check itself still makes): one class
// each, and the classes of a token worked out together, as the check of
// each table would answer for a handler that refuses no instance. The
// array access is left out: its miss ends at the token after the name.
namespace {
// Each value is the number of a bit in the mask of ClassifyToken, so no more than 32 fit. A new
// class needs its test in both CheckFirstToken and ClassifyToken, and the two have to agree.
enum TokenClass : int {
  kClassSignedInteger,
  kClassOperMulDivMod,
  kClassOperMulDiv,
  kClassOperAddSub,
  kClassOperCompar,
  kClassOperEqual,
  kClassFuncOperator,
  kClassFuncCall,
  kClassFuncCallNom,
  kClassExpConst,
  kClassSignedCast,
  kClassDate,
  kClassDateTime,
  kClassTimeOfDay,
};
// The mask with the single bit of a class: kClassOperAddSub is 3, which gives 8.
constexpr std::uint32_t Bit(TokenClass c) { return std::uint32_t{1} << c; }
}  // namespace

// Ties a table to the bit ClassifyToken sets for it. A table listed here has to be among those
// answered with FirstTokenMiss::Ask as well.
int CPPlcSTExpression::GetFirstTokenClass(const wchar_t* table) {
  switch (STTableOf(table)) {
    case STTable::SignedInteger: return kClassSignedInteger;
    case STTable::OperMulDivMod: return kClassOperMulDivMod;
    case STTable::OperMulDiv: return kClassOperMulDiv;
    case STTable::OperAddSub: return kClassOperAddSub;
    case STTable::OperCompar: return kClassOperCompar;
    case STTable::OperEqual: return kClassOperEqual;
    case STTable::FuncOperator: return kClassFuncOperator;
    case STTable::FuncCall: return kClassFuncCall;
    case STTable::FuncCallNom: return kClassFuncCallNom;
    case STTable::ExpConst: return kClassExpConst;
    case STTable::SignedCast: return kClassSignedCast;
    case STTable::Date: return kClassDate;
    case STTable::DateTime: return kClassDateTime;
    case STTable::TimeOfDay: return kClassTimeOfDay;
    default: return kNoClass;
  }
}

// Answers for all classes in one pass, so a token need not be examined again for each table tried
// on it. A set bit means the table may match. "+" sets bit 0 for the signed integer and bit 3 for
// the additive operator, which makes 9.
std::uint32_t CPPlcSTExpression::ClassifyToken(int token) {
  using namespace std::string_view_literals;
  const CCodeParser* engine = GetCodeParser();
  // All bits set means that nothing is known and each table has to be tried; 0 below means that
  // none can match.
  if (engine == nullptr || engine->GetParser() == nullptr) return ~std::uint32_t{0};
  if (!engine->IsReadableToken(token)) return 0;
  const std::wstring_view text = engine->GetParser()->GetToken(token).view();
  if (text.empty()) return ~std::uint32_t{0};
  const std::size_t n = text.size();
  const wchar_t first = text[0];
  const wchar_t last = text[n - 1];
  std::uint32_t classes = 0;
  if (n == 1 && (first == L'+' || first == L'-')) classes |= Bit(kClassSignedInteger);
  // Tested before the keyword return below, which would otherwise hide MOD.
  if (n == 3 && (s_bSTKeywordsNoCase ? ViewStartsNoCase(text, L"MOD"sv) : text == L"MOD"sv))
    classes |= Bit(kClassOperMulDivMod);
  // The rest begin with an element row.
  if (engine->IsKeywordToken(token)) return classes;
  // Both tables begin with these two characters, so both bits are set.
  if (n == 1 && (first == L'*' || first == L'/')) classes |= Bit(kClassOperMulDivMod) | Bit(kClassOperMulDiv);
  if (n == 1 && (first == L'+' || first == L'-')) classes |= Bit(kClassOperAddSub);
  if ((first == L'<' || first == L'>') && (n == 1 || (n == 2 && last == L'='))) classes |= Bit(kClassOperCompar);
  if ((n == 1 && first == L'=') || (n == 2 && first == L'<' && last == L'>')) classes |= Bit(kClassOperEqual);
  if (MayBeOperatorName(text)) classes |= Bit(kClassFuncOperator);
  // A formal call has to satisfy the positional test first and then more, so the second, longer
  // scan is made only when the first succeeds.
  if (CallCanMatch(token, false)) {
    classes |= Bit(kClassFuncCall);
    if (CallCanMatch(token, true)) classes |= Bit(kClassFuncCallNom);
  }
  // A token ending in "#", such as "INT#", can begin a real as well as a cast, so it sets this bit
  // and the next.
  if (last == L'#' || last == L'e' || last == L'E') classes |= Bit(kClassExpConst);
  if (last == L'#') classes |= Bit(kClassSignedCast);
  const wchar_t up = AsciiToUpper(first);
  if (up == L'D' || up == L'L' || up == L'T') {
    if (ViewStartsWithAnyNoCase(text, {L"DATE#"sv, L"LDATE#"sv, L"D#"sv, L"LD#"sv})) classes |= Bit(kClassDate);
    if (ViewStartsWithAnyNoCase(text, {L"DT#"sv, L"LDT#"sv, L"DATE_AND_TIME#"sv, L"LDATE_AND_TIME#"sv}))
      classes |= Bit(kClassDateTime);
    if (ViewStartsWithAnyNoCase(text, {L"TOD#"sv, L"LTOD#"sv, L"TIME_OF_DAY#"sv, L"LTIME_OF_DAY#"sv}))
      classes |= Bit(kClassTimeOfDay);
  }
  return classes;
}

// ---------------------------------------------------------------------------
// Callbacks

CStateParser* CPPlcSTExpression::GetStateParser(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if ((t == STTable::SimpleAssign) || (t == STTable::OutAssign)) {
    // One parameter is read at a time: the handler is reused, each time reset.
    if (m_pParamHandler)
      m_pParamHandler->Reset();
    else
      m_pParamHandler = std::make_unique<CPPlcSTAssign>(nullptr);
    return m_pParamHandler.get();
  }
  if ((t == STTable::Instance)) {
    // Made on first use. A handler that created its own instance handler in the constructor would
    // go on creating handlers without end.
    if (!m_pInstanceHandler) m_pInstanceHandler = std::make_unique<CPPlcSTExpression>();
    if (m_calls.empty()) {
      ProgramError("PPlcSTCode", __LINE__, L"call instance outside a call");
      m_pInstanceHandler->SetTarget(nullptr);
    } else {
      // The instance is collected in the name list of the innermost call and so stays out of this
      // handler's own target, where the arguments go.
      m_pInstanceHandler->SetEmptyTarget(m_calls.back().names.get());
      // Looking ahead shows whether the tokens can form a call of this kind at all. If not, the
      // instance handler refuses its elements, and the attempt ends without reading the name as an
      // expression first.
      m_pInstanceHandler->m_bRefuseInstance =
          Engine() && !CallCanMatch(Engine()->GetTableStartIndex(), m_calls.back().formal);
    }
    return m_pInstanceHandler.get();
  }
  return this;
}

void CPPlcSTExpression::InitState(const wchar_t* table) {
  const STTable t = STTableOf(table);
  // Pushed first: TabEnd and TabFailure pop it whatever happens here.
  if (table && HasMark(static_cast<int>(t))) PushMark();
  // The stacks are kept in step even without a target: TabEnd, TabFailure
  // and TabReturn pop them.
  if (!m_pTarget) ProgramError("PPlcSTCode", __LINE__, L"expression without a target list");
  if ((t == STTable::Expression)) {
    // Parentheses are balanced within each expression by itself. If the outer depth is 1, it is
    // put aside, the inner expression starts at 0 and has to come back to 0, and then the 1 is
    // restored.
    m_depths.push_back(m_nDepth);
    m_nDepth = 0;
  } else if ((t == STTable::FuncCall) || (t == STTable::FuncCallNom)) {
    CallState call;
    // The state stays on the stack until TabReturn, which runs for success and failure alike.
    // TabEnd and TabFailure can therefore still reach it.
    call.names = std::make_unique<CPlcSTObjList>(false);
    call.params = std::make_unique<CPlcSTObjList>(false);
    call.formal = (t == STTable::FuncCallNom);
    m_calls.push_back(std::move(call));
    // The top of m_lists says what a comma separates. In "f(a[1,2],3)" the first comma finds Index
    // on top and counts for the array; by the second the array has been popped and Call is on top.
    m_lists.push_back(ListKind::Call);
  } else if ((t == STTable::ArrBase)) {
    ArrayState array;
    // Elements appended from here on belong to the indexes; CompleteArray counts them from this
    // size.
    array.indexStart = m_pTarget ? m_pTarget->GetCount() : 0;
    m_arrays.push_back(array);
    m_lists.push_back(ListKind::Index);
  } else if ((t == STTable::FuncOperator)) {
    m_lists.push_back(ListKind::OperatorCall);
  } else if ((t == STTable::ExpConstNoSign)) {
    // Keeps the prefix of an earlier literal from being joined to this one.
    m_strRealPrefix.Empty();
  } else if ((t == STTable::ExpUnary)) {
    // The unary operator of this level, none until stOperUnary matches.
    m_unary.push_back(Op::stOpNone);
  }
}

// Hears the fixed tokens and keywords the grammar compares, whereas StateElem gets the tokens with
// free text. Comparisons that did not match are ignored, or a bracket that was merely tried would
// be counted.
void CPPlcSTExpression::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG) {
  if (!matched) return;
  // Every text below but NOT is one character long: told by that character.
  const int length = text.GetLength();
  if (length == 3) {
    if (text == L"NOT") m_pendingUnary = Op::stOpNot;
    return;
  }
  if (length != 1) return;
  switch (text[0]) {
    case L'(': ++m_nDepth; break;
    case L')': --m_nDepth; break;
    // The sign is only noted here. It takes effect when stOperUnary ends and stores it in the slot
    // of its level.
    case L'-': m_pendingUnary = Op::stOpNeg; break;
    case L'?': m_pendingUnary = Op::stOpAdr; break;
    case L',':
      // A comma outside a call, operator call or array access has nothing to count.
      if (m_lists.empty()) return;
      switch (m_lists.back()) {
        case ListKind::Index:
          if (!m_arrays.empty()) ++m_arrays.back().indexCount;
          break;
        case ListKind::Call:
          if (!m_calls.empty()) ++m_calls.back().argCount;
          break;
        case ListKind::OperatorCall:
          break;  // counted by stFuncOperatorComma
      }
      break;
    case L']':
      // The end moves on with each closing bracket, so after "a[1].b[2]" it is the end of the
      // second one. A path that follows moves it once more in StateElem.
      if (!m_arrays.empty()) m_arrays.back().endOffset = CurrentPosition().m_nEnd;
      break;
    default: break;
  }
}

// True when the current token begins exactly where the last part ended, on the same line. It keeps
// "1.5E - 3" with blanks from being joined into one number.
bool CPPlcSTExpression::Adjacent() const {
  const CSourceRef here = CurrentPosition();
  return here.m_nLine == m_nLastPartLine && here.m_nStart == m_nLastPartEnd;
}

void CPPlcSTExpression::SetLastPart() {
  const CSourceRef here = CurrentPosition();
  m_nLastPartLine = here.m_nLine;
  m_nLastPartEnd = here.m_nEnd;
}

// Puts a real with exponent together from the pieces the tokenizer cut it into. "REAL#-1.5E-3"
// arrives as "REAL#", "-", "1.5E", "-", "3": the prefix grows to "REAL#-", the mantissa makes
// "REAL#-1.5E", the sign adds "-", and the exponent completes the operand. Each piece calls
// SetLastPart so that Adjacent can test the next one.
bool CPPlcSTExpression::StateReal(const CString& text, int id) {
  switch (id) {
    case ST_ELEM_REAL_PREFIX_SIGN:
      if (!IsSign(text) || !Adjacent()) return false;
      m_strRealPrefix += text;
      SetLastPart();
      return true;
    case ST_ELEM_REAL_MANTISSA: {
      m_strRealText.Empty();
      const bool hasPrefix = !m_strRealPrefix.IsEmpty();
      // The first piece has nothing to touch, so adjacency counts only after a prefix or sign.
      if (hasPrefix && !Adjacent()) return false;
      CString number = text;
      CString prefix = m_strRealPrefix;
      const int hash = text.Find(L'#');
      if (hash >= 0) {
        // A second prefix is refused, and so is a token that ends at its "#" and has no number
        // behind it.
        if (hasPrefix || hash == text.GetLength() - 1) return false;
        prefix = text.Left(hash + 1);
        number = text.Mid(hash + 1);
      }
      if (number.IsEmpty()) return false;
      const wchar_t last = number[number.GetLength() - 1];
      // A number without exponent is no business of this row; it is refused here and left to the
      // operand row.
      if (last != L'e' && last != L'E') return false;
      // The letter is taken off so that the rest can be checked as a plain decimal, and is written
      // back as a capital: "1.5e" becomes "1.5E".
      number.Truncate(number.GetLength() - 1);
      if (!IsDecimalReal(number)) return false;
      m_strRealPrefix = prefix;
      m_strRealText = prefix + number + L"E";
      SetLastPart();
      return true;
    }
    case ST_ELEM_REAL_EXP_SIGN:
      if (!IsSign(text) || !Adjacent()) return false;
      m_strRealText += text;
      SetLastPart();
      return true;
    case ST_ELEM_REAL_EXPONENT:
      if (!IsDecimalInteger(text) || !Adjacent()) return false;
      // The element gets the position of the exponent, the last piece of the literal.
      AppendOperand(m_strRealText + text, CurrentPosition());
      return true;
    default:
      return false;
  }
}

// Decides whether a token fits the element row with this id and stores what it contributes. False
// makes the row fail, so a refusal has to come before anything is stored that a later attempt
// would read.
bool CPPlcSTExpression::StateElem(const wchar_t* rawText, int id) {
  // Set by GetStateParser when no call can follow the name; each row then fails at once.
  if (m_bRefuseInstance) return false;
  switch (id) {
    case ST_ELEM_MULDIV:
    case ST_ELEM_ADDSUB:
    case ST_ELEM_COMPARE:
    case ST_ELEM_EQUAL: {
      // The operators without a copy of the token's text.
      struct Entry {
        int slot;
        const wchar_t* text;
        Op type;
      };
      static const Entry kOps[] = {
          {ST_ELEM_MULDIV, L"*", Op::stOpMul},  {ST_ELEM_MULDIV, L"/", Op::stOpDiv},
          {ST_ELEM_ADDSUB, L"+", Op::stOpAdd},  {ST_ELEM_ADDSUB, L"-", Op::stOpSub},
          {ST_ELEM_COMPARE, L">", Op::stOpGt},  {ST_ELEM_COMPARE, L"<", Op::stOpLt},
          {ST_ELEM_COMPARE, L"<=", Op::stOpLe}, {ST_ELEM_COMPARE, L">=", Op::stOpGe},
          {ST_ELEM_EQUAL, L"=", Op::stOpEq},    {ST_ELEM_EQUAL, L"<>", Op::stOpNe},
      };
      for (const Entry& e : kOps) {
        if (e.slot == id && std::wcscmp(rawText, e.text) == 0) {
          // Kept on the stack while the right operand is read, and appended by TabEnd. In "a - b *
          // c" the "-" waits below the "*", which is taken off first.
          m_operators.push_back({e.type, CurrentPosition()});
          return true;
        }
      }
      return false;
    }
    default:
      break;
  }
  CString text(rawText);
  switch (id) {
    case ST_ELEM_FUNC_OPERATOR: {
      struct Entry {
        const wchar_t* name;
        Op type;
      };
      static const Entry kOps[] = {{L"ADD", Op::stOpAdd}, {L"SUB", Op::stOpSub}, {L"MUL", Op::stOpMul},
                                   {L"DIV", Op::stOpDiv}, {L"GT", Op::stOpGt},   {L"LT", Op::stOpLt},
                                   {L"LE", Op::stOpLe},   {L"GE", Op::stOpGe},   {L"EQ", Op::stOpEq},
                                   {L"NE", Op::stOpNe}};
      const CPlcIdent name(text);
      for (const Entry& e : kOps) {
        if (name == e.name) {
          // Stays on the stack for the whole operator call: commas read it to repeat the operator,
          // and the closing parenthesis removes it.
          m_operators.push_back({e.type, CurrentPosition()});
          return true;
        }
      }
      return false;
    }
    case ST_ELEM_ARRAY_NAME: {
      if (text.Find(L'%') >= 0) return false;
      if (EndsWithMemberDot(text)) {
        RefuseMemberDot(text, CurrentPosition());
        return false;
      }
      if (m_arrays.empty()) {
        ProgramError("PPlcSTCode", __LINE__, L"array name outside an array access");
        return false;
      }
      ArrayState& array = m_arrays.back();
      array.name = text;
      array.namePos = CurrentPosition();
      // The span starts as that of the name alone. Closing brackets and a trailing path extend its
      // end, so that the finished element covers the whole access.
      array.beginOffset = array.namePos.m_nStart;
      array.endOffset = array.namePos.m_nEnd;
      return true;
    }
    case ST_ELEM_OPERAND: {
      // The usual operand is recognised without further work. The two built-in names are compared
      // only when the text begins with an underscore.
      const bool plain = !PartedLiteralStatus(text) && !EndsWithMemberDot(text) &&
                         (text.str().empty() || text.str()[0] != L'_' ||
                          (text.CompareNoCase(L"__LINE__") != 0 && text.CompareNoCase(L"__POU__") != 0));
      if (plain) {
        // The token's text itself: this copy of it becomes the element's.
        AppendOperandHere(std::move(text));
        return true;
      }
      const CSourceRef position = CurrentPosition();
      if (const int status = PartedLiteralStatus(text)) {
        // The parts the literal's rows read before they gave up follow the
        // token: the message names the literal as far as it was written.
        const CString literal = StringStartsWith(m_strLiteral.GetString(), text.GetString()) ? m_strLiteral : text;
        // If the token is "D#2024" and the date rows got as far as "D#2024-5" before failing, the
        // message names "D#2024-5" instead of the first piece.
        if (CMsgParser* sink = Sink()) sink->SetMessage(status, position, literal.GetString(), true);
        return false;
      }
      if (EndsWithMemberDot(text)) {
        RefuseMemberDot(text, position);
        return false;
      }
      // __LINE__ or __POU__: the text it stands for.
      CString operand = text;
      if (text.CompareNoCase(L"__LINE__") == 0) {
        // Positions count lines from zero, so a token with m_nLine 4 gives "5".
        operand.Format(L"%d", static_cast<int>(position.m_nLine) + 1);
      } else if (text.CompareNoCase(L"__POU__") == 0) {
        // The unit is the object ParseCode handed to the engine. Without one the name stays in the
        // list as it was written.
        const CPlcObject* unit = Engine() ? Engine()->GetUserObject() : nullptr;
        if (unit) {
          const CPlcObject* owner = unit->GetOwner();
          // A method is named with its owner, as in 'Pump.Start', and another unit by its own
          // name. The quotes make the operand a string literal.
          if (unit->GetObjectType() == PLCOBJ_METHOD && owner)
            operand.Format(L"'%s.%s'", owner->GetName().GetString(), unit->GetName().GetString());
          else
            operand.Format(L"'%s'", unit->GetName().GetString());
        }
      }
      AppendOperand(operand, position);
      return true;
    }
    case ST_ELEM_MEMBER_INDEXED:
      if (!StringStartsWith(text.GetString(), L".") || m_arrays.empty()) return false;
      if (text.str().back() == L'.') {
        RefuseMemberDot(text, CurrentPosition());
        return false;
      }
      m_arrays.back().member = text;
      // Remembers how many indexes came before this member. When its brackets close, TabEnd uses
      // the number to tell the new indexes from the earlier ones.
      m_arrays.back().memberStart = m_arrays.back().indexCount;
      return true;
    case ST_ELEM_MEMBER_PATH:
      if (m_arrays.empty()) return false;
      if (!StringStartsWith(text.GetString(), L".") && !StringStartsWith(text.GetString(), L"^.")) return false;
      if (text.str().back() == L'.') {
        RefuseMemberDot(text, CurrentPosition());
        return false;
      }
      // What follows the last bracket, such as ".x" or "^.x". CompleteArray puts it at the end of
      // the access.
      m_arrays.back().trailing = text;
      m_arrays.back().endOffset = CurrentPosition().m_nEnd;
      return true;
    case ST_ELEM_REAL_MANTISSA:
    case ST_ELEM_REAL_PREFIX_SIGN:
    case ST_ELEM_REAL_EXP_SIGN:
    case ST_ELEM_REAL_EXPONENT:
      return StateReal(text, id);
    case ST_ELEM_SIGNED_INTEGER:
      if (!IsDecimalInteger(text)) return false;
      AppendOperand(text, CurrentPosition());
      return true;
    // Nothing is stored here; the end of stArrBaseRef notes the caret on the array.
    case ST_ELEM_CARET:
      return text == L"^";
    case ST_ELEM_REAL_PREFIX:
      m_strRealPrefix.Empty();
      if (!IsTypedConstantPrefix(text)) return false;
      // Starts the literal anew. The text also serves the operand row, which compares it with the
      // token when a literal could not be read.
      m_strLiteral = text;
      m_strRealPrefix = text;
      SetLastPart();
      return true;
    case ST_ELEM_CAST_PREFIX:
      if (!IsTypedConstantPrefix(text)) return false;
      m_strLiteral = text;
      return true;
    // Finishes a cast: "INT#", "-" and "5" have been joined in m_strLiteral and become the one
    // operand "INT#-5".
    case ST_ELEM_CAST_VALUE:
      m_strLiteral += text;
      AppendOperand(m_strLiteral, CurrentPosition());
      return true;
    case ST_ELEM_CAST_SIGN:
      if (!IsSign(text)) return false;
      m_strLiteral += text;
      return true;
    case ST_ELEM_DATE_PREFIX:
      // Here the token holds the prefix and the first number, as in "D#2024", so only its
      // beginning is compared, unlike the typed prefixes above.
      if (!StartsWithAnyNoCase(text, {L"DATE#", L"LDATE#", L"D#", L"LD#"})) return false;
      m_strLiteral = text;
      return true;
    case ST_ELEM_DT_PREFIX:
      if (!StartsWithAnyNoCase(text, {L"DT#", L"LDT#", L"DATE_AND_TIME#", L"LDATE_AND_TIME#"})) return false;
      m_strLiteral = text;
      return true;
    case ST_ELEM_TOD_PREFIX:
      if (!StartsWithAnyNoCase(text, {L"TOD#", L"LTOD#", L"TIME_OF_DAY#", L"LTIME_OF_DAY#"})) return false;
      m_strLiteral = text;
      return true;
    case ST_ELEM_DATE_MONTH:
    case ST_ELEM_DT_MONTH:
    case ST_ELEM_DT_DAY:
    case ST_ELEM_DT_HOUR:
      // The separator was read as a token of its own and has to be put back: "D#2024" and "5" give
      // "D#2024-5".
      m_strLiteral += L"-";
      m_strLiteral += text;
      return true;
    case ST_ELEM_MINUTES:
      m_strLiteral += L":";
      m_strLiteral += text;
      return true;
    case ST_ELEM_DATE_DAY:
      m_strLiteral += L"-";
      m_strLiteral += text;
      // The day is the last part of a plain date, so the operand is appended here. In a date with
      // time the day has its own id and the text goes on to hours, minutes and seconds.
      AppendOperand(m_strLiteral, CurrentPosition());
      return true;
    case ST_ELEM_SECONDS:
      m_strLiteral += L":";
      m_strLiteral += text;
      AppendOperand(m_strLiteral, CurrentPosition());
      return true;
    default:
      return false;
  }
}

// Runs when the rows of a table have matched and can still refuse it by returning false. In that
// case the mark is kept, because TabFailure needs it to undo the table. The stacks that TabReturn
// pops are left alone here.
bool CPPlcSTExpression::TabEnd(const wchar_t* table) {
  const STTable t = STTableOf(table);
  bool ok = true;
  if ((t == STTable::OperMulDiv) || (t == STTable::OperAddSub) || (t == STTable::OperCompar) ||
      (t == STTable::OperEqual)) {
    if (m_operators.empty()) {
      ProgramError("PPlcSTCode", __LINE__, L"operator table without its operator");
      ok = false;
    } else {
      // The right operand has been appended by now, so the operator goes behind it. It leaves the
      // stack, and the operator of the level around it is on top again.
      const PendingOperator op = m_operators.back();
      m_operators.pop_back();
      AppendOperator(op.type, op.position);
    }
  } else if ((t == STTable::OperPower)) {
    // This and the four below begin with a fixed token or keyword and push nothing in StateElem,
    // so the type follows from the table and the position from its start.
    AppendOperator(Op::stOpPow, TableStartPosition());
  } else if ((t == STTable::OperMod)) {
    AppendOperator(Op::stOpMod, TableStartPosition());
  } else if ((t == STTable::OperAnd)) {
    AppendOperator(Op::stOpAnd, TableStartPosition());
  } else if ((t == STTable::OperXor)) {
    AppendOperator(Op::stOpXor, TableStartPosition());
  } else if ((t == STTable::OperOr)) {
    AppendOperator(Op::stOpOr, TableStartPosition());
  } else if ((t == STTable::OperUnary)) {
    if (m_unary.empty())
      m_unary.push_back(m_pendingUnary);
    else
      m_unary.back() = m_pendingUnary;
  } else if ((t == STTable::ExpUnary)) {
    const Op unary = m_unary.empty() ? Op::stOpNone : m_unary.back();
    if (!m_unary.empty()) m_unary.pop_back();
    // The operator comes after its operand: "-a" becomes a, then the negation. The position is the
    // start of the table, where the operator was written.
    if (unary != Op::stOpNone) AppendOperator(unary, TableStartPosition());
  } else if ((t == STTable::Expression)) {
    if (m_nDepth == 0) {
      // Balanced: the depth of the expression around this one comes back.
      m_nDepth = m_depths.empty() ? 0 : m_depths.back();
      if (!m_depths.empty()) m_depths.pop_back();
    } else {
      // The depth is not popped on this way out; TabFailure does that. The lock keeps this message
      // when the expressions further out fail in turn.
      SetCode(ST_ERR_PARENTHESES, true);
      return false;
    }
  } else if ((t == STTable::ArrNextDef)) {
    if (m_arrays.empty()) {
      ProgramError("PPlcSTCode", __LINE__, L"member index outside an array access");
      ok = false;
    } else {
      ArrayState& a = m_arrays.back();
      // Counts the first index of the member's brackets. Its commas have been counted already.
      ++a.indexCount;
      if (a.pattern.IsEmpty()) {
        // Builds a template with one "%s" per index and a "|" between the pieces. For
        // "a[1,2].b[3]" memberStart is 2 and indexCount 3, which gives "[%s|,%s]|.b[%s]".
        // CompleteArray later puts the name in front and cuts it at the "|" into three pieces.
        a.pattern = L"[%s";
        for (int i = 1; i < a.memberStart; ++i) a.pattern += L"|,%s";
        a.pattern += L"]|";
      } else {
        // A further member: the part built so far is complete and only needs a cut before the new
        // piece.
        a.pattern += L"|";
      }
      a.pattern += a.member;
      a.pattern += L"[%s";
      // For "a[1].b[2,3]" memberStart is 1 and indexCount 3, so the loop runs once and adds the
      // second placeholder of the member.
      for (int i = a.memberStart + 1; i < a.indexCount; ++i) a.pattern += L"|,%s";
      a.pattern += L"]";
    }
  } else if ((t == STTable::OSizeof)) {
    CPlcSTExprElement* last = m_pTarget ? CPlcSTExprElement::FromObject(m_pTarget->GetTail()) : nullptr;
    if (!last) {
      ProgramError("PPlcSTCode", __LINE__, L"SIZEOF without an operand");
      ok = false;
    } else {
      // SIZEOF has no operator element. The operand read last is renamed, so that SIZEOF(x) leaves
      // the single operand "SIZE#x".
      last->text = CString(L"SIZE#") + last->text;
    }
  } else if ((t == STTable::FuncCall)) {
    ok = !m_calls.empty() && CompletePositionalCall(m_calls.back());
  } else if ((t == STTable::FuncCallNom)) {
    ok = !m_calls.empty() && CompleteFormalCall(m_calls.back());
  } else if ((t == STTable::ArrBaseRef)) {
    if (!m_arrays.empty()) m_arrays.back().caret = L"^";
  } else if ((t == STTable::FuncOperatorParenOpen)) {
    // Operator calls nest, so each opening parenthesis starts a count of its own.
    m_opCalls.push_back(OperatorCall{});
  } else if ((t == STTable::FuncOperatorComma)) {
    if (m_opCalls.empty() || m_operators.empty()) {
      ProgramError("PPlcSTCode", __LINE__, L"operator call comma outside an operator call");
      ok = false;
    } else {
      OperatorCall& call = m_opCalls.back();
      // An operator joins two operands, so the first comma adds none. ADD(a, b, c) gets one
      // operator from the second comma and one from the closing parenthesis, two for its three
      // operands.
      if (call.firstComma)
        call.firstComma = false;
      else
        AppendOperator(m_operators.back().type, m_operators.back().position);
      ++call.argCount;
    }
  } else if ((t == STTable::FuncOperatorParenClose)) {
    if (m_opCalls.empty() || m_operators.empty()) {
      ProgramError("PPlcSTCode", __LINE__, L"operator call without its operator");
      ok = false;
    } else {
      // Taken by value because the entry is removed before it is used; the same holds for the
      // operator below.
      const OperatorCall call = m_opCalls.back();
      m_opCalls.pop_back();
      const PendingOperator op = m_operators.back();
      m_operators.pop_back();
      int code = 0;
      // Comparisons take exactly two arguments, so GT(a, b, c) is refused, and arithmetic takes
      // two or more, so ADD(a) is. Both tests rely on the order of the enumerators: what lies
      // between stOpLt and stOpNe, and between stOpAdd and stOpDiv, has to be of that kind.
      if (op.type >= Op::stOpLt && op.type <= Op::stOpNe) {
        if (call.argCount != 2) code = ST_ERR_COMPARE_ARGS;
      } else if (op.type >= Op::stOpAdd && op.type <= Op::stOpDiv) {
        if (call.argCount < 2) code = ST_ERR_ARITH_ARGS;
      }
      if (code != 0) {
        // The table is committed: the parse ends here, and this message
        // stays the one reported.
        SetMessageHere(code, CPlcSTExprElement::OpTypeToILString(op.type), true);
        ok = false;
      } else {
        AppendOperator(op.type, op.position);
      }
    }
  }
  // The table stands, so its mark is dropped without cutting anything back.
  if (ok && table && HasMark(static_cast<int>(t))) PopMark(false);
  return ok;
}

// Undoes a table that did not match, so that the next alternative starts from the state this one
// found. Calls and arrays stay on their stacks, because TabReturn still follows.
void CPPlcSTExpression::TabFailure(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if ((t == STTable::Expression)) {
    // Set without a lock, so it gives way to a more exact message that was locked before.
    SetCode(ST_ERR_EXPRESSION, false);
    if (m_pTarget) m_pTarget->RemoveAll();
    m_nDepth = m_depths.empty() ? 0 : m_depths.back();
    if (!m_depths.empty()) m_depths.pop_back();
    // This table has no mark; going on to PopMark would not apply to it.
    return;
  }
  if ((t == STTable::ExpUnary)) {
    // Removes the placeholder of this level, as the successful end would have done.
    if (!m_unary.empty()) m_unary.pop_back();
  } else if ((t == STTable::OAdr) || (t == STTable::ORef) || (t == STTable::OSizeof)) {
    // These tables are committed once their keyword matched: their failure
    // ends the parse, and their message stays the one reported instead of
    // the 1288 of the expressions the abandoned parse closes.
    SetCode((t == STTable::OAdr) ? ST_ERR_ADR : (t == STTable::ORef) ? ST_ERR_REF : ST_ERR_SIZEOF, true);
  } else if ((t == STTable::FuncCall) || (t == STTable::FuncCallNom)) {
    if (m_calls.empty() || !m_calls.back().names)
      ProgramError("PPlcSTCode", __LINE__, L"failed call without a name list");
    else
      FreeCall(m_calls.back());
  }
  // Comes last and cuts the list, the operators, the operator calls and the depth back to the
  // start of the table.
  if (table && HasMark(static_cast<int>(t))) PopMark(true);
}

// Runs after a table has ended or failed and cleans up what both outcomes have in common. Results
// that have to wait until the table is completely done are delivered here too.
void CPPlcSTExpression::TabReturn(const wchar_t* table, bool ok) {
  const STTable t = STTableOf(table);
  if ((t == STTable::FuncCall) || (t == STTable::FuncCallNom)) {
    if (!m_calls.empty()) m_calls.pop_back();
    if (!m_lists.empty()) m_lists.pop_back();
  } else if ((t == STTable::FuncOperator)) {
    if (!m_lists.empty()) m_lists.pop_back();
  } else if ((t == STTable::OAdr) || (t == STTable::ORef)) {
    if (ok) {
      const bool adr = (t == STTable::OAdr);
      // The operand is in the list by now, so the operator follows it. The text tells ADR from the
      // address operator written as a single character.
      AppendOperator(adr ? Op::stOpAdr : Op::stOpRef, CurrentPosition(), adr ? L"ADR" : L"REF");
    }
  } else if ((t == STTable::SimpleAssign) || (t == STTable::OutAssign)) {
    // The finished parameter passes from the handler to the innermost call and waits there until
    // CompleteFormalCall sorts it.
    if (ok && m_pParamHandler) {
      if (m_calls.empty() || !m_calls.back().params)
        ProgramError("PPlcSTCode", __LINE__, L"parameter outside a call");
      else
        m_calls.back().params->AddTail(m_pParamHandler->TakeFinished());
    }
    // Drops what a failed parameter left behind and releases the expression handler's hold on its
    // lists.
    if (m_pParamHandler) m_pParamHandler->Reset();
  } else if ((t == STTable::ArrBase)) {
    if (!m_arrays.empty()) {
      // Done before the pop, since the array state is used by reference.
      if (ok) CompleteArray(m_arrays.back());
      m_arrays.pop_back();
    }
    if (!m_lists.empty()) m_lists.pop_back();
  } else if ((t == STTable::Instance)) {
    if (m_pInstanceHandler) {
      // The handler outlives the call, whose name list is deleted when the call is popped. Without
      // this it would keep pointing at that list.
      m_pInstanceHandler->SetTarget(nullptr);
      m_pInstanceHandler->m_bRefuseInstance = false;
    }
  }
}

// ---------------------------------------------------------------------------
// Array accesses

bool CPPlcSTExpression::IsInOutVariable(const CString& path) const {
  CPPlcSTRoot* root = Root();
  CPlcModuleSymbols* symbols = root ? root->GetModuleSymbols() : nullptr;
  if (!symbols) {
    ProgramError("PPlcSTCode", __LINE__, L"array index without module symbols");
    return false;
  }
  // Only the part before the first dot decides: for "s.x" it is the variable "s" whose class
  // counts.
  const int dot = path.Find(L'.');
  const CString head = dot >= 0 ? path.Left(dot) : path;
  if (head.IsEmpty()) return false;
  int error = 0;
  CPlcObject* found = symbols->ResolveObjectPath(head.GetString(), nullptr, nullptr, &error);
  const CPlcVar* var = CPlcObject::GetAsVar(static_cast<const CPlcObject*>(found));
  return var && var->GetClass() == CLASSVAR_INOUT;
}

// Replaces the loose index elements of an access by its final form. Simple indexes are written
// into the text of a single operand. If an index has to be computed, its elements stay in the list
// and an array base element follows them.
void CPPlcSTExpression::CompleteArray(ArrayState& a) {
  if (!m_pTarget) return;
  const int k = a.indexCount;
  // The number of elements appended since the access began. "a[i,j]" has two for k = 2, while
  // "a[i+1]" has three, i, 1 and +, for k = 1.
  const int n = m_pTarget->GetCount() - a.indexStart;
  if (k < 1 || n < k) {
    ProgramError("PPlcSTCode", __LINE__, L"array access with fewer index elements than indexes");
    return;
  }
  // The index elements are the last n of the list: reached from its end, so
  // that long expressions with many accesses stay linear.
  std::vector<CPlcSTExprElement*> indexes;
  indexes.reserve(static_cast<std::size_t>(n));
  auto it = m_pTarget->end();
  for (int i = 0; i < n; ++i) --it;
  for (; it != m_pTarget->end(); ++it) {
    CPlcSTExprElement* element = CPlcSTExprElement::FromObject(*it);
    if (!element) {
      ProgramError("PPlcSTCode", __LINE__, L"array index that is no expression element");
      return;
    }
    indexes.push_back(element);
  }

  // More elements than indexes means that at least one index holds an operator or a call.
  bool computed = n > k;
  // Looks for single elements that still count as computed. The flag sticks: the element that sets
  // it and those behind it get bUseTemp, those before it keep false.
  for (CPlcSTExprElement* e : indexes) {
    if (!computed) {
      const CString& t = e->text;
      const int dot = t.Find(L'.', 1);
      // A nested access is one element by now: in "a[b[1]]" the inner one has become "b[1]", which
      // the bracket gives away.
      if (t.Find(L'[') >= 0) {
        // The index is itself an access to an array.
        computed = true;
      } else if (dot >= 1 && (t.Find(L'^', 1) >= 1 || t.Find(L'@') >= 0)) {
        // A path with a dot that goes through a caret or contains "@" also counts as computed.
        computed = true;
      } else if (e->elemType == stElemOperand && IsInOutVariable(t)) {
        computed = true;
      }
    }
    e->bUseTemp = computed;
  }

  // No member with brackets was read, so the template has not been built yet. Two indexes give
  // "[%s|,%s]".
  if (a.pattern.IsEmpty()) {
    a.pattern = L"[%s";
    for (int i = 1; i < k; ++i) a.pattern += L"|,%s";
    a.pattern += L"]";
  }
  // The parts in the order they were written: "a", "[%s]", "^" and ".x" give "a[%s]^.x".
  const CString access = a.name + a.pattern + a.caret + a.trailing;
  CSourceRef position = a.namePos;
  position.m_nStart = a.beginOffset;
  position.m_nEnd = a.endOffset;

  if (computed) {
    // "a[i+1]" ends up as i, 1, + and a base element with the text "a[%s]". The count tells how
    // many index values belong to it.
    auto* base = new CPlcSTExprElement();
    base->elemType = stElemArrayBase;
    base->text = access;
    base->nCount = k;
    base->sourceRef = position;
    m_pTarget->AddTail(base);
    return;
  }
  // Cutting "a[%s|,%s]" at the bars gives "a[%s" and ",%s]", one piece per index. A different
  // number would put values in the wrong places, so it is reported and the list left as it is.
  CTokString pieces(access.GetString(), L"|");
  if (pieces.NumToks() != k) {
    ProgramError("PPlcSTCode", __LINE__, L"array pattern does not match its indexes");
    return;
  }
  CString joined;
  // Each piece takes the text of its own index: with i and j the result is "a[i,j]". This has to
  // come before the removal below, which takes away the elements holding the texts.
  for (int i = 0; i < k; ++i) joined += FillPiece(pieces[i], indexes[static_cast<std::size_t>(i)]->text);
  // All but the first index element go. The first is kept and becomes the operand for the whole
  // access.
  for (int i = 1; i < k; ++i) m_pTarget->RemoveTail();
  CPlcSTExprElement* first = indexes.front();
  first->text = joined;
  first->sourceRef = position;
  first->bUseTemp = false;
}

// ---------------------------------------------------------------------------
// Calls

bool CPPlcSTExpression::CallCanMatch(int first, bool formal) const {
  using namespace std::string_view_literals;
  const CParser* tokens = Engine() ? Engine()->GetParser() : nullptr;
  // Without tokens nothing can be ruled out.
  if (!tokens) return true;
  const int n = tokens->GetTokenCount();
  // The texts compared are one or two characters long: compared in place.
  auto is = [tokens](int i, std::wstring_view text) { return tokens->GetToken(i).view() == text; };
  // Passes a bracket group that opens at i; the index after it, or -1.
  auto skipGroup = [&](int i) {
    // Round and square brackets share one depth, as the scan only needs the end of the group. A
    // group that is never closed gives -1, which ends the loop below and leads to false.
    int depth = 0;
    for (; i < n; ++i) {
      if (is(i, L"("sv) || is(i, L"["sv)) {
        ++depth;
      } else if (is(i, L")"sv) || is(i, L"]"sv)) {
        if (--depth == 0) return i + 1;
      }
    }
    return -1;
  };
  int i = first + 1;  // after the instance name
  if (i <= 0 || i >= n) return false;
  // Most names are followed by an operator or a separator: only "(", "[",
  // "^" and a member (".", "^.") lead on to a call.
  const std::wstring_view after = tokens->GetToken(i).view();
  // Decides for a name in an ordinary expression after a look at one character, before the longer
  // scan starts.
  if (after.empty() || (after[0] != L'(' && after[0] != L'[' && after[0] != L'^' && after[0] != L'.')) return false;
  // Steps over what may stand between the name and its parenthesis: in "a[1]^.run(" it passes the
  // index group and the member and stops at "(".
  while (i > 0 && i < n) {
    if (is(i, L"["sv)) {
      i = skipGroup(i);
    } else if (is(i, L"^"sv) || tokens->GetToken(i).view().starts_with(L".") ||
               tokens->GetToken(i).view().starts_with(L"^.")) {
      ++i;
    } else {
      break;
    }
  }
  if (i <= 0 || i >= n || !is(i, L"("sv)) return false;
  if (!formal) return true;
  // An empty pair of parentheses is accepted as a formal call as well.
  if (i + 1 < n && is(i + 1, L")"sv)) return true;
  // Looks for ":=" or "=>" directly inside the parentheses of this call. "f(a := 1)" has it at
  // depth 1 and is formal. In "f(g(x := 1))" it stands at depth 2 and is passed over, so the scan
  // reaches the end of the call and answers false.
  int depth = 0;
  for (int j = i; j < n; ++j) {
    if (is(j, L"("sv) || is(j, L"["sv)) {
      ++depth;
    } else if (is(j, L")"sv) || is(j, L"]"sv)) {
      if (--depth == 0) return false;
    } else if (depth == 1 && (is(j, L":="sv) || is(j, L"=>"sv))) {
      return true;
    }
  }
  return false;
}

// Empties both lists but leaves them and the call in place. It may run more than once for a call;
// TabReturn removes the entry.
void CPPlcSTExpression::FreeCall(CallState& call) {
  if (call.names) call.names->RemoveAll();
  if (call.params) call.params->RemoveAll();
}

// Finds the function that the name read by the instance handler stands for. Null means that the
// call has to fail; name is set as soon as a name element exists. A result other than null also
// guarantees callers that the name list has a first element.
CPlcFunction* CPPlcSTExpression::ResolveCallee(CallState& call, CString& name) const {
  const CPlcSTExprElement* first = call.names ? CPlcSTExprElement::FromObject(call.names->GetHead()) : nullptr;
  if (!first) {
    ProgramError("PPlcSTCode", __LINE__, L"call without a called name");
    return nullptr;
  }
  name = first->text;
  CPPlcSTRoot* root = Root();
  CPlcModuleSymbols* symbols = root ? root->GetModuleSymbols() : nullptr;
  if (!symbols) {
    ProgramError("PPlcSTCode", __LINE__, L"call without module symbols");
    return nullptr;
  }
  int error = 0;
  CPlcObject* found = symbols->ResolveObjectPath(name.GetString(), nullptr, nullptr, &error);
  // The same error variable serves both look-ups, so the message below can go by a failure of
  // either.
  CPlcObject* base = found ? symbols->GetBaseObject(found, &error) : nullptr;
  if (base) {
    const enuPLCObjType kind = base->GetObjectType();
    // The cast below is only made for these three kinds.
    if (kind == PLCOBJ_FUNCTION || kind == PLCOBJ_METHOD || kind == PLCOBJ_METHODPROTOTYPE)
      return static_cast<CPlcFunction*>(base);
  }
  // Trouble with THIS or SUPER gets its own message; everything else is reported as not callable.
  const bool thisSuper = error == SYMPATH_THIS_SUPER || error == SYMPATH_SUPER_NO_BASE || error == SYMPATH_SUPER_UNKNOWN;
  SetMessageHere(thisSuper ? ST_ERR_THIS_SUPER : ST_ERR_NOT_CALLABLE, name.GetString(), true);
  return nullptr;
}

void CPPlcSTExpression::AppendCallElement(const CPlcFunction& callee, const CString& name, int count,
                                          const CSourceRef& position) {
  if (!m_pTarget) return;
  auto* element = new CPlcSTExprElement();
  // The function element follows its arguments, like an operator, and nCount says how many of them
  // it takes. A function without a result gets a type of its own.
  element->elemType = callee.IsVoid() ? stElemVoidFunction : stElemFunction;
  element->text = name;
  element->nCount = count;
  element->sourceRef = position;
  m_pTarget->AddTail(element);
}

// Checks a call whose arguments are in the target already, in the order written, since their
// expressions were appended there directly. What remains is to compare the number with the
// declaration and to append the function element.
bool CPPlcSTExpression::CompletePositionalCall(CallState& call) {
  CString name;
  CPlcFunction* callee = ResolveCallee(call, name);
  if (!callee) {
    FreeCall(call);
    return false;
  }
  // Copied now, because FreeCall empties the list that holds the element.
  const CSourceRef position = CPlcSTExprElement::FromObject(call.names->GetHead())->sourceRef;
  const int n = call.argCount;
  const int nIO = callee->GetInOutVars().GetCount();
  const int nIn = callee->GetInputVars().GetCount();
  const int nOut = callee->GetOutputVars().GetCount();
  const int total = nIO + nIn + nOut;
  auto fail = [&](int code, const CString& token) {
    SetMessageHere(code, token.GetString(), true);
    FreeCall(call);
    return false;
  };
  // With in-out parameters the number has to lie between nIO and the total: 1 in-out, 2 inputs and
  // 1 output allow 1 to 4 arguments.
  if (nIO > 0) {
    if (n < nIO) return fail(ST_ERR_TOO_FEW_INOUTS, name);
    if (n > total) return fail(ST_ERR_TOO_MANY_ARGS, name);
  } else {
    // A function with a variable number of inputs has no upper limit.
    if (n > total && !callee->HasVariableNumberOfInputs()) return fail(ST_ERR_TOO_MANY_ARGS, name);
    // Inputs that were left out need a declared initial value. With three inputs and two arguments
    // the loop looks at index 2 alone; with enough arguments it does not run.
    for (int i = n; i < nIn; ++i) {
      const CPlcVar* var = CPlcObject::GetAsVar(static_cast<const CPlcObject*>(callee->GetInputVars()[i]));
      if (!var) {
        ProgramError("PPlcSTCode", __LINE__, L"input parameter that is no variable");
        FreeCall(call);
        return false;
      }
      if (var->GetFunctionParamInitValue().IsEmpty()) return fail(ST_ERR_NO_DEFAULT, var->GetName().Get());
    }
  }
  // The count is the number of arguments written. Unlike a formal call, values for omitted inputs
  // are not added to the list.
  AppendCallElement(*callee, name, n, position);
  FreeCall(call);
  return true;
}

// Completes a call with named parameters. These were collected as assignments, so their values are
// not in the target yet. They are checked first and then moved over in declaration order, with
// defaults for what is missing, so the result has the same shape as that of a positional call.
bool CPPlcSTExpression::CompleteFormalCall(CallState& call) {
  CString name;
  CPlcFunction* callee = ResolveCallee(call, name);
  if (!callee) {
    FreeCall(call);
    return false;
  }
  const CSourceRef position = CPlcSTExprElement::FromObject(call.names->GetHead())->sourceRef;
  const int n = call.argCount;
  const CPlcObjList& inOuts = callee->GetInOutVars();
  const CPlcObjList& inputs = callee->GetInputVars();
  const CPlcObjList& outputs = callee->GetOutputVars();
  const int nIO = inOuts.GetCount();
  const int total = nIO + inputs.GetCount() + outputs.GetCount();
  const int given = call.params->GetCount();
  auto fail = [&](int code, const CString& token) {
    SetMessageHere(code, token.GetString(), true);
    FreeCall(call);
    return false;
  };
  if (n < nIO) return fail(ST_ERR_TOO_FEW_INOUTS, name);
  // A different number only gives a warning here. Whether the call holds is decided below, by
  // parameter names and defaults.
  if (total != given) {
    CSourceRef where = Sink() ? Sink()->GetSourceRef() : CurrentPosition();
    where.m_nLine += 1;  // the collection's records name one-based lines
    if (CPPlcSTRoot* root = Root())
      root->AddCallWarning(total > given ? ST_WARN_TOO_FEW_ARGS : ST_ERR_TOO_MANY_ARGS, where, name);
  }

  // Each parameter assignment: the parameter name to paramName, its value
  // side kept.
  std::unordered_set<std::wstring> seen;
  for (CPlcSTObject* object : *call.params) {
    auto* assign = static_cast<CPlcSTAssignment*>(object);
    if (assign->bOutputAssign) {
      // Both sides of an output parameter have to be single elements, because they are about to
      // change places.
      if (assign->targetElements.GetCount() != 1 || assign->exprElements.GetCount() != 1)
        return fail(ST_ERR_FORMAL_PARAM_SIDE, CString());
      // "expression => variable": the parameter stands on the value side.
      CPlcSTObject* parameter = assign->exprElements.Detach(assign->exprElements.GetHead());
      CPlcSTObject* receiver = assign->targetElements.Detach(assign->targetElements.GetHead());
      assign->targetElements.AddTail(parameter);
      assign->exprElements.AddTail(receiver);
    } else if (assign->targetElements.GetCount() != 1) {
      return fail(ST_ERR_FORMAL_PARAM_SIDE, CString());
    }
    const CPlcSTExprElement* target = CPlcSTExprElement::FromObject(assign->targetElements.GetHead());
    // Only the target side has to be a single element for ":=", so the value may be a whole
    // expression, as in "x := a + b".
    assign->paramName = target ? target->text : CString();
    assign->targetElements.RemoveAll();
    const CPlcIdent& param = assign->paramName;
    // The name has to belong to one of the three kinds of declared parameters.
    if (!inOuts.FindByName(param) && !inputs.FindByName(param) && !outputs.FindByName(param))
      return fail(ST_ERR_UNKNOWN_PARAM, param.Get());
    // The insertion fails when the name is there already, which means that the parameter was given
    // twice.
    if (!seen.insert(param.GetEncoding().str()).second) return fail(ST_ERR_DUPLICATE_PARAM, param.Get());
  }

  // The values in the order of the declared parameters.
  for (const CPlcObjList* list : {&inOuts, &inputs, &outputs}) {
    // Going through in-outs, inputs and outputs in this order fixes the order of the values. The
    // difference matters below: an in-out has no default to fall back on.
    const bool inOut = list == &inOuts;
    for (int i = 0; i < list->GetCount(); ++i) {
      const CPlcVar* var = CPlcObject::GetAsVar(static_cast<const CPlcObject*>((*list)[i]));
      if (!var) {
        ProgramError("PPlcSTCode", __LINE__, L"parameter that is no variable");
        FreeCall(call);
        return false;
      }
      CPlcSTAssignment* given = nullptr;
      // Looks the parameter up by name, since the caller may have written the parameters in a
      // different order.
      for (CPlcSTObject* object : *call.params) {
        auto* assign = static_cast<CPlcSTAssignment*>(object);
        if (assign->paramName == var->GetName()) {
          given = assign;
          break;
        }
      }
      if (given) {
        // Moves the elements of the value to the end of the target. With a declared before b, "f(b
        // := y + 1, a := x)" gives x, y, 1, + whatever the written order.
        given->exprElements.TransferTo(*m_pTarget);
        continue;
      }
      if (inOut) return fail(ST_ERR_MISSING_INOUT, var->GetName().Get());
      // An input or output left out is filled with its declared initial value, appended as one
      // operand. Without such a value the call is refused.
      const CString value = var->GetFunctionParamInitValue();
      if (value.IsEmpty()) return fail(ST_ERR_NO_DEFAULT, var->GetName().Get());
      AppendOperand(value, CurrentPosition());
    }
  }
  // The total is used instead of the number written, because each declared parameter has a value
  // in the list by now.
  AppendCallElement(*callee, name, total, position);
  FreeCall(call);
  return true;
}
