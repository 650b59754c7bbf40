// The ST translator's control statements: IF, WHILE, REPEAT, EXIT, RETURN,
// CASE and FOR become labelled IL with conditional jumps. Conditions are
// translated as assignments into "$$dummyvar", which leaves their value in
// the accumulator for the jump.

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <vector>

#include "build/PlcSTPreprocess.h"
#include "core/PlcErrors.h"
#include "core/PLCNumericValue.h"
#include "parse/PPlcConst.h"
#include "parse/PPlcPragma.h"
#include "platform/ProgramError.h"

namespace {

using Op = CPlcSTExprElement::STOpType;

constexpr int kNoLine = plc::NextSTLine::UNDEFINED_NEXT_LINE;
constexpr int ST_ERR_EXIT_OUTSIDE_LOOP = 1283;
constexpr int ST_WARN_INVERTED_RANGE = 1313;
constexpr int ST_WARN_OVERLAPPING_RANGE = 1314;
constexpr int ST_ERR_IL_BUFFER = 1309;

// The line pragma of a jump; the line may be any 32-bit value.
CString Lnxt(int line, int next1, int next2) { return CPlcSTPreprocess::LineAndNextPragma(line, next1, next2); }

// Computed unsigned so the largest int wraps instead of overflowing: 2147483647 becomes
// -2147483648. GenerateFor relies on this through the line it gives its start assignment.
int Plus1(int line) { return static_cast<int>(static_cast<std::uint32_t>(line) + 1u); }

// A statement may carry fewer next lines than the generators ask for; an index past the end gives
// kNoLine, so callers need no size check of their own.
int NextLine(const CPlcSTObject& statement, std::size_t index) {
  const plc::NextSTLines& lines = statement.GetNextSTLines();
  return index < lines.size() ? static_cast<int>(lines[index]) : kNoLine;
}

// The line has to be read before the list is handed to TranslateCondition or TransferTo, which
// take its elements away. An empty list gives kNoLine.
int FirstElementLine(const CPlcSTObjList& elements) {
  const CPlcSTObject* head = elements.GetHead();
  return head ? head->sourceRef.m_nLine : kNoLine;
}

int LastElementLine(const CPlcSTObjList& elements) {
  const CPlcSTObject* tail = elements.GetTail();
  return tail ? tail->sourceRef.m_nLine : kNoLine;
}

// Expressions built here are in postfix order, operands before their operator, so a test such as x
// >= 3 is added as x, 3, GE. The element comes from a bare new, and the callers put it straight
// into a list.
CPlcSTExprElement* NewOperand(const CString& text, const CSourceRef& position) {
  auto* e = new CPlcSTExprElement();
  e->elemType = stElemOperand;
  e->text = text;
  e->sourceRef = position;
  return e;
}

// nCount is fixed at 2, so this serves binary operators only; a unary one such as stOpNeg would
// need another count.
CPlcSTExprElement* NewOperator(Op op, const CSourceRef& position) {
  auto* e = new CPlcSTExprElement();
  e->elemType = stElemOperator;
  e->opType = op;
  e->nCount = 2;
  e->sourceRef = position;
  return e;
}

CSourceRef AtLine(int line) {
  CSourceRef position;
  position.m_nLine = line;
  return position;
}

// A constant bound of a CASE range.
bool ReadBound(const CString& text, double& value) {
  // An empty text is how a CASE label with a single value marks its missing upper bound, so it
  // counts as no bound rather than as zero.
  if (text.IsEmpty()) return false;
  CPLCNumericValue number;
  CString literal;
  TYVAR type = TYVAR_UNDEF;
  int length = 0;
  bool undetermined = false;
  // Both conditions must hold: a result of 1 and a length of 0. Anything else, a bound that is not
  // a plain constant included, returns false and leaves value untouched, and CheckCaseRange then
  // treats that side as unknown.
  if (CPPlcConst::GetConst(text.GetString(), number, literal, type, length, undetermined) != 1 || length != 0)
    return false;
  value = static_cast<double>(number);
  return true;
}

}  // namespace

CString CPlcSTPreprocess::LineAndNextPragma(int line, int next1, int next2) {
  CString text;
  text.str().reserve(40);
  AppendLineAndNextPragma(text.str(), line, next1, next2);
  return text;
}

