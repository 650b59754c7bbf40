/*
 * Builds the statement nodes of an ST body while the grammar engine walks its tables.
 * CPPlcSTStatsList saves its target list and gives the statement's table to a handler, which makes
 * a node and points the shared statement list and its own expression handler at lists inside that
 * node. When the table returns, the list takes the node, restores its target and appends the node
 * once a table of its own ends. Nested statements of one kind share one handler that stacks the
 * outer nodes, so each opened level must be popped exactly once.
 */
#include "parse/PPlcSTStatements.h"

#include <cwchar>
#include <set>
#include <string>
#include <string_view>

#include "core/PlcModuleSymbols.h"
#include "core/PlcObject.h"
#include "parse/PPlcSTRoot.h"
#include "parse/STGrammar.h"
#include "platform/ProgramError.h"
#include "types/PlcType.h"
#include "types/PlcVar.h"

namespace {

bool Is(const wchar_t* table, const wchar_t* name) { return table != nullptr && std::wcscmp(table, name) == 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

CMsgParser* CPPlcSTStatementBase::Sink() const {
  return GetCodeParser() ? GetCodeParser()->GetMsgParser() : nullptr;
}

CSourceRef CPPlcSTStatementBase::CurrentPosition() const {
  return GetCodeParser() ? GetCodeParser()->GetCurrentPosition() : CSourceRef();
}

void CPPlcSTStatementBase::SetCode(int code, bool lock) const {
  if (CMsgParser* sink = Sink()) sink->SetCode(code, lock);
}

// The message is locked when the caller allows it and the flag is PRS_ELLOG_ONCE; otherwise it
// stays open and a later message may replace it.
void CPPlcSTStatementBase::SemicolonMissing(PRS_ELLOG flag, bool lockWhenMandatory) const {
  if (CMsgParser* sink = Sink())
    sink->SetMessage(ST_ERR_SEMICOLON, CurrentPosition(), nullptr, lockWhenMandatory && flag == PRS_ELLOG_ONCE);
}

// ---------------------------------------------------------------------------
// IF

CPPlcSTIf::~CPPlcSTIf() { Reset(); }

// Frees the open level and every stacked one. The outermost IF stacked a pair of null pointers,
// which delete accepts, so no level needs a special case.
void CPPlcSTIf::Reset() {
  delete m_pBranch;
  delete m_pNode;
  for (auto& [node, branch] : m_stack) {
    delete branch;
    delete node;
  }
  m_stack.clear();
  m_pNode = nullptr;
  m_pBranch = nullptr;
  m_expression.SetTarget(nullptr);
  m_expression.Reset();
}

// Returns to the enclosing IF without freeing the current node: the caller must already have
// deleted it or kept its pointer. With an empty stack both pointers become null, so a stale node
// cannot be deleted twice.
void CPPlcSTIf::Pop() {
  if (m_stack.empty()) {
    m_pNode = nullptr;
    m_pBranch = nullptr;
    return;
  }
  m_pNode = m_stack.back().first;
  m_pBranch = m_stack.back().second;
  m_stack.pop_back();
}

// Passes ownership to the caller and makes the enclosing IF current again. It belongs to a table
// that succeeded; after a failure TabFailure has already popped the level, and a second pop would
// lose the outer node.
CPlcSTIf* CPPlcSTIf::TakeNode() {
  CPlcSTIf* node = m_pNode;
  Pop();
  return node;
}

CStateParser* CPPlcSTIf::GetStateParser(const wchar_t* table) {
  const STTable t = STTableOf(table);
  // The condition and the statements that follow are written into the branch made here, so it must
  // exist before the expression and statement list tables are asked for. TabReturn later adds it
  // to the node or drops it.
  if ((t == STTable::MainIf) || (t == STTable::ElsIf) || (t == STTable::Else)) {
    delete m_pBranch;
    m_pBranch = new CPlcSTIfElem();
    return this;
  }
  if ((t == STTable::Expression)) {
    m_expression.SetEmptyTarget(m_pBranch ? &m_pBranch->condition : nullptr);
    return &m_expression;
  }
  if ((t == STTable::StatList)) {
    m_pStatsList->SetTarget(m_pBranch ? &m_pBranch->statements : nullptr);
    return m_pStatsList;
  }
  return this;
}

void CPPlcSTIf::InitState(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if (!(t == STTable::If)) return;
  // The outer IF may be in the middle of a branch, so node and branch are saved together. For an
  // IF inside an IF the stack holds the null pair and the outer pair, while the members describe
  // the inner one.
  m_stack.emplace_back(m_pNode, m_pBranch);
  m_pNode = new CPlcSTIf();
  // Without this, opening the first branch of the inner IF would delete the outer branch, which is
  // still open on the stack.
  m_pBranch = nullptr;
}

void CPPlcSTIf::TabFailure(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if (!(t == STTable::If)) return;
  delete m_pBranch;
  delete m_pNode;
  Pop();
}

// These codes are set unlocked, since a word that does not match here may only mean that another
// row of the table has to be tried. A missing semicolon is the one that can lock.
void CPPlcSTIf::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) {
  if (matched) return;
  if (text == L"END_IF")
    SetCode(ST_ERR_END_IF, false);
  else if (text == L"THEN")
    SetCode(ST_ERR_THEN, false);
  else if (text == L";")
    SemicolonMissing(flag);
}

void CPPlcSTIf::TabReturn(const wchar_t* table, bool ok) {
  const STTable t = STTableOf(table);
  if ((t == STTable::MainIf) || (t == STTable::ElsIf) || (t == STTable::Else)) {
    if (ok && m_pNode && m_pBranch) {
      // The list takes over the branch, which is why m_pBranch is cleared below without a delete.
      m_pNode->ifElements.AddTail(m_pBranch);
      // ELSE is stored as an ordinary element of the list; this flag is what tells that the node
      // has one.
      if ((t == STTable::Else)) m_pNode->bHasElse = 1;
    } else {
      delete m_pBranch;
    }
    m_pBranch = nullptr;
  } else if ((t == STTable::Expression)) {
    m_expression.SetTarget(nullptr);
  }
}

// ---------------------------------------------------------------------------
// CASE

bool CPPlcSTCase::IsLabelPrefix(const CString& text) {
  // Built once, at the first call. The lookup is exact and includes the "#": "INT#" is found,
  // "INT" is not.
  static const std::set<std::wstring> kPrefixes = [] {
    static const wchar_t* const kTypes[] = {
        L"BOOL",  L"SINT",   L"USINT",        L"BYTE",           L"INT",          L"UINT",         L"WORD",
        L"TIME",  L"LTIME",  L"DINT",         L"UDINT",          L"DWORD",        L"LINT",         L"ULINT",
        L"LWORD", L"REAL",   L"LREAL",        L"STRING",         L"WSTRING",      L"DATE",         L"LDATE",
        L"DATE_AND_TIME",    L"LDATE_AND_TIME", L"DT",           L"LDT",          L"TIME_OF_DAY",  L"LTIME_OF_DAY",
        L"TOD",   L"LTOD",   L"UNDEF",        L"POINTER",        L"PVOID",        L"ANY",          L"ANY_NUM",
        L"ANY_INT", L"ANY_REAL", L"ANY_BIT",  L"ANY_STRING",     L"ANY_DURATION", L"ANY_DATE"};
    // Adding or removing a type stops the build until the number is adjusted as well.
    static_assert(sizeof(kTypes) / sizeof(kTypes[0]) == 40, "forty label prefixes");
    std::set<std::wstring> set;
    for (const wchar_t* type : kTypes) set.insert(std::wstring(type) + L"#");
    return set;
  }();
  return kPrefixes.count(text.str()) != 0;
}

CPPlcSTCase::~CPPlcSTCase() { Reset(); }

void CPPlcSTCase::Reset() {
  delete m_pElement;
  delete m_pNode;
  for (Level& level : m_stack) {
    delete level.element;
    delete level.node;
  }
  m_stack.clear();
  m_pNode = nullptr;
  m_pElement = nullptr;
  m_pRange.reset();
  m_strLabel.Empty();
  m_expression.SetTarget(nullptr);
  m_expression.Reset();
}

// Like the IF handler's Pop, this frees neither node nor element. The saved range moves back too,
// so an outer label range survives an inner CASE.
void CPPlcSTCase::Pop() {
  if (m_stack.empty()) {
    m_pNode = nullptr;
    m_pElement = nullptr;
    m_pRange.reset();
    return;
  }
  m_pNode = m_stack.back().node;
  m_pElement = m_stack.back().element;
  m_pRange = std::move(m_stack.back().range);
  m_stack.pop_back();
}

CPlcSTCase* CPPlcSTCase::TakeNode() {
  CPlcSTCase* node = m_pNode;
  Pop();
  return node;
}

CStateParser* CPPlcSTCase::GetStateParser(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if ((t == STTable::Expression)) {
    // One expression handler serves all nesting levels, because the selector is complete before
    // any statement of the CASE can begin.
    m_expression.SetEmptyTarget(m_pNode ? &m_pNode->selector : nullptr);
    return &m_expression;
  }
  // The target was already set when the element was made, so the list is handed out as it is.
  if ((t == STTable::StatList)) return m_pStatsList;
  if ((t == STTable::CaseSelect)) {
    m_pRange = std::make_unique<CPlcSTCaseRange>();
    return this;
  }
  if ((t == STTable::CaseElement) || (t == STTable::Else)) {
    delete m_pElement;
    // ELSE gets the same element type as a labelled branch. The element is made here, before
    // InitState runs for the same table, which then fills in its position.
    m_pElement = new CPlcSTCaseElement();
    m_pStatsList->SetTarget(&m_pElement->statements);
    return this;
  }
  return this;
}

void CPPlcSTCase::InitState(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if ((t == STTable::Case)) {
    // The whole level is saved before the new node is made. Moving the range leaves m_pRange empty
    // for the inner CASE.
    m_stack.push_back(Level{m_pNode, m_pElement, std::move(m_pRange)});
    m_pNode = new CPlcSTCase();
    // The element now belongs to the stacked level; if it stayed here, the first element of the
    // inner CASE would delete it.
    m_pElement = nullptr;
  } else if ((t == STTable::CaseVal)) {
    // Each value starts with an empty label, so the second value of a range does not continue the
    // text of the first.
    m_strLabel.Empty();
  } else if ((t == STTable::CaseElement) || (t == STTable::Else)) {
    // The element's first token (its first label, or ELSE), one line down.
    if (m_pElement && GetCodeParser()) {
      m_pElement->sourceRef = GetCodeParser()->GetTableStartPosition();
      m_pElement->sourceRef.m_nLine += 1;
    }
  }
}

// Label text is collected piece by piece, while a prefix is merely accepted or refused and leaves
// m_strLabel as it is.
bool CPPlcSTCase::StateElem(const wchar_t* text, int id) {
  if (id == ST_ELEM_CASE_LABEL) {
    m_strLabel += text;
    return true;
  }
  if (id == ST_ELEM_CASE_PREFIX) return IsLabelPrefix(CString(text));
  return false;
}

void CPPlcSTCase::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) {
  if (matched) {
    // The sign is matched as a token of the table and not as an element, so it has to be added
    // here: "-" followed by "5" gives the label "-5".
    if (text == L"-") m_strLabel += L"-";
  } else if (text == L";") {
    SemicolonMissing(flag);
  }
}

