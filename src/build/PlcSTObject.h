#pragma once
// The ST statement tree: the body of an ST unit between parsing and its
// translation into IL. Every node derives from CPlcSTObject and carries a
// process-wide id; statements, branches and expressions are held in
// CPlcSTObjList lists (expressions as flat postfix lists of
// CPlcSTExprElement, see PlcSTExprElement.h).
//
// A node owns every list inside it, and through them (all owning) every node
// below it. Copies keep the original's id and hold reference lists over the
// original's elements, so that each element is deleted once, by the tree it
// was built in.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "build/NextSTLine.h"
#include "build/PlcSTObjList.h"
#include "core/PlcIdent.h"
#include "core/TraceContext.h"
#include "platform/CString.h"
#include "platform/SourceRef.h"

// Kind of a node.
enum STObjType : int {
  stObjNull = 0,
  stObjAssign = 1,
  stObjBlockCall = 2,
  stObjIfElem = 3,
  stObjIf = 4,
  stObjCase = 5,
  stObjFor = 6,
  stObjWhile = 7,
  stObjWait = 8,
  stObjRepeat = 9,
  stObjExprElement = 10,
  stObjExit = 11,
  stObjReturn = 12,
  stObjILBlock = 13,
};

class CPlcSTObject;
using CPlcSTObjList = CPlcSTObjListT<CPlcSTObject>;

class CPlcSTObject {
 public:
  // Takes the next process-wide id.
  CPlcSTObject();
  // A copy keeps the original's id.
  CPlcSTObject(const CPlcSTObject&) = default;
  CPlcSTObject& operator=(const CPlcSTObject&) = default;
  virtual ~CPlcSTObject();

  // A build makes expression elements and assignments by the hundred
  // thousand: those two come from pools of blocks of their size
  // (platform/FixedPool.h); every other node goes to the global allocator.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;
  // Construction in place stays available.
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}

  // Prints the kind name and a line end.
  virtual void Dump(CTraceContext* context, bool flag) const;
  // "% 5d %p %s": id, address, kind name.
  virtual void ObjectInfo(CString& info) const;

  bool HasParent() const { return pParent != nullptr; }
  const CPlcSTObject* GetParent() const { return pParent; }
  void SetParent(const CPlcSTObject* parent) { pParent = parent; }
  const CPlcSTObjList* GetParentStmtList() const { return pParentStmtList; }
  void SetParentStmtList(const CPlcSTObjList* list) { pParentStmtList = list; }
  // The statement after this one in its list (set by the translator's linking).
  const CPlcSTObject* GetNextInList() const { return pNextInList; }
  void SetNextInList(const CPlcSTObject* next) { pNextInList = next; }
  bool GetIsLastStatement() const { return bIsLastStatement; }
  void SetIsLastStatement(bool last) { bIsLastStatement = last; }
  void AddNextSTLine(plc::NextSTLine line) { nextSTLines.push_back(line); }
  const plc::NextSTLines& GetNextSTLines() const { return nextSTLines; }

  std::uint32_t GetObjectID() const { return objectID; }
  STObjType GetObjectType() const { return objectType; }
  const wchar_t* GetObjectTypeName() const { return TypeName(objectType); }
  // The name of a kind ("Unknown object" for IL blocks and unknown values).
  static const wchar_t* TypeName(int type);

  const CSourceRef& GetSourceRef() const { return sourceRef; }
  CSourceRef& AccessSourceRef() { return sourceRef; }
  void SetSourceRef(const CSourceRef& position) { sourceRef = position; }

  // The id the next node will take (on a thread without reserved ids).
  static std::uint32_t GetNextObjectID() { return s_nextObjectID.load(std::memory_order_relaxed); }

  // While one lives, the nodes its thread makes take their ids from runs
  // reserved from the process-wide counter a whole run at a time, so that
  // threads making nodes side by side do not all write the counter's cache
  // line for every node. Ids stay unique; they rise within a run only.
  class CReservedIds {
   public:
    CReservedIds();
    ~CReservedIds();
    CReservedIds(const CReservedIds&) = delete;
    CReservedIds& operator=(const CReservedIds&) = delete;

   private:
    bool m_bOuter;
  };

  CSourceRef sourceRef;
  const CPlcSTObject* pParent = nullptr;
  const CPlcSTObjList* pParentStmtList = nullptr;
  const CPlcSTObject* pNextInList = nullptr;
  bool bIsLastStatement = false;
  plc::NextSTLines nextSTLines;
  std::uint32_t objectID;

 protected:
  STObjType objectType = stObjNull;

 private:
  // Shared by the threads of a build: every node gets an id of its own.
  static std::atomic<std::uint32_t> s_nextObjectID;
  static std::uint32_t TakeObjectID();
};

