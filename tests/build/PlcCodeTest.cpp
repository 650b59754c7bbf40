/*
 * Checks how PLC code made of instructions, labels and operand references is printed, copied,
 * moved, compacted and visited, and how the accumulator names what it holds. Small builders make
 * the objects on the heap and hand them to a list or a parent, which then owns them. The
 * compaction tests build one code from a table of field settings, describe its objects as
 * comparable states, store it and compare the states again after it is read back. Refused calls
 * are counted through a scoped error capture. Tests that need a unit's source language install a
 * lookup for the length of a scope.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "build/PlcCode.h"
#include "core/PlcVisitor.h"
#include "platform/ProgramError.h"

namespace {

// A stand-in for a unit: an object of a POU kind with a name.
class TestUnit : public CPlcObject {
 public:
  explicit TestUnit(enuPLCObjType type, const wchar_t* name) {
    SetObjectType(type);
    SetName(name);
  }
  // Copies the source language along with the base part, since the implicit copy constructor
  // covers both.
  CPlcObject* CreateCopy() const override { return new TestUnit(*this); }
  TYSOURCE source = TYSOURCE_IL;
};

// Installs a source-language lookup that reads TestUnit::source, and puts the
// previous services back afterwards.
class UnitServicesScope {
 public:
  // Starts from a copy of the installed table and replaces one entry, so the other services keep
  // working while the scope lives.
  UnitServicesScope() : saved_(CPlcObject::GetUnitServices()) {
    CPlcUnitServices services = saved_;
    // The cast is unchecked: while this scope is alive, any unit asked for its source language
    // must really be a TestUnit.
    services.pfnSourceType = [](const CPlcObject& unit) { return static_cast<const TestUnit&>(unit).source; };
    CPlcObject::InstallUnitServices(services);
  }
  ~UnitServicesScope() { CPlcObject::InstallUnitServices(saved_); }

 private:
  CPlcUnitServices saved_;
};

// Returns a raw pointer that the caller must hand to an owner, such as an instruction's operand
// list or SetPointedRef.
CPlcOprRef* Opr(const wchar_t* name) {
  auto* ref = new CPlcOprRef();
  ref->SetName(name);
  return ref;
}

// The operator and the name are set independently, so a test can pair PLC_OPT_LD with the name
// LDN. Operands are added in the order given, and the instruction takes ownership of them.
CPlcInstr* Instr(PLC_OPT code, const wchar_t* name, int position, std::initializer_list<const wchar_t*> operands = {}) {
  auto* instr = new CPlcInstr();
  instr->SetOperator(CPlcOperator::GetOperator(code));
  instr->SetName(name);
  instr->SetPosition(position);
  for (const wchar_t* o : operands) instr->AddOperand(Opr(o));
  return instr;
}

CPlcLabel* Label(const wchar_t* name, int target) {
  auto* label = new CPlcLabel();
  label->SetName(name);
  label->SetTarget(target);
  return label;
}

std::wstring W(const CString& s) { return s.str(); }

// ---------------------------------------------------------------------------
// Text forms

TEST(PlcCodeText, LabelsPrecedeTheInstructionsAtTheirTargets) {
  CPlcCode code;
  code.GetLabelList().AddTail(Label(L"L0", 0));
  code.GetLabelList().AddTail(Label(L"L2", 2));
  for (int i = 0; i < 3; ++i) {
    CString name;
    name.Format(L"I%d", i);
    code.GetInstrList().AddTail(Instr(PLC_OPT_LD, name, i));
  }
  // Positions run 0, 1, 2. L0 targets 0 and comes before I0, L2 targets 2 and comes before I2, and
  // I1 has no label. Label lines start at the margin while instruction lines are indented by a
  // tab.
  EXPECT_EQ(W(code.ToString()), L"L0:\n\tI0\n\tI1\nL2:\n\tI2\n");
}

TEST(PlcCodeText, LabelsAfterTheLastInstructionAndUnmatchedLabelsComeLast) {
  // The expected texts match one walk through the labels in list order, side by side with the
  // instructions. With A at 0, X at 5 and B at 2, A is printed before I0, then X finds no
  // instruction, so B waits behind it and lands at the end although I2 sits at position 2. END at
  // 3 is one past the last position and so also ends the text.
  struct Case {
    std::vector<std::pair<const wchar_t*, int>> labels;
    const wchar_t* expected;
  } cases[] = {
      {{{L"A", 0}, {L"END", 3}}, L"A:\n\tI0\n\tI1\n\tI2\nEND:\n"},
      // Two labels on one instruction, in list order.
      {{{L"A", 1}, {L"B", 1}}, L"\tI0\nA:\nB:\n\tI1\n\tI2\n"},
      // A label matching no instruction holds back itself and every later label.
      {{{L"X", 7}, {L"Y", 1}}, L"\tI0\n\tI1\n\tI2\nX:\nY:\n"},
      {{{L"A", 0}, {L"X", 5}, {L"B", 2}}, L"A:\n\tI0\n\tI1\n\tI2\nX:\nB:\n"},
      {{}, L"\tI0\n\tI1\n\tI2\n"},
  };
  for (const Case& c : cases) {
    CPlcCode code;
    for (const auto& [name, target] : c.labels) code.GetLabelList().AddTail(Label(name, target));
    for (int i = 0; i < 3; ++i) {
      CString name;
      name.Format(L"I%d", i);
      code.GetInstrList().AddTail(Instr(PLC_OPT_LD, name, i));
    }
    EXPECT_EQ(W(code.ToString()), c.expected);
  }
  CPlcCode empty;
  EXPECT_TRUE(empty.ToString().IsEmpty());
  // A code with labels but no instructions still prints them, so the text is empty only when both
  // lists are.
  empty.GetLabelList().AddTail(Label(L"ONLY", 0));
  EXPECT_EQ(W(empty.ToString()), L"ONLY:\n");
}

TEST(PlcCodeText, InstructionForms) {
  // Without operands the text is the bare name, with no trailing blank.
  std::unique_ptr<CPlcInstr> ret(Instr(PLC_OPT_RET, L"RET", 0));
  EXPECT_EQ(W(ret->ToString()), L"RET");
  // The text comes from the name, not the operator: the operator here is LD, yet LDN is printed.
  std::unique_ptr<CPlcInstr> ld(Instr(PLC_OPT_LD, L"LDN", 0, {L"a.b[1]"}));
  EXPECT_EQ(W(ld->ToString()), L"LDN a.b[1]");
  // A blank separates the name from the first operand, and a comma with a blank separates the
  // later ones.
  std::unique_ptr<CPlcInstr> call(Instr(PLC_OPT_FUNCCALL, L"LIMIT", 0, {L"1", L"x", L"10"}));
  EXPECT_EQ(W(call->ToString()), L"LIMIT 1, x, 10");
  std::unique_ptr<CPlcLabel> label(Label(L"L1", 0));
  EXPECT_EQ(W(label->ToString()), L"L1");
}

// ---------------------------------------------------------------------------
// Instructions

TEST(PlcInstr, FreshStateAndOperatorClasses) {
  CPlcInstr instr;
  EXPECT_EQ(instr.GetObjectType(), PLCOBJ_INSTR);
  EXPECT_EQ(instr.GetPosition(), -1);
  EXPECT_EQ(instr.GetOperator(), nullptr);
  EXPECT_TRUE(instr.GetFirstFlag());
  EXPECT_FALSE(instr.GetSecondFlag());
  EXPECT_FALSE(instr.IsDefer() || instr.IsNeg() || instr.IsCond());
  EXPECT_TRUE(instr.GetOprList().empty());
  EXPECT_FALSE(instr.IsMoveType());
  EXPECT_FALSE(instr.IsTestType());
  {
    // Asking for the code of an instruction without an operator reports one program error and
    // returns PLC_OPT_INVALID. The inner block ends this capture so that its count does not mix
    // with the one below.
    ProgramErrorCapture capture;
    EXPECT_EQ(instr.GetOpCode(), PLC_OPT_INVALID);
    EXPECT_EQ(capture.Count(), 1u);
  }
  for (int code = 0; code < 30; ++code) {
    instr.SetOperator(CPlcOperator::GetOperator(static_cast<PLC_OPT>(code)));
    EXPECT_EQ(instr.GetOpCode(), code);
    EXPECT_EQ(instr.IsMoveType(), code == PLC_OPT_MOVE || code == PLC_OPT_IMOVE) << code;
    // The test class is a range check, so it depends on the comparison codes lying together
    // between PLC_OPT_GT and PLC_OPT_LT. Reordering the enumeration would change the outcome.
    EXPECT_EQ(instr.IsTestType(), code >= PLC_OPT_GT && code <= PLC_OPT_LT) << code;
  }
  ProgramErrorCapture capture;
  // A null operand is refused with one report, and the list stays empty instead of holding a null
  // entry.
  instr.AddOperand(nullptr);
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_TRUE(instr.GetOprList().empty());
}

TEST(PlcInstr, CopiesOwnTheirOperandsAndTheFirstFlagFollowsOnlyCopyConstruction) {
  auto source = std::unique_ptr<CPlcInstr>(Instr(PLC_OPT_ADD, L"ADD", 4, {L"x"}));
  source->SetNeg(true);
  source->SetCond(true);
  source->SetDefer(true);
  // A fresh instruction has this flag set, so clearing it in the source is what tells the two
  // kinds of copy apart: the constructed copy reads false, the assigned one keeps its own true.
  source->SetFirstFlag(false);
  source->SetSecondFlag(true);
  auto* opr = static_cast<CPlcOprRef*>(source->GetOprList()[0]);
  opr->AddIndex(new CPlcIndexRef());
  opr->SetPointedRef(Opr(L"p"));

  CPlcInstr copied(*source);
  CPlcInstr assigned;
  // Gives the target an operand that the assignment has to drop. The size check below would see 2
  // if the new operands were appended to it.
  assigned.AddOperand(Opr(L"old"));
  assigned = *source;
  std::unique_ptr<CPlcObject> cloned(source->CreateCopy());
  // The source goes before the copies are read, so an operand, index or pointed reference that was
  // only shared would already be destroyed.
  source.reset();

  for (const CPlcInstr* c : std::initializer_list<const CPlcInstr*>{&copied, &assigned, static_cast<const CPlcInstr*>(cloned.get())}) {
    EXPECT_EQ(W(c->ToString()), L"ADD x");
    EXPECT_EQ(c->GetPosition(), 4);
    EXPECT_EQ(c->GetOpCode(), PLC_OPT_ADD);
    EXPECT_TRUE(c->IsNeg() && c->IsCond() && c->IsDefer());
    EXPECT_TRUE(c->GetSecondFlag());
    ASSERT_EQ(c->GetOprList().size(), 1u);
    const CPlcOprRef* ref = c->GetOprList()[0]->GetAsSourceReference();
    ASSERT_NE(ref, nullptr);
    EXPECT_TRUE(ref->HasIndex());
    ASSERT_NE(ref->GetPointedRef(), nullptr);
    EXPECT_STREQ(ref->GetPointedRef()->GetName().GetString(), L"p");
  }
  EXPECT_FALSE(copied.GetFirstFlag());
  EXPECT_TRUE(assigned.GetFirstFlag());  // assignment keeps its own
  // Self-assignment keeps everything.
  CPlcInstr& self = assigned;
  assigned = self;
  EXPECT_EQ(W(assigned.ToString()), L"ADD x");
}

TEST(PlcInstr, OperandsKeepTheirOrderThroughGrowthShrinkCopyAndAssignment) {
  // No operand, one, two and beyond the room the array first takes, each
  // checked after the shrink, in copies and after assignments in both ways.
  for (int count : {0, 1, 2, 3, 4, 5, 9, 17}) {
    SCOPED_TRACE(count);
    std::wstring expected = L"CAL";
    auto source = std::make_unique<CPlcInstr>();
    source->SetName(L"CAL");
    for (int i = 0; i < count; ++i) {
      const std::wstring name = L"p" + std::to_wstring(i);
      source->AddOperand(Opr(name.c_str()));
      expected += (i == 0 ? L" " : L", ") + name;
      // From a count of 4 upwards, operands are added after the array has been shrunk to three, so
      // the array has to grow again from an exact fit.
      if (i == 2) source->ShrinkOprList();  // more may follow a shrink
    }
    source->ShrinkOprList();
    // Rebuilds the text from the operand list alone and checks on the way that iteration and
    // indexing yield the same pointers, and that size and empty agree with the number of steps
    // taken.
    auto names = [](const CPlcInstr& instr) {
      std::wstring text = L"CAL";
      std::size_t i = 0;
      for (const CPlcObject* op : instr.GetOprList()) {
        EXPECT_EQ(op, instr.GetOprList()[i]);
        text += (i++ == 0 ? L" " : L", ") + W(op->GetName().Get());
      }
      EXPECT_EQ(i, instr.GetOprList().size());
      EXPECT_EQ(instr.GetOprList().empty(), i == 0);
      return text;
    };
    EXPECT_EQ(names(*source), expected);
    EXPECT_EQ(W(source->ToString()), expected);
    if (count > 0) {
      EXPECT_STREQ(source->GetOprList().front()->GetName().GetString(), L"p0");
      EXPECT_EQ(W(source->GetOprList().back()->GetName().Get()), L"p" + std::to_wstring(count - 1));
    }

    CPlcInstr copied(*source);
    CPlcInstr grownOver;  // had more operands than it gets
    // Six old operands face each count in turn: for counts 0 to 5 the assignment leaves fewer than
    // before, for 9 and 17 it has to make room for more.
    for (int i = 0; i < 6; ++i) grownOver.AddOperand(Opr(L"old"));
    grownOver = *source;
    CPlcInstr single;  // had one
    single.AddOperand(Opr(L"old"));
    single = *source;
    for (const CPlcInstr* c : {&copied, &grownOver, &single}) {
      EXPECT_EQ(names(*c), expected);
      for (std::size_t i = 0; i < c->GetOprList().size(); ++i)
        EXPECT_NE(c->GetOprList()[i], source->GetOprList()[i]);  // own copies
    }
    source.reset();
    EXPECT_EQ(names(copied), expected);  // still readable without the source
    // Assigned from an instruction whose operands it owns itself.
    if (count > 0) {
      // The source of the assignment is an operand of its own target. Releasing the target's
      // operands first would destroy inner before it is read, so its contents must be taken over
      // beforehand. The result holds just q, without the earlier operands.
      auto* inner = new CPlcInstr();
      inner->SetName(L"CAL");
      inner->AddOperand(Opr(L"q"));
      copied.AddOperand(inner);
      copied = *inner;
      EXPECT_EQ(names(copied), L"CAL q");
    }
  }
}

TEST(PlcInstr, SymbolIsTheNameOutsideSTAndTheOperatorInsideST) {
  // Declared before the unit and the instructions, so the lookup stays installed until they have
  // been destroyed.
  UnitServicesScope services;
  TestUnit unit(PLCOBJ_PROGRAM, L"MAIN");
  std::unique_ptr<CPlcInstr> st(Instr(PLC_OPT_ST, L"STN", 0, {L"x"}));
  EXPECT_STREQ(st->GetSymbol().GetString(), L"STN");  // no owner
  // The language is found through the owner. With none set, as in the check above, the name is
  // returned without a lookup.
  st->SetOwner(&unit);
  EXPECT_STREQ(st->GetSymbol().GetString(), L"STN");  // IL unit
  // Changes only the unit. The instructions below with this owner now give operator symbols,
  // because the language is asked for through the service and not stored in the instruction.
  unit.source = TYSOURCE_ST;
  // In ST the symbol follows the operator and comes in single quotes. Operators without such a
  // symbol in this table, AND and the function call, fall back to the instruction's name without
  // quotes.
  struct Case {
    PLC_OPT code;
    const wchar_t* name;
    const wchar_t* symbol;
  } cases[] = {
      {PLC_OPT_ST, L"ST", L"':='"},   {PLC_OPT_MOVE, L"MOVE", L"':='"}, {PLC_OPT_IMOVE, L"IMOVE", L"':='"},
      {PLC_OPT_ADD, L"ADD", L"'+'"},  {PLC_OPT_SUB, L"SUB", L"'-'"},    {PLC_OPT_MUL, L"MUL", L"'*'"},
      {PLC_OPT_DIV, L"DIV", L"'/'"},  {PLC_OPT_GT, L"GT", L"'>'"},      {PLC_OPT_GE, L"GE", L"'>='"},
      {PLC_OPT_EQ, L"EQ", L"'='"},    {PLC_OPT_NE, L"NE", L"'<>'"},     {PLC_OPT_LE, L"LE", L"'<='"},
      {PLC_OPT_LT, L"LT", L"'<'"},    {PLC_OPT_AND, L"AND", L"AND"},    {PLC_OPT_FUNCCALL, L"fun", L"fun"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CPlcInstr> instr(Instr(c.code, c.name, 0));
    instr->SetOwner(&unit);
    EXPECT_STREQ(instr->GetSymbol().GetString(), c.symbol) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Operand and index references

TEST(PlcOprRef, SingleElementVariableIdentifier) {
  // Characters that cannot stay in a single identifier become a dollar sign and two hex digits, as
  // in 2E for the dot, 5B and 5D for the brackets and 2C for the comma. Unless allDots is set, a
  // dot before a digit is kept: s.x.0.y keeps only the dot before 0. An @ is written with the
  // dot's code, so x@y and x.y give the same identifier.
  struct Case {
    const wchar_t* path;
    bool allDots;
    const wchar_t* expected;
  } cases[] = {
      {L"a.b[1,2].3", false, L"a$2Eb$5B1$2C2$5D.3"},
      {L"a.b[1,2].3", true, L"a$2Eb$5B1$2C2$5D$2E3"},
      {L"a.b[1,2]", true, L"a$2Eb$5B1$2C2$5D"},
      {L"x.", false, L"x$2E"},  // a dot at the end is followed by no digit
      {L"x@y", false, L"x$2Ey"},
      {L"plain", false, L"plain"},
      {L"", true, L""},
      {L"s.x.0.y", false, L"s$2Ex.0$2Ey"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(W(CPlcOprRef::GetSingleElementVariableIdentifier(CString(c.path), c.allDots)), c.expected)
        << c.path << " " << c.allDots;
}

TEST(PlcOprRef, IndexQueries) {
  CPlcOprRef ref;
  EXPECT_EQ(ref.GetObjectType(), PLCOBJ_REFERENCE);
  EXPECT_FALSE(ref.HasIndex());
  EXPECT_FALSE(ref.HasIndexPtr());
  EXPECT_FALSE(ref.HasMultipleIndexWithPointedRef());
  EXPECT_EQ(ref.GetRefVar(), nullptr);
  EXPECT_EQ(ref.GetPointedRef(), nullptr);

  auto* index = new CPlcIndexRef();
  ref.AddIndex(index);
  EXPECT_TRUE(ref.HasIndex());
  EXPECT_FALSE(ref.HasIndexPtr());
  // HasIndexPtr looks inside the index expressions: it turns true only when the reference within
  // an index has a pointed reference of its own.
  index->GetIndex().SetPointedRef(Opr(L"q"));
  EXPECT_TRUE(ref.HasIndexPtr());

  // One indexed link is not enough. The reference has an index and now a pointed reference, but
  // the answer stays false until that pointed reference is given an index too.
  ref.SetPointedRef(Opr(L"p"));
  EXPECT_FALSE(ref.HasMultipleIndexWithPointedRef());
  ref.GetPointedRef()->AddIndex(new CPlcIndexRef());
  EXPECT_TRUE(ref.HasMultipleIndexWithPointedRef());

  ProgramErrorCapture capture;
  ref.AddIndex(nullptr);
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_EQ(ref.GetIndexList().size(), 1u);
}

TEST(PlcOprRef, CopiesOwnTheChainAndTheIndexes) {
  CPlcVar var;
  auto source = std::make_unique<CPlcOprRef>();
  source->SetName(L"p^");
  // The variable is referred to, not owned: the copies must return this same address, and var is
  // declared first so that it outlives them.
  source->SetRefVar(&var);
  auto* index = new CPlcIndexRef();
  index->GetIndex().SetName(L"i");
  index->SetMaxVal(9);
  source->AddIndex(index);
  CPlcOprRef* second = Opr(L"second");
  second->AddIndex(new CPlcIndexRef());
  source->SetPointedRef(second);
  // Extends the chain to p^, second, third after second has already been handed over. The raw
  // pointer stays usable because ownership moved but the object did not.
  second->SetPointedRef(Opr(L"third"));

  CPlcOprRef copied(*source);
  CPlcOprRef assigned;
  // This old link must be replaced by the source's chain, not kept or appended to.
  assigned.SetPointedRef(Opr(L"gone"));
  assigned = *source;
  std::unique_ptr<CPlcObject> cloned(source->CreateCopy());
  source.reset();

  for (const CPlcOprRef* c : std::initializer_list<const CPlcOprRef*>{&copied, &assigned, static_cast<const CPlcOprRef*>(cloned.get())}) {
    EXPECT_STREQ(c->GetName().GetString(), L"p^");
    EXPECT_EQ(c->GetRefVar(), &var);
    ASSERT_EQ(c->GetIndexList().size(), 1u);
    EXPECT_STREQ(c->GetIndexList()[0]->GetIndex().GetName().GetString(), L"i");
    EXPECT_EQ(c->GetIndexList()[0]->GetMaxVal(), 9u);
    const CPlcOprRef* p = c->GetPointedRef();
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName().GetString(), L"second");
    EXPECT_EQ(p->GetIndexList().size(), 1u);
    ASSERT_NE(p->GetPointedRef(), nullptr);
    EXPECT_STREQ(p->GetPointedRef()->GetName().GetString(), L"third");
    // The copied chain ends where the source's did, after the third link.
    EXPECT_EQ(p->GetPointedRef()->GetPointedRef(), nullptr);
  }
}

TEST(PlcOprRef, AssigningALinkOfItsOwnChainIsSafe) {
  CPlcOprRef ref;
  ref.SetName(L"a");
  ref.SetPointedRef(Opr(L"b"));
  ref.GetPointedRef()->SetPointedRef(Opr(L"c"));
  // The right side belongs to the left side's own chain. From a, b, c the assignment must leave b,
  // c, so b's contents have to be secured before the old chain is released. The move below repeats
  // this with c, which leaves a single link.
  ref = *ref.GetPointedRef();
  EXPECT_STREQ(ref.GetName().GetString(), L"b");
  ASSERT_NE(ref.GetPointedRef(), nullptr);
  EXPECT_STREQ(ref.GetPointedRef()->GetName().GetString(), L"c");
  ref = std::move(*ref.GetPointedRef());
  EXPECT_STREQ(ref.GetName().GetString(), L"c");
  EXPECT_EQ(ref.GetPointedRef(), nullptr);
}

TEST(PlcOprRef, MovesLeaveTheSourceEmpty) {
  CPlcVar var;
  CPlcOprRef source;
  source.SetName(L"x");
  source.SetRefVar(&var);
  source.AddIndex(new CPlcIndexRef());
  source.SetPointedRef(Opr(L"p"));

  // Index list, variable and chain change hands. The source stays a valid object that reads as
  // having none of them, and its name is not checked.
  CPlcOprRef moved(std::move(source));
  EXPECT_STREQ(moved.GetName().GetString(), L"x");
  EXPECT_EQ(moved.GetRefVar(), &var);
  EXPECT_EQ(moved.GetIndexList().size(), 1u);
  EXPECT_NE(moved.GetPointedRef(), nullptr);
  EXPECT_TRUE(source.GetIndexList().empty());
  EXPECT_EQ(source.GetRefVar(), nullptr);
  EXPECT_EQ(source.GetPointedRef(), nullptr);

  CPlcOprRef target;
  // Move assignment replaces the target's parts: the size is 1 afterwards, not 2, so this index is
  // gone.
  target.AddIndex(new CPlcIndexRef());
  target = std::move(moved);
  EXPECT_EQ(target.GetRefVar(), &var);
  EXPECT_EQ(target.GetIndexList().size(), 1u);
  EXPECT_STREQ(target.GetPointedRef()->GetName().GetString(), L"p");
  EXPECT_TRUE(moved.GetIndexList().empty());
  EXPECT_EQ(moved.GetRefVar(), nullptr);
  EXPECT_EQ(moved.GetPointedRef(), nullptr);
}

TEST(PlcOprRef, OwnPartsLiveBesideTheObjectsDescriptionAndItsReferenceLists) {
  // The index, variable and pointed parts share a block with what every
  // object may keep (description, the reference lists that hold it): each
  // kind of part survives changes of the others.
  CPlcVar var;
  // The list only refers to its members. The reference is deleted through its unique_ptr below and
  // takes itself out of the list, which is why the count then drops to 0.
  CPlcObjList refs(true, L"refs");
  auto ref = std::make_unique<CPlcOprRef>();
  ref->SetName(L"a");
  ASSERT_TRUE(refs.AddTail(ref.get()));
  ref->SetDescription(L"note");
  ref->SetRefVar(&var);
  ref->AddIndex(new CPlcIndexRef());
  ref->SetPointedRef(Opr(L"p"));
  ref->SetName(L"b");  // re-keyed in the reference list
  EXPECT_EQ(refs.FindByName(L"b"), ref.get());
  EXPECT_EQ(refs.FindByName(L"a"), nullptr);
  EXPECT_EQ(ref->GetRefVar(), &var);
  EXPECT_EQ(ref->GetIndexList().size(), 1u);
  EXPECT_STREQ(ref->GetDescription().GetString(), L"note");

  // Assigned from a reference with a description and no own parts: the own
  // parts go, the reference lists stay.
  CPlcOprRef plain;
  // Bears the name the target already has, so the lookup after the assignment tests that the list
  // entry survived and not that it was re-keyed.
  plain.SetName(L"b");
  plain.SetDescription(L"other");
  *ref = plain;
  EXPECT_EQ(ref->GetRefVar(), nullptr);
  EXPECT_TRUE(ref->GetIndexList().empty());
  EXPECT_EQ(ref->GetPointedRef(), nullptr);
  EXPECT_STREQ(ref->GetDescription().GetString(), L"other");
  EXPECT_EQ(refs.FindByName(L"b"), ref.get());

  // Parts made again, then taken by a move: the moved-to reference has them,
  // the source keeps its description and its place in the list.
  ref->SetRefVar(&var);
  ref->ClearIndexList();
  ref->AddIndex(new CPlcIndexRef());
  // The description is copied while the index and variable are moved: both objects read "other"
  // afterwards, but only the new one has the parts.
  CPlcOprRef moved(std::move(*ref));
  EXPECT_EQ(moved.GetRefVar(), &var);
  EXPECT_EQ(moved.GetIndexList().size(), 1u);
  EXPECT_EQ(ref->GetRefVar(), nullptr);
  EXPECT_STREQ(ref->GetDescription().GetString(), L"other");
  ref->SetPointedRef(Opr(L"q"));
  ref.reset();  // the list drops it
  EXPECT_EQ(refs.GetCount(), 0);
  EXPECT_STREQ(moved.GetDescription().GetString(), L"other");
}

TEST(PlcOprRef, PointedChainRefusesCycles) {
  CPlcOprRef ref;
  ProgramErrorCapture capture;
  // Cycles are refused because the links own each other: a closed chain could not be destroyed in
  // order and walking it would never end. Each refusal returns false and reports once, so the self
  // link here and the link from next back to ref make the count 2, while setting the same link
  // again adds nothing.
  EXPECT_FALSE(ref.SetPointedRef(&ref));
  CPlcOprRef* next = Opr(L"n");
  ASSERT_TRUE(ref.SetPointedRef(next));
  EXPECT_TRUE(ref.SetPointedRef(next));  // the same one again: nothing changes
  EXPECT_FALSE(next->SetPointedRef(&ref));
  EXPECT_EQ(capture.Count(), 2u);
  EXPECT_EQ(ref.GetPointedRef(), next);
  EXPECT_EQ(next->GetPointedRef(), nullptr);
  // A long chain is destroyed without recursion.
  CPlcOprRef* tail = next;
  // Appending at the tail keeps the chain's only loose end at hand, and each new link is owned by
  // the one before it.
  for (int i = 0; i < 100000; ++i) {
    CPlcOprRef* link = new CPlcOprRef();
    tail->SetPointedRef(link);
    tail = link;
  }
  // Here the source chain has over 100,000 links. One stack frame for each link, whether in
  // copying or in the destructors at the end of the test, could exhaust the stack.
  CPlcOprRef copy(ref);
  EXPECT_NE(copy.GetPointedRef(), ref.GetPointedRef());
}

TEST(PlcIndexRef, FreshValuesAndCopies) {
  CPlcIndexRef index;
  EXPECT_EQ(index.GetObjectType(), PLCOBJ_INDEXREF);
  EXPECT_EQ(index.GetFirstValue(), 0u);
  // The three values start at 1, unlike the first value and the bounds, which start at 0.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(index.GetValue(i), 1);
  EXPECT_EQ(index.GetMinVal(), 0u);
  EXPECT_EQ(index.GetMaxVal(), 0u);
  EXPECT_EQ(index.GetRefVar(), nullptr);
  {
    ProgramErrorCapture capture;
    // Valid slots are 0 to 2. Reading slot 3 returns 0 and writing slot -1 changes nothing, and
    // each reports one error.
    EXPECT_EQ(index.GetValue(3), 0);
    index.SetValue(-1, 5);
    EXPECT_EQ(capture.Count(), 2u);
  }

  CPlcVar var;
  index.GetIndex().SetRefVar(&var);
  index.GetIndex().SetPointedRef(Opr(L"q"));
  index.SetFirstValue(7);
  index.SetValue(2, 4);
  index.SetMinVal(2);
  // The largest 32-bit value shows that the upper bound is kept unsigned through copies and
  // assignment.
  index.SetMaxVal(0xFFFFFFFFu);
  // An index has no variable of its own to report here: the answer is the one set on the reference
  // inside it.
  EXPECT_EQ(index.GetRefVar(), &var);

  auto copy = std::make_unique<CPlcIndexRef>(index);
  CPlcIndexRef assigned;
  assigned = *copy;
  std::unique_ptr<CPlcObject> cloned(copy->CreateCopy());
  copy.reset();
  for (const CPlcIndexRef* c : std::initializer_list<const CPlcIndexRef*>{&assigned, static_cast<const CPlcIndexRef*>(cloned.get())}) {
    EXPECT_EQ(c->GetFirstValue(), 7u);
    EXPECT_EQ(c->GetValue(0), 1);
    EXPECT_EQ(c->GetValue(2), 4);
    EXPECT_EQ(c->GetMinVal(), 2u);
    EXPECT_EQ(c->GetMaxVal(), 0xFFFFFFFFu);
    EXPECT_EQ(c->GetRefVar(), &var);
    ASSERT_NE(c->GetIndex().GetPointedRef(), nullptr);
    EXPECT_NE(c->GetIndex().GetPointedRef(), index.GetIndex().GetPointedRef());
  }
}

// ---------------------------------------------------------------------------
// Labels

TEST(PlcLabel, AssignmentRenamesThroughTheOwningList) {
  CPlcObjList labels(false, false, L"Labels");
  // The list takes over this label, so the test never deletes it. Its name is also the list's key,
  // which is why assignment has to go through the list: without re-keying, A would still find the
  // label and B would not.
  CPlcLabel* label = Label(L"A", 3);
  labels.AddTail(label);
  CPlcLabel other;
  other.SetName(L"B");
  other.SetTarget(8);
  *label = other;
  EXPECT_STREQ(label->GetName().GetString(), L"B");
  EXPECT_EQ(label->GetTarget(), 8);
  EXPECT_EQ(label->GetParentList(), &labels);
  EXPECT_EQ(labels.FindByName(L"B"), label);
  EXPECT_EQ(labels.FindByName(L"A"), nullptr);

  std::unique_ptr<CPlcObject> copy(label->CreateCopy());
  EXPECT_EQ(copy->GetAsLabel()->GetTarget(), 8);
  // A clone belongs to no list, so the caller owns it, here through the unique_ptr.
  EXPECT_EQ(copy->GetParentList(), nullptr);
  EXPECT_EQ(CPlcLabel().GetTarget(), 0);
}

// ---------------------------------------------------------------------------
// Code copies

TEST(PlcCode, CopyConstructionIsAViewAndAssignmentIsIndependent) {
  auto source = std::make_unique<CPlcCode>();
  EXPECT_TRUE(source->IsEmpty());
  EXPECT_FALSE(source->GetProcessedState());
  source->GetLabelList().AddTail(Label(L"L0", 0));
  source->GetInstrList().AddTail(Instr(PLC_OPT_LD, L"LD", 0, {L"a"}));
  source->GetInstrList().AddTail(Instr(PLC_OPT_ST, L"ST", 1, {L"b"}));
  source->SetProcessedState(true);
  // Taken before the source is destroyed, for comparison with the copies that outlive it.
  const CString text = source->ToString();

  // The view's list is a temporary one that points at the source's own instructions, so it must
  // not be read after the source is gone. The assignment further down ends that dependence before
  // the source is reset.
  CPlcCode view(*source);
  EXPECT_TRUE(view.GetInstrList().IsTmpList());
  EXPECT_EQ(view.GetInstrList().front(), source->GetInstrList().front());
  EXPECT_TRUE(view.GetProcessedState());

  CPlcCode assigned;
  assigned.GetInstrList().AddTail(Instr(PLC_OPT_RET, L"RET", 0));
  assigned = *source;
  EXPECT_FALSE(assigned.GetInstrList().IsTmpList());
  EXPECT_NE(assigned.GetInstrList().front(), source->GetInstrList().front());
  EXPECT_TRUE(assigned.GetProcessedState());

  // Assigning into a view gives an independent code as well.
  view = *source;
  EXPECT_FALSE(view.GetInstrList().IsTmpList());
  EXPECT_FALSE(view.GetLabelList().IsTmpList());
  EXPECT_NE(view.GetLabelList().front(), source->GetLabelList().front());

  source.reset();
  EXPECT_EQ(W(assigned.ToString()), W(text));
  EXPECT_EQ(W(view.ToString()), L"L0:\n\tLD a\n\tST b\n");
  // Copied instructions are linked to the list that now holds them, not to the list they were
  // copied from.
  EXPECT_EQ(assigned.GetInstrList().front()->GetParentList(), &assigned.GetInstrList());

  // A view assigned from the code it shows keeps the objects alive.
  CPlcCode owner;
  owner.GetInstrList().AddTail(Instr(PLC_OPT_LD, L"LD", 0, {L"z"}));
  CPlcCode view2(owner);
  const auto& self = view2;
  view2 = self;
  // The right side is itself a temporary view of owner, so the assignment must copy the
  // instructions and not the view's pointers. Emptying owner on the next line would otherwise
  // leave view2 with destroyed objects.
  view2 = CPlcCode(owner);
  owner = CPlcCode();
  EXPECT_EQ(W(view2.ToString()), L"\tLD z\n");
}

// ---------------------------------------------------------------------------
// Compact form of finished code

// Every field a caller can read of an instruction or an operand, with the
// pointers told as what they point at, and the texts' blocks by address.
struct ObjectState {
  std::wstring text;
  const void* sourceName;
  const void* codeRef;
};

// Objects made again from the stored form have new addresses, so a pointer is compared by its
// role. The order matters: for an instruction described as its own instr, a pointer to itself
// reads "self", while the same pointer held by an operand reads "instr".
std::wstring Pointer(const CPlcObject* p, const CPlcObject* self, const CPlcObject* instr, const CPlcObject* unit) {
  if (p == nullptr) return L"none";
  if (p == self) return L"self";
  if (p == instr) return L"instr";
  if (p == unit) return L"unit";
  return L"other";
}

ObjectState Describe(const CPlcObject& o, const CPlcObject& instr, const CPlcObject* unit, const CPlcObjList& list) {
  const CSourceRef& r = o.GetSourceRef();
  std::wstring t = W(o.GetName().Get()) + L"|" + W(o.GetName().GetEncoding());
  t += L"|" + std::to_wstring(o.GetObjectType()) + L"|" + std::to_wstring(o.IsReadOnly()) +
       std::to_wstring(o.IsHidden()) + std::to_wstring(o.GetExcludeFromBuild());
  for (int n : {r.m_nLine, r.m_nSrcLine, r.m_nCol, r.m_nEndCol, r.m_nStart, r.m_nEnd, r.m_nSecondary1, r.m_nSecondary2})
    t += L"," + std::to_wstring(n);
  t += L"|" + W(r.GetSourceName()) + L"|" + W(r.GetCodeRef()) + L"|" + W(r.GetPathName()) + L"|" + W(r.GetNameInfo());
  t += L"|" + std::to_wstring(r.IsCodeRef()) + std::to_wstring(r.IsGraphic()) + std::to_wstring(r.IsHeader());
  t += L"|object " + Pointer(r.m_pObject, &o, &instr, unit) + L"|owner " + Pointer(o.GetOwner(), &o, &instr, unit);
  // Told apart in three ways because an instruction should name the list it sits in, whereas an
  // operand is not a member of that list.
  t += o.GetParentList() == &list ? L"|in list" : (o.GetParentList() == nullptr ? L"|no list" : L"|other list");
  if (const CPlcInstr* i = o.GetAsInstruction()) {
    t += L"|at " + std::to_wstring(i->GetPosition());
    t += L"|" + (i->GetOperator() ? W(i->GetOperator()->GetName().Get()) : L"-");
    t += L"|" + std::to_wstring(i->IsDefer()) + std::to_wstring(i->IsNeg()) + std::to_wstring(i->IsCond()) +
         std::to_wstring(i->GetFirstFlag()) + std::to_wstring(i->GetSecondFlag());
    t += L"|" + std::to_wstring(i->GetOprList().size()) + L" operands";
  }
  return {t, &r.GetSourceName(), &r.GetCodeRef()};
}

// Gives one flat sequence, each instruction followed by its operands, so equal positions in two
// results describe matching objects. Fetching the instruction list of a compacted code turns it
// back into objects, so a call here ends the compacted state.
std::vector<ObjectState> DescribeCode(const CPlcCode& code, const CPlcObject* unit) {
  std::vector<ObjectState> out;
  const CPlcObjList& list = code.GetInstrList();
  for (const CPlcObject* object : list) {
    out.push_back(Describe(*object, *object, unit, list));
    if (const CPlcInstr* instr = object->GetAsInstruction())
      for (const CPlcObject* operand : instr->GetOprList()) out.push_back(Describe(*operand, *object, unit, list));
  }
  return out;
}

// sameBlocks: the states are of one code, whose objects read back hold the
// very text blocks the objects held before, not copies.
void ExpectSameStates(const std::vector<ObjectState>& before, const std::vector<ObjectState>& after,
                      bool sameBlocks = true) {
  // Sizes come first because the loop indexes both vectors. A failed ASSERT leaves only this
  // helper, and the calling test goes on.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].text, before[i].text) << i;
    if (!sameBlocks) continue;
    EXPECT_EQ(after[i].sourceName, before[i].sourceName) << before[i].text;
    EXPECT_EQ(after[i].codeRef, before[i].codeRef) << before[i].text;
  }
}

// One instruction or operand of the table: how its fields are set.
struct StoredCase {
  const wchar_t* what;
  void (*set)(CPlcObject& object, CPlcInstr& instr, CPlcObject& unit, CPlcObject& other);
};

// Fills the fields in the fixed order of the array. A shorter list leaves the remaining fields as
// they were, and values past the eighth are ignored.
void Numbers(CSourceRef& r, std::initializer_list<int> n) {
  auto it = n.begin();
  for (int* field : {&r.m_nLine, &r.m_nSrcLine, &r.m_nCol, &r.m_nEndCol, &r.m_nStart, &r.m_nEnd, &r.m_nSecondary1,
                     &r.m_nSecondary2})
    if (it != n.end()) *field = *it++;
}

const StoredCase kStoredCases[] = {
    {L"defaults", [](CPlcObject&, CPlcInstr&, CPlcObject&, CPlcObject&) {}},
    {L"small steps",
     [](CPlcObject& o, CPlcInstr&, CPlcObject& unit, CPlcObject&) {
       Numbers(o.AccessSourceRef(), {3, 0, 1, 5, 40, 44, -1, -1});
       o.AccessSourceRef().m_pObject = &unit;
       o.SetOwner(&unit);
     }},
    {L"large and extreme numbers",
     [](CPlcObject& o, CPlcInstr&, CPlcObject& unit, CPlcObject&) {
       // Besides the 32-bit limits, the values sit on both sides of the signed byte range: 127 and
       // -128 fit in one byte, 128 and -129 do not.
       Numbers(o.AccessSourceRef(), {INT32_MAX, INT32_MIN, 128, -128, 1000000, 127, -129, 0});
       o.AccessSourceRef().m_pObject = &unit;
     }},
    {L"back to small after extremes",
     [](CPlcObject& o, CPlcInstr&, CPlcObject& unit, CPlcObject&) {
       // The two limits are swapped against the case before. The line goes from INT32_MAX to
       // INT32_MIN, a difference of -4294967295, which does not fit in 32 bits.
       Numbers(o.AccessSourceRef(), {INT32_MIN, INT32_MAX, -127, 127, 0, 0, 5, 6});
       o.AccessSourceRef().m_pObject = &unit;
       o.SetOwner(&unit);
     }},
    {L"texts and flags",
     [](CPlcObject& o, CPlcInstr&, CPlcObject& unit, CPlcObject&) {
       CSourceRef& r = o.AccessSourceRef();
       // Replaces the name Main that FillCaseCode sets beforehand, so neighbouring objects differ
       // in their source name.
       r.SetSourceName(L"Other");
       r.SetCodeRef(L"3$box");
       r.SetGraphic(true);
       r.SetPathName(L"P.Q");
       r.SetNameInfo(L"info");
       r.m_pObject = &unit;
     }},
    {L"header flag only",
     [](CPlcObject& o, CPlcInstr&, CPlcObject&, CPlcObject&) { o.AccessSourceRef().SetHeader(true); }},
    {L"another object and no position object",
     [](CPlcObject& o, CPlcInstr&, CPlcObject&, CPlcObject& other) {
       o.AccessSourceRef().m_pObject = nullptr;
       o.SetOwner(&other);
     }},
    {L"position object and owner are the instruction",
     [](CPlcObject& o, CPlcInstr& instr, CPlcObject&, CPlcObject&) {
       // Applied to an instruction, this makes it its own position object and owner; applied to an
       // operand, both point at the enclosing instruction.
       o.AccessSourceRef().m_pObject = &instr;
       o.SetOwner(&instr);
     }},
    {L"object flags",
     [](CPlcObject& o, CPlcInstr&, CPlcObject& unit, CPlcObject&) {
       o.SetReadOnly(true);
       o.SetHidden(true);
       o.SetExcludeFromBuild(true);
       o.SetOwner(&unit);
     }},
};

// A code with an instruction of each case, each with no operand, one, two
// or five, whose operands take the cases in turn.
void FillCaseCode(CPlcCode& code, CPlcObject& unit, CPlcObject& other) {
  const PLC_OPT codes[] = {PLC_OPT_LD, PLC_OPT_ST, PLC_OPT_ADD, PLC_OPT_FUNCCALL, PLC_OPT_JMP};
  const std::size_t operandCounts[] = {0, 1, 2, 5};
  int position = 0;
  std::size_t next = 0;
  for (const StoredCase& c : kStoredCases) {
    for (std::size_t count : operandCounts) {
      auto* instr = new CPlcInstr();
      instr->SetOperator(CPlcOperator::GetOperator(codes[position % 5]));
      // Keeps the first five characters of the case title, so "small steps" becomes "small", the
      // name a later test looks up.
      instr->SetName(std::wstring(c.what).substr(0, 5).c_str());
      // Gives -7, -4, -1, 2 and so on up to 98, so negative positions and steps other than one are
      // covered.
      instr->SetPosition(position * 3 - 7);
      // The different divisors make the five flags change out of step, so a mix-up of two flags
      // shows in the states.
      instr->SetCond(position % 2 == 0);
      instr->SetNeg(position % 3 == 0);
      instr->SetDefer(position % 5 == 0);
      instr->SetFirstFlag(position % 4 != 0);
      instr->SetSecondFlag(position % 7 == 0);
      instr->AccessSourceRef().SetSourceName(L"Main");
      c.set(*instr, *instr, unit, other);
      for (std::size_t k = 0; k < count; ++k) {
        CPlcOprRef* operand = Opr((L"op" + std::to_wstring(k)).c_str());
        // The operand starts from the instruction's source reference as the case left it, and its
        // own case then changes only some fields. With the defaults case it matches the
        // instruction's position exactly.
        operand->SetSourceRef(instr->GetSourceRef());
        kStoredCases[next++ % std::size(kStoredCases)].set(*operand, *instr, unit, other);
        instr->AddOperand(operand);
      }
      instr->ShrinkOprList();
      ASSERT_TRUE(code.GetInstrList().AddTail(instr));
      ++position;
    }
  }
}

TEST(PlcCodeStore, StoredCodeReadsBackAsItWas) {
  // Both units are declared before the code because its objects hold plain pointers to them as
  // owner and position object, and are destroyed first.
  TestUnit unit(PLCOBJ_FB, L"Unit");
  TestUnit other(PLCOBJ_FUNCTION, L"Other");
  CPlcCode code;
  code.GetLabelList().AddTail(Label(L"top", 0));
  FillCaseCode(code, unit, other);
  // Recorded before compaction, including the addresses of the text blocks, which the objects read
  // back are expected to share.
  const std::vector<ObjectState> before = DescribeCode(code, &unit);
  const CString text = code.ToString();
  const CPlcObject* label = code.GetLabelList().front();

  ASSERT_TRUE(code.Compact());
  EXPECT_TRUE(code.IsCompacted());
  EXPECT_FALSE(code.IsEmpty());
  EXPECT_FALSE(code.Compact());  // stored already
  EXPECT_EQ(code.GetLabelList().front(), label);  // labels stay objects

  const CPlcCode& reader = code;
  // Reading through a const code is enough to make the objects again, after which the code no
  // longer counts as compacted.
  ExpectSameStates(before, DescribeCode(reader, &unit));
  EXPECT_FALSE(code.IsCompacted());
  EXPECT_EQ(W(code.ToString()), W(text));
  // Names read back keep their keys: the list finds them.
  EXPECT_NE(code.GetInstrList().FindByName(CPlcIdent(L"small")), nullptr);

  // Stored a second time, it reads back the same again.
  ASSERT_TRUE(code.Compact());
  // The second round starts from objects that were themselves read back, so a loss that only
  // builds up over repeated storing would show here.
  ExpectSameStates(before, DescribeCode(code, &unit));
}

TEST(PlcCodeStore, ScanAndShiftReadEitherFormAlike) {
  TestUnit unit(PLCOBJ_FB, L"Unit");
  TestUnit other(PLCOBJ_FUNCTION, L"Other");
  auto scan = [](const CPlcCode& code) {
    std::wstring out;
    // Next must be called before the first access: it moves to the next instruction and returns
    // false at the end, so an empty code never enters the loop.
    for (CPlcCode::CInstrScan instr(code); instr.Next();) {
      out += W(instr.GetOperator()->GetName().Get());
      for (std::size_t i = 0; i < instr.GetOperandCount(); ++i) out += L" " + W(instr.GetOperandName(i).Get());
      out += L";";
    }
    return out;
  };
  CPlcCode objects;
  CPlcCode stored;
  FillCaseCode(objects, unit, other);
  // Filled by the same steps as the other code, so that after only this one is compacted, a
  // difference between the two comes from the stored form.
  FillCaseCode(stored, unit, other);
  objects.GetLabelList().AddTail(Label(L"a", 2));
  stored.GetLabelList().AddTail(Label(L"a", 2));
  ASSERT_TRUE(stored.Compact());
  EXPECT_EQ(scan(stored), scan(objects));
  EXPECT_TRUE(stored.IsCompacted());  // a scan makes no objects
  EXPECT_EQ(scan(CPlcCode()), L"");

  // The shift moves label targets along with the instruction positions: the label at 2 ends at 42.
  // Moving only one of them would detach labels from their instructions.
  objects.ShiftPositions(40);
  stored.ShiftPositions(40);
  EXPECT_TRUE(stored.IsCompacted());
  EXPECT_EQ(static_cast<const CPlcLabel*>(stored.GetLabelList().front())->GetTarget(), 42);
  // These are two separate codes, so their text blocks have different addresses and only the
  // described values are compared.
  ExpectSameStates(DescribeCode(objects, &unit), DescribeCode(stored, &unit), false);
}

TEST(PlcCodeStore, CodeWithObjectsTheFormDoesNotHoldStaysAsItIs) {
  struct Case {
    const wchar_t* what;
    void (*spoil)(CPlcCode& code, CPlcObjList& references);
  };
  // Static so that the lambdas can name it without a capture, which they need to convert to
  // function pointers, and so that it outlives the codes that refer to it.
  static CPlcVar variable;
  const Case cases[] = {
      {L"an operand's variable",
       [](CPlcCode& code, CPlcObjList&) {
         CPlcObject* operand = code.GetInstrList().front()->GetAsInstruction()->GetOprList()[0];
         static_cast<CPlcOprRef*>(operand)->SetRefVar(&variable);
       }},
      {L"an instruction's description",
       [](CPlcCode& code, CPlcObjList&) { code.GetInstrList().back()->SetDescription(L"note"); }},
      {L"an instruction in a reference list",
       [](CPlcCode& code, CPlcObjList& references) { references.AddTail(code.GetInstrList().front()); }},
      {L"an object of another class",
       [](CPlcCode& code, CPlcObjList&) { code.GetInstrList().AddTail(Label(L"odd", 0)); }},
  };
  for (const Case& c : cases) {
    CPlcCode code;
    code.GetInstrList().AddTail(Instr(PLC_OPT_LD, L"LD", 0, {L"a"}));
    code.GetInstrList().AddTail(Instr(PLC_OPT_ST, L"ST", 1, {L"b"}));
    CPlcObjList references(true, false, nullptr);
    c.spoil(code, references);
    // The address shows that a refused compaction leaves the original objects in place instead of
    // storing them and making new ones.
    const CPlcObject* first = code.GetInstrList().front();
    EXPECT_FALSE(code.Compact()) << W(CString(c.what));
    EXPECT_FALSE(code.IsCompacted()) << W(CString(c.what));
    EXPECT_EQ(code.GetInstrList().front(), first) << W(CString(c.what));
    // Lets go of the instruction while it still exists, before the code that owns it is destroyed
    // at the end of the round.
    references.RemoveAllElements();
  }
  CPlcCode empty;
  // With no instructions there is nothing to store, so the call returns false.
  EXPECT_FALSE(empty.Compact());
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(PlcCodeStore, CopiesAndAssignmentsOfStoredCode) {
  // Returns a new code that is already compacted. The check inside is an EXPECT because gtest's
  // fatal assertions need a function returning void.
  auto stored = [] {
    auto code = std::make_unique<CPlcCode>();
    code->GetLabelList().AddTail(Label(L"L0", 1));
    code->GetInstrList().AddTail(Instr(PLC_OPT_LD, L"LD", 0, {L"a"}));
    code->GetInstrList().AddTail(Instr(PLC_OPT_ADD, L"ADD", 1, {L"b", L"c", L"d"}));
    EXPECT_TRUE(code->Compact());
    return code;
  };
  const std::wstring text = L"\tLD a\nL0:\n\tADD b, c, d\n";

  // A view of stored code shows the objects made again, which the code owns.
  auto source = stored();
  CPlcCode view(*source);
  EXPECT_FALSE(source->IsCompacted());
  EXPECT_TRUE(view.GetInstrList().IsTmpList());
  // Copy construction needs objects to point at, so it first brings the source out of its stored
  // form, although the source is the side being copied from.
  EXPECT_EQ(view.GetInstrList().front(), source->GetInstrList().front());
  // While the view shows them, the objects are not stored away.
  EXPECT_FALSE(source->Compact());
  EXPECT_EQ(W(view.ToString()), text);

  // An assignment from stored code copies it; into stored code it replaces the stored form.
  auto other = stored();
  CPlcCode assigned;
  assigned = *other;
  EXPECT_EQ(W(assigned.ToString()), text);
  // With its source gone, the assigned code must still print in full, which shows that it holds
  // copies.
  other.reset();
  EXPECT_EQ(W(assigned.ToString()), text);
  auto target = stored();
  CPlcCode plain;
  plain.GetInstrList().AddTail(Instr(PLC_OPT_RET, L"RET", 0));
  *target = plain;
  EXPECT_FALSE(target->IsCompacted());
  EXPECT_EQ(W(target->ToString()), L"\tRET\n");

  // Stored code that nobody reads again is released with its code.
  auto unread = stored();
  unread.reset();

  // Readers on several threads make the objects once.
  auto shared = stored();
  const CPlcCode& reader = *shared;
  std::vector<std::thread> threads;
  // Sized before the threads start, so each writes its own element and the vector never
  // reallocates under them.
  std::vector<const CPlcObject*> firsts(4);
  for (std::size_t i = 0; i < firsts.size(); ++i)
    threads.emplace_back([&reader, &firsts, i] { firsts[i] = reader.GetInstrList().front(); });
  // The results are read only after the joins. Four equal addresses and a count of 2, not a
  // multiple of it, show that the stored instructions were turned into objects a single time.
  for (std::thread& thread : threads) thread.join();
  for (const CPlcObject* first : firsts) EXPECT_EQ(first, shared->GetInstrList().front());
  EXPECT_EQ(shared->GetInstrList().GetCount(), 2);
}

// ---------------------------------------------------------------------------
// Accumulator

TEST(PlcAccumulator, NameComplexSizeAndCopies) {
  CPlcAccumulator acc;
  EXPECT_STREQ(acc.GetName().GetString(), L"$$Accumulator$$");
  EXPECT_TRUE(acc.IsAccumulator());
  EXPECT_EQ(acc.GetObjectType(), PLCOBJ_VAR);
  EXPECT_FALSE(acc.IsComplex());
  EXPECT_TRUE(acc.Complex_IsEmpty());
  // The size alone decides here: it goes from 0 to 3 and the accumulator turns complex without a
  // change of type.
  acc.Complex_IncrementSize(3);
  EXPECT_TRUE(acc.IsComplex());
  EXPECT_EQ(acc.Complex_GetSize(), 3);
  EXPECT_FALSE(acc.Complex_IsEmpty());

  CPlcVar held;
  // The held object is only referred to: the clone returns the same address and nobody takes over
  // held, which lives on the stack.
  acc.SetSourceObject(&held);
  std::unique_ptr<CPlcObject> copy(acc.CreateCopy());
  CPlcAccumulator* c = copy->GetAsAccumulator();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Complex_GetSize(), 3);
  EXPECT_TRUE(c->IsAccumulator());
  EXPECT_EQ(c->GetSourceObject(), &held);
  CPlcAccumulator assigned;
  assigned = acc;
  EXPECT_EQ(assigned.Complex_GetSize(), 3);

  // Complex_InitSize resets the size and keeps the source object, while Complex_Init below clears
  // both.
  acc.Complex_InitSize();
  EXPECT_EQ(acc.Complex_GetSize(), 0);
  EXPECT_EQ(acc.GetSourceObject(), &held);
  acc.Complex_IncrementSize(1);
  acc.Complex_Init();
  EXPECT_EQ(acc.Complex_GetSize(), 0);
  EXPECT_EQ(acc.GetSourceObject(), nullptr);
  // The plain variable rule does not apply: a derived-type accumulator is complex only by its size.
  acc.GetType() = TYVAR_DERIVED;
  EXPECT_FALSE(acc.IsComplex());
}

TEST(PlcAccumulator, SourceName) {
  CPlcAccumulator acc;
  EXPECT_STREQ(acc.GetSourceName().GetString(), L"the first parameter");
  // A source object that is not a variable is treated like none at all, so the general wording
  // stays.
  CPlcOprRef notVar;
  notVar.SetName(L"r");
  acc.SetSourceObject(&notVar);
  EXPECT_STREQ(acc.GetSourceName().GetString(), L"the first parameter");

  TestUnit function(PLCOBJ_FUNCTION, L"F");
  TestUnit program(PLCOBJ_PROGRAM, L"P");
  // A result is described by its variable's name when its class is CLASSVAR_RESULT and its owner
  // is a function, with "void" added for TYVAR_NONE; inside a program the plain name is used. The
  // name #r instead takes the owner's name, giving "F result", and without an owner it falls back
  // to the accumulator's own name.
  struct Case {
    const wchar_t* name;
    CPlcObject* owner;
    CLASSVAR cls;
    TYVAR type;
    const wchar_t* expected;
  } cases[] = {
      {L"x", nullptr, CLASSVAR_LOCAL, TYVAR_INT, L"x"},
      {L"#r", &function, CLASSVAR_LOCAL, TYVAR_INT, L"F result"},
      {L"#r", nullptr, CLASSVAR_LOCAL, TYVAR_INT, L"$$Accumulator$$"},
      {L"F", &function, CLASSVAR_RESULT, TYVAR_INT, L"F result"},
      {L"F", &function, CLASSVAR_RESULT, TYVAR_NONE, L"F void result"},
      {L"F", &program, CLASSVAR_RESULT, TYVAR_INT, L"F"},
      {L"y", &function, CLASSVAR_INPUT, TYVAR_INT, L"y"},
  };
  for (const Case& c : cases) {
    CPlcVar var;
    var.SetName(c.name);
    var.SetOwner(c.owner);
    var.SetClass(c.cls);
    var.GetType() = c.type;
    acc.SetSourceObject(&var);
    EXPECT_STREQ(acc.GetSourceName().GetString(), c.expected) << c.name;
  }
  // Function blocks, methods and method prototypes count as owners with a result too. The text
  // uses the variable's name M, not the owner's name U.
  for (enuPLCObjType kind : {PLCOBJ_FB, PLCOBJ_METHOD, PLCOBJ_METHODPROTOTYPE}) {
    TestUnit owner(kind, L"U");
    CPlcVar var;
    var.SetName(L"M");
    var.SetOwner(&owner);
    var.SetClass(CLASSVAR_RESULT);
    var.GetType() = TYVAR_BOOL;
    acc.SetSourceObject(&var);
    EXPECT_STREQ(acc.GetSourceName().GetString(), L"M result");
  }
  // The last variable set as source went out of scope with the loop, so its pointer is cleared
  // here.
  acc.SetSourceObject(nullptr);
}

// ---------------------------------------------------------------------------
// Visits

class RecordingVisitor : public plc::CPlcObjectVisitor {
 public:
  std::wstring seen;
  void Visit(CPlcVarGroup&) override { seen += L"group "; }
  void Visit(CPlcVar&) override { seen += L"var "; }
  void Visit(CPlcTypeDef&) override { seen += L"typedef "; }
  void Visit(CPlcType&) override { seen += L"type "; }
  void Visit(CPlcTask&) override { seen += L"task "; }
  void Visit(CPlcSubrange&) override { seen += L"subrange "; }
  void Visit(CPlcStruct&) override { seen += L"struct "; }
  void Visit(CPlcFunctionBlock&) override { seen += L"fb "; }
  void Visit(CPlcMethodPrototype&) override { seen += L"proto "; }
  void Visit(CPlcMethod&) override { seen += L"method "; }
  void Visit(CPlcFunction&) override { seen += L"function "; }
  void Visit(CPlcProgram&) override { seen += L"program "; }
  void Visit(CPlcOprRef&) override { seen += L"oprref "; }
  void Visit(CPlcOperator&) override { seen += L"operator "; }
  void Visit(CPlcMacro&) override { seen += L"macro "; }
  void Visit(CPlcLabel&) override { seen += L"label "; }
  void Visit(CPlcInterface&) override { seen += L"interface "; }
  void Visit(CPlcInstr&) override { seen += L"instr "; }
  void Visit(CPlcIndexRef&) override { seen += L"indexref "; }
  void Visit(CPlcEnum&) override { seen += L"enum "; }
};

TEST(PlcCodeVisit, EachClassVisitsItsOwnOverload) {
  RecordingVisitor visitor;
  CPlcInstr instr;
  CPlcOprRef ref;
  CPlcIndexRef index;
  CPlcLabel label;
  CPlcAccumulator acc;
  // Visits a copy held by the unique_ptr, so the object that GetOperator hands out is not touched.
  std::unique_ptr<CPlcObject> op(CPlcOperator::GetOperator(PLC_OPT_LD)->CreateCopy());
  // The order of this list fixes the expected string. The accumulator has no overload of its own
  // and arrives as a variable, hence the "var" between label and operator.
  for (CPlcObject* obj : std::initializer_list<CPlcObject*>{&instr, &ref, &index, &label, &acc, op.get()})
    obj->Accept(visitor);
  EXPECT_EQ(visitor.seen, L"instr oprref indexref label var operator ");
}

}  // namespace
