// Translating LD2 boxes: function-block and program calls, functions,
// operators, in-out copies, defaults of unconnected pins and expressions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LD2TestSupport.h"
#include "LD2TranslateSupport.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcMethod.h"
#include "platform/ProgramError.h"

using namespace ld2test;

namespace {

// Content is pasted between the tags as it stands, so it must already be markup such as the result
// of VarX. Empty content gives a pin without a child, which is how the tests below express an
// unconnected pin.
std::wstring PinX(const std::wstring& name, const std::wstring& type, const std::wstring& content = L"",
                  bool neg = false) {
  return L"<pin name=\"" + name + L"\" neg=\"" + (neg ? L"true" : L"false") + L"\" type=\"" + type + L"\">" +
         content + L"</pin>";
}
// The outputLine child marks the output whose value goes on along the rung. A box built with it on
// ENO ends by loading the enable value, one with it on Q ends by loading the block's Q.
std::wstring LineOut(const std::wstring& name, const std::wstring& type = L"BOOL") {
  return PinX(name, type, L"<outputLine/>");
}
std::wstring VarX(const std::wstring& id, const std::wstring& name) {
  return L"<var name=\"" + name + L"\" id=\"" + id + L"\"/>";
}
std::wstring ConstX(const std::wstring& id, const std::wstring& text) {
  return L"<const name=\"" + text + L"\" id=\"" + id + L"\"/>";
}
std::wstring ExprX(const std::wstring& id, const std::wstring& text) {
  return L"<expression name=\"" + text + L"\" id=\"" + id + L"\"/>";
}
// The id is fixed at 5, so {R:1$5} in the expected IL points at the box itself, while other
// numbers point at the elements wired to its pins. An empty instance leaves the attribute out
// instead of writing an empty one.
std::wstring BoxX(const std::wstring& element, const std::wstring& name, const std::wstring& inputs,
                  const std::wstring& outputs, const std::wstring& instance = L"") {
  return L"<" + element + L" name=\"" + name + L"\" id=\"5\"" +
         (instance.empty() ? std::wstring() : L" instance=\"" + instance + L"\"") + L"><inputs>" + inputs +
         L"</inputs><outputs>" + outputs + L"</outputs></" + element + L">";
}
// Network 1: the box as the whole input of the main assignment, and a coil Q (id 9).
std::wstring MainBox(const std::wstring& box) { return Body(Network(L"1", Assignment(box, CoilX(L"9", L"Q")))); }

// Units the boxes call, with exact names.
struct BoxTranslation : Translation {
  BoxTranslation() {
    // With case sensitivity off, operand names come out in upper case. The expected texts here,
    // such as m1.Start, need their letters kept. The member guard is constructed before this body
    // runs, so it already exists when the setting changes.
    CPlcIdent::SetCaseSensitivity(true);
    auto* timer = new CPlcFunctionBlock();
    timer->SetName(L"TON");
    timer->AccessInputVars().AddTail(Var(L"IN", CLASSVAR_INPUT, L"BOOL"));
    timer->AccessInputVars().AddTail(Var(L"PT", CLASSVAR_INPUT, L"TIME"));
    timer->AccessOutputVars().AddTail(Var(L"Q", CLASSVAR_OUTPUT, L"BOOL"));
    timer->AccessOutputVars().AddTail(Var(L"ET", CLASSVAR_OUTPUT, L"TIME"));
    module.AccessFunctionBlocksList().AddTail(timer);
    auto* withInOut = new CPlcFunctionBlock();
    withInOut->SetName(L"ACC");
    withInOut->AccessInOutVars().AddTail(Var(L"X", CLASSVAR_INOUT, L"INT"));
    module.AccessFunctionBlocksList().AddTail(withInOut);
    auto* program = new CPlcProgram();
    program->SetName(L"P");
    module.AccessProgramsList().AddTail(program);
    // F covers three ways of passing a value: IN1 travels in the accumulator, IN2 as a written
    // argument, and the output QO as an argument that becomes NULL when its pin has no target.
    auto* f = new CPlcFunction();
    f->SetName(L"F");
    f->AccessResultVar().GetType().SetType(L"INT");
    f->AccessInputVars().AddTail(Var(L"IN1", CLASSVAR_INPUT, L"INT"));
    f->AccessInputVars().AddTail(Var(L"IN2", CLASSVAR_INPUT, L"INT"));
    f->AccessOutputVars().AddTail(Var(L"QO", CLASSVAR_OUTPUT, L"INT"));
    module.AccessFunctionsList().AddTail(f);
    // G has an in-out beside a plain input. The in-out comes first in the call, so V is loaded
    // with LDP0 and IN1 moves to the argument list.
    auto* g = new CPlcFunction();
    g->SetName(L"G");
    g->AccessResultVar().GetType().SetType(L"BOOL");
    g->AccessInputVars().AddTail(Var(L"IN1", CLASSVAR_INPUT, L"BOOL"));
    g->AccessInOutVars().AddTail(Var(L"X", CLASSVAR_INOUT, L"INT"));
    module.AccessFunctionsList().AddTail(g);
  }
  OptionGuard guard;
};

const std::wstring kTimerOutputs = LineOut(L"Q") + PinX(L"ET", L"TIME", VarX(L"8", L"E"));

// A contact must be evaluated in the accumulator and then stored into T1.IN, whereas a constant or
// variable is copied by MOVE. Inputs are written before CAL and ET is copied after it. T1.Q is
// loaded last, because the coil's ST takes whatever the accumulator holds at that point.
TEST(LD2TranslateBox, FunctionBlockCall) {
  BoxTranslation t;
  ASSERT_TRUE(t.Run(MainBox(BoxX(L"funcBlock", L"TON",
                                 PinX(L"IN", L"BOOL", ContactX(L"2", L"A")) + PinX(L"PT", L"TIME", ConstX(L"3", L"T#1s")),
                                 kTimerOutputs, L"T1"))));
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\tA {R:1$2}", L"\tST\t\tT1.IN {R:1$5}", L"\tMOVE\t\tT#1s,T1.PT {R:1$5}",
                                 L"\tCAL\t\tT1 {R:1$5}", L"\tMOVE\t\tT1.ET,E {R:1$5}", L"\tLD\t\tT1.Q {R:1$5}",
                                 L"\tST\t\tQ {R:1$9}"}))
      << t.il.str();

  // With EN from A, in a branch from $$VAR$0.
  const std::wstring box = BoxX(L"funcBlock", L"TON",
                                PinX(L"EN", L"BOOL", ContactX(L"2", L"A")) + PinX(L"IN", L"BOOL") +
                                    PinX(L"PT", L"TIME", ConstX(L"3", L"T#1s")),
                                LineOut(L"ENO") + PinX(L"Q", L"BOOL") + PinX(L"ET", L"TIME", VarX(L"8", L"E")), L"T1");
  // The first assignment stores S under temporary id 7, and the box sits in the branch that starts
  // from it. $$VAR$0 is therefore the branch value, and the next free name, $$VAR$1, holds the
  // enable value.
  ASSERT_TRUE(t.Run(Body(Network(L"1", Assignment(ContactX(L"6", L"S"), TmpVarX(L"7")) +
                                           Assignment(box, CoilX(L"9", L"Q"), L"7")))));
  // The enable value is $$VAR$0 AND A. If S is true and A false, $$VAR$1 is false and JMPCN skips
  // the parameter copy, the call and the output copy. Both paths meet at $$LAB$1, where the
  // accumulator may hold anything, so ENO is loaded again from $$VAR$1.
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\t$$VAR$0", L"\tAND\t\tA {R:1$2}", L"\tST\t\t$$VAR$1 {R:1$5}",
                                 L"\tJMPCN\t$$LAB$1 {R:1$5}", L"\tMOVE\t\tT#1s,T1.PT {R:1$5}", L"\tCAL\t\tT1 {R:1$5}",
                                 L"\tMOVE\t\tT1.ET,E {R:1$5}", L"$$LAB$1:", L"\tLD\t\t$$VAR$1 {R:1$5}"}))
      << t.il.str();
  // In a main assignment the enable value is A itself.
  ASSERT_TRUE(t.Run(MainBox(box)));
  // A plain contact needs no temporary, since A can simply be read twice. The first load carries
  // the contact's reference 1$2, the one after the label carries the box's 1$5.
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\tA {R:1$2}", L"\tJMPCN\t$$LAB$1 {R:1$5}"})) << t.il.str();
  EXPECT_TRUE(HasSequence(t.il, {L"$$LAB$1:", L"\tLD\t\tA {R:1$5}"})) << t.il.str();
}

