/*
 * Translates the body of an ST unit, or a single ST expression, into IL text. PreProcess parses
 * the source into an owning statement list, links the statements, computes the control flow graph
 * and has GenerateILCode walk the list, one generator per statement kind. Generators write into
 * ilBuffer, which FlushILCode moves to the output text. PreProcessExpression wraps an expression
 * as an assignment in a temporary unit, takes the same path and hands the temporaries made to the
 * caller's unit. Unit, symbols, source and output are kept in members during a run, so one object
 * does one translation at a time.
 */
#include "build/PlcSTPreprocess.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "parse/PPlcSTCode.h"
#include "parse/PPlcSTExpression.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "types/PlcVar.h"

const CString CPlcSTPreprocess::TEMP_VAR = L"$$TMP";
const CString CPlcSTPreprocess::TEMP_VAR_FORMAT = L"$$TMP%d";
// Each "$" is escaped because a bare one is an anchor. At least one digit is needed: "$$TMP7"
// matches, "$$TMP" alone does not.
const CString CPlcSTPreprocess::TEMP_VARIABLE_REGEX = L"\\$\\$TMP[0-9]+";
const CString CPlcSTPreprocess::LABEL_STR_FORMAT = L"$label%d";
const CString CPlcSTPreprocess::DUMMY_VAR = L"$$dummyvar";
const CString CPlcSTPreprocess::DUMMY_VAR_ASSIGN = L"$$dummyassign";
const CString CPlcSTPreprocess::CASE_TMP_FORMAT = L"$$casetmp%d";

namespace {

// Messages of the ST parser whose text is the offending token.
bool CodeNamesToken(int code) {
  // A code missing from this list is reported without its token, unless it is a literal status.
  switch (code) {
    case ST_ERR_NOT_CALLABLE:
    case ST_ERR_FORMAL_PARAM_SIDE:
    case ST_ERR_UNKNOWN_PARAM:
    case ST_ERR_UNEXPECTED_TOKEN:
    case ST_ERR_TOO_MANY_ARGS:
    case ST_ERR_DUPLICATE_PARAM:
    case ST_ERR_THIS_SUPER:
    case ST_ERR_MISSING_INOUT:
    case ST_ERR_NO_DEFAULT:
    case ST_ERR_NOT_A_BLOCK:
    case ST_ERR_TOO_FEW_INOUTS:
    case ST_ERR_COMPARE_ARGS:
    case ST_ERR_ARITH_ARGS:
    case ST_ERR_INTERFACE_ASSIGN:
      return true;
    default:
      return false;
  }
}

// Both ends belong to the range. PreProcess and AddError both ask here, and together they rely on
// one answer to raise a line number once.
bool InSTRange(int code) { return code >= 1280 && code <= 1330; }

// Statuses of the literal reader: a literal that does not read is reported
// as the ST text it is (1312, below), naming the literal.
bool IsLiteralStatus(int code) { return code >= 4609 && code <= 4626 && code != 4617; }

// Lies inside the ST range, so AddError passes it on unchanged.
constexpr int ST_ERR_IL_BUFFER = 1309;

// An empty line in front of a jump indented by one to ten tabs goes: each
// "\n\n" that such a jump follows loses one line end, in one pass over the
// text, in place (the text between the dropped line ends moves up). The
// jumps are looked for, not the line ends: a text has far fewer of them.
void DropBlankLinesBeforeJumps(std::wstring& text) {
  constexpr std::size_t kMaxTabs = 10;
  const std::size_t size = text.size();
  std::size_t write = 0;  // text[0, write) is final
  std::size_t read = 0;   // text[read, size) is still to move
  // This also finds longer words that contain "JMP", such as "JMPC"; the tab test below passes
  // over those that do not follow an indentation.
  for (std::size_t jump = text.find(L"JMP"); jump != std::wstring::npos; jump = text.find(L"JMP", jump + 1)) {
    std::size_t tabs = 0;
    while (tabs < jump && tabs <= kMaxTabs && text[jump - 1 - tabs] == L'\t') ++tabs;
    // The count stops at eleven, one past the limit, which is enough to tell too many tabs from
    // ten.
    if (tabs < 1 || tabs > kMaxTabs) continue;
    const std::size_t first = jump - tabs;
    if (first < 2 || text[first - 1] != L'\n' || text[first - 2] != L'\n') continue;
    // The first of the two line ends is the one dropped. For "A;\n\n\tJMP x" the jump is at 5,
    // first is 4 and at is 2: text[0, 2) stays, moving goes on from 3, and the size falls from 10
    // to 9.
    const std::size_t at = first - 2;
    // Moves text towards the front only, so what lies from read on, where the search continues, is
    // still unchanged. Until the first drop there is nothing to move.
    if (write != read) std::copy(text.begin() + read, text.begin() + at, text.begin() + write);
    write += at - read;
    read = at + 1;
  }
  // A dropped line end leaves read at one or more, so zero means the text stays as it is.
  if (read == 0) return;
  std::copy(text.begin() + read, text.end(), text.begin() + write);
  text.resize(write + size - read);
}

}  // namespace