void CPlcSTPreprocess::AppendLineAndNextPragma(std::wstring& out, int line, int next1, int next2) {
  out += CPPlcPragma::LINE_AND_NEXT_REF_PREFIX.str();
  rkfmt::AppendDecimal(out, line);
  out += L'|';
  rkfmt::AppendDecimal(out, next1);
  out += L'|';
  rkfmt::AppendDecimal(out, next2);
  out += L'}';
}

// The counter is raised before use and is not reset here, so labels stay distinct across nested
// statements. Taking a label uses up its number even if the label is never written, which means
// reordering calls renumbers the generated IL.
CString CPlcSTPreprocess::MakeLabel() {
  // "$label" and the number, as LABEL_STR_FORMAT writes them.
  CString label;
  label.str().reserve(16);  // the name and its number: made once
  label += L"$label";
  label.AppendDecimal(++lastLabelNumber);
  return label;
}

// Returns false when the text does not fit, and callers must pass that on. Each %s reads a plain
// wide character pointer, so a CString has to be passed through GetString(); a temporary CString
// in the argument list lives until the call has returned.
bool CPlcSTPreprocess::AppendFormat(const wchar_t* format, ...) {
  // The generators' formats hold only "%s" and "%d": those are written here
  // as Format writes them, straight into the work buffer, in one pass over
  // the format; at any other conversion what was written is taken back and
  // the whole goes through Format.
  va_list args;
  va_start(args, format);
  // Reading arguments from args uses them up, so a second copy is kept for FormatV, which must
  // start again at the first argument. Both lists need their own va_end on either path.
  va_list again;
  va_copy(again, args);
  const std::size_t start = ilBuffer.size();
  bool plain = format != nullptr;
  for (const wchar_t* p = format; plain && *p; ++p) {
    const wchar_t* run = p;
    while (*p && *p != L'%') ++p;
    if (p != run) ilBuffer.append(run, static_cast<std::size_t>(p - run));
    if (!*p) break;
    // A lone % at the end of the format reads the terminating zero here. That matches no
    // conversion, clears plain and ends the loop before p is read again.
    const wchar_t conversion = *++p;
    if (conversion == L's') {
      const wchar_t* argument = va_arg(args, const wchar_t*);
      ilBuffer += argument ? argument : L"(null)";
    } else if (conversion == L'd') {
      rkfmt::AppendDecimal(ilBuffer, va_arg(args, int));
    } else if (conversion == L'%') {
      ilBuffer += L'%';
    } else {
      plain = false;
    }
  }
  va_end(args);
  if (!plain) {
    // Parts of the format may already be in the buffer; without cutting back to start they would
    // appear twice once the full text is added.
    ilBuffer.resize(start);
    CString text;
    text.FormatV(format, again);
    va_end(again);
    return AddToILCode(text);
  }
  va_end(again);
  // The limit holds as for AddToILCode: text that would reach it is taken back.
  if (ilBuffer.size() >= static_cast<std::size_t>(IL_BUFFER_LIMIT)) {
    // The buffer returns to its former length, so a line is either written whole or not at all,
    // and the error is reported once for the refused text.
    ilBuffer.resize(start);
    AddError(ST_ERR_IL_BUFFER, nullptr, nullptr, L'S');
    return false;
  }
  return true;
}

// The text is looked up through the bounds of the list's elements, so this must run while the list
// is still filled, before TranslateCondition takes the elements.
CString CPlcSTPreprocess::ConditionText(const CPlcSTObjList& condition) const {
  const CharRange range = GetExprBounds(&condition);
  return GetCommentText(range.begin, range.end);
}

// The elements move into a temporary assignment to DUMMY_VAR. CreateInstrChain writes no ST for
// that destination, so the value is still in the accumulator when the caller appends its JMPC or
// JMPCN. Any instruction placed between the two could change what the jump tests.
bool CPlcSTPreprocess::TranslateCondition(CPlcSTObjList& condition, bool bComment) {
  CPlcSTAssignment work;
  work.paramName = CPlcIdent(DUMMY_VAR);
  condition.TransferTo(work.exprElements);
  return GenerateAssignment(&work, false, bComment);
}