void CPPlcSTCase::TabReturn(const wchar_t* table, bool ok) {
  const STTable t = STTableOf(table);
  if ((t == STTable::CaseVal)) {
    if (!ok || !m_pRange) return;
    // The first value of a range fills fromValue, the second toValue. With the values -5 and 10,
    // the first return stores "-5" and the position, the second stores "10". A single label leaves
    // toValue empty.
    if (m_pRange->fromValue.IsEmpty()) {
      m_pRange->fromValue = m_strLabel;
      m_pRange->sourceRef = CurrentPosition();
    } else if (m_pRange->toValue.IsEmpty()) {
      m_pRange->toValue = m_strLabel;
    }
  } else if ((t == STTable::CaseSelect)) {
    // The range is copied into the element, so the working range can be freed whether the table
    // matched or not.
    if (ok && m_pRange && m_pElement) m_pElement->ranges.push_back(*m_pRange);
    m_pRange.reset();
  } else if ((t == STTable::CaseElement) || (t == STTable::Else)) {
    if (ok && m_pNode && m_pElement)
      m_pNode->caseElements.AddTail(m_pElement);
    else
      delete m_pElement;
    m_pElement = nullptr;
  } else if ((t == STTable::StatList)) {
    // A label after the statements of an element reaches the error slot of
    // the statement list: that is where the element ends, not an error.
    CMsgParser* sink = Sink();
    // Both conditions are needed. The list sets its flag only when its error slot found the sink
    // unlocked, so a lock with the flag set came from that slot and may be lifted. A lock from
    // another error, such as a missing DO, leaves the flag unset and stays.
    if (!ok && sink && sink->IsLocked() && m_pStatsList->GetStatementErrorToken()) {
      sink->SetLocked(false);
      // The slot has also set the flag of the root, which must be taken back with the lock, or the
      // whole parse would still count the label as an unexpected token.
      m_pStatsList->ClearRootErrorToken();
    }
  } else if ((t == STTable::Expression)) {
    m_expression.SetTarget(nullptr);
  }
}

