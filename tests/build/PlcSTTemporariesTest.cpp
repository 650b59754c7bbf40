/*
 * Checks how temporaries for ST expressions are declared and typed, and how the CPlcUtils helpers
 * create variables and detect expressions. A typing test describes instructions as Instr rows,
 * Chain turns them into a CSTAssignChain, and CreateTempVarList walks that chain and puts a
 * CPlcVar into a list. The variable either has a fixed type or names the operands its type is to
 * be inferred from. Native functions are judged through a replaceable lookup, which the fixture
 * swaps in and puts back. The remaining tests need no fixture and work on units of their own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "build/PlcNativeFunctionTyping.h"
#include "build/PlcSTAssignChain.h"
#include "build/PlcSTPreprocess.h"
#include "build/PlcUtils.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "types/PlcVar.h"

namespace {

using Op = CPlcSTExprElement::STOpType;

// Opens CreateTempVarList to the tests and sets the unit and the expression variable directly, so
// a hand-made chain can be typed without translating any source text.
class TempTranslator : public CPlcSTPreprocess {
 public:
  TempTranslator() : CPlcSTPreprocess(nullptr, false, false) {}
  using CPlcSTPreprocess::CreateTempVarList;
  void SetUnit(CPlcProgram* unit) { pUnit = unit; }
  void SetExpressionVar(CPlcVar* var) { pExpressionVar = var; }
};

// Stand-in catalogue rows: TO_INT with a fixed INT result, CONCAT decided
// by its first two parameters with the summed size.
bool StandInCatalogue(const wchar_t* name, st::CNativeFunctionTyping& typing) {
  const std::wstring upper = CString(name).MakeUpper().str();
  if (upper == L"TO_INT") {
    typing.retType = CPlcType(TYVAR_INT);
    return true;
  }
  if (upper == L"CONCAT") {
    typing.retType = CPlcType(TYVAR_STRING);
    // First and last deciding parameter, counted from zero and both included: 0..1 means the first
    // two.
    typing.retTypeFirstPar = 0;
    typing.retTypeLastPar = 1;
    typing.retSizeSumOfPars = true;
    return true;
  }
  // False means the name is not native. A call to it is then taken as a project function, whose
  // own name becomes the dependency.
  return false;
}

struct Instr {
  // Not used when call is set: Chain then passes the name and the parameter text alone.
  Op op;
  const wchar_t* operand;
  const wchar_t* call = nullptr;  // a call of this name with operand as parameter text
};

CSTAssignChain Chain(const std::vector<Instr>& instrs, const wchar_t* destination, bool isTemp) {
  CSTAssignChain chain;
  for (const Instr& i : instrs) {
    if (i.call)
      chain.AddFCall(i.call, i.operand);
    else
      chain.Add(i.op, i.operand);
  }
  chain.SetDestination(destination, isTemp);
  return chain;
}

// Keeps the stored order, which matters: operands appear from the end of the chain backwards, so a
// + b gives b, then a.
std::vector<std::wstring> Dependencies(const CPlcVar& var) {
  std::vector<std::wstring> out;
  for (int i = 0; i < var.GetNumDependencies(); ++i) out.push_back(var.GetDependency(i).Get().str());
  return out;
}

class PlcSTTemporariesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lookup is shared by the whole test program, so the earlier one is kept for TearDown to
    // restore.
    previous_ = st::SetNativeFunctionLookup(&StandInCatalogue);
    unit_.SetName(L"U");
    translator_.SetUnit(&unit_);
    // Declared variables carry a line one higher, so 4 here is checked as 5 below.
    position_.m_nLine = 4;
  }
  void TearDown() override { st::SetNativeFunctionLookup(previous_); }

  // The one variable declared for a chain into "$$TMP0".
  const CPlcVar* Declare(const std::vector<Instr>& instrs) {
    CSTAssign work;
    work.chains.push_back(Chain(instrs, L"$$TMP0", true));
    // Each call starts a new list, so the count of one holds for this chain alone; the tests
    // finish with one variable before declaring the next.
    list_ = std::make_unique<CPlcObjList>(false, L"temporaries");
    EXPECT_TRUE(translator_.CreateTempVarList(work, list_.get(), position_));
    EXPECT_EQ(list_->GetCount(), 1);
    if (list_->GetCount() != 1) return nullptr;
    return static_cast<const CPlcVar*>(*list_->begin());
  }

  st::NativeFunctionLookup previous_ = nullptr;
  CPlcProgram unit_;
  TempTranslator translator_;
  CSourceRef position_;
  std::unique_ptr<CPlcObjList> list_ = std::make_unique<CPlcObjList>(false, L"temporaries");
};

// The counter belongs to the translator, and a new one starts at 0.
TEST(PlcSTTemporaryNamesTest, NamesCountUpFromZero) {
  TempTranslator translator;
  EXPECT_EQ(translator.MakeTempVariableName(), L"$$TMP0");
  EXPECT_EQ(translator.MakeTempVariableName(), L"$$TMP1");
}

// The walk runs backwards until something settles the type. A comparison is BOOL at once, without
// dependencies. A product stays TYVAR_UNDEF, depends on b and a, and alone asks for promotion. In
// the TO_INT case the call comes last and fixes INT, so the multiplication before it is never
// reached and adds neither dependency nor promotion.
TEST_F(PlcSTTemporariesTest, TemporariesAreTypedFromTheirChains) {
  struct Case {
    const char* name;
    std::vector<Instr> chain;
    TYVAR type;
    std::vector<std::wstring> deps;
    bool infer;
    bool promotion;
  };
  const std::vector<Case> cases = {
      {"comparison", {{Op::stOpLd, L"a"}, {Op::stOpLt, L"b"}}, TYVAR_BOOL, {}, false, false},
      {"addition", {{Op::stOpLd, L"a"}, {Op::stOpAdd, L"b"}}, TYVAR_UNDEF, {L"b", L"a"}, true, false},
      {"product", {{Op::stOpLd, L"a"}, {Op::stOpMul, L"b"}}, TYVAR_UNDEF, {L"b", L"a"}, true, true},
      {"address", {{Op::stOpAdr, L"x"}}, TYVAR_POINTER, {L"x"}, true, false},
      {"reference", {{Op::stOpRef, L"x"}}, TYVAR_REFERENCE, {L"x"}, true, false},
      {"user function", {{Op::stOpLdp0, L"a"}, {Op::stOpNone, L"", L"F"}}, TYVAR_UNDEF, {L"F"}, true, false},
      {"fixed native result",
       {{Op::stOpLd, L"a"}, {Op::stOpMul, L"b"}, {Op::stOpNone, L"", L"TO_INT"}},
       TYVAR_INT,
       {},
       false,
       false},
      {"summed native result",
       {{Op::stOpLdp0, L"a"}, {Op::stOpNone, L"b", L"CONCAT"}},
       TYVAR_UNDEF,
       {L"+", L"b", L"a"},
       true,
       false},
      {"NOT and a closing parenthesis continue",
       {{Op::stOpLd, L"a"}, {Op::stOpNot, L""}, {Op::stOpNone, L""}},
       TYVAR_UNDEF,
       {L"a"},
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Instr> instrs = c.chain;
    // A closing parenthesis is the deferred form of code 0.
    CSTAssign work;
    work.chains.push_back(Chain(instrs, L"$$TMP0", true));
    // Instr has no field for the parenthesis flag, so it is set once the chain is built. Calls are
    // skipped, which leaves plain stOpNone entries such as the last one in the NOT case.
    for (CSTAssignInstr& i : work.chains.back().instructions)
      if (!i.bFCall && i.opType == Op::stOpNone) i.bParen = true;
    list_ = std::make_unique<CPlcObjList>(false, L"temporaries");
    ASSERT_TRUE(translator_.CreateTempVarList(work, list_.get(), position_));
    ASSERT_EQ(list_->GetCount(), 1);
    const auto* var = static_cast<const CPlcVar*>(*list_->begin());
    EXPECT_EQ(var->GetName().Get(), L"$$TMP0");
    EXPECT_EQ(var->GetType().GetType(), c.type);
    EXPECT_EQ(Dependencies(*var), c.deps);
    EXPECT_EQ(var->bInferType, c.infer);
    EXPECT_EQ(var->NeedsTypePromotion(), c.promotion);
    EXPECT_TRUE(var->IsTemp());
    EXPECT_EQ(var->GetOwner(), &unit_);
    EXPECT_EQ(var->GetSourceRef().m_nLine, 5);
  }
}

TEST_F(PlcSTTemporariesTest, NativeParametersOutsideTheRangeStopTheWalk) {
  // With the library's own catalogue: a name it does not hold is a project
  // function, CONCAT is native and its parameters decide the type.
  st::SetNativeFunctionLookup(nullptr);
  // The whole name has to match: ending in CONCAT does not make this native, so the function
  // itself is the one dependency.
  const CPlcVar* plain = Declare({{Op::stOpLdp0, L"a"}, {Op::stOpNone, L"b", L"MYCONCAT"}});
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(Dependencies(*plain), (std::vector<std::wstring>{L"MYCONCAT"}));
  // The accumulator holds parameter 0, here a, and the call text holds the rest, here b. Both lie
  // in the deciding range, and the leading + marks a size summed over them.
  const CPlcVar* concat = Declare({{Op::stOpLdp0, L"a"}, {Op::stOpNone, L"b", L"CONCAT"}});
  ASSERT_NE(concat, nullptr);
  EXPECT_EQ(Dependencies(*concat), (std::vector<std::wstring>{L"+", L"b", L"a"}));

  // A row decided by parameters 1..2 (as a selection): the first argument in
  // the accumulator does not count, the walk stops at the call.
  st::SetNativeFunctionLookup([](const wchar_t*, st::CNativeFunctionTyping& typing) {
    // Answers for whatever name is asked, so the SEL call below gets this row.
    typing.retTypeFirstPar = 1;
    typing.retTypeLastPar = 2;
    return true;
  });
  // Here g is parameter 0 and falls outside 1..2, while in0 and in1 are parameters 1 and 2. They
  // are listed in call order, with the blanks around them removed.
  const CPlcVar* sel = Declare({{Op::stOpLdp0, L"g"}, {Op::stOpNone, L" in0 , in1", L"SEL"}});
  ASSERT_NE(sel, nullptr);
  EXPECT_EQ(Dependencies(*sel), (std::vector<std::wstring>{L"in0", L"in1"}));
}

// The destination x is neither temporary nor the expression variable, so its chain declares
// nothing. OUT matches target despite the different case, and target itself receives the type
// information instead of a new list entry.
TEST_F(PlcSTTemporariesTest, OnlyTemporariesAndTheExpressionVariableAreDeclared) {
  CPlcVar target;
  target.SetName(L"Out");
  translator_.SetExpressionVar(&target);
  CSTAssign work;
  work.chains.push_back(Chain({{Op::stOpLd, L"a"}, {Op::stOpGt, L"b"}}, L"x", false));
  work.chains.push_back(Chain({{Op::stOpLd, L"a"}, {Op::stOpAdd, L"b"}}, L"OUT", false));
  ASSERT_TRUE(translator_.CreateTempVarList(work, list_.get(), position_));
  EXPECT_EQ(list_->GetCount(), 0);
  EXPECT_TRUE(target.bInferType);
  EXPECT_TRUE(target.IsTemp());
  EXPECT_EQ(target.GetOwner(), &unit_);
  EXPECT_EQ(Dependencies(target), (std::vector<std::wstring>{L"b", L"a"}));
}

// Both helpers look the name up first and return what they find, so a second call with another
// type neither changes the variable nor adds one.
TEST(PlcUtilsTest, TemporaryAndGeneratedVariablesAreMadeOnce) {
  CPlcProgram unit;
  CPlcVar* made = utils::CPlcUtils::MakeCPlcVarTemp(L"$$TMP3", CPlcType(TYVAR_INT), &unit);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsTemp());
  EXPECT_EQ(made->GetOwner(), &unit);
  EXPECT_EQ(made->GetType().GetType(), TYVAR_INT);
  EXPECT_EQ(unit.GetTempVarsList().GetCount(), 1);
  // The existing one comes back unchanged, whatever the type asked for.
  EXPECT_EQ(utils::CPlcUtils::MakeCPlcVarTemp(L"$$TMP3", CPlcType(TYVAR_BOOL), &unit), made);
  EXPECT_EQ(made->GetType().GetType(), TYVAR_INT);
  EXPECT_EQ(unit.GetTempVarsList().GetCount(), 1);

  // Generated variables go into a list of their own, so the temporary count stays at one.
  CPlcVar* generated = utils::CPlcUtils::MakeCPlcVarGenerated(L"$EXPR$7", CPlcType(TYVAR_UNDEF), &unit);
  ASSERT_NE(generated, nullptr);
  EXPECT_NE(generated, made);
  EXPECT_TRUE(generated->IsTemp());
  EXPECT_EQ(generated->GetOwner(), &unit);
  EXPECT_EQ(utils::CPlcUtils::MakeCPlcVarGenerated(L"$EXPR$7", CPlcType(TYVAR_INT), &unit), generated);
  EXPECT_EQ(unit.GetGeneratedVarsList().GetCount(), 1);
  EXPECT_EQ(unit.GetTempVarsList().GetCount(), 1);
  // Without a unit there is no list to hold the variable, and the result is null.
  EXPECT_EQ(utils::CPlcUtils::MakeCPlcVarTemp(L"t", CPlcType(TYVAR_INT), nullptr), nullptr);
}

// An assignment or a comment mark disqualifies the text, even a closing mark that was never
// opened.
TEST(PlcUtilsTest, ExpressionTexts) {
  EXPECT_TRUE(utils::CPlcUtils::CheckExpression(L"a + b"));
  EXPECT_FALSE(utils::CPlcUtils::CheckExpression(L"a := b"));
  EXPECT_FALSE(utils::CPlcUtils::CheckExpression(L"x (* c *)"));
  EXPECT_FALSE(utils::CPlcUtils::CheckExpression(L"x *)"));
}

TEST(PlcUtilsTest, GraphicalBodiesAreReadForExpressions) {
  // One transition whose condition pin is an expression (or not), in a chart
  // of one or two networks.
  const auto chart = [](bool expression, bool secondNetwork) {
    // The pin's condition reads x > 3 in both variants and only the expr attribute differs, so the
    // answer has to come from that flag and not from the text.
    std::wstring network = L"<network order=\"N:Net1\" error=\"false\" width=\"100\" height=\"100\">"
                           L"<step id=\"ACT:S1\" error=\"false\" type=\"Init\" x=\"0\" y=\"0\">"
                           L"<action name=\"A0\" type=\"N\"/></step>"
                           L"<transition id=\"TR:T1\" error=\"false\" type=\"Normal\" x=\"0\" y=\"40\">"
                           L"<pin name=\"IN1\" type=\"Input\" xPos=\"0\"><condition name=\"x &gt; 3\" "
                           L"code=\"false\" expr=\"";
    network += expression ? L"true" : L"false";
    network += L"\" var=\"false\" hidden=\"false\"/></pin></transition></network>";
    // An empty network placed in front, so the search has to go on past the first one.
    const std::wstring first = L"<network order=\"N:Net0\" error=\"false\" width=\"10\" height=\"10\"/>";
    // The step's ST code contains x + 1 in each variant, yet the chart without the flag is
    // expected to give false: action code does not count.
    return L"<SFC>" + (secondNetwork ? first : std::wstring()) + network +
           L"<steps><step name=\"A0\" initial=\"true\"><sourceCode type=\"ST\"><![CDATA[x := x + 1;]]>"
           L"</sourceCode></step></steps></SFC>";
  };
  const std::wstring fbdPlain = L"<FBD><network order=\"N:1\" error=\"false\"><var id=\"V:1\" name=\"a\" "
                                L"type=\"Input\"><pin/></var></network></FBD>";
  const std::wstring fbdSecondHasExpression =
      L"<FBD><network order=\"N:1\" error=\"false\"><var id=\"V:1\" name=\"a\" type=\"Input\"><pin/></var>"
      L"</network><network order=\"N:2\" error=\"false\"><expr id=\"X:5\" error=\"false\" name=\"a+b\" "
      L"x=\"0\" y=\"0\"><pin/></expr></network></FBD>";
  struct Case {
    const char* what;
    std::wstring source;
    utils::ProgramType type;
    bool expected;
  };
  // The type passed in decides how a body is read, not its content, so a chart read as FBD gives
  // false although it holds an expression. Empty and unreadable bodies give false as well.
  const Case cases[] = {
      {"SFC chart with an expression pin", chart(true, false), utils::PROGRAMTYPE_SFC, true},
      {"SFC chart whose second network has one", chart(true, true), utils::PROGRAMTYPE_SFC, true},
      {"SFC chart without", chart(false, true), utils::PROGRAMTYPE_SFC, false},
      {"FBD body whose second network has an expression box", fbdSecondHasExpression, utils::PROGRAMTYPE_FBD, true},
      {"FBD body without", fbdPlain, utils::PROGRAMTYPE_FBD, false},
      {"FBD body read as a chart", fbdSecondHasExpression, utils::PROGRAMTYPE_SFC, false},
      {"chart read as an FBD body", chart(true, false), utils::PROGRAMTYPE_FBD, false},
      {"unreadable FBD body", L"<FBD><network></FBD>", utils::PROGRAMTYPE_FBD, false},
      {"unreadable chart", L"STEP (", utils::PROGRAMTYPE_SFC, false},
      {"empty body", L"", utils::PROGRAMTYPE_FBD, false},
      // An IL body is not read, whatever its text holds.
      {"IL unit", fbdSecondHasExpression, utils::PROGRAMTYPE_IL, false},
      {"IL unit with a chart", chart(true, false), utils::PROGRAMTYPE_IL, false},
  };
  for (const Case& c : cases) {
    CPlcProgram unit;
    unit.SetSourceCode(CString(c.source.c_str()));
    EXPECT_EQ(utils::CPlcUtils::ContainsExpressions(&unit, c.type), c.expected) << c.what;
  }
  EXPECT_FALSE(utils::CPlcUtils::ContainsExpressions(nullptr, utils::PROGRAMTYPE_SFC));
}

}  // namespace
