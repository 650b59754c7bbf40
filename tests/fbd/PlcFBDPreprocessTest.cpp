// FBD and LD bodies translated into IL text: headers, chains, calls,
// operators, held-back stores and the F messages.

#include "fbd/PlcFBDPreprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FBDTestSupport.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

// Each byte becomes one wide character, which suits fixtures in plain ASCII. A file that cannot be
// opened gives an empty string, and an empty body translates without a message, so a wrong name
// shows up in a test's later checks and not here.
std::wstring ReadFixture(const std::string& name) {
  std::ifstream in(std::string(RK_TEST_DATA_DIR) + "/fbd/" + name);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  return std::wstring(text.begin(), text.end());
}

// One network of legacy text around the objects.
std::wstring Network(const std::wstring& objects, const wchar_t* header = L"$N:1^ 100,100") {
  // The default header makes network 1. A second network in the same body needs a header of its
  // own, such as $N:2^ 100,100, and "$E" closes the network after its objects.
  return std::wstring(header) + L"\n" + objects + L"$E\n";
}

std::wstring Var(const wchar_t* id, const wchar_t* name, bool read, const wchar_t* wire) {
  return std::wstring(L"$V:") + id + L"^ 0,0," + (read ? L"I" : L"O") + L" @N " + name + L" @P C:" + wire + L" $E\n";
}

// The source end comes first, the target second. The bodies below name a wire twice, here and as
// C:10 at the pin it ends on, so a test that moves a wire has to change both places.
std::wstring Wire(const wchar_t* id, const std::wstring& from, const std::wstring& to) {
  return std::wstring(L"$C:") + id + L"^ 0,0,1,1 @P " + from + L" " + to + L" $E\n";
}

// A test adds the declarations it needs to the module, calls Translate with a body, and then looks
// at the IL text, the messages and the variables the translator added to the unit. Translate
// empties the text but not the messages or the unit's temporaries, so a test that translates
// repeatedly resets those itself.
class FBDTranslate : public ::testing::Test {
 protected:
  FBDTranslate() : module(L"Mod", PLCMODULE_STANDARD) {
    unit = new CPlcProgram();
    unit->SetName(L"P");
    module.AccessProgramsList().AddTail(unit);
    // No table of message texts is set; the tests compare letters, numbers and parameters of the
    // records.
    errors.SetErrTab(nullptr, 0);
  }

  // Variables are added as inputs, then outputs, then in-outs, all of type BOOL. The order matters
  // to calls: in the function call test below the unconnected output Q becomes the last argument.
  // The tests declare a function before Translate, which builds its symbols over the module.
  CPlcFunction* AddFunction(const wchar_t* name, std::initializer_list<const wchar_t*> inputs,
                            std::initializer_list<const wchar_t*> outputs = {},
                            std::initializer_list<const wchar_t*> inOuts = {}) {
    auto* f = new CPlcFunction();
    f->SetName(name);
    const auto add = [f](const wchar_t* var, CLASSVAR cls) {
      auto* v = new CPlcVar();
      v->SetName(var);
      v->SetClass(cls);
      v->GetType().SetType(TYVAR_BOOL, TYVAR_NONE, 0);
      f->AddVar(v);
    };
    for (const wchar_t* v : inputs) add(v, CLASSVAR_INPUT);
    for (const wchar_t* v : outputs) add(v, CLASSVAR_OUTPUT);
    for (const wchar_t* v : inOuts) add(v, CLASSVAR_INOUT);
    module.AccessFunctionsList().AddTail(f);
    return f;
  }

  // The body goes in as the unit's source code, and the symbols are built anew for each call, so
  // that declarations added since the last one are seen. The ld flag picks the ladder entry point,
  // and byRef is passed to the translator's constructor. A false result comes with at least one
  // message in the tests below.
  bool Translate(const std::wstring& body, bool ld = false, bool byRef = false) {
    unit->SetSourceCode(CString(body.c_str()));
    CPlcModuleSymbols symbols(&module, false, false);
    symbols.SetPlcObjectContext(unit);
    CPlcFBDPreprocess translator(byRef);
    translator.errors = &errors;
    il.Empty();
    return ld ? translator.PreProcessLD(unit, &symbols, il) : translator.PreProcess(unit, &symbols, il);
  }

  std::vector<std::wstring> Codes() const {
    std::vector<std::wstring> codes;
    for (const PLCERRREC& record : errors) {
      CString key;
      // Letter and four-digit number give keys such as F1031, in the order in which the messages
      // were recorded.
      key.Format(L"%c%04d", record.letter, record.code);
      codes.push_back(key.str());
    }
    return codes;
  }

  // Null means that no such temporary was declared. Several tests ask for exactly that, because a
  // temporary whose store was dropped must not be declared.
  const CPlcVar* Temp(const wchar_t* name) const {
    return dynamic_cast<const CPlcVar*>(unit->GetTempVarsList().FindByName(name));
  }

  CPlcModule module;
  CPlcProgram* unit;
  CPlcErrors errors;
  CString il;
};

// Variables A and C into operator 3 "AND", its output into variable B.
const std::wstring kAndBody =
    Network(Var(L"1", L"A", true, L"10") + Var(L"2", L"C", true, L"11") +
            L"$O:3^ 0,0,30 @N AND @PI IN1 C:10 IN2 C:11 @PO OUT C:12 $E\n" + Var(L"4", L"B", false, L"12") +
            Wire(L"10", L"V:1", L"O:3.IN1") + Wire(L"11", L"V:2", L"O:3.IN2") + Wire(L"12", L"O:3.OUT", L"V:4"));

// The source line is written even when there is no network at all, so an empty text never stands
// for a successful translation.
TEST_F(FBDTranslate, EmptyBodyIsTheSourceLineAlone) {
  ASSERT_TRUE(Translate(L""));
  EXPECT_EQ(il, L"{SRC:P}\n");
  EXPECT_TRUE(unit->GetTempVarsList().IsEmpty());
}

TEST_F(FBDTranslate, NetworkHeaderAndLabel) {
  // A network without boxes still gets its header, and its name becomes an IL label with a colon.
  ASSERT_TRUE(Translate(L"$N:3^ 100,100 @N START $E"));
  EXPECT_EQ(il, L"{SRC:P}\n\n\n\n(*** Network 3 ***)\n\nSTART:\n\n");
}