// Drops the failed level and returns to the enclosing CASE. The list's TabReturn does not take a
// node after a failure, so the level is popped just here.
void CPPlcSTCase::TabFailure(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if (!(t == STTable::Case)) return;
  if (!m_pNode) ProgramError("PPlcSTCode", __LINE__, L"failed CASE without its node");
  delete m_pElement;
  delete m_pNode;
  Pop();
}

// ---------------------------------------------------------------------------
// FOR

CPPlcSTFor::~CPPlcSTFor() { Reset(); }

void CPPlcSTFor::Reset() {
  delete m_pNode;
  for (CPlcSTFor* node : m_stack) delete node;
  m_stack.clear();
  m_pNode = nullptr;
  m_assign.Reset();
  m_expression.SetTarget(nullptr);
  m_expression.Reset();
}

// The outermost FOR has stacked a null pointer, so finishing it leaves m_pNode null. The node
// itself is not freed here.
void CPPlcSTFor::Pop() {
  m_pNode = m_stack.empty() ? nullptr : m_stack.back();
  if (!m_stack.empty()) m_stack.pop_back();
}

CPlcSTFor* CPPlcSTFor::TakeNode() {
  CPlcSTFor* node = m_pNode;
  Pop();
  return node;
}

CStateParser* CPPlcSTFor::GetStateParser(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if ((t == STTable::SimpleAssign)) return &m_assign;
  // Limit and step both contain an expression table, which could not tell them apart. The target
  // is therefore chosen by the enclosing table, and the expression request below hands out the
  // handler already pointed at limit or increment.
  if ((t == STTable::ForLimit)) {
    m_expression.SetEmptyTarget(m_pNode ? &m_pNode->limit : nullptr);
    return this;
  }
  if ((t == STTable::ByStep)) {
    m_expression.SetEmptyTarget(m_pNode ? &m_pNode->increment : nullptr);
    return this;
  }
  if ((t == STTable::Expression)) return &m_expression;
  if ((t == STTable::StatList)) {
    m_pStatsList->SetTarget(m_pNode ? &m_pNode->statements : nullptr);
    return m_pStatsList;
  }
  return this;
}

void CPPlcSTFor::InitState(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if (!(t == STTable::For)) return;
  m_stack.push_back(m_pNode);
  m_pNode = new CPlcSTFor();
}