// Label i stands behind branch i, and the last one is also the end of the IF. With IF, ELSIF and
// ELSE there are three labels: a false IF jumps to the first, a false ELSIF to the second, and the
// first two bodies jump to the third. Without ELSE, the last failed condition goes directly to the
// end label. exitLabel is passed down unchanged, so an EXIT inside the IF leaves the surrounding
// loop.
bool CPlcSTPreprocess::GenerateIf(CPlcSTIf* ifStatement, const CString& exitLabel) {
  const int n = ifStatement->ifElements.GetCount();
  if (n < 1) {
    ProgramError("PlcSTPreprocess", __LINE__, L"IF without branches");
    return false;
  }
  const bool hasElse = ifStatement->bHasElse != 0;
  std::vector<CString> labels;
  for (int i = 0; i < n; ++i) labels.push_back(MakeLabel());
  const CString& end = labels.back();
  const auto pairs = ComputeIfNextLines(ifStatement);
  // There must be one pair per condition, and ELSE has none: three branches with an ELSE need two
  // pairs. The loop below indexes pairs by branch without a further check.
  if (static_cast<int>(pairs.size()) != n - (hasElse ? 1 : 0)) {
    ProgramError("PlcSTPreprocess", __LINE__, L"IF next lines do not match its branches");
    return false;
  }
  std::vector<CPlcSTIfElem*> branches;
  for (CPlcSTObject* branch : ifStatement->ifElements) branches.push_back(static_cast<CPlcSTIfElem*>(branch));
  for (int i = 0; i < n; ++i) {
    CPlcSTIfElem* branch = branches[static_cast<std::size_t>(i)];
    const bool isElse = hasElse && i == n - 1;
    const int first = isElse ? kNoLine : static_cast<int>(pairs[static_cast<std::size_t>(i)].first);
    const int second = isElse ? kNoLine : static_cast<int>(pairs[static_cast<std::size_t>(i)].second);
    if (i == 0) {
      if (!AppendFormat(L"\n\n%s(* IF %s *)\n", indent.GetString(), ConditionText(branch->condition).GetString()))
        return false;
    } else if (!AppendFormat(L"%s:\n", labels[static_cast<std::size_t>(i) - 1].GetString())) {
      return false;
    }
    CString pragma;
    if (isElse) {
      if (!AppendFormat(L"\n%s(* ELSE *)\n", indent.GetString())) return false;
    } else {
      if (i > 0 &&
          !AppendFormat(L"\n%s(* ELSIF %s *)\n", indent.GetString(), ConditionText(branch->condition).GetString()))
        return false;
      // Read before TranslateCondition, which takes the elements that hold the line.
      const int conditionLine = FirstElementLine(branch->condition);
      if (!TranslateCondition(branch->condition, false)) return false;
      pragma = Lnxt(Plus1(conditionLine), first, second);
      if (!AppendFormat(L"\n%sJMPCN\t%s\t%s\n\n%s(* THEN *)\n", indent.GetString(),
                        labels[static_cast<std::size_t>(i)].GetString(), pragma.GetString(), indent.GetString()))
        return false;
    }
    IncrementIndentation();
    if (!GenerateStatementsCode(&branch->statements, exitLabel)) return false;
    if (i < n - 1 && !AppendFormat(L"\n%sJMP\t\t%s\t%s\n", indent.GetString(), end.GetString(), pragma.GetString()))
      return false;
    if (!DecrementIndentation()) return false;
  }
  return AppendFormat(L"\n%s:\n%s(* END_IF *)\n", end.GetString(), indent.GetString());
}