TEST(LD2TranslateBox, BlockInputsTakingTheRung) {
  BoxTranslation t;
  // The first unconnected BOOL input takes the rung; a negated input fed by a variable loads it.
  ASSERT_TRUE(t.Run(MainBox(BoxX(L"funcBlock", L"TON",
                                 PinX(L"IN", L"BOOL") + PinX(L"PT", L"TIME", VarX(L"3", L"D"), true),
                                 LineOut(L"Q") + PinX(L"ET", L"TIME", VarX(L"8", L"E"), true), L"T1"))));
  // A main assignment has no incoming value, so its rung is TRUE and that goes into T1.IN.
  // Negation rules out a direct MOVE: the input is loaded from D and stored with STN, and the
  // output is loaded with LDN and stored into E. The rung output Q still comes last.
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\tTRUE {R:1$5}", L"\tST\t\tT1.IN {R:1$5}", L"\tLD\t\tD {R:1$3}",
                                 L"\tSTN\t\tT1.PT {R:1$5}", L"\tCAL\t\tT1 {R:1$5}", L"\tLDN\t\tT1.ET {R:1$5}",
                                 L"\tST\t\tE {R:1$8}", L"\tLD\t\tT1.Q {R:1$5}"}))
      << t.il.str();
}

TEST(LD2TranslateBox, ProgramCallAndBlockFaults) {
  BoxTranslation t;
  // EN is unconnected and the box stands in a main assignment, so the program is enabled
  // unconditionally: PCAL stands without a conditional jump, and ENO yields TRUE for the coil.
  const std::wstring program = BoxX(L"program", L"P", PinX(L"EN", L"BOOL"), LineOut(L"ENO"));
  ASSERT_TRUE(t.Run(MainBox(program)));
  EXPECT_TRUE(HasSequence(t.il, {L"\tPCAL\t\tP {R:1$5}", L"\tLD\t\tTRUE {R:1$5}", L"\tST\t\tQ {R:1$9}"}));

  EXPECT_FALSE(t.Run(MainBox(BoxX(L"funcBlock", L"NOSUCH", PinX(L"IN", L"BOOL"), LineOut(L"Q"), L"N1"))));
  EXPECT_EQ(t.Codes(), std::vector<int>{1170});

  // In-out passed by reference, fed by a contact tree.
  BoxTranslation r;
  // A new fixture is used because codes pile up over the runs of one Translation, and t already
  // holds 1170. The third argument of Run turns on passing in-outs by reference. A contact gives a
  // computed value instead of a variable that could be referred to, hence 1165.
  const std::wstring acc =
      BoxX(L"funcBlock", L"ACC", PinX(L"X$in", L"INT", ContactX(L"2", L"A")), LineOut(L"X$out", L"INT"), L"A1");
  EXPECT_FALSE(r.Run(MainBox(acc), false, true));
  EXPECT_EQ(r.Codes(), std::vector<int>{1165});
  // The refused box must leave no call behind in the IL; Find gives -1 when the text does not
  // occur.
  EXPECT_EQ(r.il.Find(L"CAL"), -1);
}

