// Editing LD2 networks: ids, numbering, outputs, AND/OR operands, branches,
// the order of assignments and the walks.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LD2TestSupport.h"
#include "ld2/PlcLD2Objects.h"
#include "platform/ProgramError.h"

using namespace ld2test;

namespace {

// Direction 1 is the output side, where the tmpVar is a branch point. Direction 2 is used when it
// is the input of a branch.
CPlcLD2TmpVar* TmpVar(const wchar_t* id, int direction = 1) {
  auto* tmpVar = new CPlcLD2TmpVar();
  tmpVar->id = id;
  tmpVar->direction = direction;
  return tmpVar;
}

// An assignment of net continuing from `from` (main when empty), with a
// tmpVar output for each id of tmpVars.
CPlcLD2Assignment* Assign(CPlcLD2Network& net, const wchar_t* id, const wchar_t* from,
                          std::vector<const wchar_t*> tmpVars = {}) {
  // Assignments are appended in the order of the calls, which lets a test choose the order that
  // ReorderAssignments starts from. A branch is tied to its branch point by the id text alone.
  auto* assignment = Add(net.assignments, &net, new CPlcLD2Assignment());
  assignment->id = id;
  assignment->fromTmpVar = from;
  for (const wchar_t* t : tmpVars) assignment->AddOutput(TmpVar(t));
  return assignment;
}

std::vector<std::wstring> Order(const CPlcLD2Network& net) { return Ids(net.assignments); }

TEST(LD2Editing, IdsAndNetworkNumbers) {
  CPlcLD2Network net;
  // Nothing is added to the network between the calls, so each call itself uses up an id, starting
  // from 0.
  EXPECT_EQ(net.GetNextID(), L"0");
  EXPECT_EQ(net.GetNextID(), L"1");
  EXPECT_EQ(net.GetNextID(), L"2");

  CPlcLD2Code code;
  // The old ids are unsorted and have gaps; the new ones run from 1 without gaps.
  for (const wchar_t* id : {L"5", L"9", L"2"}) {
    auto* n = new CPlcLD2Network();
    n->id = id;
    code.networks.AddTail(n);
  }
  code.RenumerateNetworks();
  EXPECT_EQ(Ids(code.networks), (std::vector<std::wstring>{L"1", L"2", L"3"}));
}

TEST(LD2Editing, InputAndOutputsKeepBranchPointsLast) {
  CPlcLD2Assignment a;
  a.AddOutput(Coil(L"A", L"A"));
  a.AddOutput(TmpVar(L"T"));
  CPlcLD2Coil* added = Coil(L"N", L"N");
  // A coil goes in front of the first tmpVar, so N lands between A and T. A further tmpVar such as
  // U goes to the end.
  a.AddOutput(added);
  EXPECT_EQ(Ids(a.outputs), (std::vector<std::wstring>{L"A", L"N", L"T"}));
  EXPECT_EQ(added->parent, &a);
  a.AddOutput(TmpVar(L"U"));
  EXPECT_EQ(Ids(a.outputs), (std::vector<std::wstring>{L"A", L"N", L"T", L"U"}));

  std::unique_ptr<CPlcLD2Contact> old(Contact(L"1", L"X"));
  a.SetInput(old.get());
  CPlcLD2Contact* root = Contact(L"2", L"Y");
  a.SetInput(root);  // the old root stays with the caller
  // The input is a list but holds one root: the second call replaces the entry instead of adding
  // to it.
  EXPECT_EQ(a.input.GetCount(), 1);
  EXPECT_EQ(a.input.GetHead(), root);
  EXPECT_EQ(root->parent, &a);
}

TEST(LD2Editing, AddOperandDissolvesANodeOfItsOwnKind) {
  CPlcLD2And outer;
  Add(outer.operands, &outer, Contact(L"A", L"A"));
  Add(outer.operands, &outer, Contact(L"B", L"B"));
  auto* inner = new CPlcLD2And();
  CPlcLD2Contact* x = Add(inner->operands, inner, Contact(L"X", L"X"));
  CPlcLD2Contact* y = Add(inner->operands, inner, Contact(L"Y", L"Y"));
  // False says that inner itself did not become an operand. X and Y take its place from index 1 in
  // their own order, B moves behind them, and their parent becomes outer.
  EXPECT_FALSE(outer.AddOperand(inner, 1));
  EXPECT_EQ(Ids(outer.operands), (std::vector<std::wstring>{L"A", L"X", L"Y", L"B"}));
  EXPECT_EQ(x->parent, &outer);
  EXPECT_EQ(y->parent, &outer);

  auto* orNode = new CPlcLD2Or();
  orNode->id = L"O";
  // Without an index the operand goes to the end. An OR inside an AND stays a node of its own, so
  // the result is true.
  EXPECT_TRUE(outer.AddOperand(orNode));
  EXPECT_EQ(outer.operands.GetTail(), orNode);
  EXPECT_EQ(orNode->parent, &outer);

  CPlcLD2Or orOuter;
  auto* orInner = new CPlcLD2Or();
  Add(orInner->operands, orInner, Contact(L"P", L"P"));
  // An OR dissolves in an OR by the same rule, even when the outer one has no operands yet.
  EXPECT_FALSE(orOuter.AddOperand(orInner));
  EXPECT_EQ(Ids(orOuter.operands), (std::vector<std::wstring>{L"P"}));
}

TEST(LD2Editing, EmptyAssignments) {
  CPlcLD2Network net;
  CPlcLD2Assignment* main = Assign(net, L"M", L"");
  EXPECT_TRUE(main->IsEmpty());
  main->AddOutput(Coil(L"C", L"C"));
  EXPECT_FALSE(main->IsEmpty());
  CPlcLD2Assignment* branch = Assign(net, L"B", L"T");
  EXPECT_TRUE(branch->IsEmpty());
  // The tmpVar a branch starts from is only its connection to the branch point, so it does not
  // make the branch count as filled. An output does.
  branch->SetInput(TmpVar(L"T", 2));
  EXPECT_TRUE(branch->IsEmpty());
  branch->AddOutput(Coil(L"D", L"D"));
  EXPECT_FALSE(branch->IsEmpty());
}

// DeleteBranchedAssignment returns true only when the branch point remains in use. False has two
// meanings: a main assignment was left alone, or the last branch was deleted together with its
// tmpVar.
TEST(LD2Editing, BranchPointsAndTheirBranches) {
  CPlcLD2Network net;
  CPlcLD2Assignment* main = Assign(net, L"M", L"", {L"T"});
  CPlcLD2Assignment* first = Assign(net, L"B1", L"T");
  CPlcLD2Assignment* second = Assign(net, L"B2", L"T");
  auto* tmpVar = static_cast<CPlcLD2TmpVar*>(main->outputs.GetHead());
  EXPECT_EQ(first->FindTmpVar(), tmpVar);
  // The main assignment has an empty fromTmpVar and so no branch point to find.
  EXPECT_EQ(main->FindTmpVar(), nullptr);
  std::vector<CPlcLD2Assignment*> branches;
  // The branches are found through the network by comparing ids and are listed in network order.
  // The list argument may be left out when only the count matters.
  EXPECT_EQ(tmpVar->GetConnectedAssignments(&branches), 2);
  EXPECT_EQ(branches, (std::vector<CPlcLD2Assignment*>{first, second}));
  CPlcLD2TmpVar loose;
  EXPECT_EQ(loose.GetConnectedAssignments(), 0);
  CPlcLD2Assignment alone;
  // The id is set, but this assignment belongs to no network, so there is nowhere to look for T.
  alone.fromTmpVar = L"T";
  EXPECT_EQ(alone.FindTmpVar(), nullptr);

  // A main assignment: nothing changes.
  EXPECT_FALSE(net.DeleteBranchedAssignment(main));
  EXPECT_EQ(net.assignments.GetCount(), 3);
  // Another branch still uses T.
  EXPECT_TRUE(net.DeleteBranchedAssignment(first));
  EXPECT_EQ(Order(net), (std::vector<std::wstring>{L"M", L"B2"}));
  EXPECT_EQ(main->outputs.GetCount(), 1);
  // The last branch takes its branch point with it.
  EXPECT_FALSE(net.DeleteBranchedAssignment(second));
  EXPECT_EQ(Order(net), (std::vector<std::wstring>{L"M"}));
  EXPECT_TRUE(main->outputs.IsEmpty());
}

TEST(LD2Editing, ReorderPlacesBranchesAfterTheirBranchPoints) {
  {
    CPlcLD2Network net;
    Assign(net, L"M", L"", {L"T1", L"T2"});
    Assign(net, L"B2", L"T2");
    Assign(net, L"B1", L"T1", {L"T3"});
    Assign(net, L"C", L"T3");
    net.ReorderAssignments();
    // Each branch is followed to its end before the next tmpVar: T1 brings B1, whose T3 brings C,
    // and only then does T2 bring B2.
    EXPECT_EQ(Order(net), (std::vector<std::wstring>{L"M", L"B1", L"C", L"B2"}));
  }
  {
    // Several main assignments (imported bodies) and a branch of a lost tmpVar.
    CPlcLD2Network net;
    Assign(net, L"M1", L"");
    Assign(net, L"B", L"T");
    Assign(net, L"M2", L"", {L"T"});
    Assign(net, L"O", L"99");
    net.ReorderAssignments();
    // B waits for M2, which holds T. No output has the id 99, so O is kept and goes to the end.
    EXPECT_EQ(Order(net), (std::vector<std::wstring>{L"M1", L"M2", L"B", L"O"}));
  }
  {
    // A tmpVar id that leads back into the chain places nothing twice.
    CPlcLD2Network net;
    Assign(net, L"M", L"", {L"T"});
    // B starts from T and offers T again, so following the ids would lead from B back to B.
    Assign(net, L"B", L"T", {L"T"});
    net.ReorderAssignments();
    EXPECT_EQ(Order(net), (std::vector<std::wstring>{L"M", L"B"}));
  }
}

TEST(LD2Editing, ReorderRefusesABranchFirst) {
  CPlcLD2Network net;
  Assign(net, L"B", L"T");
  Assign(net, L"M", L"", {L"T"});
  ProgramErrorCapture capture;
  // The first assignment must be a main one. Otherwise one error is reported and the order stays
  // as it was.
  net.ReorderAssignments();
  EXPECT_EQ(capture.Records().size(), 1u);
  EXPECT_EQ(Order(net), (std::vector<std::wstring>{L"B", L"M"}));
}

TEST(LD2Editing, ReorderOfALongChainUsesNoRecursion) {
  CPlcLD2Network net;
  // Each branch hangs on the one before it, so a recursive walk would go 100000 calls deep and
  // could exhaust the stack.
  constexpr int kBranches = 100000;
  // Stored in reverse so that every branch has to be moved.
  auto* main = new CPlcLD2Assignment();
  main->id = L"M";
  main->AddOutput(TmpVar(L"0"));
  for (int i = kBranches; i >= 1; --i) {
    auto* branch = new CPlcLD2Assignment();
    branch->id.Format(L"%d", i);
    // Branch i starts from tmpVar i - 1 and offers tmpVar i: branch 1 hangs on the 0 of M, branch
    // 2 on the 1 of branch 1.
    branch->fromTmpVar.Format(L"%d", i - 1);
    CString next;
    next.Format(L"%d", i);
    branch->AddOutput(TmpVar(next));
    Add(net.assignments, &net, branch);
  }
  // M has to be first for the reordering to work. Add appends at the end, so M is put in at the
  // head and its parent is set by hand.
  net.assignments.AddHead(main);
  main->parent = &net;
  net.ReorderAssignments();
  ASSERT_EQ(net.assignments.GetCount(), kBranches + 1);
  // Counts positions: 0 is M, and after it the position equals the branch id. The first mismatch
  // ends the test instead of producing thousands of messages.
  int expected = 0;
  for (const CPlcLD2Object* obj : net.assignments) {
    if (expected == 0)
      EXPECT_EQ(obj->id, L"M");
    else if (obj->id != CString(std::to_wstring(expected).c_str()))
      FAIL() << "out of order at " << expected;
    ++expected;
  }
}

TEST(LD2Editing, WalksAndComments) {
  CPlcLD2Network net;
  CPlcLD2Assignment* a = Assign(net, L"1", L"");
  auto* andNode = new CPlcLD2And();
  andNode->id = L"AND";
  Add(andNode->operands, andNode, Contact(L"A", L"A"));
  auto* orNode = Add(andNode->operands, andNode, new CPlcLD2Or());
  orNode->id = L"OR";
  CPlcLD2Contact* deep = Add(orNode->operands, orNode, Contact(L"B", L"B"));
  a->SetInput(andNode);
  a->AddOutput(Coil(L"C", L"C"));
  EXPECT_TRUE(net.SearchChildRecursive(deep));
  // This contact never joins the network, so the test has to free it itself.
  std::unique_ptr<CPlcLD2Contact> stranger(Contact(L"Z", L"Z"));
  EXPECT_FALSE(net.SearchChildRecursive(stranger.get()));

  std::vector<CPlcLD2Object*> all;
  a->GetChildrenRecursive(all);
  std::vector<std::wstring> ids;
  for (const CPlcLD2Object* obj : all) ids.push_back(obj->id.str());
  // A node comes before its operands, and the input tree before the outputs. The assignment itself
  // is not in the list.
  EXPECT_EQ(ids, (std::vector<std::wstring>{L"AND", L"A", L"OR", L"B", L"C"}));

  net.SetComment(L"text");
  EXPECT_EQ(net.comment, L"text");
  deep->SetComment(L"c");
  // The flag follows the text: setting an empty comment clears it again.
  EXPECT_TRUE(deep->hasComment);
  deep->SetComment(L"");
  EXPECT_FALSE(deep->hasComment);
}

}  // namespace