// The condition is tested at the start label before each pass, and JMPCN leaves when it is false.
// The surrounding exit label is ignored: the body gets this loop's own end label, so EXIT leaves
// only the innermost loop.
bool CPlcSTPreprocess::GenerateWhile(CPlcSTWhile* whileStatement, const CString&) {
  const int n1 = NextLine(*whileStatement, 0);
  const int n2 = NextLine(*whileStatement, 1);
  const CString start = MakeLabel();
  const CString end = MakeLabel();
  if (!AppendFormat(L"\n%s(* WHILE %s *)\n%s:\n", indent.GetString(),
                    ConditionText(whileStatement->condition).GetString(), start.GetString()))
    return false;
  const int conditionLine = FirstElementLine(whileStatement->condition);
  if (!TranslateCondition(whileStatement->condition, false)) return false;
  const CString pragma = Lnxt(Plus1(conditionLine), n1, n2);
  if (!AppendFormat(L"\n%sJMPCN\t\t%s\t%s\n\n%s(* DO *)", indent.GetString(), end.GetString(), pragma.GetString(),
                    indent.GetString()))
    return false;
  IncrementIndentation();
  if (!GenerateStatementsCode(&whileStatement->statements, end)) return false;
  if (!AppendFormat(L"\n%sJMP\t\t%s\t%s\n", indent.GetString(), start.GetString(), pragma.GetString())) return false;
  if (!DecrementIndentation()) return false;
  return AppendFormat(L"\n%s:\n%s(* END_WHILE *)\n", end.GetString(), indent.GetString());
}

// The body runs once before the first test. JMPCN goes back to the start label while the UNTIL
// condition is false; when it is true, control falls through to the end label. EXIT jumps to that
// same label and so skips the test.
bool CPlcSTPreprocess::GenerateRepeat(CPlcSTRepeat* repeat, const CString&) {
  const int n1 = NextLine(*repeat, 0);
  const int n2 = NextLine(*repeat, 1);
  const CString start = MakeLabel();
  const CString end = MakeLabel();
  if (!AppendFormat(L"\n%s(* REPEAT *)\n%s:\n", indent.GetString(), start.GetString())) return false;
  IncrementIndentation();
  if (!GenerateStatementsCode(&repeat->statements, end)) return false;
  if (!DecrementIndentation()) return false;
  if (!AppendFormat(L"\n%s(* UNTIL %s *)\n", indent.GetString(), ConditionText(repeat->condition).GetString()))
    return false;
  const int conditionLine = FirstElementLine(repeat->condition);
  if (!TranslateCondition(repeat->condition, true)) return false;
  const bool ok = conditionLine >= 0
                      ? AppendFormat(L"\n%s\tJMPCN\t%s\t%s\n", indent.GetString(), start.GetString(),
                                     Lnxt(Plus1(conditionLine), n1, n2).GetString())
                      : AppendFormat(L"\n%s\tJMPCN\t%s\n", indent.GetString(), start.GetString());
  if (!ok) return false;
  return AppendFormat(L"%s:\n\n%s(* END_REPEAT *)\n", end.GetString(), indent.GetString());
}

bool CPlcSTPreprocess::GenerateExit(CPlcSTExit* exitStatement, const CString& exitLabel) {
  // IF and CASE hand on the label they were given, and the loops supply their own, so an empty
  // label means that no loop surrounds this EXIT.
  if (exitLabel.IsEmpty()) {
    // A copy is taken so that the shift to a one-based line affects the message only and not the
    // statement itself.
    CSourceRef where = exitStatement->sourceRef;
    where.m_nLine = plc::LinePlus1(where.m_nLine);
    AddError(ST_ERR_EXIT_OUTSIDE_LOOP, &where, nullptr, L'S');
    return false;
  }
  return AppendFormat(L"\n%s(* EXIT *)\n%sJMP\t\t%s\n", indent.GetString(), indent.GetString(), exitLabel.GetString());
}

bool CPlcSTPreprocess::GenerateReturn(CPlcSTReturn*) {
  // The phase has to be set to 0 ahead of RET, since nothing behind RET is executed.
  if (bInWaitBody &&
      !AppendFormat(L"\n%sLD\t\t0\n%sST\t\t$$POUCB$$.phase", indent.GetString(), indent.GetString()))
    return false;
  return AppendFormat(L"\n%s(* RETURN *)\n%sRET\n", indent.GetString(), indent.GetString());
}

// ---------------------------------------------------------------------------
// CASE