TEST(LD2TranslateBox, Operators) {
  BoxTranslation t;
  // Operator pins are named by position: 0 and 1 are the operands and 2 is the result. The sum is
  // stored into Y before TRUE is loaded for ENO; the other way round Y would receive the rung
  // value.
  ASSERT_TRUE(t.Run(MainBox(BoxX(L"operator", L"ADD",
                                 PinX(L"EN", L"BOOL") + PinX(L"0", L"INT", VarX(L"3", L"A")) +
                                     PinX(L"1", L"INT", VarX(L"4", L"B")),
                                 LineOut(L"ENO") + PinX(L"2", L"INT", VarX(L"6", L"Y"))))));
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\tA {R:1$3}", L"\tADD\t\tB {R:1$4}", L"\tST\t\tY {R:1$6}",
                                 L"\tLD\t\tTRUE {R:1$5}"}))
      << t.il.str();

  ASSERT_TRUE(t.Run(MainBox(BoxX(L"operator", L"GT",
                                 PinX(L"EN", L"BOOL") + PinX(L"0", L"INT", VarX(L"3", L"A")) +
                                     PinX(L"1", L"INT", VarX(L"4", L"B")) + PinX(L"2", L"INT", VarX(L"7", L"D")),
                                 LineOut(L"ENO") + PinX(L"3", L"BOOL", VarX(L"6", L"R"))))));
  // A comparison with three operands is split into neighbouring pairs joined by AND, so B is used
  // twice. With A=5, B=3, D=1 both 5>3 and 3>1 hold and R is true; with D=4 the second pair fails
  // and R is false.
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\tA {R:1$3}", L"\tGT\t\tB {R:1$4}", L"\tAND(\tB {R:1$4}", L"\tGT\t\tD {R:1$7}",
                                 L"\t)", L"\tST\t\tR {R:1$6}", L"\tLD\t\tTRUE {R:1$5}"}))
      << t.il.str();

  const auto move = [](const std::wstring& source, bool neg) {
    return MainBox(BoxX(L"operator", L"MOVE", PinX(L"EN", L"BOOL") + PinX(L"0", L"INT", source, neg),
                        LineOut(L"ENO") + PinX(L"1", L"INT", VarX(L"6", L"B"))));
  };
  ASSERT_TRUE(t.Run(move(VarX(L"3", L"A"), false)));
  EXPECT_TRUE(HasSequence(t.il, {L"\tMOVE\t\tA,B {R:1$5}", L"\tLD\t\tTRUE {R:1$5}"})) << t.il.str();
  // A plain variable is copied without passing through the accumulator, so no load of A may
  // appear. The two runs that follow show what breaks this short form: a negated pin, and a source
  // that has to be computed.
  EXPECT_EQ(t.il.Find(L"\tLD\t\tA"), -1);
  ASSERT_TRUE(t.Run(move(VarX(L"3", L"A"), true)));
  EXPECT_TRUE(HasSequence(t.il, {L"\tLDN\t\tA {R:1$3}", L"\tST\t\tB {R:1$6}", L"\tLD\t\tTRUE {R:1$5}"})) << t.il.str();
  // A logic tree as the source: its value is stored.
  ASSERT_TRUE(t.Run(move(AndX(L"3", ContactX(L"10", L"A") + ContactX(L"11", L"C")), false)));
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\tA {R:1$10}", L"\tAND\t\tC {R:1$11}", L"\tST\t\tB {R:1$6}",
                                 L"\tLD\t\tTRUE {R:1$5}"}))
      << t.il.str();
}

