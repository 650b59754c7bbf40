/*
 * Gives the nodes of the ST statement tree their ids, their storage and their trace output. A node
 * takes its id as it is constructed, straight from the process-wide counter or, while a
 * CReservedIds lives on the thread, from the run reserved there. operator new and operator delete
 * choose a pool by block size alone, so both have to make the same choice for a block. The
 * constructors of the statement kinds set objectType, which names the node in traces and tells the
 * translator which class to cast it to.
 */
#include "build/PlcSTObject.h"

#include "build/PlcSTExprElement.h"
#include "platform/FixedPool.h"

// Zero is an ordinary id: the first node or the first run starts there.
std::atomic<std::uint32_t> CPlcSTObject::s_nextObjectID{0};

namespace {

// The ids a thread has reserved and not yet handed out: [next, end).
struct ReservedRun {
  // True while a CReservedIds lives on this thread; the two bounds below count only then.
  bool active = false;
  std::uint32_t next = 0;
  std::uint32_t end = 0;
};
// One run per thread, so handing out an id from it needs no synchronisation.
thread_local ReservedRun t_reserved;

// Ids reserved at a time: a unit makes some thousands of nodes.
constexpr std::uint32_t kReservedRun = 4096;

}  // namespace

// Only the outermost object on a thread opens a run; a nested one finds active set and changes
// nothing. The run starts empty, so the counter is not touched until a node is made.
CPlcSTObject::CReservedIds::CReservedIds() : m_bOuter(!t_reserved.active) {
  if (m_bOuter) t_reserved = ReservedRun{true, 0, 0};
}

// Has to run on the thread that made the object. Ids left over are dropped: if the run [0, 4096)
// served ten nodes, 10 to 4095 stay unused.
CPlcSTObject::CReservedIds::~CReservedIds() {
  if (m_bOuter) t_reserved = ReservedRun{};
}

// Relaxed order is enough: uniqueness needs only the atomic addition, and no other data is
// published through the counter.
std::uint32_t CPlcSTObject::TakeObjectID() {
  ReservedRun& run = t_reserved;
  if (!run.active) return s_nextObjectID.fetch_add(1, std::memory_order_relaxed);
  // With the counter at 8192 this reserves [8192, 12288), and the next 4096 nodes of the thread
  // leave the counter alone.
  if (run.next == run.end) {
    run.next = s_nextObjectID.fetch_add(kReservedRun, std::memory_order_relaxed);
    run.end = run.next + kReservedRun;
  }
  return run.next++;
}

// A CPlcSTFor uses two ids, its own first and then that of its initAssignment member.
CPlcSTObject::CPlcSTObject() : objectID(TakeObjectID()) {}

namespace {
using ElementPool = CFixedPool<sizeof(CPlcSTExprElement)>;
using AssignmentPool = CFixedPool<sizeof(CPlcSTAssignment)>;
}  // namespace

// The derived nodes inherit this, and size is that of the class being made. A class that happens
// to match a pool's block size shares that pool.
void* CPlcSTObject::operator new(std::size_t size) {
  if (size == ElementPool::kBlockSize) return ElementPool::Allocate();
  if (size == AssignmentPool::kBlockSize) return AssignmentPool::Allocate();
  return ::operator new(size);
}

// The virtual destructor makes size that of the real class even when deleting through a base
// pointer, so the block returns to where it came from.
void CPlcSTObject::operator delete(void* block, std::size_t size) noexcept {
  if (size == ElementPool::kBlockSize)
    ElementPool::Free(block);
  else if (size == AssignmentPool::kBlockSize)
    AssignmentPool::Free(block);
  else
    FixedPoolGlobalDelete(block, size);
}

CPlcSTObject::~CPlcSTObject() = default;

const wchar_t* CPlcSTObject::TypeName(int type) {
  switch (type) {
    case stObjNull: return L"stObjNull";
    case stObjAssign: return L"stObjAssign";
    case stObjBlockCall: return L"stObjBlockCall";
    case stObjIfElem: return L"stObjIfElem";
    case stObjIf: return L"stObjIf";
    case stObjCase: return L"stObjCase";
    case stObjFor: return L"stObjFor";
    case stObjWhile: return L"stObjWhile";
    case stObjWait: return L"stObjWait";
    case stObjRepeat: return L"stObjRepeat";
    case stObjExprElement: return L"stObjExprElement";
    case stObjExit: return L"stObjExit";
    case stObjReturn: return L"stObjReturn";
    default: return L"Unknown object";
  }
}

// A list calls this through base pointers, so an IF nested in a list prints just "stObjIf", not
// its branches.
void CPlcSTObject::Dump(CTraceContext* context, bool) const {
  if (context) context->Print(0, L"%s\n", GetObjectTypeName());
}

void CPlcSTObject::ObjectInfo(CString& info) const {
  info.Format(L"% 5d %p %s", static_cast<int>(objectID), static_cast<const void*>(this), GetObjectTypeName());
}