TEST_F(FBDTranslate, OperatorNetwork) {
  // The first input is loaded, the second is the operand of AND, and the result is stored from the
  // accumulator. All three lines carry the reference of operator 3, including those that name a
  // variable, so a message on any of them leads back to the box.
  ASSERT_TRUE(Translate(kAndBody));
  EXPECT_EQ(il,
            L"{SRC:P}\n\n\n\n(*** Network 1 ***)\n\nLD\tA\t{R:\"1$O:3\"}\nAND\tC\t{R:\"1$O:3\"}\n"
            L"ST\tB\t{R:\"1$O:3\"}\n\n");
}

TEST_F(FBDTranslate, DisabledOrConditionedNetworksGiveNothing) {
  // The empty string stands for the plain disabled flag. The other two are conditions: a name that
  // is not defined, and two operators without an operand. In each case the whole network is left
  // out, header included.
  for (const wchar_t* condition : {L"", L"NOSUCH", L"AND OR"}) {
    std::unique_ptr<CPlcFBDCode> code(CPlcFBDCode::DeserializeFBD(kAndBody.c_str(), nullptr));
    ASSERT_NE(code, nullptr);
    CPlcFBDNetwork* net = code->networks.GetHead();
    if (*condition == 0)
      net->SetDisabled(true);
    else
      net->SetDisableIfNotDefString(condition);
    // The flag is set on the parsed objects and written back as text, because Translate takes
    // source text and not objects.
    ASSERT_TRUE(Translate(code->Serialize(true, false).str()));
    EXPECT_EQ(il, L"{SRC:P}\n") << condition;
    EXPECT_TRUE(unit->GetTempVarsList().IsEmpty());
  }
}

// A block call copies the inputs into the instance's fields, calls it, and copies the outputs out.
// The moves into T1.IN and T1.PT must come before CAL, since the block works on its fields. The
// output ET, wired to nothing ("*"), gives no line.
TEST_F(FBDTranslate, BlockCall) {
  const std::wstring body = Network(
      Var(L"1", L"A", true, L"10") + L"$K:2^ 0,0 @N T#1s @P C:11 $E\n" +
      L"$FB:T1^ 0,0,30 @N TON @PI IN C:10 PT C:11 @PO Q C:12 ET * $E\n" + Var(L"4", L"B", false, L"12") +
      Wire(L"10", L"V:1", L"FB:T1.IN") + Wire(L"11", L"K:2", L"FB:T1.PT") + Wire(L"12", L"FB:T1.Q", L"V:4"));
  ASSERT_TRUE(Translate(body));
  const std::wstring p = L"\t{R:\"1$FB:T1\"}\n";
  EXPECT_EQ(il.str(), L"{SRC:P}\n\n\n\n(*** Network 1 ***)\n\n(* Call for FB TON instance T1 *)\nMOVE\tA,T1.IN" + p +
                          L"MOVE\tT#1s,T1.PT" + p + L"CAL\tT1" + p + L"MOVE\tT1.Q,B" + p + L"\n");
}

TEST_F(FBDTranslate, FunctionCallWithNegatedArgumentAndUnconnectedOutput) {
  // The first argument travels in the accumulator and the rest as operands. Negating B also needs
  // the accumulator, so $$NEG0 is stored before LDP0 loads A; done later, it would overwrite A.
  // The unconnected output Q still takes its place in the call, as NULL.
  AddFunction(L"F", {L"IN1", L"IN2"}, {L"Q"});
  const std::wstring body =
      Network(Var(L"1", L"A", true, L"10") + Var(L"2", L"B", true, L"11") +
              L"$F:3^ 0,0,30 @N F @PI IN1 C:10 IN2 ! C:11 @PO OUT C:12 Q * $E\n" + Var(L"4", L"Y", false, L"12") +
              Wire(L"10", L"V:1", L"F:3.IN1") + Wire(L"11", L"V:2", L"F:3.IN2") + Wire(L"12", L"F:3.OUT", L"V:4"));
  ASSERT_TRUE(Translate(body)) << il.str();
  const std::wstring p = L"\t{R:\"1$F:3\"}\n";
  EXPECT_EQ(il.str(), L"{SRC:P}\n\n\n\n(*** Network 1 ***)\n\n(* Call for function F *)\nLD\tB\nSTN\t$$NEG0" + p +
                          L"LDP0\tA" + p + L"F $$NEG0, NULL" + p + L"ST\tY" + p + L"\n");
  const CPlcVar* neg = Temp(L"$$NEG0");
  ASSERT_NE(neg, nullptr);
  EXPECT_EQ(neg->GetType().GetType(), TYVAR_BOOL);
}

// EN turns the call into a chain: E is loaded, and JMPCN jumps to $$L0 past the call and the store
// into Y when E is false. ENO is served behind the label by loading E again, so Z is written in
// both cases, while Y keeps its old value when the call is skipped.
TEST_F(FBDTranslate, FirstChainOfTheBody) {
  AddFunction(L"F", {L"IN1"});
  const std::wstring body =
      Network(Var(L"1", L"E", true, L"9") + Var(L"2", L"A", true, L"10") +
              L"$F:3^ 0,0,30 @N F @PI EN C:9 IN1 C:10 @PO ENO C:13 OUT C:12 $E\n" +
              Var(L"4", L"Y", false, L"12") + Var(L"5", L"Z", false, L"13") + Wire(L"9", L"V:1", L"F:3.EN") +
              Wire(L"10", L"V:2", L"F:3.IN1") + Wire(L"12", L"F:3.OUT", L"V:4") + Wire(L"13", L"F:3.ENO", L"V:5"));
  ASSERT_TRUE(Translate(body)) << il.str();
  const std::wstring p = L"\t{R:\"1$F:3\"}";
  EXPECT_EQ(il.str(), L"{SRC:P}\n\n\n\n(*** Network 1 ***)\n\nLD\t\tE" + p + L"\nJMPCN\t$$L0" + p +
                          L"\t(* EN / ENO start *)\n\n(* Call for function F *)\nLDP0\tA" + p + L"\nF" + p +
                          L"\nST\tY" + p + L"\n\n$$L0:\t(* EN/ENO end *)\n\nLD\tE\nST\tZ" + p + L"\n");
}