// One assignment "variable := expression" (or "?=" for interfaces), an
// expression statement, or one parameter of a call ("name := expression",
// "expression => variable").
class CPlcSTAssignment : public CPlcSTObject {
 public:
  CPlcSTAssignment();
  CPlcSTAssignment(const CPlcSTAssignment&) = default;
  CPlcSTAssignment& operator=(const CPlcSTAssignment&) = default;
  ~CPlcSTAssignment() override;

  // "* Assignment", then the target and value lists, indented.
  // An ordinary member beside the base's virtual Dump, which stays in scope.
  using CPlcSTObject::Dump;
  void Dump(CTraceContext* context, bool flag);

  CPlcIdent paramName;
  CPlcSTObjList exprElements;
  CPlcSTObjList targetElements;
  bool bVoidExpression = false;
  bool bOutputAssign = false;
  bool bInterfaceAssign = false;
};

// The call of a function block or program instance as a statement.
class CPlcSTBlockCall : public CPlcSTObject {
 public:
  CPlcSTBlockCall();
  CPlcSTBlockCall(const CPlcSTBlockCall&) = default;
  CPlcSTBlockCall& operator=(const CPlcSTBlockCall&) = default;
  ~CPlcSTBlockCall() override;

  // An ordinary member beside the base's virtual Dump, which stays in scope.
  using CPlcSTObject::Dump;
  void Dump(CTraceContext* context, bool flag);

  CString instanceName;
  CPlcSTObjList instanceElements;
  CPlcSTObjList paramAssignments;
  CSourceRef callSiteRef;
  // The parse has told the build's call listener of it already.
  bool toldToListener = false;
};

// One branch of an IF: its condition (empty for ELSE) and its statements.
class CPlcSTIfElem : public CPlcSTObject {
 public:
  CPlcSTIfElem();
  CPlcSTIfElem(const CPlcSTIfElem&) = default;
  CPlcSTIfElem& operator=(const CPlcSTIfElem&) = default;
  ~CPlcSTIfElem() override;

  // An ordinary member beside the base's virtual Dump, which stays in scope.
  using CPlcSTObject::Dump;
  void Dump(CTraceContext* context, bool flag);

  CPlcSTObjList condition;
  CPlcSTObjList statements;
};

class CPlcSTIf : public CPlcSTObject {
 public:
  CPlcSTIf();
  CPlcSTIf(const CPlcSTIf&) = default;
  CPlcSTIf& operator=(const CPlcSTIf&) = default;
  ~CPlcSTIf() override;

  // "* IF", then the branch list without indentation.
  // An ordinary member beside the base's virtual Dump, which stays in scope.
  using CPlcSTObject::Dump;
  void Dump(CTraceContext* context, bool flag);

  std::int32_t bHasElse = 0;
  CPlcSTObjList ifElements;
};

// A label of a CASE element: a value, or a range "from .. to".
struct CPlcSTCaseRange {
  CString fromValue;
  CString toValue;
  CSourceRef sourceRef;
};

// One branch of a CASE: its labels (none for ELSE) and statements.
class CPlcSTCaseElement : public CPlcSTObject {
 public:
  CPlcSTCaseElement();
  CPlcSTCaseElement(const CPlcSTCaseElement&) = default;
  CPlcSTCaseElement& operator=(const CPlcSTCaseElement&) = default;
  ~CPlcSTCaseElement() override;