void CPlcSTPreprocess::CheckCaseRange(const CPlcSTCaseRange& range, const CPlcSTCaseElement& element,
                                      std::vector<CaseRangeRecord>& records) {
  CaseRangeRecord r;
  r.hasLow = ReadBound(range.fromValue, r.low);
  r.hasHigh = ReadBound(range.toValue, r.high);
  // With neither bound known there is nothing to compare, so such a range is neither checked nor
  // recorded.
  if (!r.hasLow && !r.hasHigh) return;
  const CSourceRef* where = pMessagePosition ? pMessagePosition : &element.sourceRef;
  // An inverted range such as 9..3 gets its own warning and is not recorded, so it cannot cause
  // overlap warnings for later ranges.
  if (r.hasLow && r.hasHigh && r.low > r.high) {
    if (pErrors) pErrors->AddWarning(ST_WARN_INVERTED_RANGE, L'S', where, nullptr);
    return;
  }
  const bool single = range.toValue.IsEmpty();
  for (const CaseRangeRecord& q : records) {
    bool overlap = false;
    // Both bounds of the earlier range are known, so each known bound of the new one is tested
    // against it. After 1..5, a new 4..9 overlaps because 4 lies between 1 and 5.
    if (q.hasLow && q.hasHigh) {
      overlap = (r.hasLow && q.low <= r.low && r.low <= q.high) || (r.hasHigh && q.low <= r.high && r.high <= q.high);
    } else if (q.hasLow) {
      // The earlier entry has only a low bound, as a single value does. After the label 5, a new
      // single 5 is a duplicate, and a new 2..8 overlaps because it contains 5.
      overlap = single ? (r.hasLow && r.low == q.low) : (r.hasLow && r.hasHigh && r.low <= q.low && q.low <= r.high);
    } else if (q.hasHigh && r.hasLow) {
      overlap = single ? r.low == q.high : (r.hasHigh && r.low <= q.high && q.high <= r.high);
    }
    if (overlap) {
      if (pErrors) pErrors->AddWarning(ST_WARN_OVERLAPPING_RANGE, L'S', where, nullptr);
      // One warning per new range is enough, even if it meets several earlier ones. The range is
      // still recorded below for the checks that follow.
      break;
    }
  }
  records.push_back(r);
}