TEST_F(FBDTranslate, ExpressionIntoEnIsCompiledBeforeTheChainStart) {
  AddFunction(L"F", {L"IN1"});
  // The operands of the expression are declared because its text is compiled to IL of its own. E,
  // Y and Z, which are merely wired, go through without a declaration.
  for (const wchar_t* name : {L"A", L"B", L"C"}) {
    auto* v = new CPlcVar();
    v->SetName(name);
    v->GetType().SetType(TYVAR_BOOL, TYVAR_NONE, 0);
    unit->AddVar(v);
  }
  // Expression 1 "B AND C" into EN of function 3 (IN1 from A, OUT into Y);
  // a second network: E into EN of function 3 (IN1 from A, OUT into Z).
  const std::wstring chain =
      Var(L"2", L"A", true, L"10") + L"$F:3^ 0,0,30 @N F @PI EN C:9 IN1 C:10 @PO ENO * OUT C:12 $E\n" +
      Wire(L"9", L"V:1", L"F:3.EN") + Wire(L"10", L"V:2", L"F:3.IN1") + Wire(L"12", L"F:3.OUT", L"V:4");
  // The helper turns variable 1 of the first network, the placeholder X, into an expression box.
  // The second network still loads E, so its own variable 1 is left alone. An empty result means
  // that the replacement failed, which is checked before translating.
  const std::wstring body = fbdtest::WithExpressionBox(
      Network(Var(L"1", L"X", true, L"9") + Var(L"4", L"Y", false, L"12") + chain) +
          Network(Var(L"1", L"E", true, L"9") + Var(L"4", L"Z", false, L"12") + chain, L"$N:2^ 100,100"),
      L"1", L"B AND C");
  ASSERT_FALSE(body.empty());
  ASSERT_TRUE(Translate(body)) << il.str() << (Codes().empty() ? L"" : Codes().front());
  const std::wstring& text = il.str();
  // The expression's IL stores $EXPR$1 before the chain start loads it; the
  // next chain takes the next label.
  const std::wstring p1 = L"\t{R:\"1$F:3\"}";
  const std::wstring p2 = L"\t{R:\"2$F:3\"}";
  EXPECT_EQ(text, L"{SRC:P}\n\n\n\n(*** Network 1 ***)\n\n\n\t(* $EXPR$1 := B AND C *)\n\tLD\t\tB" + p1 +
                      L"\n\tAND\t\tC" + p1 + L"\n\tST\t\t$EXPR$1" + p1 + L"\n\nLD\t\t$EXPR$1" + p1 + L"\nJMPCN\t$$L0" +
                      p1 + L"\t(* EN / ENO start *)\n\n(* Call for function F *)\nLDP0\tA" + p1 + L"\nF" + p1 +
                      L"\nST\tY" + p1 + L"\n\n$$L0:\t(* EN/ENO end *)\n\n\n\n\n(*** Network 2 ***)\n\nLD\t\tE" + p2 +
                      L"\nJMPCN\t$$L1" + p2 + L"\t(* EN / ENO start *)\n\n(* Call for function F *)\nLDP0\tA" + p2 +
                      L"\nF" + p2 + L"\nST\tZ" + p2 + L"\n\n$$L1:\t(* EN/ENO end *)\n\n");
  // The variable for the expression's result is in the list of generated variables, not in the one
  // for temporaries that Temp searches.
  EXPECT_NE(unit->GetGeneratedVarsList().FindByName(L"$EXPR$1"), nullptr);
}

// Without an ENO pin nothing follows the end label, but OUT is still stored. The store stands
// inside the chain, so a false E skips it together with the ADD.
TEST_F(FBDTranslate, EnBoxWithoutEnoKeepsItsDataOutput) {
  const std::wstring body = Network(
      Var(L"1", L"E", true, L"9") + Var(L"2", L"A", true, L"10") + Var(L"6", L"B", true, L"11") +
      L"$O:3^ 0,0,30 @N ADD @PI EN C:9 IN1 C:10 IN2 C:11 @PO OUT C:12 $E\n" + Var(L"4", L"Y", false, L"12") +
      Wire(L"9", L"V:1", L"O:3.EN") + Wire(L"10", L"V:2", L"O:3.IN1") + Wire(L"11", L"V:6", L"O:3.IN2") +
      Wire(L"12", L"O:3.OUT", L"V:4"));
  ASSERT_TRUE(Translate(body)) << il.str();
  const std::wstring p = L"\t{R:\"1$O:3\"}";
  EXPECT_EQ(il.str(), L"{SRC:P}\n\n\n\n(*** Network 1 ***)\n\nLD\t\tE" + p + L"\nJMPCN\t$$L0" + p +
                          L"\t(* EN / ENO start *)\n\nLD\tA" + p + L"\nADD\tB" + p + L"\nST\tY" + p +
                          L"\n\n$$L0:\t(* EN/ENO end *)\n\n");
}

// More than two inputs compare neighbours: a > b AND b > c AND c > d. Four inputs give three
// comparisons, and each one after the first is nested in AND( ... ). The middle operands B and C
// appear twice for that reason. The names, written in lower case in the body, come out in upper
// case.
TEST_F(FBDTranslate, ChainedComparison) {
  const std::wstring body =
      Network(Var(L"1", L"a", true, L"10") + Var(L"2", L"b", true, L"11") + Var(L"5", L"c", true, L"13") +
              Var(L"6", L"d", true, L"14") +
              L"$O:3^ 0,0,30 @N GT @PI IN1 C:10 IN2 C:11 IN3 C:13 IN4 C:14 @PO OUT C:12 $E\n" +
              Var(L"4", L"Y", false, L"12") + Wire(L"10", L"V:1", L"O:3.IN1") + Wire(L"11", L"V:2", L"O:3.IN2") +
              Wire(L"13", L"V:5", L"O:3.IN3") + Wire(L"14", L"V:6", L"O:3.IN4") + Wire(L"12", L"O:3.OUT", L"V:4"));
  ASSERT_TRUE(Translate(body)) << il.str();
  const std::wstring p = L"\t{R:\"1$O:3\"}\n";
  EXPECT_EQ(il.str(), L"{SRC:P}\n\n\n\n(*** Network 1 ***)\n\nLD\tA" + p + L"GT\tB" + p + L"AND(\tB" + p + L"GT\tC" +
                          p + L")\nAND(\tC" + p + L"GT\tD" + p + L")\nST\tY" + p + L"\n");
}