// The parser of one translation: the cache's parser of its setting of the
// ST extensions when there is a cache and that parser is not in use, else a
// parser of its own.
class CKeptSTParser {
 public:
  CKeptSTParser(CPlcSTParserCache* cache, bool extended) {
    // One slot for each setting of the extensions, so a kept parser is never used with the other
    // setting.
    CPlcSTParserCache::Slot* slot = cache ? &cache->m_slots[extended ? 1 : 0] : nullptr;
    if (slot && !slot->busy) {
      if (slot->parser)
        slot->parser->ApplySwitches();
      else
        slot->parser = std::make_unique<CPPlcSTCode>(extended, false);
      // Set after the parser exists: if making it throws, the slot is not left marked as in use.
      slot->busy = true;
      m_pSlot = slot;
      m_pParser = slot->parser.get();
    } else {
      // Taken without a cache, or when a translation that is still running holds the slot.
      m_own = std::make_unique<CPPlcSTCode>(extended, false);
      m_pParser = m_own.get();
    }
  }
  CKeptSTParser(const CKeptSTParser&) = delete;
  CKeptSTParser& operator=(const CKeptSTParser&) = delete;
  ~CKeptSTParser() {
    // The kept parser points at nothing of this translation.
    m_pParser->SetStatementList(nullptr);
    m_pParser->SetErrors(nullptr);
    m_pParser->SetCallListener(nullptr);
    // Released last, after the pointers into this translation have been taken out of the parser.
    if (m_pSlot) m_pSlot->busy = false;
  }

  CPPlcSTCode* operator->() const { return m_pParser; }

 private:
  // Null when the parser is the object's own; the destructor then has no slot to release.
  CPlcSTParserCache::Slot* m_pSlot = nullptr;
  std::unique_ptr<CPPlcSTCode> m_own;
  CPPlcSTCode* m_pParser = nullptr;
};

CPlcSTParserCache::CPlcSTParserCache() = default;
CPlcSTParserCache::~CPlcSTParserCache() = default;

CPlcSTPreprocess::CPlcSTPreprocess(CPlcErrors* errors, bool varInOutByRef, bool stExtensions)
    : bVarInOutByRef(varInOutByRef), pErrors(errors), bSTExtensions(stExtensions) {}

CPlcSTPreprocess::~CPlcSTPreprocess() = default;

CString CPlcSTPreprocess::MakeTempVariableName() {
  // TEMP_VAR and the number, as TEMP_VAR_FORMAT writes them.
  CString name;
  // The five characters of TEMP_VAR leave room for eleven digits.
  name.str().reserve(16);  // the name and its number: made once
  name += TEMP_VAR;
  // Counts up before writing: with lastTempNumber at 4 the name is "$$TMP5".
  name.AppendDecimal(++lastTempNumber);
  return name;
}

// ---------------------------------------------------------------------------
// Entry points