// All tests come first, each jumping to the label of its element, and the bodies follow in the
// same order. The element without ranges is the ELSE; its unconditional jump stands behind the
// tests, so it must be the last element.
bool CPlcSTPreprocess::GenerateCase(CPlcSTCase* caseStatement, const CString& exitLabel) {
  std::vector<CPlcSTCaseElement*> elements;
  for (CPlcSTObject* e : caseStatement->caseElements) elements.push_back(static_cast<CPlcSTCaseElement*>(e));
  const int n = static_cast<int>(elements.size());
  const bool hasElse = n > 0 && elements.back()->ranges.empty();
  const CString end = MakeLabel();
  // A CASE holding nothing but an ELSE has no tests, so its body simply follows and neither
  // element labels nor the end label are written.
  const bool withLabels = n > 1 || (n == 1 && !hasElse);
  std::vector<CString> labels;
  if (withLabels)
    for (int i = 0; i < n; ++i) labels.push_back(MakeLabel());
  if (caseStatement->selector.IsEmpty()) {
    ProgramError("PlcSTPreprocess", __LINE__, L"CASE without selector");
    return false;
  }
  if (!AppendFormat(L"\n\n%s(* CASE %s OF *)\n", indent.GetString(),
                    ConditionText(caseStatement->selector).GetString()))
    return false;

  CString value;
  const CPlcSTExprElement* only = CPlcSTExprElement::FromObject(caseStatement->selector.GetHead());
  // A selector that is a single operand is named directly in each test. Any other expression is
  // computed once into a numbered temporary, since repeating it in every test would also repeat
  // the calls it may contain.
  if (caseStatement->selector.GetCount() == 1 && only && only->elemType == stElemOperand) {
    value = only->text;
    caseStatement->selector.RemoveAll();
  } else {
    value.Format(CASE_TMP_FORMAT.GetString(), ++lastCaseTmpNumber);
    CPlcSTAssignment store;
    store.paramName = CPlcIdent(value);
    caseStatement->selector.TransferTo(store.exprElements);
    if (!GenerateAssignment(&store, false, false)) return false;
  }

  // Tests.
  CString lastJump = Lnxt(0, kNoLine, kNoLine);
  std::vector<CaseRangeRecord> records;
  for (int i = 0; i < n; ++i) {
    CPlcSTCaseElement* element = elements[static_cast<std::size_t>(i)];
    if (element->ranges.empty()) {
      if (i != n - 1) {
        ProgramError("PlcSTPreprocess", __LINE__, L"CASE ELSE before the last element");
        return false;
      }
      if (!AppendFormat(L"\n%s(* ELSE *)\n", indent.GetString())) return false;
      if (withLabels && !AppendFormat(L"\n%sJMP\t\t%s\t%s\n", indent.GetString(),
                                      labels[static_cast<std::size_t>(i)].GetString(), lastJump.GetString()))
        return false;
      continue;
    }
    for (const CPlcSTCaseRange& range : element->ranges) {
      CPlcSTAssignment test;
      test.paramName = CPlcIdent(DUMMY_VAR);
      const CSourceRef& at = range.sourceRef;
      CPlcSTObjList& side = test.exprElements;
      if (range.toValue.IsEmpty()) {
        side.AddTail(NewOperand(value, at));
        side.AddTail(NewOperand(range.fromValue, at));
        side.AddTail(NewOperator(Op::stOpEq, at));
        if (!AppendFormat(L"\n%s(* %s: *)\n", indent.GetString(), range.fromValue.GetString())) return false;
      } else {
        // The range test is built in postfix order: for 3..7 it is value, 3, GE, value, 7, LE,
        // AND. The value operand is a new element each time.
        side.AddTail(NewOperand(value, at));
        side.AddTail(NewOperand(range.fromValue, at));
        side.AddTail(NewOperator(Op::stOpGe, at));
        side.AddTail(NewOperand(value, at));
        side.AddTail(NewOperand(range.toValue, at));
        side.AddTail(NewOperator(Op::stOpLe, at));
        side.AddTail(NewOperator(Op::stOpAnd, at));
        if (!AppendFormat(L"\n%s(* [%s..%s]: *)\n", indent.GetString(), range.fromValue.GetString(),
                          range.toValue.GetString()))
          return false;
      }
      if (!GenerateAssignment(&test, false, false)) return false;
      if (withLabels) {
        lastJump = Lnxt(Plus1(element->ranges.front().sourceRef.m_nLine), NextLine(*caseStatement, 2 * i + 1),
                        NextLine(*caseStatement, 2 * i));
        if (!AppendFormat(L"\n%sJMPC\t\t%s\t%s\n", indent.GetString(), labels[static_cast<std::size_t>(i)].GetString(),
                          lastJump.GetString()))
          return false;
      }
      CheckCaseRange(range, *element, records);
    }
  }
  // Without an ELSE, a value that matches no test must skip the bodies, or it would run into the
  // first one.
  if (!hasElse && !AppendFormat(L"\n%sJMP\t\t%s\t%s\n", indent.GetString(), end.GetString(), lastJump.GetString()))
    return false;
  if (!AppendFormat(L"\n%s(* Istruzioni di ciascun CASE: *)\n", indent.GetString())) return false;

  // Bodies.
  for (int i = 0; i < n; ++i) {
    CPlcSTCaseElement* element = elements[static_cast<std::size_t>(i)];
    if (withLabels && !AppendFormat(L"\n%s:", labels[static_cast<std::size_t>(i)].GetString())) return false;
    IncrementIndentation();
    int line = 0;
    int next = kNoLine;
    if (element->statements.IsEmpty()) {
      // The element's line is one-based already.
      line = element->sourceRef.m_nLine;
      next = element->ranges.empty() ? kNoLine : NextLine(*caseStatement, 2 * i);
    } else {
      // The line is taken from the first statement and the next line from the last, both before
      // the statements are translated.
      line = Plus1(element->statements.GetHead()->sourceRef.m_nLine);
      const plc::NextSTLines& lines = element->statements.GetTail()->GetNextSTLines();
      next = lines.empty() ? kNoLine : static_cast<int>(lines.back());
    }
    if (!GenerateStatementsCode(&element->statements, exitLabel)) return false;
    // Only bodies with another body behind them need the jump; the last one reaches the end label
    // by falling through.
    const bool ok = n >= 2 && i < n - 1
                        ? AppendFormat(L"\n%sJMP\t\t%s\t%s\n", indent.GetString(), end.GetString(),
                                       Lnxt(line, next, kNoLine).GetString())
                        : AddToILCode(L"\n");
    if (!ok || !DecrementIndentation()) return false;
  }
  // A CASE without elements still jumps to its end label.
  if ((withLabels || n == 0) && !AppendFormat(L"%s:\n", end.GetString())) return false;
  return AppendFormat(L"\n%s(* END_CASE *)\n", indent.GetString());
}