TEST(LD2TranslateBox, FunctionCalls) {
  BoxTranslation t;
  ASSERT_TRUE(t.Run(MainBox(BoxX(L"function", L"F",
                                 PinX(L"EN", L"BOOL") + PinX(L"IN1", L"INT", VarX(L"3", L"A")) +
                                     PinX(L"IN2", L"INT", VarX(L"4", L"B")),
                                 LineOut(L"ENO") + PinX(L"F", L"INT", VarX(L"6", L"Y")) + PinX(L"QO", L"INT")))));
  // LDP0 puts the first input into the accumulator, and the rest follow the function name in
  // order: B for IN2, NULL for the unconnected output QO. After the call the accumulator holds the
  // result, which must reach Y before TRUE replaces it.
  EXPECT_TRUE(HasSequence(t.il, {L"\tLDP0\t\tA {R:1$3}", L"\tF\tB, NULL {R:1$5}", L"\tST\t\tY {R:1$6}",
                                 L"\tLD\t\tTRUE {R:1$5}"}))
      << t.il.str();

  // An unconnected input takes its default, with the pin's own reference.
  ASSERT_TRUE(t.Run(MainBox(BoxX(L"function", L"F",
                                 PinX(L"EN", L"BOOL") + PinX(L"IN1", L"INT") + PinX(L"IN2", L"INT", VarX(L"4", L"B")),
                                 LineOut(L"ENO") + PinX(L"F", L"INT", VarX(L"6", L"Y")) + PinX(L"QO", L"INT")))));
  // For the INT input IN1 the default is 0. No element is wired to the pin, so the reference uses
  // the pin's name, 1$IN1, where an element id would otherwise stand.
  EXPECT_TRUE(HasSequence(t.il, {L"\tLDP0\t\t0 {R:1$IN1}", L"\tF\tB, NULL {R:1$5}"})) << t.il.str();

  // In-out copied back after the call; the rung value is kept in a temporary.
  ASSERT_TRUE(t.Run(MainBox(BoxX(L"function", L"G",
                                 PinX(L"X$in", L"INT", VarX(L"3", L"V")) + PinX(L"IN1", L"BOOL", ContactX(L"4", L"A")),
                                 LineOut(L"G") + PinX(L"X$out", L"INT", VarX(L"6", L"W"))))));
  // The result of G is the rung value here, but the in-out copy from V to W has to be written
  // between the call and the coil. The result is parked in $$VAR$0 and loaded again just before
  // the coil stores it into Q.
  EXPECT_TRUE(HasSequence(t.il, {L"\tLDP0\t\tV {R:1$3}", L"\tG\tA {R:1$5}", L"\tST\t\t$$VAR$0 {R:1$5}",
                                 L"\tMOVE\t\tV, W {R:1$3}", L"\tLD\t\t$$VAR$0 {R:1$5}", L"\tST\t\tQ {R:1$9}"}))
      << t.il.str();
}