bool CPlcSTPreprocess::PreProcess(CPlcProgram* unit, CString* ilText, CPlcModuleSymbols* symbols,
                                  bool expressionMode) {
  // Returns before any member or the output text is changed.
  if (!unit || !ilText) {
    ProgramError("PlcSTPreprocess", __LINE__, L"ST translation without unit or output text");
    return false;
  }
  // An owning list: the nodes are deleted on every way out, also after a failed parse.
  CPlcSTObjList statements(false);
  // Declared after the list, so it is destroyed first and drops its pointer to the list while the
  // list still exists.
  CKeptSTParser parser(m_pParserCache, bSTExtensions);

  pSymbols = symbols;
  bExpressionMode = expressionMode;
  pUnit = unit;
  // The positions in the nodes are offsets into this string, so the unit's source has to stay
  // unchanged until the translation ends.
  pSourceText = &unit->GetSourceCode();
  ilText->Empty();
  pILText = ilText;
  parser->SetStatementList(&statements);
  parser->SetErrors(pErrors);
  parser->SetCallListener(expressionMode ? nullptr : m_pCallListener);

  bool ok = false;
  const std::uint64_t parseStart = GetHighResTick();
  const bool parsed = parser->ParseCode(unit->GetSourceCode().GetString(), unit, symbols);
  // For a variable x the expression "a; b := 1" gives the text "x := a; b := 1;", which can parse
  // well but holds two statements, so it is refused. A parse that fails after storing a statement
  // gets the same message.
  if (pExpressionVar && (parsed ? !IsSingleExpressionAssignment(statements) : !statements.IsEmpty())) {
    // The text makes more than the one statement "var := expression;".
    AddError(ST_ERR_EXPRESSION, pMessagePosition, nullptr, L'S');
  } else if (!parsed && parser->NestedTooDeep()) {
    // Nothing is wrong with the text but its depth: said so, with the limit,
    // at the token where the parser gave up.
    const CMsgParser& msg = parser->GetMsgParser();
    CSourceRef position = msg.GetSourceRef();
    position.m_pObject = unit;
    position.m_nLine += 1;
    CString limit;
    limit.Format(L"%d", CCodeParser::kMaxDepth);
    // Goes to the error list directly because this message takes two texts, the unit's path and
    // the limit, while AddError passes one. The choice of position is therefore repeated here.
    if (pErrors)
      pErrors->AddError(ST_ERR_NESTED_TOO_DEEP, L'S', pMessagePosition ? pMessagePosition : &position,
                        unit->GetFullObjPath().GetString(), limit.GetString());
  } else if (!parsed) {
    // The message names the one-based line of the token it was raised at;
    // AddError itself lowers the codes outside the ST range by a line.
    const CMsgParser& msg = parser->GetMsgParser();
    CSourceRef position = msg.GetSourceRef();
    position.m_pObject = unit;
    const int code = msg.GetCode();
    // Codes in the range get their one-based line here, the others in AddError, so each is raised
    // exactly once.
    if (InSTRange(code)) position.m_nLine = plc::LinePlus1(position.m_nLine);
    const bool literal = IsLiteralStatus(code);
    const bool withToken = (CodeNamesToken(code) || literal) && !msg.GetToken().IsEmpty();
    AddError(code, &position, withToken ? msg.GetToken().GetString() : nullptr, L'S');
  } else {
    parseTicks = GetHighResTick() - parseStart;
    const std::uint64_t generateStart = GetHighResTick();
    LinkStatements(statements, nullptr);
    ComputeControlFlowGraph(statements);
    ok = GenerateILCode(&statements);
    generateTicks = GetHighResTick() - generateStart;
    // The output ends in exactly one blank line, whatever the last statement wrote. This also runs
    // after a failed generation, when the text holds what was written up to then.
    pILText->TrimRight(L" \t\n");
    *pILText += L"\n\n";
  }
  pSymbols = nullptr;
  m_nLinkedSuccessors = 0;
  // Points at a node of the local list, so it is cleared before RemoveAll deletes the nodes.
  m_firstTopLevel = nullptr;
  statements.RemoveAll();
  return ok;
}

// Guards against expression text that closes the assignment early or turns it into something else:
// one plain ":=" statement is accepted, with a single target element that names the variable.
bool CPlcSTPreprocess::IsSingleExpressionAssignment(const CPlcSTObjList& statements) const {
  if (statements.GetCount() != 1) return false;
  const CPlcSTObject* only = statements.GetHead();
  if (!only || only->GetObjectType() != stObjAssign) return false;
  const auto* assign = static_cast<const CPlcSTAssignment*>(only);
  // Rules out a bare expression, "?=" and "=>".
  if (assign->bVoidExpression || assign->bInterfaceAssign || assign->bOutputAssign) return false;
  const CPlcSTExprElement* target = CPlcSTExprElement::FromObject(assign->targetElements.GetHead());
  return assign->targetElements.GetCount() == 1 && target && pExpressionVar &&
         CPlcIdent(target->text) == pExpressionVar->GetName();
}