// ---------------------------------------------------------------------------
// FOR

bool CPlcSTPreprocess::GenerateFor(CPlcSTFor* forStatement, const CString&) {
  // The loop is: start assignment, test label, end test, body, increment, jump back to the test
  // label. The limit and the step are evaluated again on each pass. A step whose sign is not known
  // here adds a runtime choice between two end tests ahead of the body.
  const int n1 = NextLine(*forStatement, 0);
  const int n2 = NextLine(*forStatement, 1);
  const bool hasBy = !forStatement->increment.IsEmpty();
  const CString test = MakeLabel();
  const CString end = MakeLabel();
  CString positive;
  CString body;
  if (hasBy) {
    positive = MakeLabel();
    body = MakeLabel();
  }
  CPlcSTAssignment& init = forStatement->initAssignment;
  CString comment;
  // The comment quotes the limit and the step from their lists, so it must be built before these
  // are transferred below.
  comment.Format(L"\n%s(* %s %s", indent.GetString(),
                 GetCommentText(init.sourceRef.m_nStart, init.sourceRef.m_nEnd).GetString(),
                 ConditionText(forStatement->limit).GetString());
  if (hasBy) comment.AppendFormat(L" BY %s", ConditionText(forStatement->increment).GetString());
  comment += L" *)\n";
  if (!AddToILCode(comment)) return false;

  // The start assignment's pragma line wraps to the smallest line; its
  // messages keep naming the line the assignment stands on.
  init.sourceRef.m_nSrcLine = plc::LinePlus1(init.sourceRef.m_nLine);
  init.sourceRef.m_nLine = 2147483647;
  if (!GenerateAssignment(&init, false, false)) return false;
  const CString control = init.paramName.Get();
  if (!AppendFormat(L"\n%s:\n", test.GetString())) return false;

  // The step.
  bool stepIsConst = false;
  int stepValue = 0;
  const int byCount = forStatement->increment.GetCount();
  const CPlcSTExprElement* byFirst = CPlcSTExprElement::FromObject(forStatement->increment.GetHead());
  const CPlcSTExprElement* byLast = CPlcSTExprElement::FromObject(forStatement->increment.GetTail());
  if (byCount == 0) {
    stepIsConst = true;
    stepValue = 1;
  } else if (byCount == 1 ||
             (byCount == 2 && byLast && byLast->elemType == stElemOperator && byLast->opType == Op::stOpNeg)) {
    if (!byFirst) return false;
    CSourceRef at = byFirst->sourceRef;
    if (!IsaConst(byFirst->text.GetString(), &at, stepIsConst, stepValue)) return false;
    // BY -2 arrives as the operand 2 followed by a negation, so the constant is read as 2 and
    // negated here. Unsigned arithmetic keeps the smallest int from overflowing.
    if (byCount == 2) stepValue = static_cast<int>(0u - static_cast<std::uint32_t>(stepValue));
  }

  // Both lines are saved now because the limit's elements move into the end test further down.
  const int limitFirst = FirstElementLine(forStatement->limit);
  const int limitLast = LastElementLine(forStatement->limit);
  if (!stepIsConst) {
    // A positive step goes to P; otherwise the loop ends below the limit.
    CPlcSTObjList sign(false);
    // The step is copied, not transferred, because the increment at the end of the loop still
    // needs the original elements.
    for (const CPlcSTObject* object : forStatement->increment) {
      const CPlcSTExprElement* e = CPlcSTExprElement::FromObject(object);
      if (e) sign.AddTail(new CPlcSTExprElement(*e));
    }
    const int byLine = LastElementLine(forStatement->increment);
    sign.AddTail(NewOperand(L"0", AtLine(byLine)));
    sign.AddTail(NewOperator(Op::stOpGt, AtLine(byLine)));
    if (!TranslateCondition(sign, false)) return false;
    if (!AppendFormat(L"\n%sJMPC\t\t%s\t%s\n", indent.GetString(), positive.GetString(),
                      Lnxt(Plus1(byLine), n1, n2).GetString()))
      return false;
    // Reached at run time when the step is not above 0: the loop ends once control is below the
    // limit, otherwise it jumps over the other end test to the body label. The limit is copied
    // because that other test still needs it.
    CPlcSTObjList below(false);
    below.AddTail(NewOperand(control, AtLine(limitFirst)));
    for (const CPlcSTObject* object : forStatement->limit) {
      const CPlcSTExprElement* e = CPlcSTExprElement::FromObject(object);
      if (e) below.AddTail(new CPlcSTExprElement(*e));
    }
    below.AddTail(NewOperator(Op::stOpLt, AtLine(limitFirst)));
    if (!TranslateCondition(below, false)) return false;
    const CString pragma = Lnxt(Plus1(limitLast), n1, n2);
    if (!AppendFormat(L"\n%sJMPC\t\t%s\t%s\n", indent.GetString(), end.GetString(), pragma.GetString()) ||
        !AppendFormat(L"\n%sJMP\t\t%s\t%s\n\n%s:\n", indent.GetString(), body.GetString(), pragma.GetString(),
                      positive.GetString()))
      return false;
  }

  // The end test.
  CPlcSTObjList endTest(false);
  endTest.AddTail(NewOperand(control, AtLine(limitFirst)));
  forStatement->limit.TransferTo(endTest);
  // A constant negative step counts down, so the loop ends below the limit; otherwise it ends
  // above it. FOR i := 10 TO 1 BY -1 thus leaves when i < 1, after the pass with i = 1. For a step
  // not known here, this is the test for the positive case.
  endTest.AddTail(NewOperator(stepIsConst && stepValue < 0 ? Op::stOpLt : Op::stOpGt, AtLine(limitFirst)));
  if (!TranslateCondition(endTest, false)) return false;
  if (!AppendFormat(L"\n%sJMPC\t\t%s\t%s\n", indent.GetString(), end.GetString(),
                    Lnxt(Plus1(limitFirst), n1, n2).GetString()))
    return false;
  // The label is written whenever BY is present, though only the branch for a step of unknown sign
  // jumps to it.
  if (hasBy && !AppendFormat(L"\n%s:\n", body.GetString())) return false;

  IncrementIndentation();
  if (!AppendFormat(L"\n%s(* DO *)\n", indent.GetString())) return false;
  const int incrementLine = forStatement->statements.IsEmpty()
                                ? Plus1(limitFirst)
                                : Plus1(forStatement->statements.GetTail()->sourceRef.m_nLine);
  // The body's EXIT label is the end of the loop, so leaving early also skips the increment and
  // control keeps its current value.
  if (!GenerateStatementsCode(&forStatement->statements, end)) return false;
  if (!DecrementIndentation()) return false;
  if (!AppendFormat(L"\n%s(* FOR counter increment *)\n", indent.GetString())) return false;

  // control := control + step.
  CPlcSTAssignment increment;
  increment.paramName = CPlcIdent(control);
  increment.sourceRef.m_nLine = incrementLine;
  CPlcSTObjList& side = increment.exprElements;
  side.AddTail(NewOperand(control, AtLine(incrementLine)));
  // Without BY the increment list is empty and the transfer below adds nothing, so the literal 1
  // serves as the step. The result in postfix order is control, 1, ADD; with BY a + b it is
  // control, a, b, ADD, ADD.
  if (!hasBy) side.AddTail(NewOperand(L"1", AtLine(incrementLine)));
  forStatement->increment.TransferTo(side);
  side.AddTail(NewOperator(Op::stOpAdd, AtLine(incrementLine)));
  if (!GenerateAssignment(&increment, false, false)) return false;
  if (!AppendFormat(L"\n%sJMP\t\t%s\t%s\n", indent.GetString(), test.GetString(),
                    Lnxt(Plus1(incrementLine), n1, n2).GetString()))
    return false;
  return AppendFormat(L"\n%s:\n\n%s(* END_FOR *)\n", end.GetString(), indent.GetString());
}