// Operator 3 (ADD of A and B) feeds operator 5 (MUL) on the given input;
// the other input reads C; the MUL's result goes to Y.
std::wstring TwoBoxes(bool intoFirst) {
  // Wire 12 carries the ADD's result and wire 13 carries C. Swapping the two in the MUL's pin list
  // has to go along with swapping the target pins in the wires below.
  const std::wstring first = intoFirst ? L"C:12" : L"C:13";
  const std::wstring second = intoFirst ? L"C:13" : L"C:12";
  return Network(Var(L"1", L"A", true, L"10") + Var(L"2", L"B", true, L"11") + Var(L"6", L"C", true, L"13") +
                 L"$O:3^ 0,0,30 @N ADD @PI IN1 C:10 IN2 C:11 @PO OUT C:12 $E\n" +
                 L"$O:5^ 40,0,30 @N MUL @PI IN1 " + first + L" IN2 " + second + L" @PO OUT C:14 $E\n" +
                 Var(L"4", L"Y", false, L"14") + Wire(L"10", L"V:1", L"O:3.IN1") + Wire(L"11", L"V:2", L"O:3.IN2") +
                 Wire(L"12", L"O:3.OUT", intoFirst ? L"O:5.IN1" : L"O:5.IN2") +
                 Wire(L"13", L"V:6", intoFirst ? L"O:5.IN2" : L"O:5.IN1") + Wire(L"14", L"O:5.OUT", L"V:4"));
}

// The ADD leaves its result in the accumulator, which is where the MUL expects its first operand.
// So neither a store nor a load is needed, and MUL C follows directly on ADD B.
TEST_F(FBDTranslate, StoreIntoTheNextBoxFirstInputIsDropped) {
  ASSERT_TRUE(Translate(TwoBoxes(true))) << il.str();
  EXPECT_EQ(il.str().find(L"$$TMP0"), std::wstring::npos) << il.str();
  EXPECT_NE(il.str().find(L"ADD\tB\t{R:\"1$O:3\"}\n\nMUL\tC\t{R:\"1$O:5\"}\n"), std::wstring::npos) << il.str();
  // Never written nor read, with two dependencies: not declared.
  EXPECT_EQ(Temp(L"$$TMP0"), nullptr);
}

// Here the MUL must load C first, which would overwrite the ADD's result. The store that was held
// back is therefore written just before LD C, and the MUL reads $$TMP0 as its operand.
TEST_F(FBDTranslate, StoreIntoTheNextBoxSecondInputIsWrittenFirst) {
  ASSERT_TRUE(Translate(TwoBoxes(false))) << il.str();
  EXPECT_NE(il.str().find(L"ADD\tB\t{R:\"1$O:3\"}\n\nST\t$$TMP0\t{R:\"1$O:3\"}\nLD\tC\t{R:\"1$O:5\"}\n"
                          L"MUL\t$$TMP0\t{R:\"1$O:5\"}\n"),
            std::wstring::npos)
      << il.str();
  const CPlcVar* tmp = Temp(L"$$TMP0");
  ASSERT_NE(tmp, nullptr);
  // The two dependencies are the ADD's operands A and B. The type is still pending, as it has to
  // be worked out from them.
  EXPECT_EQ(tmp->GetNumDependencies(), 2);
  EXPECT_TRUE(tmp->bTypePending_);
  EXPECT_TRUE(tmp->IsTemp());
}

// Each NOT waits for the other's output and no variable gives a starting value, so there is no box
// to begin with. The body is refused with the single message F1031.
TEST_F(FBDTranslate, BoxToBoxWiringOnlyIsRefused) {
  const std::wstring body = Network(L"$O:3^ 0,0,30 @N NOT @PI IN C:11 @PO OUT C:10 $E\n"
                                    L"$O:5^ 40,0,30 @N NOT @PI IN C:10 @PO OUT C:11 $E\n" +
                                    Wire(L"10", L"O:3.OUT", L"O:5.IN") + Wire(L"11", L"O:5.OUT", L"O:3.IN"));
  EXPECT_FALSE(Translate(body));
  EXPECT_EQ(Codes(), std::vector<std::wstring>{L"F1031"});
}

// An in-out that is left open is accepted in the default mode and refused when in-outs go by
// reference, since there is then no variable to refer to. The same body is translated both ways,
// so the mode alone decides.
TEST_F(FBDTranslate, UnconnectedInOutOfABlockByReference) {
  auto* fb = new CPlcFunctionBlock();
  fb->SetName(L"FBX");
  auto* io = new CPlcVar();
  io->SetName(L"IO");
  io->SetClass(CLASSVAR_INOUT);
  fb->AddVar(io);
  module.AccessFunctionBlocksList().AddTail(fb);
  const std::wstring body = Network(Var(L"1", L"A", true, L"10") + L"$FB:I1^ 0,0,30 @N FBX @PI IN C:10 @PO $E\n" +
                                    Wire(L"10", L"V:1", L"FB:I1.IN"));
  EXPECT_TRUE(Translate(body, false, false)) << il.str();
  // Messages pile up over several calls of Translate; the reset lets the exact comparison below
  // see those of the second call alone.
  errors.Reset();
  EXPECT_FALSE(Translate(body, false, true));
  EXPECT_EQ(Codes(), std::vector<std::wstring>{L"F1036"});
}

// Contacts in series become LD and AND, and the coil stores the result. Each line carries the
// reference of its own element, CN:2, CN:5 or CL:3.
TEST_F(FBDTranslate, LadderRungInSeries) {
  ASSERT_TRUE(Translate(ReadFixture("series.txt"), true)) << il.str();
  EXPECT_EQ(il, L"{SRC:P}\n\n\n\n(*** Network 1 ***)\n\nLD\tA\t{R:\"1$CN:2\"}\nAND\tB\t{R:\"1$CN:5\"}\n\n"
                L"ST\tQ\t{R:\"1$CL:3\"}\n\n");
}

