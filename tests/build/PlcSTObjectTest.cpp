/*
 * Checks the statement tree nodes and the lists that hold them: ids, kinds, parent links, index
 * lookup, ownership, block reuse and dump text. Ownership is read from a counter that CountedNode
 * raises in its destructor, so the expected number of deaths after a step tells which list deleted
 * what. Dump text is gathered in a CaptureTrace and compared as a whole. Nodes made with new are
 * handed to an owning list or deleted by the test; nodes on the stack are never added to an owning
 * list. Ids are compared with each other, since the counter behind them runs on from test to test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "build/PlcSTExprElement.h"
#include "build/PlcSTObjList.h"
#include "build/PlcSTObject.h"
#include "core/TraceContext.h"
#include "platform/FixedPool.h"

namespace {

// A trace context that keeps what is printed.
class CaptureTrace : public CTraceContext {
 public:
  // Appends, so that a dump printed in several calls ends up as one string in call order.
  void Output(const wchar_t* text) override { out += text; }
  std::wstring out;
};

// Counts destructions, to see which list deletes its elements.
class CountedNode : public CPlcSTObject {
 public:
  explicit CountedNode(int* deaths) : deaths_(deaths) {}
  ~CountedNode() override { ++*deaths_; }

 private:
  // Borrowed: the counter must outlive the node, which is why the tests declare it before the
  // lists that own such nodes.
  int* deaths_;
};

// Returns a heap element that the caller must add to an owning list or delete.
CPlcSTExprElement* Operand(const wchar_t* text) {
  auto* e = new CPlcSTExprElement();
  e->elemType = stElemOperand;
  e->text = text;
  return e;
}

}  // namespace

TEST(PlcSTObjectTest, NodesTakeConsecutiveIdsAndCopiesKeepTheirs) {
  CPlcSTAssignment first;
  CPlcSTIf second;
  CPlcSTExprElement third;
  EXPECT_EQ(second.GetObjectID(), first.GetObjectID() + 1);
  EXPECT_EQ(third.GetObjectID(), second.GetObjectID() + 1);
  EXPECT_EQ(CPlcSTObject::GetNextObjectID(), third.GetObjectID() + 1);

  // A copy shares the id of its source, so an id alone does not tell the two objects apart.
  const CPlcSTIf copy(second);
  EXPECT_EQ(copy.GetObjectID(), second.GetObjectID());
  CPlcSTAssignment assigned;
  // The target took an id of its own when it was built; assignment replaces that id with the
  // source's.
  assigned = first;
  EXPECT_EQ(assigned.GetObjectID(), first.GetObjectID());
  EXPECT_EQ(assigned.GetObjectType(), stObjAssign);
}

// Threads that reserve their ids in runs and one that takes them one by one
// (this one) make nodes side by side: no id is given twice.
TEST(PlcSTObjectTest, NodesOfThreadsWithReservedIdsGetIdsOfTheirOwn) {
  constexpr int kThreads = 4;
  constexpr int kNodes = 10000;  // more than one run per thread
  // Sized before the threads start: each thread then grows only its own inner vector, and the
  // outer one never reallocates under them. The last slot belongs to the main thread.
  std::vector<std::vector<std::uint32_t>> ids(kThreads + 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&ids, t] {
      // The reservation lasts as long as this object, here until the thread's function returns.
      const CPlcSTObject::CReservedIds reserved;
      // The element dies at the end of the statement; only its id is kept, and a used id must not
      // come back.
      for (int i = 0; i < kNodes; ++i) ids[static_cast<std::size_t>(t)].push_back(CPlcSTExprElement().GetObjectID());
    });
  }
  for (int i = 0; i < kNodes; ++i) ids[kThreads].push_back(CPlcSTExprElement().GetObjectID());
  // Joining comes before the vectors are read, otherwise the threads could still be writing to
  // them.
  for (std::thread& thread : threads) thread.join();
  std::vector<std::uint32_t> all;
  for (const std::vector<std::uint32_t>& own : ids) all.insert(all.end(), own.begin(), own.end());
  std::sort(all.begin(), all.end());
  // After sorting, equal ids would be neighbours, so finding no equal pair among the 50000 ids
  // proves them distinct.
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  // Once the reservation ends, the thread takes the next id again.
  const CPlcSTAssignment first;
  const CPlcSTAssignment second;
  EXPECT_EQ(second.GetObjectID(), first.GetObjectID() + 1);
}

TEST(PlcSTObjectTest, KindsAndTheirNames) {
  struct Case {
    const CPlcSTObject* node;
    STObjType kind;
    const wchar_t* name;
  };
  const CPlcSTObject plain;
  const CPlcSTAssignment assign;
  const CPlcSTBlockCall call;
  const CPlcSTIfElem ifElem;
  const CPlcSTIf ifNode;
  const CPlcSTCase caseNode;
  const CPlcSTFor forNode;
  const CPlcSTWhile whileNode;
  const CPlcSTWait waitNode;
  const CPlcSTRepeat repeatNode;
  const CPlcSTExprElement element;
  const CPlcSTExit exitNode;
  const CPlcSTReturn returnNode;
  const CPlcSTILBlock ilBlock;
  const CPlcSTCaseElement caseElement;
  // Two rows stand out: the IL block has a kind of its own but no name, so it gets the fallback
  // text, and a case element reports the null kind.
  const Case cases[] = {
      {&plain, stObjNull, L"stObjNull"},           {&assign, stObjAssign, L"stObjAssign"},
      {&call, stObjBlockCall, L"stObjBlockCall"},  {&ifElem, stObjIfElem, L"stObjIfElem"},
      {&ifNode, stObjIf, L"stObjIf"},              {&caseNode, stObjCase, L"stObjCase"},
      {&forNode, stObjFor, L"stObjFor"},           {&whileNode, stObjWhile, L"stObjWhile"},
      {&waitNode, stObjWait, L"stObjWait"},        {&repeatNode, stObjRepeat, L"stObjRepeat"},
      {&element, stObjExprElement, L"stObjExprElement"}, {&exitNode, stObjExit, L"stObjExit"},
      {&returnNode, stObjReturn, L"stObjReturn"},  {&ilBlock, stObjILBlock, L"Unknown object"},
      {&caseElement, stObjNull, L"stObjNull"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.node->GetObjectType(), c.kind);
    EXPECT_STREQ(c.node->GetObjectTypeName(), c.name);
  }
  // Numbers above and below the known kinds get the fallback text too, so the lookup must check
  // both ends of its range.
  EXPECT_STREQ(CPlcSTObject::TypeName(99), L"Unknown object");
  EXPECT_STREQ(CPlcSTObject::TypeName(-1), L"Unknown object");
}

TEST(PlcSTObjectTest, ParentsFlagsAndNextLines) {
  CPlcSTIf outer;
  CPlcSTObjList list;
  CPlcSTExit node;
  EXPECT_FALSE(node.HasParent());
  node.SetParent(&outer);
  // Only the pointer is set. The node is not added to the list, which would otherwise delete a
  // stack object.
  node.SetParentStmtList(&list);
  node.SetIsLastStatement(true);
  node.AddNextSTLine(plc::NextSTLine(4));
  // A default-built next line is stored as an entry as well, and reads back as
  // UNDEFINED_NEXT_LINE.
  node.AddNextSTLine(plc::NextSTLine());
  EXPECT_TRUE(node.HasParent());
  EXPECT_EQ(node.GetParent(), &outer);
  EXPECT_EQ(node.GetParentStmtList(), &list);
  EXPECT_TRUE(node.GetIsLastStatement());
  ASSERT_EQ(node.GetNextSTLines().size(), 2u);
  EXPECT_EQ(static_cast<int>(node.GetNextSTLines()[0]), 4);
  EXPECT_EQ(static_cast<int>(node.GetNextSTLines()[1]), plc::NextSTLine::UNDEFINED_NEXT_LINE);
}

TEST(PlcSTObjListTest, GetAtWalksFromItsCursor) {
  CPlcSTObjList list;
  // Lookup on an empty list gives null both before and after the cursor is placed.
  EXPECT_EQ(list.GetAt(0), nullptr);
  list.MoveFirst();
  EXPECT_EQ(list.GetAt(0), nullptr);

  // Plain copies of the pointers for comparison; the list owns the nodes.
  std::vector<CPlcSTObject*> nodes;
  for (int i = 0; i < 5; ++i) {
    nodes.push_back(new CPlcSTExit());
    list.AddTail(nodes.back());
  }
  EXPECT_EQ(list.GetCount(), 5);
  list.MoveFirst();
  for (unsigned long i = 0; i < 5; ++i) EXPECT_EQ(list.GetAt(i), nodes[i]) << i;
  // Right after the last index the count is still past the end.
  EXPECT_EQ(list.GetAt(5), nullptr);
  EXPECT_EQ(list.GetAt(100), nullptr);
  // A smaller index restarts from the first element; the same index repeats.
  EXPECT_EQ(list.GetAt(3), nodes[3]);
  // From 3 back to 1 needs a restart, 1 to 2 is a single step, 2 again stays in place, and 2 to 4
  // passes over index 3.
  EXPECT_EQ(list.GetAt(1), nodes[1]);
  EXPECT_EQ(list.GetAt(2), nodes[2]);
  EXPECT_EQ(list.GetAt(2), nodes[2]);
  EXPECT_EQ(list.GetAt(4), nodes[4]);
  // Appending after the cursor reached the end still finds the new element.
  CPlcSTObject* extra = new CPlcSTExit();
  list.AddTail(extra);
  EXPECT_EQ(list.GetAt(5), extra);
  EXPECT_EQ(list.FindById(nodes[2]->GetObjectID()), nodes[2]);
  // The extra node was the last one made, so an id 1000 higher belongs to no element of this list.
  EXPECT_EQ(list.FindById(extra->GetObjectID() + 1000), nullptr);
}

TEST(PlcSTObjListTest, OwningListsDeleteReferenceListsKeep) {
  int deaths = 0;
  CPlcSTObjList owning;
  // The argument makes this a reference list, which leaves its elements alive. The default list
  // owns them.
  CPlcSTObjList reference(true);
  auto* a = new CountedNode(&deaths);
  auto* b = new CountedNode(&deaths);
  auto* c = new CountedNode(&deaths);
  owning.AddTail(a);
  owning.AddTail(b);
  owning.AddTail(c);
  reference.AddTail(a);
  reference.AddTail(b);

  // Emptied while all three nodes are alive: the count drops to 0 and no node dies.
  reference.RemoveAll();
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(reference.GetCount(), 0);
  EXPECT_EQ(reference.GetAt(0), nullptr);

  EXPECT_TRUE(owning.Remove(b));
  EXPECT_EQ(deaths, 1);
  // The node is already deleted, so its pointer may only be compared here, never followed. The
  // list no longer holds it and answers false.
  EXPECT_FALSE(owning.Remove(b));
  EXPECT_EQ(owning.GetAt(1), c);

  // Detaching takes the node out without deleting it; from here on the caller has to delete it.
  CPlcSTObject* detached = owning.Detach(c);
  EXPECT_EQ(detached, c);
  EXPECT_EQ(deaths, 1);
  delete detached;
  EXPECT_EQ(deaths, 2);

  // Only the first node is left by now, so the count goes from 2 to 3.
  owning.RemoveAll();
  EXPECT_EQ(deaths, 3);
  EXPECT_TRUE(owning.IsEmpty());
}

TEST(PlcSTObjListTest, CopiesAreReferenceListsOverTheSameElements) {
  int deaths = 0;
  {
    CPlcSTObjList owning;
    owning.AddTail(new CountedNode(&deaths));
    owning.AddTail(new CountedNode(&deaths));
    {
      // Copying an owning list gives a reference list, since two owners would delete the same
      // nodes twice.
      const CPlcSTObjList copy(owning);
      EXPECT_TRUE(copy.GetKeepElements());
      EXPECT_EQ(copy.GetCount(), 2);
      EXPECT_EQ(copy.GetAt(1), owning.GetAt(1));
      CPlcSTObjList assigned;
      assigned.AddTail(new CountedNode(&deaths));
      assigned = owning;  // its own element goes, the copy refers to owning's
      EXPECT_EQ(deaths, 1);
      EXPECT_EQ(assigned.GetAt(0), owning.GetAt(0));
    }
    // Both copies are gone by now and have deleted nothing. The owning list then deletes its two
    // nodes, which makes 3.
    EXPECT_EQ(deaths, 1);
  }
  EXPECT_EQ(deaths, 3);
}

TEST(PlcSTObjListTest, TransferMovesElementsInOrder) {
  CPlcSTObjList from;
  CPlcSTObjList to;
  CPlcSTObject* a = new CPlcSTExit();
  CPlcSTObject* b = new CPlcSTExit();
  CPlcSTObject* c = new CPlcSTExit();
  to.AddTail(a);
  from.AddTail(b);
  from.AddTail(c);
  // The moved elements go behind those already in the target, giving a, b, c. The source must end
  // up empty, or both owning lists would delete b and c.
  from.TransferTo(to);
  EXPECT_TRUE(from.IsEmpty());
  ASSERT_EQ(to.GetCount(), 3);
  EXPECT_EQ(to.GetAt(0), a);
  EXPECT_EQ(to.GetAt(1), b);
  EXPECT_EQ(to.GetAt(2), c);
  to.RemoveTail();
  EXPECT_EQ(to.GetTail(), b);
}

TEST(PlcSTObjListTest, MovesHandOverElementsAndOwnership) {
  int deaths = 0;
  {
    CPlcSTObjList owning;
    auto* a = new CountedNode(&deaths);
    owning.AddTail(a);
    owning.AddTail(new CountedNode(&deaths));
    // Places the source's cursor on its first node before the move, so that the null lookup on the
    // emptied source also shows that no old position is left behind.
    owning.MoveFirst();
    EXPECT_EQ(owning.GetAt(0), a);

    CPlcSTObjList moved(std::move(owning));
    EXPECT_FALSE(moved.GetKeepElements());
    EXPECT_EQ(moved.GetCount(), 2);
    EXPECT_EQ(moved.GetAt(0), a);
    EXPECT_TRUE(owning.IsEmpty());  // NOLINT(bugprone-use-after-move): the source is left empty
    EXPECT_EQ(owning.GetAt(0), nullptr);
    // Moving empties the source but leaves its ownership flag as it was.
    EXPECT_FALSE(owning.GetKeepElements());

    // Assigning a moved reference list: the target's own elements go, and
    // it no longer owns what it now holds.
    CPlcSTObjList reference(true);
    // The node now sits in two lists, but only the moved-to list owns it.
    reference.AddTail(a);
    CPlcSTObjList target;
    target.AddTail(new CountedNode(&deaths));
    target = std::move(reference);
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(target.GetKeepElements());
    EXPECT_EQ(target.GetAt(0), a);
    EXPECT_TRUE(reference.IsEmpty());  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(reference.GetKeepElements());
    // The target has become a reference list, so clearing it leaves the node to its owner and the
    // count stays at 1.
    target.RemoveAll();
    EXPECT_EQ(deaths, 1);

    // An owning list moved into a reference list makes it owning.
    target = std::move(moved);
    // The target owns two nodes again and deletes them at the end of the scope: 1 + 2 = 3.
    EXPECT_FALSE(target.GetKeepElements());
  }
  EXPECT_EQ(deaths, 3);
}

TEST(PlcSTObjListTest, RemovingAMissingElementUnplacesTheCursor) {
  CPlcSTObjList list;
  CPlcSTObject* a = new CPlcSTExit();
  CPlcSTObject* b = new CPlcSTExit();
  // On the stack and in no list; it serves only as an element that cannot be found.
  CPlcSTExit other;
  list.AddTail(a);
  list.AddTail(b);
  list.MoveFirst();
  EXPECT_EQ(list.GetAt(0), a);
  EXPECT_FALSE(list.Remove(&other));
  EXPECT_EQ(list.Detach(&other), nullptr);
  EXPECT_EQ(list.GetCount(), 2);
  // The failed searches left the cursor on no element, so this lookup has to start again from the
  // head. Index 1 and then index 0 must still give the right nodes.
  EXPECT_EQ(list.GetAt(1), b);
  EXPECT_EQ(list.GetAt(0), a);
}

TEST(PlcSTObjectTest, CopiedTreesDeleteNothing) {
  int deaths = 0;
  {
    CPlcSTFor loop;
    loop.initAssignment.targetElements.AddTail(new CountedNode(&deaths));
    loop.limit.AddTail(new CountedNode(&deaths));
    loop.statements.AddTail(new CountedNode(&deaths));
    {
      // Every list in the copy, also the one nested in the init assignment, refers to the nodes of
      // the original. The original must therefore outlive the copy.
      CPlcSTFor copy(loop);
      EXPECT_EQ(copy.GetObjectID(), loop.GetObjectID());
      EXPECT_EQ(copy.limit.GetAt(0), loop.limit.GetAt(0));
      EXPECT_EQ(copy.initAssignment.targetElements.GetAt(0), loop.initAssignment.targetElements.GetAt(0));
      CPlcSTFor assigned;
      assigned = loop;
      CPlcSTCode holder;
      holder.AccessStatements().AddTail(new CountedNode(&deaths));
      // Destroyed before its source, in reverse order of declaration, and it deletes nothing. The
      // holder then deletes its one statement.
      const CPlcSTCode holderCopy(holder);
      EXPECT_EQ(holderCopy.GetStatements().GetAt(0), holder.GetStatements().GetAt(0));
    }
    EXPECT_EQ(deaths, 1);  // only the holder's own statement
  }
  // The inner scope accounts for 1 death and the loop's three lists for one each, so 4 in all.
  EXPECT_EQ(deaths, 4);
}

TEST(PlcSTObjectTest, PooledNodesGoBackToThePoolOfTheirSizeThroughTheBase) {
  // Expression elements and assignments come from pools of blocks of their
  // size; any other node, and a class derived from them of another size,
  // from the global allocator, also when deleted through a CPlcSTObject
  // pointer. (In sanitizer builds the pools forward to the global
  // allocator, which checks that each delete passes the size its new took.)
  struct WiderElement : CPlcSTExprElement {
    // Makes the object larger than a pool block, so it must not be served from the pool of its
    // base class.
    char extra[24] = {};
  };
  struct WiderAssignment : CPlcSTAssignment {
    char extra[40] = {};
  };
  const struct {
    const char* name;
    std::function<CPlcSTObject*()> make;
    bool pooled;
  } cases[] = {
      {"element", [] { return new CPlcSTExprElement(); }, true},
      {"assignment", [] { return new CPlcSTAssignment(); }, true},
      {"wider element", [] { return new WiderElement(); }, false},
      {"wider assignment", [] { return new WiderAssignment(); }, false},
      {"IF", [] { return new CPlcSTIf(); }, false},
      {"FOR", [] { return new CPlcSTFor(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPlcSTObject* first = c.make();
    delete first;
    CPlcSTObject* second = c.make();
    // A pool hands out the block freed last, so both addresses match. For the other rows the
    // addresses are not compared, since the global allocator promises nothing about reuse.
    if (CFixedPool<sizeof(CPlcSTExprElement)>::IsPooled() && c.pooled) {
      EXPECT_EQ(second, first);
    }
    delete second;
  }
  // Nodes made on one thread may be deleted on another.
  std::vector<CPlcSTObject*> made;
  // Odd indexes make operands and even ones assignments, 150 of each. The cast gives both branches
  // of the conditional a common pointer type.
  for (int i = 0; i < 300; ++i) made.push_back(i % 2 ? static_cast<CPlcSTObject*>(Operand(L"abcdef")) : new CPlcSTAssignment());
  std::thread([&made] {
    for (CPlcSTObject* node : made) delete node;
  }).join();
}

TEST(PlcSTObjectTest, IfDumpPrintsOneLinePerBranch) {
  CPlcSTIf node;
  auto* first = new CPlcSTIfElem();
  auto* second = new CPlcSTIfElem();
  node.ifElements.AddTail(first);
  node.ifElements.AddTail(second);
  CaptureTrace trace;
  node.Dump(&trace, false);
  CString expected;
  // Each line holds the id in six columns and the index in the list in four: a branch with id 12
  // at index 0 reads "    12    0:stObjIfElem".
  expected.Format(L"* IF\n% 6d % 4d:stObjIfElem\n% 6d % 4d:stObjIfElem\n", static_cast<int>(first->GetObjectID()), 0,
                  static_cast<int>(second->GetObjectID()), 1);
  EXPECT_EQ(trace.out, expected.str());

  // The virtual dump of a statement prints only its kind.
  CaptureTrace plain;
  // The cast selects the dump declared in the base class; the call on CPlcSTIf itself above lists
  // the branches.
  static_cast<const CPlcSTObject&>(node).Dump(&plain, false);
  EXPECT_EQ(plain.out, L"stObjIf\n");
}

TEST(PlcSTObjectTest, AssignmentAndForDumpsIndentTheirLists) {
  CPlcSTAssignment assign;
  auto* x = Operand(L"x");
  auto* one = Operand(L"1");
  assign.targetElements.AddTail(x);
  assign.exprElements.AddTail(one);
  CaptureTrace trace;
  assign.Dump(&trace, false);
  CString expected;
  expected.Format(L"* Assignment\n  % 6d % 4d:  operand  x\n  =\n  % 6d % 4d:  operand  1\n",
                  static_cast<int>(x->GetObjectID()), 0, static_cast<int>(one->GetObjectID()), 0);
  EXPECT_EQ(trace.out, expected.str());
  // Every indentation made for the lists must be undone, or later output on the same trace would
  // be shifted.
  EXPECT_EQ(trace.GetLevel(), 0u);

  CPlcSTWhile loop;
  CaptureTrace whileTrace;
  loop.Dump(&whileTrace, false);
  // The headings are printed even when the lists below them are empty.
  EXPECT_EQ(whileTrace.out, L"* WHILE\n  Condition\n  Statements\n");

  CPlcSTILBlock il;
  CaptureTrace ilTrace;
  il.Dump(&ilTrace, false);
  EXPECT_EQ(ilTrace.out, L"* IL Block\n");
}

TEST(PlcSTExprElementTest, ArityMnemonicsAndDumps) {
  using E = CPlcSTExprElement;
  CPlcSTExprElement e;
  EXPECT_EQ(e.GetObjectType(), stObjExprElement);
  EXPECT_EQ(e.GetArity(), -1);  // stOpNone
  e.opType = E::stOpRef;
  EXPECT_EQ(e.GetArity(), 1);
  e.opType = E::stOpPow;
  EXPECT_EQ(e.GetArity(), 2);
  // A number outside the named operators counts as taking two operands and has an empty mnemonic.
  e.opType = static_cast<E::STOpType>(30);
  EXPECT_EQ(e.GetArity(), 2);
  EXPECT_STREQ(E::OpTypeToILString(static_cast<E::STOpType>(30)), L"");

  const struct {
    E::STOpType type;
    const wchar_t* text;
  } mnemonics[] = {{E::stOpNone, L""},  {E::stOpOr, L"OR"},   {E::stOpAnd, L"AND"}, {E::stOpNe, L"NE"},
                   {E::stOpPow, L"POW"}, {E::stOpNeg, L"(-)"}, {E::stOpNot, L"NOT"}, {E::stOpLdp0, L"LDP0"},
                   {E::stOpSt, L"ST"}};
  for (const auto& m : mnemonics) EXPECT_STREQ(E::OpTypeToILString(m.type), m.text);

  CPlcSTExprElement notElement;
  notElement.elemType = stElemOperator;
  notElement.opType = E::stOpNot;
  CaptureTrace trace;
  notElement.Dump(&trace, false);
  EXPECT_EQ(trace.out, L"operator NOT \n");

  CPlcSTExprElement base;
  base.elemType = stElemArrayBase;
  // The text contains a format specifier on purpose: dumps must print it as data and not use it as
  // a format.
  base.text = L"a[%s]";
  CString info;
  base.ObjectInfo(info);
  // Only the end is compared; what comes before it is left open.
  EXPECT_TRUE(info.str().ends_with(L"stObjExprElement arraybase  a[%s]")) << info.str();
  base.elemType = static_cast<STElemType>(42);
  CaptureTrace unknown;
  base.Dump(&unknown, false);
  EXPECT_EQ(unknown.out, L"undefined  a[%s]\n");
}