namespace {

// Head line, then "Condition" and "Statements" with their lists, indented.
void DumpConditionBody(CTraceContext* context, bool flag, const wchar_t* head, const CPlcSTObjList& condition,
                       const CPlcSTObjList& statements) {
  // Tested here for the four kinds that pass their context on unchecked.
  if (!context) return;
  context->Print(0, L"%s", head);
  context->IncreaseLevel();
  context->Print(0, L"Condition\n");
  condition.Dump(context, flag);
  context->Print(0, L"Statements\n");
  statements.Dump(context, flag);
  context->DecreaseLevel();
}

}  // namespace

// ---------------------------------------------------------------------------

CPlcSTAssignment::CPlcSTAssignment() { objectType = stObjAssign; }
CPlcSTAssignment::~CPlcSTAssignment() = default;

void CPlcSTAssignment::Dump(CTraceContext* context, bool flag) {
  if (!context) return;
  context->Print(0, L"* Assignment\n");
  context->IncreaseLevel();
  targetElements.Dump(context, flag);
  context->Print(0, L"=\n");
  exprElements.Dump(context, flag);
  context->DecreaseLevel();
}

CPlcSTBlockCall::CPlcSTBlockCall() { objectType = stObjBlockCall; }
CPlcSTBlockCall::~CPlcSTBlockCall() = default;

void CPlcSTBlockCall::Dump(CTraceContext* context, bool flag) {
  if (!context) return;
  context->Print(0, L"* FB call\n");
  context->IncreaseLevel();
  instanceElements.Dump(context, flag);
  paramAssignments.Dump(context, flag);
  context->DecreaseLevel();
}

CPlcSTIfElem::CPlcSTIfElem() { objectType = stObjIfElem; }
CPlcSTIfElem::~CPlcSTIfElem() = default;

void CPlcSTIfElem::Dump(CTraceContext* context, bool flag) {
  DumpConditionBody(context, flag, L"* IF element\n", condition, statements);
}

CPlcSTIf::CPlcSTIf() { objectType = stObjIf; }
CPlcSTIf::~CPlcSTIf() = default;

void CPlcSTIf::Dump(CTraceContext* context, bool flag) {
  if (!context) return;
  context->Print(0, L"* IF\n");
  ifElements.Dump(context, flag);
}

// Leaves objectType at stObjNull: a CASE branch is known by the list that holds it, not by its
// kind.
CPlcSTCaseElement::CPlcSTCaseElement() = default;
CPlcSTCaseElement::~CPlcSTCaseElement() = default;

CPlcSTCase::CPlcSTCase() { objectType = stObjCase; }
CPlcSTCase::~CPlcSTCase() = default;

void CPlcSTCase::Dump(CTraceContext* context, bool flag) {
  if (!context) return;
  context->Print(0, L"* CASE\n");
  context->IncreaseLevel();
  context->Print(0, L"Selector\n");
  selector.Dump(context, flag);
  context->Print(0, L"Cases\n");
  caseElements.Dump(context, flag);
  context->DecreaseLevel();
}

CPlcSTFor::CPlcSTFor() { objectType = stObjFor; }
CPlcSTFor::~CPlcSTFor() = default;

void CPlcSTFor::Dump(CTraceContext* context, bool flag) {
  if (!context) return;
  context->Print(0, L"* FOR\n");
  context->IncreaseLevel();
  context->Print(0, L"Init\n");
  // Called on the member itself, so the full assignment dump runs, with target and value.
  initAssignment.Dump(context, flag);
  context->Print(0, L"Limit\n");
  limit.Dump(context, flag);
  context->Print(0, L"Increment\n");
  increment.Dump(context, flag);
  context->Print(0, L"Statements\n");
  statements.Dump(context, flag);
  context->DecreaseLevel();
}

CPlcSTWhile::CPlcSTWhile() { objectType = stObjWhile; }
CPlcSTWhile::~CPlcSTWhile() = default;

void CPlcSTWhile::Dump(CTraceContext* context, bool flag) {
  DumpConditionBody(context, flag, L"* WHILE\n", condition, statements);
}

CPlcSTWait::CPlcSTWait() { objectType = stObjWait; }
CPlcSTWait::~CPlcSTWait() = default;

void CPlcSTWait::Dump(CTraceContext* context, bool flag) {
  DumpConditionBody(context, flag, L"* WAIT\n", condition, statements);
}

CPlcSTRepeat::CPlcSTRepeat() { objectType = stObjRepeat; }
CPlcSTRepeat::~CPlcSTRepeat() = default;

void CPlcSTRepeat::Dump(CTraceContext* context, bool flag) {
  DumpConditionBody(context, flag, L"* REPEAT\n", condition, statements);
}

CPlcSTExit::CPlcSTExit() { objectType = stObjExit; }

CPlcSTReturn::CPlcSTReturn() { objectType = stObjReturn; }

CPlcSTILBlock::CPlcSTILBlock() { objectType = stObjILBlock; }
CPlcSTILBlock::~CPlcSTILBlock() = default;

// Prints the head only, not the embedded text.
void CPlcSTILBlock::Dump(CTraceContext* context, bool) {
  if (context) context->Print(0, L"* IL Block\n");
}

// ---------------------------------------------------------------------------

CPlcSTCode::CPlcSTCode() = default;
CPlcSTCode::~CPlcSTCode() = default;