// Walks the tree depth first and gives each statement its list, parent, successor and last-in-list
// flag. A null parent marks the top level, where the count of links and the first statement are
// set anew.
void CPlcSTPreprocess::LinkStatements(CPlcSTObjList& list, const CPlcSTObject* parent) {
  if (!parent) {
    m_nLinkedSuccessors = 0;
    m_firstTopLevel = list.GetHead();
  }
  const int count = list.GetCount();
  int index = 0;
  CPlcSTObject* previous = nullptr;
  for (CPlcSTObject* statement : list) {
    // The last statement of a list gets no successor here, so a list of three adds two links. Each
    // nested list starts with no previous statement, so the end of one branch is not linked to the
    // start of the next.
    if (previous) {
      previous->SetNextInList(statement);
      ++m_nLinkedSuccessors;
    }
    previous = statement;
    statement->SetParentStmtList(&list);
    // For a statement in a branch the parent is the IF or CASE itself, not the branch node.
    statement->SetParent(parent);
    // Last in its own list, which need not be the last of the body.
    statement->SetIsLastStatement(++index == count);
    switch (statement->GetObjectType()) {
      case stObjIf:
        for (CPlcSTObject* branch : static_cast<CPlcSTIf*>(statement)->ifElements)
          LinkStatements(static_cast<CPlcSTIfElem*>(branch)->statements, statement);
        break;
      case stObjCase:
        for (CPlcSTObject* element : static_cast<CPlcSTCase*>(statement)->caseElements)
          LinkStatements(static_cast<CPlcSTCaseElement*>(element)->statements, statement);
        break;
      case stObjFor: LinkStatements(static_cast<CPlcSTFor*>(statement)->statements, statement); break;
      case stObjWhile: LinkStatements(static_cast<CPlcSTWhile*>(statement)->statements, statement); break;
      case stObjWait: LinkStatements(static_cast<CPlcSTWait*>(statement)->statements, statement); break;
      case stObjRepeat: LinkStatements(static_cast<CPlcSTRepeat*>(statement)->statements, statement); break;
      // The remaining kinds hold no statement lists to descend into.
      default: break;
    }
  }
}