// The box names the method by its type, Motor.Start, and carries the instance m1 separately; the
// IL call joins the instance with the bare method name. The one input travels in the accumulator,
// so the argument list stays empty. The result pin is called Start, without the type in front.
TEST(LD2TranslateBox, MethodCallByInstance) {
  BoxTranslation t;
  auto* owner = new CPlcFunctionBlock();
  owner->SetName(L"Motor");
  auto* method = new CPlcMethod(owner);
  method->SetName(L"Start");
  method->AccessResultVar().GetType().SetType(L"INT");
  method->AccessInputVars().AddTail(Var(L"SPEED", CLASSVAR_INPUT, L"INT"));
  owner->AccessMethods().AddTail(method);
  t.module.AccessFunctionBlocksList().AddTail(owner);
  // The instance is declared in the calling unit with the function block's name as its type, which
  // ties m1 in the box to Motor and its method.
  t.unit.AddVar(Var(L"m1", CLASSVAR_LOCAL, L"Motor"));
  ASSERT_TRUE(t.Run(MainBox(BoxX(L"method", L"Motor.Start",
                                 PinX(L"EN", L"BOOL") + PinX(L"SPEED", L"INT", VarX(L"3", L"V")),
                                 LineOut(L"ENO") + PinX(L"Start", L"INT", VarX(L"6", L"Y")), L"m1"))))
      << t.il.str();
  EXPECT_TRUE(HasSequence(t.il, {L"\tLDP0\t\tV {R:1$3}", L"\tm1.Start\t {R:1$5}", L"\tST\t\tY {R:1$6}",
                                 L"\tLD\t\tTRUE {R:1$5}"}))
      << t.il.str();
}

TEST(LD2TranslateBox, BoxFaults) {
  struct Case {
    const char* what;
    std::wstring box;
    int code;
  };
  const std::wstring fOut = LineOut(L"ENO") + PinX(L"F", L"INT", VarX(L"6", L"Y"));
  // Each case holds a single fault and expects its code. Code 1153 covers both a missing operand
  // and a comparison with too few of them. For an in-out, 1168 means nothing is wired, and 1169
  // that the source is a constant, which cannot be written to.
  const std::vector<Case> cases = {
      {"unconnected operator input",
       BoxX(L"operator", L"ADD", PinX(L"EN", L"BOOL") + PinX(L"0", L"INT", VarX(L"3", L"A")) + PinX(L"1", L"INT"),
            LineOut(L"ENO") + PinX(L"2", L"INT", VarX(L"6", L"Y"))),
       1153},
      {"comparison with one data input",
       BoxX(L"operator", L"GT", PinX(L"EN", L"BOOL") + PinX(L"0", L"INT", VarX(L"3", L"A")),
            LineOut(L"ENO") + PinX(L"2", L"BOOL", VarX(L"6", L"R"))),
       1153},
      {"result to a closed contact",
       BoxX(L"function", L"F",
            PinX(L"EN", L"BOOL") + PinX(L"IN1", L"INT", VarX(L"3", L"A")) + PinX(L"IN2", L"INT", VarX(L"4", L"B")),
            LineOut(L"ENO") + PinX(L"F", L"INT", ContactX(L"6", L"Y", L"Closed"))),
       1155},
      {"unknown function",
       BoxX(L"function", L"NOSUCH", PinX(L"EN", L"BOOL") + PinX(L"IN1", L"INT", VarX(L"3", L"A")), fOut), 1166},
      {"in-out input unconnected",
       BoxX(L"function", L"G", PinX(L"X$in", L"INT") + PinX(L"IN1", L"BOOL", ContactX(L"4", L"A")),
            LineOut(L"G") + PinX(L"X$out", L"INT", VarX(L"6", L"W"))),
       1168},
      {"in-out input fed by a constant",
       BoxX(L"function", L"G", PinX(L"X$in", L"INT", ConstX(L"3", L"1")) + PinX(L"IN1", L"BOOL", ContactX(L"4", L"A")),
            LineOut(L"G") + PinX(L"X$out", L"INT", VarX(L"6", L"W"))),
       1169},
  };
  for (const Case& c : cases) {
    // The fixture is built anew for each case, as reported codes accumulate; with a shared one the
    // second case would also see the code of the first.
    BoxTranslation t;
    EXPECT_FALSE(t.Run(MainBox(c.box))) << c.what;
    EXPECT_EQ(t.Codes(), std::vector<int>{c.code}) << c.what;
  }

  // A structured input has no default.
  BoxTranslation t;
  // S has a structured type and its pin is left open. An open INT input can fall back to 0, but
  // there is no single value to load for a structure, so the call is refused with 1167.
  auto* h = new CPlcFunction();
  h->SetName(L"H");
  h->AccessResultVar().GetType().SetType(L"INT");
  h->AccessInputVars().AddTail(Var(L"S", CLASSVAR_INPUT, L"MYSTRUCT"));
  h->AccessInputVars().AddTail(Var(L"K", CLASSVAR_INPUT, L"INT"));
  t.module.AccessFunctionsList().AddTail(h);
  EXPECT_FALSE(t.Run(MainBox(BoxX(L"function", L"H",
                                  PinX(L"EN", L"BOOL") + PinX(L"S", L"") + PinX(L"K", L"INT", VarX(L"3", L"A")), fOut))));
  EXPECT_EQ(t.Codes(), std::vector<int>{1167});
}