void CPPlcSTFor::TabFailure(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if (!(t == STTable::For)) return;
  delete m_pNode;
  Pop();
}

// A missing DO locks its code, so later messages do not replace it; the other keywords leave
// theirs open.
void CPPlcSTFor::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) {
  if (matched) return;
  if (text == L"DO")
    SetCode(ST_ERR_DO, true);
  else if (text == L"END_FOR")
    SetCode(ST_ERR_END_FOR, false);
  else if (text == L"TO")
    SetCode(ST_ERR_TO, false);
  else if (text == L"BY")
    SetCode(ST_ERR_BY, false);
  else if (text == L";")
    SemicolonMissing(flag);
}

void CPPlcSTFor::TabReturn(const wchar_t* table, bool ok) {
  const STTable t = STTableOf(table);
  if ((t == STTable::SimpleAssign)) {
    // The assignment is taken even when the table failed, so that nothing is left in m_assign for
    // the next FOR; the unique_ptr frees it.
    std::unique_ptr<CPlcSTAssignment> head(m_assign.TakeFinished());
    if (ok && head && m_pNode) {
      CPlcSTAssignment& init = m_pNode->initAssignment;
      // initAssignment is a member of the node and not a pointer, so the parsed assignment cannot
      // be hung in as a whole. Its element lists are transferred, and the emptied head is freed at
      // the end of the block.
      head->targetElements.TransferTo(init.targetElements);
      head->exprElements.TransferTo(init.exprElements);
      init.paramName = head->paramName;
      init.sourceRef = head->sourceRef;
    }
  } else if ((t == STTable::ForLimit) || (t == STTable::ByStep)) {
    // The target is cleared when the enclosing table returns, not at the expression itself, since
    // that is also where it was set.
    m_expression.SetTarget(nullptr);
  }
}

// ---------------------------------------------------------------------------
// WHILE, WAITING, REPEAT

template <class Node>
CPPlcSTLoop<Node>::~CPPlcSTLoop() {
  Reset();
}

template <class Node>
void CPPlcSTLoop<Node>::Reset() {
  delete m_pNode;
  for (Node* node : m_stack) delete node;
  m_stack.clear();
  m_pNode = nullptr;
  m_expression.SetTarget(nullptr);
  m_expression.Reset();
}

// Steps back to the enclosing loop of the same kind; loops of another kind have their own handler
// and stack. The current node must have been deleted or taken before.
template <class Node>
void CPPlcSTLoop<Node>::Pop() {
  m_pNode = m_stack.empty() ? nullptr : m_stack.back();
  if (!m_stack.empty()) m_stack.pop_back();
}

template <class Node>
Node* CPPlcSTLoop<Node>::TakeNode() {
  Node* node = m_pNode;
  Pop();
  return node;
}

template <class Node>
CStateParser* CPPlcSTLoop<Node>::GetStateParser(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if ((t == STTable::Expression)) {
    // In a REPEAT the condition comes after the statements. By then any inner REPEAT has been
    // popped, so m_pNode is again the loop this condition belongs to.
    m_expression.SetEmptyTarget(m_pNode ? &m_pNode->condition : nullptr);
    return &m_expression;
  }
  if ((t == STTable::StatList)) {
    m_pStatsList->SetTarget(m_pNode ? &m_pNode->statements : nullptr);
    return m_pStatsList;
  }
  return this;
}

template <class Node>
void CPPlcSTLoop<Node>::InitState(const wchar_t* table) {
  const STTable t = STTableOf(table);
  // Each of the three loop handlers reacts to its own table alone, so m_tableId has to agree with
  // the table name given to the constructor.
  if (t != m_tableId) return;
  m_stack.push_back(m_pNode);
  m_pNode = new Node();
}

template <class Node>
void CPPlcSTLoop<Node>::TabFailure(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if (t != m_tableId) return;
  delete m_pNode;
  Pop();
}

template <class Node>
void CPPlcSTLoop<Node>::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) {
  if (matched) return;
  if (text == L";") {
    SemicolonMissing(flag);
    return;
  }
  // REPEAT has no DO and is handled apart. WHILE and WAITING share the words below, since the END
  // words differ and cannot be confused.
  if (Is(m_table, L"stRepeat")) {
    if (text == L"END_REPEAT") SetCode(ST_ERR_END_REPEAT, false);
    else if (text == L"UNTIL") SetCode(ST_ERR_UNTIL, false);
    return;
  }
  if (text == L"DO")
    SetCode(ST_ERR_DO, true);
  else if (text == L"END_WHILE")
    SetCode(ST_ERR_END_WHILE, false);
  else if (text == L"END_WAITING")
    SetCode(ST_ERR_END_WAITING, false);
}

template <class Node>
void CPPlcSTLoop<Node>::TabReturn(const wchar_t* table, bool) {
  const STTable t = STTableOf(table);
  if ((t == STTable::Expression)) m_expression.SetTarget(nullptr);
}

// The member bodies are defined in this source file, so other files can link against these three
// instantiations only. A new loop node type needs a line of its own here.
template class CPPlcSTLoop<CPlcSTWhile>;
template class CPPlcSTLoop<CPlcSTWait>;
template class CPPlcSTLoop<CPlcSTRepeat>;