TEST_F(FBDTranslate, UnreadableBodyIsReported) {
  EXPECT_FALSE(Translate(L"$N:1^ 0,0\n$V:7^ 10,20,X @N a @P * $E $E"));
  ASSERT_EQ(Codes(), std::vector<std::wstring>{L"F1041"});
  const PLCERRREC& record = *errors.begin();
  EXPECT_EQ(*record.param1, L"P");
  EXPECT_EQ(*record.param2, L"2");
  EXPECT_EQ(*record.param3, L"X");
}

TEST_F(FBDTranslate, LadderRefusalsAreReported) {
  EXPECT_FALSE(Translate(ReadFixture("err-var-left.txt"), true));
  EXPECT_EQ(Codes(), std::vector<std::wstring>{L"F1026"});
  errors.Reset();
  const std::wstring twoPins = ReadFixture("err-rail-two-pins.txt");
  ProgramErrorCapture capture;
  EXPECT_FALSE(Translate(twoPins, true));
  EXPECT_EQ(Codes(), std::vector<std::wstring>{L"F1025"});
}

TEST_F(FBDTranslate, FeedbackTemporaryInTheLastNetworkIsStored) {
  // ADD(A, fb) into MUL(., B) whose result feeds the ADD back and nothing else.
  const std::wstring body =
      Network(Var(L"1", L"A", true, L"10") + Var(L"2", L"B", true, L"11") +
              L"$O:3^ 0,0,30 @N ADD @PI IN1 C:10 IN2 C:13 @PO OUT C:12 $E\n" +
              L"$O:5^ 40,0,30 @N MUL @PI IN1 C:15 IN2 C:11 @PO OUT C:13 $E\n" + Var(L"4", L"Y", false, L"14") +
              L"$I:20^ 0,0 @P C:12 C:14 C:15 * $E\n" + Wire(L"10", L"V:1", L"O:3.IN1") +
              Wire(L"11", L"V:2", L"O:5.IN2") + Wire(L"12", L"O:3.OUT", L"I:20") + Wire(L"15", L"I:20", L"O:5.IN1") +
              Wire(L"14", L"I:20", L"V:4") + Wire(L"13", L"O:5.OUT", L"O:3.IN2"));
  ASSERT_TRUE(Translate(body)) << il.str();
  const std::wstring& text = il.str();
  // The ADD reads $$TMP0 before the MUL has stored it, so it works with the value of the previous
  // pass. The MUL takes the ADD's result from Y, where it was already stored, and needs no second
  // temporary. No later box forces out the MUL's store, so the end of the body has to write it.
  EXPECT_EQ(text, L"{SRC:P}\n\n\n\n(*** Network 1 ***)\n\nLD\tA\t{R:\"1$O:3\"}\nADD\t$$TMP0\t{R:\"1$O:3\"}\n"
                  L"ST\tY\t{R:\"1$O:3\"}\n\nLD\tY\t{R:\"1$O:5\"}\nMUL\tB\t{R:\"1$O:5\"}\n\nST\t$$TMP0\t{R:\"1$O:5\"}\n");
  EXPECT_NE(Temp(L"$$TMP0"), nullptr);
}

// S writes its target only when the accumulator is true, and leaves the condition A there, not the
// temporary's value. Unlike the ADD feeding the MUL, it can therefore neither be held back nor
// dropped, and the AND has to load $$TMP0 although this is its first input.
TEST_F(FBDTranslate, SetIntoABoxInputStoresTheTemporaryAtOnce) {
  const std::wstring body =
      Network(Var(L"1", L"A", true, L"10") + Var(L"2", L"B", true, L"11") +
              L"$O:3^ 0,0,30 @N S @PI IN C:10 @PO OUT C:12 $E\n" +
              L"$O:5^ 40,0,30 @N AND @PI IN1 C:12 IN2 C:11 @PO OUT C:13 $E\n" + Var(L"4", L"Y", false, L"13") +
              Wire(L"10", L"V:1", L"O:3.IN") + Wire(L"11", L"V:2", L"O:5.IN2") + Wire(L"12", L"O:3.OUT", L"O:5.IN1") +
              Wire(L"13", L"O:5.OUT", L"V:4"));
  ASSERT_TRUE(Translate(body)) << il.str();
  EXPECT_EQ(il.str(), std::wstring(L"{SRC:P}\n\n\n\n(*** Network 1 ***)\n\nLD\tA\t{R:\"1$O:3\"}\n"
                                   L"S\t$$TMP0\t{R:\"1$O:3\"}\n\nLD\t$$TMP0\t{R:\"1$O:5\"}\nAND\tB\t{R:\"1$O:5\"}\n"
                                   L"ST\tY\t{R:\"1$O:5\"}\n\n"));
  const CPlcVar* tmp = Temp(L"$$TMP0");
  ASSERT_NE(tmp, nullptr);
  EXPECT_EQ(tmp->GetType().GetType(), TYVAR_BOOL);
}

// As with a function's argument, the negated operand is stored in $$NEG0 before A is loaded,
// because the negation itself runs through the accumulator.
TEST_F(FBDTranslate, NegatedFurtherOperandOfAComparison) {
  const std::wstring body =
      Network(Var(L"1", L"A", true, L"10") + Var(L"2", L"B", true, L"11") +
              L"$O:3^ 0,0,30 @N EQ @PI IN1 C:10 IN2 ! C:11 @PO OUT C:12 $E\n" + Var(L"4", L"Y", false, L"12") +
              Wire(L"10", L"V:1", L"O:3.IN1") + Wire(L"11", L"V:2", L"O:3.IN2") + Wire(L"12", L"O:3.OUT", L"V:4"));
  ASSERT_TRUE(Translate(body)) << il.str();
  const std::wstring p = L"\t{R:\"1$O:3\"}\n";
  EXPECT_EQ(il.str(), L"{SRC:P}\n\n\n\n(*** Network 1 ***)\n\nLD\tB\nSTN\t$$NEG0" + p + L"LD\tA" + p +
                          L"EQ\t$$NEG0" + p + L"ST\tY" + p + L"\n");
}