  std::vector<CPlcSTCaseRange> ranges;
  CPlcSTObjList statements;
};

class CPlcSTCase : public CPlcSTObject {
 public:
  CPlcSTCase();
  CPlcSTCase(const CPlcSTCase&) = default;
  CPlcSTCase& operator=(const CPlcSTCase&) = default;
  ~CPlcSTCase() override;

  // An ordinary member beside the base's virtual Dump, which stays in scope.
  using CPlcSTObject::Dump;
  void Dump(CTraceContext* context, bool flag);

  CPlcSTObjList selector;
  CPlcSTObjList caseElements;
};

class CPlcSTFor : public CPlcSTObject {
 public:
  CPlcSTFor();
  CPlcSTFor(const CPlcSTFor&) = default;
  CPlcSTFor& operator=(const CPlcSTFor&) = default;
  ~CPlcSTFor() override;

  // An ordinary member beside the base's virtual Dump, which stays in scope.
  using CPlcSTObject::Dump;
  void Dump(CTraceContext* context, bool flag);

  CPlcSTAssignment initAssignment;
  CPlcSTObjList limit;
  CPlcSTObjList increment;
  CPlcSTObjList statements;
};

class CPlcSTWhile : public CPlcSTObject {
 public:
  CPlcSTWhile();
  CPlcSTWhile(const CPlcSTWhile&) = default;
  CPlcSTWhile& operator=(const CPlcSTWhile&) = default;
  ~CPlcSTWhile() override;

  // An ordinary member beside the base's virtual Dump, which stays in scope.
  using CPlcSTObject::Dump;
  void Dump(CTraceContext* context, bool flag);

  CPlcSTObjList condition;
  CPlcSTObjList statements;
};

class CPlcSTWait : public CPlcSTObject {
 public:
  CPlcSTWait();
  CPlcSTWait(const CPlcSTWait&) = default;
  CPlcSTWait& operator=(const CPlcSTWait&) = default;
  ~CPlcSTWait() override;

  // An ordinary member beside the base's virtual Dump, which stays in scope.
  using CPlcSTObject::Dump;
  void Dump(CTraceContext* context, bool flag);

  CPlcSTObjList condition;
  CPlcSTObjList statements;
};

// REPEAT: condition is the UNTIL condition.
class CPlcSTRepeat : public CPlcSTObject {
 public:
  CPlcSTRepeat();
  CPlcSTRepeat(const CPlcSTRepeat&) = default;
  CPlcSTRepeat& operator=(const CPlcSTRepeat&) = default;
  ~CPlcSTRepeat() override;

  // An ordinary member beside the base's virtual Dump, which stays in scope.
  using CPlcSTObject::Dump;
  void Dump(CTraceContext* context, bool flag);

  CPlcSTObjList condition;
  CPlcSTObjList statements;
};

class CPlcSTExit : public CPlcSTObject {
 public:
  CPlcSTExit();
};

class CPlcSTReturn : public CPlcSTObject {
 public:
  CPlcSTReturn();
};

// IL text embedded between two "{IL}" marks, each mark written "(*IL*)".
class CPlcSTILBlock : public CPlcSTObject {
 public:
  CPlcSTILBlock();
  CPlcSTILBlock(const CPlcSTILBlock&) = default;
  CPlcSTILBlock& operator=(const CPlcSTILBlock&) = default;
  ~CPlcSTILBlock() override;

  // An ordinary member beside the base's virtual Dump, which stays in scope.
  using CPlcSTObject::Dump;
  void Dump(CTraceContext* context, bool flag);

  CString ilText;
};

// Holder of the top-level statements of a body; deletes them.
class CPlcSTCode {
 public:
  CPlcSTCode();
  // A copy refers to the same statements without owning them.
  CPlcSTCode(const CPlcSTCode&) = default;
  CPlcSTCode& operator=(const CPlcSTCode&) = default;
  ~CPlcSTCode();

  CPlcSTObjList& AccessStatements() { return statements; }
  const CPlcSTObjList& GetStatements() const { return statements; }

  CPlcSTObjList statements;
};