// ---------------------------------------------------------------------------
// Block calls and RETURN

CPPlcSTSubProg::~CPPlcSTSubProg() = default;

void CPPlcSTSubProg::Reset() {
  m_pCall.reset();
  m_pReturn.reset();
  m_assign.Reset();
  m_expression.SetTarget(nullptr);
  m_expression.Reset();
}

// At most one of the two is set: InitState clears the RETURN node when it makes the call, and a
// matched RETURN drops the call. After a failure both are empty and the result is null.
CPlcSTObject* CPPlcSTSubProg::TakeNode() {
  if (m_pCall) return m_pCall.release();
  return m_pReturn.release();
}

CStateParser* CPPlcSTSubProg::GetStateParser(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if ((t == STTable::SimpleAssign) || (t == STTable::OutAssign)) return &m_assign;
  if ((t == STTable::Instance)) {
    m_expression.SetEmptyTarget(m_pCall ? &m_pCall->instanceElements : nullptr);
    return &m_expression;
  }
  return this;
}

// The table covers both block calls and RETURN. A call is assumed at first, because the instance
// needs a list to be written to; the keyword replaces it later.
void CPPlcSTSubProg::InitState(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if (!(t == STTable::SubProg)) return;
  m_pReturn.reset();
  m_pCall = std::make_unique<CPlcSTBlockCall>();
  if (GetCodeParser()) m_pCall->callSiteRef = GetCodeParser()->GetTableStartPosition();
}

void CPPlcSTSubProg::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG) {
  if (!matched || text != L"RETURN") return;
  m_pCall.reset();
  m_pReturn = std::make_unique<CPlcSTReturn>();
  m_pReturn->sourceRef = CurrentPosition();  // the keyword
}

// No element is expected in the tables this handler serves, so reaching this is an internal error,
// and the element is refused.
bool CPPlcSTSubProg::StateElem(const wchar_t*, int) {
  ProgramError("PPlcSTCode", __LINE__, L"element slot in a block call");
  return false;
}

void CPPlcSTSubProg::TabReturn(const wchar_t* table, bool ok) {
  const STTable t = STTableOf(table);
  if ((t == STTable::SimpleAssign) || (t == STTable::OutAssign)) {
    // Taking the parameter in every case empties m_assign for the next one. A failed parameter is
    // freed here and does not reach the call.
    std::unique_ptr<CPlcSTAssignment> param(m_assign.TakeFinished());
    if (ok && param && m_pCall) m_pCall->paramAssignments.AddTail(param.release());
  } else if ((t == STTable::Instance)) {
    m_expression.SetTarget(nullptr);
  }
}

// Decides after all rows have matched whether this really is a block call. Returning false fails
// the table, so that the list can try another kind of statement with the same text.
bool CPPlcSTSubProg::TabEnd(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if (!(t == STTable::SubProg)) return true;
  if (m_pReturn) return true;
  if (!m_pCall) return false;
  CPlcSTObjList& instance = m_pCall->instanceElements;
  // An instance of several elements is accepted without looking up its type here. An empty list
  // has no tail, and callSiteRef then keeps the start of the table.
  if (instance.GetCount() != 1) {
    // A computed instance: its array base names the call site.
    if (const CPlcSTObject* base = instance.GetTail()) m_pCall->callSiteRef = base->sourceRef;
    return true;
  }
  const CPlcSTExprElement* element = CPlcSTExprElement::FromObject(instance.GetHead());
  CPPlcSTRoot* root = CPPlcSTRoot::FromEngine(GetCodeParser());
  CPlcModuleSymbols* symbols = root ? root->GetModuleSymbols() : nullptr;
  if (!element || !symbols) {
    ProgramError("PPlcSTCode", __LINE__, L"block call without instance or module symbols");
    m_pCall.reset();
    return false;
  }
  int error = 0;
  // The path may name a variable or an object itself. What decides is the base object behind it,
  // which must be a function block or a program; the message below uses the found object, as it
  // needs the variable's type.
  CPlcObject* found = symbols->ResolveObjectPath(element->text.GetString(), nullptr, nullptr, &error);
  CPlcObject* base = found ? symbols->GetBaseObject(found, &error) : nullptr;
  if (base && (base->GetObjectType() == PLCOBJ_FB || base->GetObjectType() == PLCOBJ_PROGRAM)) {
    m_pCall->callSiteRef = element->sourceRef;
    // This runs before the statement list adds the call and reports it through StatementAdded, so
    // the program call itself is already among those no longer told.
    if (base->GetObjectType() == PLCOBJ_PROGRAM) root->ProgramCallParsed();
    return true;
  }
  // A variable that is not a block gets a locked message at the instance with its base type name.
  // For other names the table fails without a message from here.
  if (const CPlcVar* var = CPlcObject::GetAsVar(static_cast<const CPlcObject*>(found))) {
    if (CMsgParser* sink = Sink())
      sink->SetMessage(ST_ERR_NOT_A_BLOCK, element->sourceRef, var->GetType().GetBaseTypeName().GetString(), true);
  }
  m_pCall.reset();
  return false;
}

void CPPlcSTSubProg::TabFailure(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if (!(t == STTable::SubProg)) return;
  m_pCall.reset();
  m_pReturn.reset();
}