// The in-out's output side is wired back to its own input side, so no variable is ever passed in.
// This has its own message, F1040, different from the loop between boxes above.
TEST_F(FBDTranslate, InOutLoopIsRefused) {
  AddFunction(L"F", {}, {}, {L"X"});
  const std::wstring body = Network(L"$F:3^ 0,0,30 @N F @PI X$in C:10 @PO X$out C:10 $E\n" +
                                    Wire(L"10", L"F:3.X$out", L"F:3.X$in"));
  EXPECT_FALSE(Translate(body));
  EXPECT_EQ(Codes(), std::vector<std::wstring>{L"F1040"});
}

TEST_F(FBDTranslate, ExpressionOfTwoStatementsIsRefused) {
  std::unique_ptr<CPlcFBDCode> code(CPlcFBDCode::DeserializeFBD(kAndBody.c_str(), nullptr));
  ASSERT_NE(code, nullptr);
  // Variable A becomes an expression box "a; b".
  CPlcFBDNetwork* net = code->networks.GetHead();
  CPlcFBDVariable* a = net->variables.FindById(L"1");
  ASSERT_NE(a, nullptr);
  // The expression takes over id 1 and a copy of the variable's pin, so the wire still finds its
  // source. The copied pin names the old variable as its owner, which is corrected next.
  auto* x = new CPlcFBDExpression();
  x->id = L"1";
  x->text = L"a; b";
  x->ok = true;
  x->pin = a->pin;
  x->pin.owner = x;
  // The link runs both ways: the far end must name the new kind and point at the new pin before
  // the variable is removed, or the serialized wire would still begin at a variable.
  x->pin.linkedPin->connectedKind = FBD_EXPRESSION;
  x->pin.linkedPin->linkedPin = &x->pin;
  net->variables.Remove(a);
  net->AddNetworkObject(x);
  EXPECT_FALSE(Translate(code->Serialize(true, false).str())) << il.str();
  const auto codes = Codes();
  // The message is looked for among all that were reported, since others may come with it. No
  // store into B may appear, as the AND has no valid first input.
  EXPECT_NE(std::find(codes.begin(), codes.end(), L"S1288"), codes.end());
  EXPECT_EQ(il.str().find(L"ST\tB"), std::wstring::npos);
}

// A contact's edge is X AND NOT its memory, and the memory takes over X afterwards. When X goes
// from 0 to 1 the memory is still 0, so $$P_X is 1; in the next pass the memory is 1 and $$P_X is
// 0. Updating the memory first would lose the edge.
TEST_F(FBDTranslate, ContactEdgesOnceForTheBody) {
  ASSERT_TRUE(Translate(ReadFixture("rising-two-networks.txt"), true)) << il.str();
  const std::wstring block =
      L"{SRC:P}\n\n(* Edges generation *)\n\nLD\tX\nANDN\t$$MEMP_X\nST\t$$P_X\nLD\tX\nST\t$$MEMP_X\n\n\n\n\n(*** Network 1";
  EXPECT_EQ(il.str().rfind(block, 0), 0u) << il.str();
  // The search starts behind the first block. The second network uses $$P_X again, and a second
  // block would see the memory already updated and clear the edge.
  EXPECT_EQ(il.str().find(L"Edges generation", block.size()), std::wstring::npos);
  EXPECT_NE(il.str().find(L"MOVE\t$$P_X,Q2\t{R:\"2$CL:3\"}"), std::wstring::npos) << il.str();
  const CPlcObjList& generated = unit->GetGeneratedVarsList();
  ASSERT_EQ(generated.GetCount(), 2);
  const auto* memory = dynamic_cast<const CPlcVar*>(generated[0]);
  const auto* value = dynamic_cast<const CPlcVar*>(generated[1]);
  ASSERT_TRUE(memory && value);
  EXPECT_EQ(memory->GetName().Get(), L"$$MEMP_X");
  EXPECT_EQ(value->GetName().Get(), L"$$P_X");
  // The memory starts at 1, so an X that is already true in the first pass does not count as a
  // rising edge.
  EXPECT_EQ(memory->GetInit().GetInitString(), L"1");
  for (const CPlcVar* v : {memory, value}) {
    EXPECT_EQ(v->GetType().GetType(), TYVAR_BOOL);
    EXPECT_TRUE(v->IsTemp());
    EXPECT_FALSE(v->bTypePending_);
    EXPECT_EQ(v->GetOwner(), unit);
  }
}

// For coils the block stands at the end of the network, and $$P_NETWORK3 holds the rung's value,
// not the edge. The edge, that value AND NOT the memory, goes straight into Y1 and Y2; the memory
// takes over the rung's value last.
TEST_F(FBDTranslate, CoilEdgesEndTheirNetwork) {
  ASSERT_TRUE(Translate(ReadFixture("rising-coils.txt"), true)) << il.str();
  const std::wstring tail =
      L"\n(* P coil edges generation *)\n\nLD\t$$P_NETWORK3\nANDN\t$$MEMP_NETWORK3\nST\tY1\nST\tY2\n"
      L"LD\t$$P_NETWORK3\nST\t$$MEMP_NETWORK3\n\n";
  // Guards the subtraction below: a shorter text would make the start position wrap round.
  ASSERT_GE(il.str().size(), tail.size());
  EXPECT_EQ(il.str().substr(il.str().size() - tail.size()), tail) << il.str();
  EXPECT_NE(unit->GetGeneratedVarsList().FindByName(L"$$MEMP_NETWORK3"), nullptr);
  EXPECT_NE(unit->GetGeneratedVarsList().FindByName(L"$$P_NETWORK3"), nullptr);
}

// Box 3 (the given source) feeds the second input of an OR whose result
// goes to Y, so its temporary is read by name and declared.
std::wstring SourceIntoOr(const std::wstring& box) {
  // The wires are written for an operator 3 with two inputs. A caller with a function, a method or
  // a single input has to adapt the text afterwards.
  return Network(Var(L"1", L"A", true, L"10") + Var(L"2", L"B", true, L"11") + Var(L"6", L"C", true, L"13") + box +
                 L"$O:5^ 40,0,30 @N OR @PI IN1 C:13 IN2 C:12 @PO OUT C:14 $E\n" + Var(L"4", L"Y", false, L"14") +
                 Wire(L"10", L"V:1", L"O:3.IN1") + Wire(L"11", L"V:2", L"O:3.IN2") + Wire(L"12", L"O:3.OUT", L"O:5.IN2") +
                 Wire(L"13", L"V:6", L"O:5.IN1") + Wire(L"14", L"O:5.OUT", L"V:4"));
}

