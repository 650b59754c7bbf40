/*
 * Decides whether a conditional-compilation condition holds for the objects of a project. The text
 * is tokenized and run through the grammar tables, whose callbacks build a postfix list; that list
 * is then worked off with a stack of Boolean values. An operand naming an object with a condition
 * of its own starts the same two steps again for that condition. The nested evaluations of one
 * call share one state, which detects cycles and reuses values already found.
 */
#include "build/PlcIfDefParser.h"

#include <cwchar>

#include "core/PlcModuleSymbols.h"
#include "core/PlcObject.h"
#include "platform/Parser.h"
#include "platform/ProgramError.h"

namespace {
constexpr const char* kSource = "PlcIfDefParser";

bool IsTable(const wchar_t* table, const wchar_t* name) { return table != nullptr && std::wcscmp(table, name) == 0; }
}  // namespace

// ---------------------------------------------------------------------------
// Grammar

PRS_ELEM idExpression[] = {
    PrsTable(L"idOrExprBase", idOrExprBase, PRS_ELLOG_ONCE),
    PrsEnd(),
};

PRS_ELEM idOrExprBase[] = {
    PrsTable(L"idAndExprBase", idAndExprBase, PRS_ELLOG_ONCE),
    PrsTable(L"idOrExpr", idOrExpr, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// Holds one operator and its right operand, so the end of this table is the moment at which Close
// can emit the OR. For "A OR B AND C" the list becomes A, B, C, AND, OR.
PRS_ELEM idOrExpr[] = {
    PrsToken(L"OR", PRS_ELLOG_ONCE),
    PrsTable(L"idAndExprBase", idAndExprBase, PRS_ELLOG_ONCE),
    PrsEnd(),
};

PRS_ELEM idAndExprBase[] = {
    PrsTable(L"idFactor", idFactor, PRS_ELLOG_ONCE),
    PrsTable(L"idAndExpr", idAndExpr, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM idAndExpr[] = {
    PrsToken(L"AND", PRS_ELLOG_ONCE),
    PrsTable(L"idFactor", idFactor, PRS_ELLOG_ONCE),
    PrsEnd(),
};

// The name comes last because StateElem also accepts keywords and parentheses as names; tried
// first, it would take "(" or NOT away from the other alternatives.
PRS_ELEM idFactor[] = {
    PrsTable(L"idSubExpr", idSubExpr, PRS_ELLOG_ALT),
    PrsTable(L"idNotExpr", idNotExpr, PRS_ELLOG_ALT),
    PrsElement(IFDEF_ELEM_NAME, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM idNotExpr[] = {
    PrsToken(L"NOT", PRS_ELLOG_ONCE),
    PrsElement(IFDEF_ELEM_NAME, PRS_ELLOG_ONCE),
    PrsEnd(),
};

PRS_ELEM idSubExpr[] = {
    PrsToken(L"(", PRS_ELLOG_ONCE),
    PrsTable(L"idExpression", idExpression, PRS_ELLOG_ONCE),
    PrsToken(L")", PRS_ELLOG_ONCE),
    PrsEnd(),
};

// ---------------------------------------------------------------------------
// CPPlcIfDefCondParser

CPPlcIfDefCondParser::CPPlcIfDefCondParser(std::list<IfDefCondItem>* output) : m_pOutput(output) {
  m_engine.SetRootTable(idExpression);
  m_engine.SetStateParser(this);
  m_engine.SetSecondStateParser(this);
  m_engine.SetMsgParser(&m_msg);
}

CPPlcIfDefCondParser::~CPPlcIfDefCondParser() = default;

bool CPPlcIfDefCondParser::Parse(const CString& condition) {
  if (!m_pOutput) {
    ProgramError(kSource, __LINE__, L"condition parser without an output list");
    return false;
  }
  CParser tokenizer(nullptr, 0, L'\'', L'\\');
  tokenizer.SetSeps(L"\n\r \t");
  tokenizer.AddTokSep(L"(");
  tokenizer.AddTokSep(L")");
  tokenizer.AddComm(L"(*", L"*)");
  tokenizer.AddComm(L"/*", L"*/");
  // An unclosed comment or string leaves a text that is not what its tokens say.
  if (!tokenizer.Parse(condition.GetString())) return false;
  // Marks left by an earlier parse would make Close cut the output at a wrong size. The output
  // list itself is not cleared: new items go behind what the caller's list already holds.
  m_marks.clear();
  m_bNotPending = false;
  m_msg.Reset();
  return m_engine.ParseTokenArray(&tokenizer, nullptr);
}

void CPPlcIfDefCondParser::InitState(const wchar_t* table) {
  m_marks.push_back(m_pOutput->size());
  // A NOT whose name did not follow leaves the flag set; clearing it at each new factor keeps it
  // from negating a later, unrelated name.
  if (IsTable(table, L"idFactor")) m_bNotPending = false;
}

void CPPlcIfDefCondParser::Close(const wchar_t* table, bool keep) {
  if (m_marks.empty()) {
    ProgramError(kSource, __LINE__, L"condition table closed that was not opened");
    return;
  }
  // Tables nest, so the last mark belongs to the table being closed. It is removed in both cases:
  // items that are kept then count as part of the enclosing table, whose older mark still drops
  // them if that table fails.
  const std::size_t mark = m_marks.back();
  m_marks.pop_back();
  if (!keep) {
    while (m_pOutput->size() > mark) m_pOutput->pop_back();
    return;
  }
  // An operator and its right operand are complete: the operator follows.
  const bool isAnd = IsTable(table, L"idAndExpr");
  if (isAnd || IsTable(table, L"idOrExpr")) {
    IfDefCondItem item;
    item.kind = IfDefCondItem::KIND_OPERATOR;
    item.op = isAnd ? IfDefCondItem::OP_AND : IfDefCondItem::OP_OR;
    m_pOutput->push_back(item);
  }
}

bool CPPlcIfDefCondParser::TabEnd(const wchar_t* table) {
  Close(table, true);
  return true;
}

void CPPlcIfDefCondParser::TabFailure(const wchar_t* table) { Close(table, false); }

void CPPlcIfDefCondParser::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG) {
  if (matched && text == L"NOT") m_bNotPending = true;
}

bool CPPlcIfDefCondParser::StateElem(const wchar_t* text, int id) {
  if (id != IFDEF_ELEM_NAME || !text) return false;
  for (const wchar_t* word : {L"AND", L"OR", L"NOT", L"(", L")"}) {
    // Accepted without an operand: a condition written so ends up with an
    // operator short of an operand, or with no operand, and is refused.
    if (std::wcscmp(text, word) == 0) return true;
  }
  IfDefCondItem item;
  item.kind = IfDefCondItem::KIND_OPERAND;
  item.name = text;
  item.negated = m_bNotPending;
  // Used up by this name: in "NOT A AND B" only A is negated.
  m_bNotPending = false;
  m_pOutput->push_back(item);
  return true;
}

// ---------------------------------------------------------------------------
// CPlcIfDefParser

IfDefRetCode CPlcIfDefParser::Eval(const wchar_t* condition, const CPlcModuleSymbols& symbols, bool& result) {
  // Known values last for this call only, so a later call sees changes made to the objects in
  // between.
  EvalState state;
  state.active = m_active;
  return Evaluate(CString(condition ? condition : L""), symbols, result, state);
}

// Kept out of line so that the handler and its engine are off the stack while
// the conditions of objects are followed.
__attribute__((noinline)) bool CPlcIfDefParser::ParseCondition(const CString& condition,
                                                               std::list<IfDefCondItem>& output) {
  CPPlcIfDefCondParser handler(&output);
  return handler.Parse(condition);
}

IfDefRetCode CPlcIfDefParser::Evaluate(const CString& condition, const CPlcModuleSymbols& symbols, bool& result,
                                       EvalState& state) {
  CString text(condition);
  text.Trim();
  if (text.IsEmpty()) {
    result = true;
    return IFDEF_OK;
  }

  std::list<IfDefCondItem> output;
  if (!ParseCondition(text, output)) return IFDEF_MALFORMED;

  std::vector<bool> values;
  // Operands are looked up before their operator is met, so there is no short cut: a recursive
  // condition on the right fails the evaluation even when the left side would decide the result.
  for (const IfDefCondItem& item : output) {
    if (item.kind == IfDefCondItem::KIND_OPERAND) {
      // A name without an object counts as false and is no error, so NOT of an unknown name is
      // true.
      bool value = false;
      const CPlcObject* object = symbols.GlobalSearch(item.name.GetString(), false);
      if (object != nullptr) {
        // If A has the condition "B" and B has the condition "A", evaluating "A" makes A and then
        // B active; meeting A again ends here instead of recursing without end.
        if (state.active.count(object)) return IFDEF_RECURSIVE;
        if (object->GetExcludeFromBuild()) {
          value = false;
        } else if (object->GetExcludeFromBuildIfNotDefString().IsEmpty()) {
          value = true;
        } else if (auto found = state.known.find(object); found != state.known.end()) {
          value = found->second;
        } else {
          state.active.insert(object);
          const IfDefRetCode rc = Evaluate(object->GetExcludeFromBuildIfNotDefString(), symbols, value, state);
          // Only objects on the current path count as active. Two objects may therefore both
          // depend on a third one without being taken for a cycle.
          state.active.erase(object);
          if (rc != IFDEF_OK) return rc;
          state.known.emplace(object, value);
        }
      }
      values.push_back(item.negated ? !value : value);
    } else if (item.kind == IfDefCondItem::KIND_OPERATOR) {
      // In "AND AND B" the first AND is accepted as a name but emits nothing, so the list is B,
      // AND and the operator finds one value instead of two.
      if (values.size() < 2) return IFDEF_MALFORMED;
      const bool right = values.back();
      values.pop_back();
      const bool left = values.back();
      values.pop_back();
      if (item.op == IfDefCondItem::OP_AND) {
        values.push_back(left && right);
      } else if (item.op == IfDefCondItem::OP_OR) {
        values.push_back(left || right);
      } else {
        ProgramError(kSource, __LINE__, L"condition operator of unknown kind");
        return IFDEF_INTERNAL;
      }
    } else {
      ProgramError(kSource, __LINE__, L"condition item of unknown kind");
      return IFDEF_INTERNAL;
    }
  }
  // No operand, or operands left without an operator: a condition made only
  // of keywords or parentheses.
  if (values.size() != 1) return IFDEF_MALFORMED;
  result = values.front();
  return IFDEF_OK;
}