// ---------------------------------------------------------------------------
// Expression statements

CPPlcSTVoidExpr::~CPPlcSTVoidExpr() = default;

void CPPlcSTVoidExpr::Reset() {
  m_pNode.reset();
  m_expression.SetTarget(nullptr);
  m_expression.Reset();
}

CStateParser* CPPlcSTVoidExpr::GetStateParser(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if ((t == STTable::Expression)) {
    m_expression.SetEmptyTarget(m_pNode ? &m_pNode->exprElements : nullptr);
    return &m_expression;
  }
  return this;
}

// An expression statement uses the assignment node with bVoidExpression set; its expression goes
// into exprElements, and this handler writes no target elements.
void CPPlcSTVoidExpr::InitState(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if (!(t == STTable::VoidExpr)) return;
  m_pNode = std::make_unique<CPlcSTAssignment>();
  m_pNode->bVoidExpression = true;
  if (GetCodeParser()) m_pNode->sourceRef = GetCodeParser()->GetTableStartPosition();
}

void CPPlcSTVoidExpr::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) {
  // Passing false keeps the message unlocked even for PRS_ELLOG_ONCE, unlike in the other
  // statement handlers.
  if (!matched && text == L";") SemicolonMissing(flag, false);
}

void CPPlcSTVoidExpr::TabFailure(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if ((t == STTable::VoidExpr)) m_pNode.reset();
}

void CPPlcSTVoidExpr::TabReturn(const wchar_t* table, bool) {
  const STTable t = STTableOf(table);
  if ((t == STTable::Expression)) m_expression.SetTarget(nullptr);
}

// ---------------------------------------------------------------------------
// IL blocks

CPPlcSTILBlock::~CPPlcSTILBlock() = default;

void CPPlcSTILBlock::Reset() {
  m_pNode.reset();
  m_nMarks = 0;
}

void CPPlcSTILBlock::InitState(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if (!(t == STTable::ILBlock)) return;
  m_pNode.reset();
  m_nMarks = 0;
  // The start is kept because TabEnd cuts the text out of the source in one piece, from this
  // position to the last consumed token.
  if (GetCodeParser()) m_start = GetCodeParser()->GetTableStartPosition();
}

void CPPlcSTILBlock::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG) {
  if (matched && text == L"{IL}") ++m_nMarks;
}

bool CPPlcSTILBlock::TabEnd(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if (!(t == STTable::ILBlock)) return true;
  CCodeParser* engine = GetCodeParser();
  if (!engine) return false;
  m_pNode = std::make_unique<CPlcSTILBlock>();
  m_pNode->sourceRef = m_start;
  CString text = engine->GetText(m_start.m_nStart, engine->GetLastConsumedPosition().m_nEnd);
  // Both marks become IL comments, so "{IL} LD a {IL}" turns into "(*IL*) LD a (*IL*)". A mark
  // grows from four to six characters, which moves the text after it on that line two columns to
  // the right.
  text.Replace(L"{IL}", L"(*IL*)");
  m_pNode->ilText = text;
  return true;
}

void CPPlcSTILBlock::TabFailure(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if (!(t == STTable::ILBlock)) return;
  m_pNode.reset();
  // One mark means the block was opened and not closed, which is an error of its own. With none,
  // the statement was no IL block and another kind may still match, so no code is set.
  if (m_nMarks == 1) SetCode(ST_ERR_IL_BLOCK, true);
}

// ---------------------------------------------------------------------------
// Statement lists

CPPlcSTStatsList::CPPlcSTStatsList(bool extended, bool* rootErrorToken) : m_pRootErrorToken(rootErrorToken) {
  if (s_isExtendedST != extended) s_isExtendedST = extended;  // threads of one build only read it
  ClearRootErrorToken();
  // Each handler receives this list and uses it for its nested statements. One list object thus
  // serves all nesting levels, which is why the targets have to be stacked.
  m_pVoidExpr = std::make_unique<CPPlcSTVoidExpr>(this);
  m_pAssign = std::make_unique<CPPlcSTAssign>(this);
  m_pSubProg = std::make_unique<CPPlcSTSubProg>(this);
  m_pCase = std::make_unique<CPPlcSTCase>(this);
  m_pFor = std::make_unique<CPPlcSTFor>(this);
  m_pWhile = std::make_unique<CPPlcSTWhile>(this, L"stWhile");
  m_pWait = std::make_unique<CPPlcSTWait>(this, L"stWait");
  m_pRepeat = std::make_unique<CPPlcSTRepeat>(this, L"stRepeat");
  m_pIf = std::make_unique<CPPlcSTIf>(this);
  m_pILBlock = std::make_unique<CPPlcSTILBlock>(this);
}

CPPlcSTStatsList::~CPPlcSTStatsList() = default;

// Drops the stacked targets, the pending statement and the half-built nodes of all handlers.
// m_pTarget itself is left as it is.
void CPPlcSTStatsList::Reset() {
  m_targets.clear();
  m_pPending.reset();
  m_bStatementErrorToken = false;
  m_pVoidExpr->Reset();
  m_pAssign->Reset();
  m_pSubProg->Reset();
  m_pCase->Reset();
  m_pFor->Reset();
  m_pWhile->Reset();
  m_pWait->Reset();
  m_pRepeat->Reset();
  m_pIf->Reset();
  m_pILBlock->Reset();
}