CString CPlcSTPreprocess::ReplacePragmas(const CString& text, const wchar_t* pragmaText) {
  const std::wstring& s = text.str();
  std::wstring out;
  out.reserve(s.size());
  wchar_t quote = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const wchar_t c = s[i];
    if (quote) {
      // Inside a string literal nothing is a pragma; "$" escapes the next character.
      out += c;
      // Takes the escaped character along unread, so the quote in 'a$'b' does not end the literal.
      if (c == L'$' && i + 1 < s.size()) {
        out += s[++i];
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    // Remembers which quote opened the literal; the other kind is plain text inside it.
    if (c == L'\'' || c == L'"') {
      quote = c;
      out += c;
      continue;
    }
    if (c != L'{') {
      out += c;
      continue;
    }
    const std::size_t close = s.find(L'}', i + 1);
    out += pragmaText;
    if (close == std::wstring::npos) break;  // an unclosed pragma takes the rest
    // The loop's own step then moves past the brace.
    i = close;
  }
  return CString(std::move(out));
}

bool CPlcSTPreprocess::PreProcessExpression(CPlcVar* var, CString expression, CString* ilText, CPlcProgram* unit,
                                            CPlcModuleSymbols* symbols, const wchar_t* pragmaText) {
  if (!var || !ilText) {
    ProgramError("PlcSTPreprocess", __LINE__, L"expression translation without variable or output text");
    return false;
  }
  std::unique_ptr<CPlcModule> scratchModule;
  std::unique_ptr<CPlcModuleSymbols> scratchSymbols;
  std::unique_ptr<CPlcProgram> scratchUnit;
  if (!symbols) {
    scratchModule = std::make_unique<CPlcModule>(L"", PLCMODULE_STANDARD);
    scratchSymbols = std::make_unique<CPlcModuleSymbols>(nullptr, true, false);
    scratchSymbols->AddPlcModule(scratchModule.get(), true);
    symbols = scratchSymbols.get();
  }
  if (!unit) {
    scratchUnit = std::make_unique<CPlcProgram>();
    unit = scratchUnit.get();
  }

  CPlcProgram local;
  local.SetName((CString(L"PRG") + var->GetName().Get()).GetString());
  // For a variable x and the expression "a + 1" the unit is named "PRGx" and its text is "x := a +
  // 1;".
  local.SetSourceCode(var->GetName().Get() + L" := " + expression + L";");
  local.SetOwner(unit);

  CPlcObject* const originalOwner = var->GetOwner();
  pExpressionVar = var;
  // Messages are placed at the variable, because positions in the made-up text mean nothing to the
  // user. It is a copy since AddError may change the line of the position it is given.
  m_expressionPosition = var->GetSourceRef();
  pMessagePosition = &m_expressionPosition;
  const bool ok = PreProcess(&local, ilText, symbols, true);
  // Both pointers are reset, or a later PreProcess of a whole unit would be held to a single
  // assignment and report everything at this variable.
  pExpressionVar = nullptr;
  pMessagePosition = nullptr;

  if (ok && pragmaText) *ilText = ReplacePragmas(*ilText, pragmaText);

  // The temporaries of the expression belong to the unit.
  CPlcObjList& made = local.AccessTempVarsList();
  // Copied out first, so that the local unit's list is emptied before the objects enter another
  // list and no object is held by two.
  std::vector<CPlcObject*> moved(made.begin(), made.end());
  made.RemoveAllElements();
  CPlcObjList& target = unit->AccessTempVarsList();
  for (CPlcObject* object : moved) {
    // An object the target refuses has no owner left, so it is deleted here.
    if (!target.AddTail(object)) {
      delete object;
      continue;
    }
  }
  if (!scratchUnit) {
    for (CPlcObject* object : target) object->SetOwner(unit);
    var->SetOwner(unit);
  } else {
    // The scratch unit goes: the variable keeps the owner it had.
    var->SetOwner(originalOwner);
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Generation

bool CPlcSTPreprocess::GenerateILCode(CPlcSTObjList* statements) {
  // Wait phases are numbered anew for each translation.
  waitPhaseStack.clear();
  currentWaitPhase = 0;
  const std::uint64_t start = GetHighResTick();
  // An expression gets neither the source line nor the marker. The marker is an IL comment, so it
  // does no harm if it stays.
  if (!bExpressionMode && pILText && pUnit) {
    *pILText += L"{SRC:";
    *pILText += pUnit->GetFullObjPath();
    *pILText += L"}\n(*$WAITSWITCH$*)\n";
  }
  // Drops what an earlier translation may have left in the buffer.
  ResetILCode();
  // The empty label means that no loop surrounds these statements.
  const bool ok = GenerateStatementsCode(statements, CString());
  FlushILCode();
  statementsTicks = GetHighResTick() - start;

  const std::uint64_t endStart = GetHighResTick();
  CString waitSwitch;
  // Filled in after the statements, because their waits have to be generated before the switch
  // over them can be written.
  if (pILText && GenerateWaitSwitch(waitSwitch)) pILText->Replace(L"(*$WAITSWITCH$*)", waitSwitch.GetString());
  // Runs after the switch is in place, so jumps in it are covered too.
  if (pILText) DropBlankLinesBeforeJumps(pILText->str());
  DeclareCaseTemporaries();
  temporariesTicks = GetHighResTick() - endStart;
  return ok;
}

void CPlcSTPreprocess::DeclareCaseTemporaries() {
  if (!pUnit) return;
  // The upper bound is included: with lastCaseTmpNumber at 1 this declares "$$casetmp0" and
  // "$$casetmp1", and with a negative number none.
  for (int k = 0; k <= lastCaseTmpNumber; ++k) {
    CString name;
    name.Format(CASE_TMP_FORMAT.GetString(), k);
    auto* var = new CPlcVar();
    var->SetName(name.GetString());
    var->GetType().SetType(L"DINT");
    // DINT is only the starting type; the flag marks the integer type as not yet settled.
    var->GetType().SetUndeterminedIntegerType(true);
    var->SetOwner(pUnit);
    var->MarkTemp();
    // The unit's list takes the variable over only when it accepts it.
    if (!pUnit->AccessTempVarsList().AddTail(var)) delete var;
  }
}

bool CPlcSTPreprocess::GenerateStatementsCode(CPlcSTObjList* statements, const CString& exitLabel) {
  if (!statements) {
    ProgramError("PlcSTPreprocess", __LINE__, L"statement generation without a list");
    return false;
  }
  // Stops at the first statement that fails; code already flushed stays in the output.
  for (CPlcSTObject* statement : *statements) {
    // Moves the code so far to the output, so the buffer limit applies to a stretch of code and
    // not to the whole unit. Nested bodies come through here too, which puts the head of an outer
    // statement out before its body.
    FlushILCode();
    switch (statement->GetObjectType()) {
      case stObjAssign:
        if (!GenerateAssignment(static_cast<CPlcSTAssignment*>(statement), true, true)) return false;
        break;
      case stObjBlockCall:
        if (!GenerateBlockCall(static_cast<CPlcSTBlockCall*>(statement))) return false;
        break;
      case stObjWait:
        if (!GenerateWait(static_cast<CPlcSTWait*>(statement), exitLabel)) return false;
        break;
      case stObjIf:
        if (!GenerateIf(static_cast<CPlcSTIf*>(statement), exitLabel)) return false;
        break;
      case stObjCase:
        if (!GenerateCase(static_cast<CPlcSTCase*>(statement), exitLabel)) return false;
        break;
      case stObjFor:
        if (!GenerateFor(static_cast<CPlcSTFor*>(statement), exitLabel)) return false;
        break;
      case stObjWhile:
        if (!GenerateWhile(static_cast<CPlcSTWhile*>(statement), exitLabel)) return false;
        break;
      case stObjRepeat:
        if (!GenerateRepeat(static_cast<CPlcSTRepeat*>(statement), exitLabel)) return false;
        break;
      case stObjExit:
        // exitLabel is the label handed down by the enclosing statements, and empty at the top
        // level.
        if (!GenerateExit(static_cast<CPlcSTExit*>(statement), exitLabel)) return false;
        break;
      case stObjReturn:
        if (!GenerateReturn(static_cast<CPlcSTReturn*>(statement))) return false;
        break;
      case stObjILBlock:
        // The embedded text goes in as written, without indentation.
        AddToILCode(static_cast<CPlcSTILBlock*>(statement)->ilText);
        break;
      default:
        // The generators of the other kinds are not part of this translator yet.
        ProgramError("PlcSTPreprocess", __LINE__, L"no generator for this statement kind");
        return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Work buffer, indentation, messages

bool CPlcSTPreprocess::AddToILCode(const CString& text) {
  // Added in 64 bits so that the sum cannot overflow. The limit itself is already too long, and a
  // text goes in whole or not at all.
  const long long length = static_cast<long long>(ilBuffer.size()) + text.GetLength();
  if (length < 0 || length >= IL_BUFFER_LIMIT) {
    AddError(ST_ERR_IL_BUFFER, nullptr, nullptr, L'S');
    return false;
  }
  ilBuffer += text.str();
  return true;
}

// Discards the buffered code, whereas FlushILCode passes it on.
void CPlcSTPreprocess::ResetILCode() { ilBuffer.clear(); }

void CPlcSTPreprocess::FlushILCode() {
  if (!ilBuffer.empty() && pILText) pILText->str() += ilBuffer;
  // Cleared even without an output text, so code cannot pile up.
  ilBuffer.clear();
}

// Takes off one character, which is one level. A call without a matching increase is reported and
// changes nothing.
bool CPlcSTPreprocess::DecrementIndentation() {
  if (indent.IsEmpty()) {
    ProgramError("PlcSTPreprocess", __LINE__, L"indentation already empty");
    return false;
  }
  indent.Delete(0, 1);
  return true;
}

void CPlcSTPreprocess::AddError(int code, CSourceRef* position, const wchar_t* text, wchar_t letter) {
  if (!pErrors) return;
  // A code from outside the ST range, say 4610, becomes ST_ERR_UNEXPECTED_TOKEN with letter S. The
  // line is raised in the caller's own position object, so one object should not be passed twice
  // for such a code.
  if (!InSTRange(code)) {
    code = ST_ERR_UNEXPECTED_TOKEN;
    letter = L'S';
    if (position) position->m_nLine = plc::LinePlus1(position->m_nLine);
  }
  // While an expression is translated, the variable's position replaces the given one.
  pErrors->AddError(code, letter, pMessagePosition ? pMessagePosition : position, text);
}

// Unlike AddError, this passes code, letter and line on as given.
void CPlcSTPreprocess::AddWarning(int code, CSourceRef* position, const wchar_t* text, wchar_t letter) {
  if (pErrors) pErrors->AddWarning(code, letter, pMessagePosition ? pMessagePosition : position, text);
}

// ---------------------------------------------------------------------------
// Source texts

CharRange CPlcSTPreprocess::GetExprBounds(const CPlcSTObjList* expression) const {
  // Starts inverted so that the first counted element sets both ends. If none counts, begin stays
  // above end, which the comment writers below treat as no text.
  CharRange range{2147483647, 0};
  if (!expression) {
    ProgramError("PlcSTPreprocess", __LINE__, L"bounds of no expression");
    return range;
  }
  if (expression->IsEmpty()) return CharRange{0, 0};
  for (const CPlcSTObject* object : *expression) {
    const CPlcSTExprElement* e = CPlcSTExprElement::FromObject(object);
    if (!e) continue;
    bool counts = e->elemType == stElemOperand || e->elemType == stElemArrayBase;
    // These operators stand before their operand, so the range of "NOT a" has to begin at NOT.
    // Others are left out: with a at [10, 11) and b at [14, 15), "a + b" already gives [10, 15).
    if (e->elemType == stElemOperator)
      counts = e->opType == CPlcSTExprElement::stOpNeg || e->opType == CPlcSTExprElement::stOpNot ||
               e->opType == CPlcSTExprElement::stOpAdr || e->opType == CPlcSTExprElement::stOpRef;
    if (!counts) continue;
    if (e->sourceRef.m_nStart < range.begin) range.begin = e->sourceRef.m_nStart;
    if (e->sourceRef.m_nEnd > range.end) range.end = e->sourceRef.m_nEnd;
  }
  return range;
}

namespace {

// Every "(*" of text[from, end) becomes "/*", then every "*)" of that text
// "*/": both keep the length, so the text is changed in place.
void DefuseCommentMarks(std::wstring& t, std::size_t from) {
  const std::size_t n = t.size();
  for (std::size_t i = from; i + 1 < n; ++i)
    if (t[i] == L'(' && t[i + 1] == L'*') t[i++] = L'/';
  for (std::size_t i = from; i + 1 < n; ++i)
    if (t[i] == L'*' && t[i + 1] == L')') t[++i] = L'/';
}

}  // namespace

CString CPlcSTPreprocess::GetCommentText(int begin, int end) const {
  // An empty, reversed or out-of-range span gives an empty text instead of an error.
  if (!pSourceText || begin < 0 || end <= begin || begin >= pSourceText->GetLength()) return CString();
  CString text = pSourceText->Mid(begin, end - begin);
  DefuseCommentMarks(text.str(), 0);
  return text;
}

bool CPlcSTPreprocess::AppendSourceComment(int begin, int end) {
  // What AppendFormat(L"\n%s(* %s *)\n", indent, GetCommentText(begin, end))
  // writes, without the copy: the comment ends at a null character, as the
  // text of a %s does.
  const std::size_t start = ilBuffer.size();
  ilBuffer += L'\n';
  ilBuffer += indent.str();
  ilBuffer += L"(* ";
  // When this fails, the comment is still written, with nothing between its marks.
  if (pSourceText && begin >= 0 && end > begin && begin < pSourceText->GetLength()) {
    const std::size_t from = ilBuffer.size();
    // append cuts a length that runs past the end of the source; begin was tested above, as a
    // start beyond the end would throw.
    ilBuffer.append(pSourceText->str(), static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
    DefuseCommentMarks(ilBuffer, from);
    const std::size_t null = ilBuffer.find(L'\0', from);
    if (null != std::wstring::npos) ilBuffer.resize(null);
  }
  ilBuffer += L" *)\n";
  if (ilBuffer.size() >= static_cast<std::size_t>(IL_BUFFER_LIMIT)) {
    // Takes the whole comment back, so the buffer never ends inside an unclosed one.
    ilBuffer.resize(start);
    AddError(ST_ERR_IL_BUFFER, nullptr, nullptr, L'S');
    return false;
  }
  return true;
}

// An assignment gives its source text, the listed compound statements a keyword and the other
// kinds nothing.
CString CPlcSTPreprocess::GetSTCode(const CPlcSTObject& statement) const {
  switch (statement.GetObjectType()) {
    case stObjAssign:
      return pSourceText ? pSourceText->Mid(statement.sourceRef.m_nStart,
                                            statement.sourceRef.m_nEnd - statement.sourceRef.m_nStart)
                         : CString();
    case stObjIf: return L"IF";
    case stObjCase: return L"CASE";
    case stObjFor: return L"FOR";
    case stObjWhile: return L"WHILE";
    // The condition of a REPEAT stands at its UNTIL, so that keyword is used.
    case stObjRepeat: return L"UNTIL";
    default: return CString();
  }
}