struct TempCase {
  const wchar_t* box;  // box 3 with inputs on C:10 (and C:11), output on C:12
  // TYVAR_NONE means that the type is not compared; the row then relies on the dependencies and
  // the two flags.
  TYVAR type;
  std::vector<std::wstring> dependencies;
  bool pending;
  bool promoted;
};

TEST_F(FBDTranslate, TemporariesTakeTheirTypesFromTheirSource) {
  AddFunction(L"MYF", {L"IN1", L"IN2"});
  // A comparison is BOOL and SIZEOF a DWORD whatever the operands are, so they have no
  // dependencies. ADR is a pointer whose target depends on A. ADD and MUL wait for the types of A
  // and B, and of the two only MUL asks for promotion. A function's result depends on the
  // function's name, not on its arguments.
  const TempCase cases[] = {
      {L"$O:3^ 0,0,30 @N GT @PI IN1 C:10 IN2 C:11 @PO OUT C:12 $E\n", TYVAR_BOOL, {}, false, false},
      {L"$O:3^ 0,0,30 @N SIZEOF @PI IN1 C:10 @PO OUT C:12 $E\n", TYVAR_DWORD, {}, false, false},
      {L"$O:3^ 0,0,30 @N ADR @PI IN1 C:10 @PO OUT C:12 $E\n", TYVAR_POINTER, {L"A"}, false, false},
      {L"$O:3^ 0,0,30 @N ADD @PI IN1 C:10 IN2 C:11 @PO OUT C:12 $E\n", TYVAR_NONE, {L"A", L"B"}, true, false},
      {L"$O:3^ 0,0,30 @N MUL @PI IN1 C:10 IN2 C:11 @PO OUT C:12 $E\n", TYVAR_NONE, {L"A", L"B"}, true, true},
      {L"$F:3^ 0,0,30 @N MYF @PI IN1 C:10 IN2 C:11 @PO OUT C:12 $E\n", TYVAR_NONE, {L"MYF"}, false, false},
  };
  for (const TempCase& c : cases) {
    std::wstring body = SourceIntoOr(c.box);
    // The second character of the box text tells a function from an operator. Each "O:3." in the
    // wires becomes "F:3."; the change removes the match, so searching from the start again comes
    // to an end.
    if (c.box[1] == L'F')
      for (std::size_t at = body.find(L"O:3."); at != std::wstring::npos; at = body.find(L"O:3.")) body[at] = L'F';
    if (std::wstring(c.box).find(L"IN2") == std::wstring::npos) {
      // One input: variable B is wired to nothing, so it goes.
      body.replace(body.find(Var(L"2", L"B", true, L"11")), Var(L"2", L"B", true, L"11").size(), L"");
      const std::wstring wire = Wire(L"11", L"V:2", L"O:3.IN2");
      body.replace(body.find(wire), wire.size(), L"");
    }
    // The unit outlives the rounds. Without the reset, $$TMP0 from an earlier row could be found
    // here with that row's type and dependencies.
    unit->AccessTempVarsList().Reset();
    errors.Reset();
    ASSERT_TRUE(Translate(body)) << CString(c.box).str() << body << (Codes().empty() ? L"" : Codes().front());
    const CPlcVar* tmp = Temp(L"$$TMP0");
    ASSERT_NE(tmp, nullptr) << c.box;
    if (c.type != TYVAR_NONE) {
      EXPECT_EQ(tmp->GetType().GetType(), c.type) << c.box;
    }
    std::vector<std::wstring> dependencies;
    for (int i = 0; i < tmp->GetNumDependencies(); ++i) dependencies.push_back(tmp->GetDependency(i).Get().str());
    EXPECT_EQ(dependencies, c.dependencies) << c.box;
    EXPECT_EQ(tmp->bTypePending_, c.pending) << c.box;
    EXPECT_EQ(tmp->NeedsTypePromotion(), c.promoted) << c.box;
    EXPECT_TRUE(tmp->IsTemp());
    // The temporary refers back to the box that produces it, 1$O:3 or 1$F:3, and not to the OR
    // that reads it.
    EXPECT_EQ(tmp->GetSourceRef().GetCodeRef(), L"1$" + std::wstring(c.box[1] == L'F' ? L"F" : L"O") + L":3");
  }
}

TEST_F(FBDTranslate, UndeclaredTemporaryHandsItsDependenciesOn) {
  // ADD(A, B) straight into the MUL's first input (its store dropped), the
  // MUL's result into the OR's second input (read by name).
  const std::wstring body = Network(
      Var(L"1", L"A", true, L"10") + Var(L"2", L"B", true, L"11") + Var(L"6", L"C", true, L"13") +
      Var(L"8", L"D", true, L"15") + L"$O:3^ 0,0,30 @N ADD @PI IN1 C:10 IN2 C:11 @PO OUT C:12 $E\n" +
      L"$O:5^ 40,0,30 @N MUL @PI IN1 C:12 IN2 C:13 @PO OUT C:14 $E\n" +
      L"$O:7^ 80,0,30 @N OR @PI IN1 C:15 IN2 C:14 @PO OUT C:16 $E\n" + Var(L"4", L"Y", false, L"16") +
      Wire(L"10", L"V:1", L"O:3.IN1") + Wire(L"11", L"V:2", L"O:3.IN2") + Wire(L"12", L"O:3.OUT", L"O:5.IN1") +
      Wire(L"13", L"V:6", L"O:5.IN2") + Wire(L"14", L"O:5.OUT", L"O:7.IN2") + Wire(L"15", L"V:8", L"O:7.IN1") +
      Wire(L"16", L"O:7.OUT", L"V:4"));
  ASSERT_TRUE(Translate(body)) << il.str();
  EXPECT_EQ(Temp(L"$$TMP0"), nullptr) << il.str();
  const CPlcVar* mul = Temp(L"$$TMP1");
  ASSERT_NE(mul, nullptr) << il.str();
  std::vector<std::wstring> dependencies;
  for (int i = 0; i < mul->GetNumDependencies(); ++i) dependencies.push_back(mul->GetDependency(i).Get().str());
  // $$TMP0 is not declared, so the MUL's temporary cannot depend on it by name. It takes over that
  // temporary's dependencies A and B, placed after its own C.
  EXPECT_EQ(dependencies, (std::vector<std::wstring>{L"C", L"A", L"B"}));
  EXPECT_TRUE(mul->NeedsTypePromotion());
}