CStateParser* CPPlcSTStatsList::GetStateParser(const wchar_t* table) {
  const STTable t = STTableOf(table);
  CStateParser* handler = nullptr;
  if ((t == STTable::Assignment)) handler = m_pAssign.get();
  else if ((t == STTable::SubProg)) handler = m_pSubProg.get();
  else if ((t == STTable::Case)) handler = m_pCase.get();
  else if ((t == STTable::While)) handler = m_pWhile.get();
  else if ((t == STTable::Wait)) handler = m_pWait.get();
  else if ((t == STTable::Repeat)) handler = m_pRepeat.get();
  else if ((t == STTable::If)) handler = m_pIf.get();
  else if ((t == STTable::For)) handler = m_pFor.get();
  else if ((t == STTable::VoidExpr)) handler = m_pVoidExpr.get();
  else if ((t == STTable::ILBlock)) handler = m_pILBlock.get();
  // Tables without a handler stay with the list and save no target. TabReturn must leave early for
  // exactly the same tables, or the target stack gets out of step.
  if (!handler) return this;
  m_targets.push_back(m_pTarget);
  // The handler has to set a target before a nested list begins. Were the old one kept, nested
  // statements could land in the outer list; with null, InitState reports the mistake.
  m_pTarget = nullptr;
  m_pPending.reset();
  return handler;
}

// The statements begun by a keyword (or "{IL}") are tried at every
// statement and mostly fail at that first token. Such an attempt changes
// nothing that is read later: the handler hands out the statement's handler
// with a saved target and no pending statement (there is none while a
// statement is tried), which makes its node and drops it again, hears only
// that the first word did not match, and gives the target back.
CStateParser::FirstTokenMiss CPPlcSTStatsList::GetFirstTokenMiss(const wchar_t* table) {
  switch (STTableOf(table)) {
    case STTable::If:
    case STTable::Case:
    case STTable::For:
    case STTable::While:
    case STTable::Wait:
    case STTable::Repeat:
    case STTable::Exit:
    case STTable::ILBlock:
      return FirstTokenMiss::Quiet;
    // These can begin with an ordinary name, so no fixed answer is possible and CheckFirstToken
    // looks at the token itself.
    case STTable::SubProg:
    case STTable::Assignment:
    case STTable::VoidExpr:
      return FirstTokenMiss::Ask;
    // Other tables are run in full. The statement list table is one of them: its InitState has to
    // clear the error flag.
    default:
      return FirstTokenMiss::Heard;
  }
}

namespace {

// Only the text is converted, and only its ASCII letters, so the word must be given in upper case.
bool SameWordNoCase(std::wstring_view text, std::wstring_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (AsciiToUpper(text[i]) != word[i]) return false;
  return true;
}

}  // namespace

// The block call, the assignment and the expression statement are tried at
// every statement, also at the keyword that ends a statement list, and the
// block call also at every assignment. Where their rows refuse the first
// token (a keyword is never offered to an element row), or the block call
// finds no "(" or "[" after a plain name, the attempt fails and leaves
// nothing behind: the statement's handler makes its node and drops it, the
// name read as the instance goes with it, and the code an expression that
// failed at its first token sets is overwritten by the ";" row that the
// statement list tries next. The block call examines the token after the
// name and then the name again (its RETURN row). Words that may begin one
// of them, names with a "#" or a trailing dot (whose reading sets
// messages) and a nesting near the limit are heard in full; words are
// compared without regard to case, which lets more attempts be heard,
// never fewer.
int CPPlcSTStatsList::CheckFirstToken(const wchar_t* table, int token) {
  using namespace std::string_view_literals;
  CCodeParser* engine = GetCodeParser();
  if (engine == nullptr || engine->GetParser() == nullptr) return kMayMatch;
  if (engine->GetDepth() > CCodeParser::kMaxDepth - 64) return kMayMatch;
  if (!engine->IsReadableToken(token)) return token;
  const std::wstring_view text = engine->GetParser()->GetToken(token).view();
  if (text.empty()) return kMayMatch;
  const STTable t = STTableOf(table);
  const bool keyword = engine->IsKeywordToken(token);
  if (t == STTable::SubProg) {
    // Must come before the keyword test, which would otherwise refuse a RETURN statement.
    if (SameWordNoCase(text, L"RETURN"sv)) return kMayMatch;
    if (keyword) return token;
    if (text.find(L'#') != std::wstring_view::npos || text.back() == L'.') return kMayMatch;
    // In "x := 1;" the token after x is ":=", so the block call is refused without running its
    // table. In "fb1(" or "fbs[" the bracket lets it run.
    const int next = engine->GetReadIndex(token + 1);
    if (engine->IsReadableToken(next)) {
      const std::wstring_view after = engine->GetParser()->GetToken(next).view();
      if (after == L"("sv || after == L"["sv) return kMayMatch;
    }
    // The skipped attempt would have read this token as well, so it is noted as examined although
    // the refusal is reported at the name.
    engine->NoteExamined(next);
    return token;
  }
  if (!keyword) return kMayMatch;
  if (text == L"+"sv || text == L"-"sv) return kMayMatch;
  if (t == STTable::Assignment) return token;
  if (t == STTable::VoidExpr) {
    // These may open an expression but not an assignment, which has been refused one line of tests
    // earlier.
    if (text == L"?"sv || text == L"("sv) return kMayMatch;
    for (const std::wstring_view word : {L"NOT"sv, L"ADR"sv, L"REF"sv, L"SIZEOF"sv})
      if (SameWordNoCase(text, word)) return kMayMatch;
    return token;
  }
  return kMayMatch;
}