TEST(LD2TranslateBox, NegatedFirstOperandFedByATree) {
  BoxTranslation t;
  ASSERT_TRUE(t.Run(MainBox(BoxX(
      L"operator", L"AND",
      PinX(L"EN", L"BOOL") + PinX(L"0", L"BOOL", AndX(L"3", ContactX(L"10", L"A") + ContactX(L"11", L"B")), true) +
          PinX(L"1", L"BOOL", VarX(L"4", L"C")),
      LineOut(L"ENO") + PinX(L"2", L"BOOL", VarX(L"6", L"Y"))))));
  // Two contacts leave their value in the accumulator, so there is no operand for LDN to negate; a
  // separate NOT does it before the next operand joins. With A=1, B=0, C=1 the tree gives 0, NOT
  // makes it 1, and AND C leaves 1 for Y.
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\tA {R:1$10}", L"\tAND\t\tB {R:1$11}", L"\tNOT", L"\tAND\t\tC {R:1$4}"}))
      << t.il.str();
}

TEST(LD2TranslateBox, Expressions) {
  const auto box = [](const std::wstring& text) {
    // The network number 2 and the expression id 9 together make up the name $EXPR2$9 that the
    // checks below look for.
    return Body(Network(L"2", Assignment(BoxX(L"operator", L"ADD",
                                              PinX(L"EN", L"BOOL") + PinX(L"0", L"INT", ExprX(L"9", text)) +
                                                  PinX(L"1", L"INT", VarX(L"4", L"B")),
                                              LineOut(L"ENO") + PinX(L"2", L"INT", VarX(L"6", L"Y"))),
                                         CoilX(L"8", L"Q"))));
  };
  // Checked before the ST translator sees the text; the message is on the pin.
  for (const auto& [text, code] : std::vector<std::pair<std::wstring, int>>{
           {L"X := 1", 1162}, {L"X (* c *)", 1163}, {L"A; RETURN", 1288}}) {
    // Each text breaks one rule: an assignment gives 1162, a comment 1163, and a statement
    // separator 1288. A refused text must leave no trace, so neither a return instruction from it
    // nor its generated variable may exist afterwards.
    BoxTranslation u;
    EXPECT_FALSE(u.Run(box(text)));
    EXPECT_EQ(u.Codes(), std::vector<int>{code});
    EXPECT_EQ(u.il.Find(L"RET"), -1);
    EXPECT_EQ(u.Generated(L"$EXPR2$9"), nullptr);
  }
  // An expression compiles through the ST translator into its generated
  // variable, which the box then reads; a ";" inside a string is no statement end.
  for (const std::wstring text : {L"A + B", L"'a;b' = S"}) {
    BoxTranslation u;
    EXPECT_TRUE(u.Run(box(text))) << u.il.str();
    // Two things are needed for a usable expression: the generated variable is declared in the
    // unit, and the IL refers to it by name.
    EXPECT_NE(u.Generated(L"$EXPR2$9"), nullptr) << u.il.str();
    EXPECT_NE(u.il.Find(L"$EXPR2$9"), -1) << u.il.str();
  }
}

}  // namespace