TEST_F(FBDTranslate, MethodTemporaryDependsOnTheFullMethodName) {
  auto* fb = new CPlcFunctionBlock();
  fb->SetName(L"FBM");
  auto* method = new CPlcMethod(fb);
  method->SetName(L"M");
  auto* in = new CPlcVar();
  in->SetName(L"IN1");
  in->SetClass(CLASSVAR_INPUT);
  method->AddVar(in);
  fb->AddMethod(method);
  module.AccessFunctionBlocksList().AddTail(fb);
  auto* instance = new CPlcVar();
  instance->SetName(L"I");
  instance->GetType().SetType(L"FBM");
  unit->AddVar(instance);
  const std::wstring box = L"$M:3^ 0,0, 30 @N FBM.M @I I @PI IN1 C:10 @PO OUT C:12 $E\n";
  std::wstring body = SourceIntoOr(box);
  // The kind letter is changed before the unused wire is removed, because the text searched for
  // below is already "M:3.IN2".
  for (std::size_t at = body.find(L"O:3."); at != std::wstring::npos; at = body.find(L"O:3.")) body[at] = L'M';
  body.replace(body.find(Var(L"2", L"B", true, L"11")), Var(L"2", L"B", true, L"11").size(), L"");
  const std::wstring wire = Wire(L"11", L"V:2", L"M:3.IN2");
  body.replace(body.find(wire), wire.size(), L"");
  ASSERT_TRUE(Translate(body)) << il.str() << (Codes().empty() ? L"" : Codes().front());
  EXPECT_NE(il.str().find(L"(* Call for method I.M *)\nLDP0\tA\t{R:\"1$M:3\"}\nI.M\t{R:\"1$M:3\"}\n"), std::wstring::npos)
      << il.str();
  const CPlcVar* tmp = Temp(L"$$TMP0");
  ASSERT_NE(tmp, nullptr);
  ASSERT_EQ(tmp->GetNumDependencies(), 1);
  EXPECT_EQ(tmp->GetDependency(0).Get(), L"I.M");
}

// Both networks contain the same call, and the second must not declare $$NEG0 again. The list is
// walked and counted because a search by name would not show a duplicate.
TEST_F(FBDTranslate, NegatedArgumentTemporaryDeclaredOnce) {
  AddFunction(L"F", {L"IN1", L"IN2"});
  const std::wstring call =
      Var(L"1", L"A", true, L"10") + Var(L"2", L"B", true, L"11") +
      L"$F:3^ 0,0,30 @N F @PI IN1 C:10 IN2 ! C:11 @PO OUT C:12 $E\n" + Var(L"4", L"Y", false, L"12") +
      Wire(L"10", L"V:1", L"F:3.IN1") + Wire(L"11", L"V:2", L"F:3.IN2") + Wire(L"12", L"F:3.OUT", L"V:4");
  ASSERT_TRUE(Translate(Network(call) + Network(call, L"$N:2^ 100,100"))) << il.str();
  int count = 0;
  for (const CPlcObject* v : unit->GetTempVarsList())
    if (v->GetName().Get() == L"$$NEG0") ++count;
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Temp(L"$$NEG0")->GetType().GetType(), TYVAR_BOOL);
}

// The edge block belongs to ladder contacts and coils; a plain FBD body gets neither the block nor
// any generated variable.
TEST_F(FBDTranslate, FbdBodyHasNoEdgeBlock) {
  ASSERT_TRUE(Translate(kAndBody));
  EXPECT_EQ(il.str().find(L"Edges"), std::wstring::npos);
  EXPECT_TRUE(unit->GetGeneratedVarsList().IsEmpty());
}

struct OneInputCase {
  const wchar_t* name;
  bool negated;
  const wchar_t* code;    // the expected message, or null
  const wchar_t* lines;   // the expected operator lines when translated
};

TEST_F(FBDTranslate, OneInputOperators) {
  // ADR, REF and IMOVE refuse a negated input with F1033, SIZEOF with F1034. MOVE and IMOVE write
  // straight into Y, so no ST follows, while SIZEOF turns into the load of SIZE#A.
  const OneInputCase cases[] = {
      {L"ADR", false, nullptr, L"ADR\tA\t{R:\"1$O:3\"}\nST\tY\t{R:\"1$O:3\"}\n\n"},
      {L"ADR", true, L"F1033", nullptr},
      {L"REF", true, L"F1033", nullptr},
      {L"SIZEOF", false, nullptr, L"LD\tSIZE#A\t{R:\"1$O:3\"}\nST\tY\t{R:\"1$O:3\"}\n\n"},
      {L"SIZEOF", true, L"F1034", nullptr},
      {L"MOVE", false, nullptr, L"MOVE\tA,Y\t{R:\"1$O:3\"}\n\n"},
      {L"IMOVE", false, nullptr, L"IMOVE\tA,Y\t{R:\"1$O:3\"}\n\n"},
      {L"IMOVE", true, L"F1033", nullptr},
  };
  for (const OneInputCase& c : cases) {
    const std::wstring body =
        Network(Var(L"1", L"A", true, L"10") + L"$O:3^ 0,0,30 @N " + c.name + L" @PI IN1 " + (c.negated ? L"! " : L"") +
                L"C:10 @PO OUT C:12 $E\n" + Var(L"4", L"Y", false, L"12") + Wire(L"10", L"V:1", L"O:3.IN1") +
                Wire(L"12", L"O:3.OUT", L"V:4"));
    // Each row compares the complete list of messages, so those of the row before must be gone.
    errors.Reset();
    const bool translated = Translate(body);
    if (c.code != nullptr) {
      EXPECT_FALSE(translated) << c.name;
      EXPECT_EQ(Codes(), std::vector<std::wstring>{c.code}) << c.name;
    } else {
      ASSERT_TRUE(translated) << c.name;
      EXPECT_EQ(il.str(), std::wstring(L"{SRC:P}\n\n\n\n(*** Network 1 ***)\n\n") + c.lines) << c.name;
    }
  }
}

}  // namespace