void CPPlcSTStatsList::InitState(const wchar_t* table) {
  const STTable t = STTableOf(table);
  // Every table kept by the list passes here, so a handler that forgot to set its target is
  // noticed before any statement is added.
  if (!m_pTarget) ProgramError("PPlcSTCode", __LINE__, L"statement list without a target list");
  if ((t == STTable::StatList)) m_bStatementErrorToken = false;
}

void CPPlcSTStatsList::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) {
  CCodeParser* engine = GetCodeParser();
  // EXIT has no handler and no pending state: its node goes into the target as soon as the word
  // matches.
  if (matched && text == L"EXIT") {
    if (m_pTarget) {
      auto* exitNode = new CPlcSTExit();
      if (engine) exitNode->sourceRef = engine->GetCurrentPosition();
      m_pTarget->AddTail(exitNode);
    }
  } else if (!matched && text == L";") {
    if (engine)
      if (CMsgParser* sink = engine->GetMsgParser())
        sink->SetMessage(ST_ERR_SEMICOLON, engine->GetCurrentPosition(), nullptr, flag == PRS_ELLOG_ONCE);
  }
}

bool CPPlcSTStatsList::StateElem(const wchar_t* text, int id) {
  // The error slot is reached by a token that fits no statement. It records the token, locks the
  // sink and sets both flags unless an earlier error already holds the lock, and it refuses the
  // token in either case.
  if (id != ST_ELEM_ERROR) return true;
  CMsgParser* sink = GetCodeParser() ? GetCodeParser()->GetMsgParser() : nullptr;
  if (sink && !sink->IsLocked()) {
    m_bStatementErrorToken = true;
    sink->SetToken(text);
    sink->SetCode(ST_ERR_UNEXPECTED_TOKEN, true);
    if (m_pRootErrorToken) *m_pRootErrorToken = true;
  }
  return false;
}

bool CPPlcSTStatsList::TabEnd(const wchar_t*) {
  // The table name does not matter: the first table of the list that ends after a statement
  // returned appends it, and m_pPending is then empty for the tables around it.
  if (m_pPending) {
    if (m_pTarget) {
      CPlcSTObject* const statement = m_pPending.release();
      m_pTarget->AddTail(statement);
      if (m_pCallRoot != nullptr) m_pCallRoot->StatementAdded(*m_pTarget, *statement);
    } else {
      m_pPending.reset();
    }
  }
  return true;
}

// A statement whose table matched is still dropped when the row after it fails, for example a
// missing semicolon in the enclosing table.
void CPPlcSTStatsList::TabFailure(const wchar_t*) { m_pPending.reset(); }

void CPPlcSTStatsList::TabReturn(const wchar_t* table, bool ok) {
  const STTable t = STTableOf(table);
  CPlcSTObject* finished = nullptr;
  if ((t == STTable::Assignment)) {
    // Handlers without a stack are emptied after a failure too, and the unique_ptr frees what is
    // left. The stacked ones below are asked only on success, because their TabFailure has already
    // popped the level.
    std::unique_ptr<CPlcSTAssignment> assign(m_pAssign->TakeFinished());
    if (ok) finished = assign.release();
  } else if ((t == STTable::For)) {
    if (ok) finished = m_pFor->TakeNode();
  } else if ((t == STTable::While)) {
    if (ok) finished = m_pWhile->TakeNode();
  } else if ((t == STTable::Wait)) {
    if (ok) finished = m_pWait->TakeNode();
  } else if ((t == STTable::Repeat)) {
    if (ok) finished = m_pRepeat->TakeNode();
  } else if ((t == STTable::If)) {
    if (ok) finished = m_pIf->TakeNode();
  } else if ((t == STTable::Case)) {
    if (ok) finished = m_pCase->TakeNode();
  } else if ((t == STTable::SubProg)) {
    std::unique_ptr<CPlcSTObject> node(m_pSubProg->TakeNode());
    if (ok) finished = node.release();
  } else if ((t == STTable::VoidExpr)) {
    std::unique_ptr<CPlcSTAssignment> node(m_pVoidExpr->TakeNode());
    if (ok) finished = node.release();
  } else if ((t == STTable::ILBlock)) {
    std::unique_ptr<CPlcSTILBlock> node(m_pILBlock->TakeNode());
    if (ok) finished = node.release();
  } else {
    return;
  }
  if (m_targets.empty()) {
    ProgramError("PPlcSTCode", __LINE__, L"statement returned without a saved target list");
  } else {
    // The target comes back after a failure as well, since the next kind of statement is tried
    // against the same list.
    m_pTarget = m_targets.back();
    m_targets.pop_back();
  }
  // The statement is not appended yet: TabEnd does that once the rest of the enclosing table has
  // matched. After a failure finished is null, which leaves nothing pending.
  m_pPending.reset(finished);
}
