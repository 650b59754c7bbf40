// Translating LD2 bodies into IL: the driver, networks, temporaries and
// labels, operand names, contacts and AND/OR trees, coils, jumps, returns
// and the edge blocks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LD2TestSupport.h"
#include "LD2TranslateSupport.h"
#include "core/PlcFunction.h"
#include "platform/Dictionary.h"
#include "platform/ProgramError.h"

using namespace ld2test;

namespace {

// One network 1 whose main assignment has this input and a coil Q (id 9).
std::wstring OneRung(const std::wstring& input, const std::wstring& outputs = CoilX(L"9", L"Q")) {
  return Body(Network(L"1", Assignment(input, outputs)));
}

// An LD2 root without networks and a text of blanks both count as an empty body and yield the bare
// source header. Anything else has to be XML: the IL line LD A is refused with 1171, and the
// unit's source text stays as it was.
TEST(LD2Translate, EmptyAndUnreadableBodies) {
  Translation t;
  EXPECT_TRUE(t.Run(L"<LD2 version=\"1\"/>"));
  EXPECT_EQ(t.il, L"\t{SRC:Main}\n \n ");
  EXPECT_TRUE(t.Run(L"  \n"));
  EXPECT_EQ(t.il, L"\t{SRC:Main}\n \n ");
  EXPECT_TRUE(t.errors.NumErrors() == 0);

  EXPECT_FALSE(t.Run(L"LD A"));
  EXPECT_EQ(t.Codes(), std::vector<int>{1171});
  EXPECT_EQ(t.unit.GetSourceCode(), L"LD A");
  // This stops the test when the message has no text, since the next check reads through the
  // pointer.
  ASSERT_NE(t.errors.begin()->text, nullptr);
  EXPECT_NE(t.errors.begin()->text->Find(L"not XML"), -1);
}

TEST(LD2Translate, ARefusedElementShowsTheMessageBoxAndNamesIt) {
  std::vector<std::wstring> shown;
  // The lambda holds a reference to a local of this test, so the former callback is put back as
  // soon as the run is over. Answering IDOK lets the translation carry on without a user.
  const auto previous = SetMessageBoxCallback([&](const CString& text, const CString&, UINT) {
    shown.push_back(text.str());
    return IDOK;
  });
  Translation t;
  // Element names are case-sensitive. With a capital C the contact is an unknown element, and the
  // message has to name it so that the user can find it.
  EXPECT_FALSE(t.Run(OneRung(L"<Contact name=\"A\" id=\"2\"/>")));
  SetMessageBoxCallback(previous);
  EXPECT_EQ(shown, std::vector<std::wstring>{L"exception loading LD2!"});
  EXPECT_EQ(t.Codes(), std::vector<int>{1171});
  EXPECT_NE(t.errors.begin()->text->Find(L"Contact"), -1);
}

TEST(LD2Translate, NetworkHeaderLabelAndEnabling) {
  Translation t;
  // References have the form network number, then element id: {R:3$2} is element 2 of network 3.
  // The network's label is written after its comment line and before its first instruction.
  ASSERT_TRUE(t.Run(Body(Network(L"3", Assignment(ContactX(L"2", L"A"), CoilX(L"4", L"B")), L"label=\"START\""))));
  // The header's last line opens the first network's blank line.
  EXPECT_TRUE(HasSequence(t.il, {L"  ", L"\t(* Network 3 *)", L"START:", L"\tLD\t\tA {R:3$2}", L"\tST\t\tB {R:3$4}", L""}));

  // A disabled network, and one whose condition names nothing, give no text.
  for (const wchar_t* attributes : {L"disabled=\"true\"", L"disableCondition=\"NOSUCH\""}) {
    // disableCondition states what must be defined for the network to stay active: NOSUCH is not
    // defined, so the network drops out. The expected text equals that of an empty body, so not
    // even the network's comment line is written.
    ASSERT_TRUE(t.Run(Body(Network(L"5", Assignment(ContactX(L"2", L"A"), TmpVarX(L"7")), attributes))));
    EXPECT_EQ(t.il, L"\t{SRC:Main}\n \n ") << attributes;
  }
  // A condition that holds.
  auto* known = new CPlcFunction();
  // Adding a function named KNOWN to the module is enough to make the condition hold, and the
  // network is translated.
  known->SetName(L"KNOWN");
  t.module.AccessFunctionsList().AddTail(known);
  ASSERT_TRUE(t.Run(Body(Network(L"5", Assignment(ContactX(L"2", L"A"), CoilX(L"3", L"B")),
                                 L"disableCondition=\"KNOWN\""))));
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\tA {R:5$2}"}));
}

TEST(LD2Translate, TemporariesAreSharedBetweenNetworks) {
  Translation t;
  const std::wstring net = Assignment(ContactX(L"2", L"A"), TmpVarX(L"7")) +
                           Assignment(L"", CoilX(L"8", L"B"), L"7");
  ASSERT_TRUE(t.Run(Body(Network(L"1", net) + Network(L"2", net))));
  // The branch has no input, so its rung is just the temporary. That load belongs to no element,
  // and its reference repeats the network number, giving 1$1.
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\tA {R:1$2}", L"\tST\t\t$$VAR$0 {R:1$7}", L"\tLD\t\t$$VAR$0 {R:1$1}",
                                 L"\tST\t\tB {R:1$8}"}));
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\tA {R:2$2}", L"\tST\t\t$$VAR$0 {R:2$7}"}));
  // Both networks store under temporary id 7 and both get $$VAR$0, yet the unit must declare that
  // name once. A second declaration would raise the count to 2.
  int declared = 0;
  for (const CPlcObject* obj : t.unit.GetGeneratedVarsList()) {
    ++declared;
    EXPECT_EQ(obj->GetName().Get(), L"$$VAR$0");
    EXPECT_EQ(static_cast<const CPlcVar*>(obj)->GetType(), TYVAR_BOOL);
    EXPECT_TRUE(static_cast<const CPlcVar*>(obj)->IsTemp());
  }
  EXPECT_EQ(declared, 1);
}

// Labels count from 1 and temporaries from 0, independently of each other. The counters belong to
// the translator object, so a second one begins at $$LAB$1 again.
TEST(LD2Translate, LabelsAndTemporariesCount) {
  CPlcLD2Preprocess first(false, false);
  EXPECT_EQ(first.NewLabel(), L"$$LAB$1");
  EXPECT_EQ(first.NewLabel(), L"$$LAB$2");
  EXPECT_EQ(first.NewTmpVar(), L"$$VAR$0");
  EXPECT_EQ(first.NewTmpVar(), L"$$VAR$1");
  CPlcLD2Preprocess second(false, false);
  EXPECT_EQ(second.NewLabel(), L"$$LAB$1");
}

// Network 1 is sound, network 2 has a contact named "?" and network 3 a coil with an empty name.
// Both count as missing names. The run fails as a whole but still goes on to network 3, so the
// user sees both faults at once.
TEST(LD2Translate, AFailingNetworkLetsTheOthersReport) {
  Translation t;
  EXPECT_FALSE(t.Run(Body(Network(L"1", Assignment(ContactX(L"2", L"A"), CoilX(L"3", L"B"))) +
                          Network(L"2", Assignment(ContactX(L"2", L"?"), CoilX(L"3", L"B"))) +
                          Network(L"3", Assignment(ContactX(L"2", L"A"), CoilX(L"3", L""))))));
  EXPECT_EQ(t.Codes(), (std::vector<int>{1156, 1159}));
  EXPECT_EQ(t.errors.begin()->srcRef.GetCodeRef(), L"2$2");
}

TEST(LD2Translate, NamesAreUpperCasedUnlessCaseSensitive) {
  OptionGuard guard;
  Translation t;
  ASSERT_TRUE(t.Run(OneRung(ContactX(L"2", L"Start"))));
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\tSTART {R:1$2}"}));
  // The same Translation serves both runs, so the changed setting alone accounts for the letters
  // of Start being kept.
  CPlcIdent::SetCaseSensitivity(true);
  ASSERT_TRUE(t.Run(OneRung(ContactX(L"2", L"Start"))));
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\tStart {R:1$2}"}));
}

TEST(LD2Translate, OperandNamesByKind) {
  struct Case {
    CPlcLD2Object* obj;
    int code;
  };
  auto* var = new CPlcLD2Variable();
  auto* constant = new CPlcLD2Const();
  constant->name = L"?";
  auto* jump = new CPlcLD2Jump();
  auto* contact = new CPlcLD2Contact();
  auto* coil = new CPlcLD2Coil();
  coil->name = L"?";
  CPlcLD2Network net;
  // The network needs an id and the objects need parents, because an expression's result name is
  // built from the number of the network it stands in.
  net.id = L"1";
  auto* expression = new CPlcLD2Expression();
  auto* assignment = Add(net.assignments, &net, new CPlcLD2Assignment());
  for (CPlcLD2Object* obj : std::vector<CPlcLD2Object*>{var, constant, jump, contact, coil})
    Add(assignment->outputs, assignment, obj);
  Add(assignment->outputs, assignment, expression);
  Translation t;
  CPlcLD2Preprocess translator(false, false);
  // The translator is used directly here, without Run, so the test has to give it the error list
  // itself.
  translator.errors = &t.errors;
  for (const Case& c : std::vector<Case>{{var, 1157}, {constant, 1158}, {jump, 1160}, {contact, 1156}, {coil, 1159}}) {
    // A starting value shows that a refusal also clears the text, so a caller cannot go on with a
    // stale name.
    CString text = L"x";
    EXPECT_FALSE(translator.GetOperandName(c.obj, text));
    EXPECT_TRUE(text.IsEmpty());
  }
  // An expression's result name is never empty: it holds the network and the id.
  CString text;
  EXPECT_TRUE(translator.GetOperandName(expression, text));
  EXPECT_EQ(text, L"$EXPR1$");
  EXPECT_EQ(t.Codes(), (std::vector<int>{1157, 1158, 1160, 1156, 1159}));
  // A null object and a network are not operands at all. These are mistakes in the calling code,
  // recorded as program errors and not in the user's error list.
  ProgramErrorCapture capture;
  CString none;
  EXPECT_FALSE(translator.GetOperandName(nullptr, none));
  EXPECT_FALSE(translator.GetOperandName(&net, none));
  EXPECT_EQ(capture.Records().size(), 2u);
}

TEST(LD2Translate, RedundantLoadsAfterStoresAreDropped) {
  Translation t;
  // The rung value stored into $$Q$1$ is not loaded again before the coils.
  ASSERT_TRUE(t.Run(OneRung(ContactX(L"2", L"A"), CoilX(L"5", L"X", L"Positive"))));
  // $$Q$1$ holds the rung and $$MEMQ$1$ its value from the last cycle. A rising edge is the rung
  // AND NOT the memory: with A=1 and memory 0 the coil gets 1, and in the next cycle, with memory
  // 1, it gets 0.
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\tA {R:1$2}", L"\tST\t\t$$Q$1$ {R:1$5}", L"\tANDN\t\t$$MEMQ$1$ {R:1$5}"}));
  // A load with another pragma stays.
  ASSERT_TRUE(t.Run(OneRung(ContactX(L"2", L"A"), CoilX(L"5", L"X", L"Positive") + CoilX(L"6", L"Y"))));
  // After the store into X the accumulator holds the edge, not the rung. The next coil must
  // therefore load $$Q$1$ again, or Y would follow the pulse.
  EXPECT_TRUE(HasSequence(t.il, {L"\tST\t\tX {R:1$5}", L"\tLD\t\t$$Q$1$ {R:1$5}", L"\tST\t\tY {R:1$6}"}));
}

TEST(LD2Translate, LogicTrees) {
  Translation t;
  // In formula form the tree is A AND (NOT B OR C).
  const std::wstring tree = AndX(L"1", ContactX(L"2", L"A") + OrX(L"3", ContactX(L"4", L"B", L"Closed") + ContactX(L"5", L"C")));
  ASSERT_TRUE(t.Run(OneRung(tree)));
  // AND( takes its first operand as it is, so the Closed contact B is negated by a NOT on the next
  // line. With A=1, B=1, C=0 the bracket gives 0 and Q is 0; with B=0 it gives 1 and Q is 1. The
  // closing bracket carries the reference of the OR node, 1$3.
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\tA {R:1$2}", L"\tAND(\t\tB {R:1$4}", L"\tNOT", L"\tOR\t\tC {R:1$5}",
                                 L"\t) {R:1$3}", L"\tST\t\tQ {R:1$9}"}));

  // The same tree in a branch from $$VAR$0.
  ASSERT_TRUE(t.Run(Body(Network(L"1", Assignment(ContactX(L"7", L"S"), TmpVarX(L"8")) +
                                           Assignment(tree, CoilX(L"9", L"Q"), L"8")))));
  // In a branch the whole tree has to be combined with the incoming value. A bracket without
  // references of its own therefore encloses the tree, and $$VAR$0 is loaded in front of it.
  EXPECT_TRUE(HasSequence(t.il, {L"\tST\t\t$$VAR$0 {R:1$8}", L"\tLD\t\t$$VAR$0", L"\tAND(\t\tA {R:1$2}",
                                 L"\tAND(\t\tB {R:1$4}", L"\tNOT", L"\tOR\t\tC {R:1$5}", L"\t) {R:1$3}", L"\t)",
                                 L"\tST\t\tQ {R:1$9}"}));

  // A Closed contact as the whole branch input, and as the first operand of its root node.
  ASSERT_TRUE(t.Run(Body(Network(L"1", Assignment(ContactX(L"7", L"S"), TmpVarX(L"8")) +
                                           Assignment(ContactX(L"2", L"B", L"Closed"), CoilX(L"9", L"Q"), L"8")))));
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\t$$VAR$0", L"\tANDN\t\tB {R:1$2}", L"\tST\t\tQ {R:1$9}"}));
  ASSERT_TRUE(t.Run(Body(Network(
      L"1", Assignment(ContactX(L"7", L"S"), TmpVarX(L"8")) +
                Assignment(OrX(L"3", ContactX(L"2", L"B", L"Closed") + ContactX(L"4", L"C")), CoilX(L"9", L"Q"), L"8")))));
  // The bracket begins with TRUE so that ANDN B can supply NOT B as its first value. Without the
  // bracket, $$VAR$0=0 and C=1 would give (0 AND NOT B) OR 1, and the coil would be on although
  // the branch is off.
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\t$$VAR$0", L"\tAND(\t\tTRUE", L"\tANDN\t\tB {R:1$2}", L"\tOR\t\tC {R:1$4}",
                                 L"\t)"}));

  // Closed contacts at later positions become ANDN and ORN.
  ASSERT_TRUE(t.Run(OneRung(AndX(L"1", ContactX(L"2", L"A") + ContactX(L"3", L"B", L"Closed")))));
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\tA {R:1$2}", L"\tANDN\t\tB {R:1$3}"}));
}

TEST(LD2Translate, MalformedTreesFail) {
  Translation t;
  ProgramErrorCapture capture;
  // Three bodies are broken in different ways: an AND with a single operand, a contact of type
  // Set, which cannot be read as a condition, and a branch from temporary 99, which no assignment
  // writes.
  EXPECT_FALSE(t.Run(OneRung(AndX(L"1", ContactX(L"2", L"A")))));
  EXPECT_FALSE(t.Run(OneRung(ContactX(L"2", L"A", L"Set"))));
  EXPECT_FALSE(t.Run(Body(Network(L"1", Assignment(ContactX(L"2", L"A"), CoilX(L"3", L"B"), L"99")))));
  // The branch that opens its network is reported by the ordering too.
  EXPECT_EQ(capture.Records().size(), 4u);
  // Each body that does not translate is named for the user as well.
  EXPECT_EQ(t.Codes(), (std::vector<int>{1171, 1171, 1171}));

  // A box after the first operand of a node would discard the operands before it.
  const std::wstring box = L"<operator name=\"ADD\" id=\"5\"><inputs/><outputs/></operator>";
  EXPECT_FALSE(t.Run(OneRung(AndX(L"1", ContactX(L"2", L"A") + box))));
  EXPECT_EQ(t.Codes(), (std::vector<int>{1171, 1171, 1171, 1172}));
  // Errors are appended, so the newest one is just before the end. Its reference names the box,
  // element 5, and not the AND node around it.
  EXPECT_EQ(std::prev(t.errors.end())->srcRef.GetCodeRef(), L"1$5");
}

TEST(LD2Translate, CoilsJumpsAndReturns) {
  Translation t;
  ASSERT_TRUE(t.Run(Body(
      Network(L"1", Assignment(ContactX(L"2", L"A"), CoilX(L"3", L"S1", L"Set") + CoilX(L"4", L"R1", L"Reset") +
                                                         CoilX(L"5", L"N1", L"Closed") + TmpVarX(L"6") +
                                                         JumpX(L"7", L"Next", true) + ReturnX(L"8", true) +
                                                         ReturnX(L"10", false))) +
      Network(L"2", Assignment(L"", JumpX(L"1", L"NEXT")), L"label=\"next\""))));
  // The temporary stands fourth among the outputs but is stored first, so the branch value is
  // secured before anything can leave the network. Set, reset and negated coils follow, then the
  // jump and the returns, which end the flow when taken. Negated forms use JMPCN and RETCN.
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\tA {R:1$2}", L"\tST\t\t$$VAR$0 {R:1$6}", L"\tS\t\tS1 {R:1$3}",
                                 L"\tR\t\tR1 {R:1$4}", L"\tSTN\t\tN1 {R:1$5}", L"\tJMPCN\tNEXT {R:1$7}", L"\tRETCN",
                                 L"\tRETC"}));
  // Labels keep their letters; jumps find them as identifiers.
  EXPECT_TRUE(HasSequence(t.il, {L"next:", L"\tLD\t\tTRUE {R:2$2}", L"\tJMPC\tNEXT {R:2$1}"}));

  // A jump to a label no enabled network carries.
  EXPECT_FALSE(t.Run(OneRung(ContactX(L"2", L"A"), JumpX(L"3", L"NOWHERE"))));
  // A disabled network produces no text, so its label does not exist for jumps either. It fails
  // with the same code 1154 as a label that was not written anywhere.
  EXPECT_FALSE(t.Run(Body(Network(L"1", Assignment(ContactX(L"2", L"A"), JumpX(L"3", L"OFF"))) +
                          Network(L"2", Assignment(L"", CoilX(L"3", L"B")), L"label=\"OFF\" disabled=\"true\""))));
  EXPECT_EQ(t.Codes(), (std::vector<int>{1154, 1154}));
}

TEST(LD2Translate, EdgeCoils) {
  Translation t;
  ASSERT_TRUE(t.Run(Body(Network(
      L"7", Assignment(ContactX(L"2", L"A"), CoilX(L"3", L"P", L"Positive") + CoilX(L"4", L"N", L"Negative") +
                                              CoilX(L"5", L"D") + TmpVarX(L"12")) +
                Assignment(L"", CoilX(L"13", L"E", L"Positive"), L"12")))));
  // P and N share $$Q$7$ and $$MEMQ$7$. The falling edge is NOT the value AND the memory: with the
  // rung at 0 and the memory at 1, N gets 1. The plain coil D then needs the rung itself, so
  // $$Q$7$ is loaded again.
  EXPECT_TRUE(HasSequence(t.il, {L"\tST\t\t$$VAR$0 {R:7$12}", L"\tST\t\t$$Q$7$ {R:7$3}", L"\tANDN\t\t$$MEMQ$7$ {R:7$3}",
                                 L"\tST\t\tP {R:7$3}", L"\tLDN\t\t$$Q$7$ {R:7$4}", L"\tAND\t\t$$MEMQ$7$ {R:7$4}",
                                 L"\tST\t\tN {R:7$4}", L"\tLD\t\t$$Q$7$ {R:7$3}", L"\tST\t\tD {R:7$5}"}));
  // The branch from temporary 12 has a rung of its own, so its edge variables carry that id as a
  // suffix and stay apart from those of the main assignment.
  EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\t$$VAR$0 {R:7$7}", L"\tST\t\t$$Q$7$12 {R:7$13}"}));
  // The memories are updated at the end of the body, after the coils have used them. If $$MEMQ$7$
  // were set to the rung right after P, N would compute NOT value AND value, which is 0 in each
  // cycle.
  EXPECT_TRUE(HasSequence(t.il, {L"\t(* P/N coils management *)", L"\tLD\t\t$$Q$7$ {R:-1}", L"\tST\t$$MEMQ$7$ {R:-1}",
                                 L"\tLD\t\t$$Q$7$12 {R:-1}", L"\tST\t$$MEMQ$7$12 {R:-1}", L""}));
  for (const wchar_t* name : {L"$$Q$7$", L"$$MEMQ$7$", L"$$Q$7$12", L"$$MEMQ$7$12"})
    EXPECT_NE(t.Generated(name), nullptr) << name;

  // A second main assignment of an imported network names its edge values after its number.
  ASSERT_TRUE(t.Run(Body(Network(L"7", Assignment(ContactX(L"2", L"A"), CoilX(L"3", L"P", L"Positive")) +
                                           Assignment(ContactX(L"4", L"B"), CoilX(L"5", L"R", L"Positive"))))));
  // Without the M2 both main assignments would write $$Q$7$, and the memory update at the end
  // would know the rung of the later one alone.
  EXPECT_TRUE(HasSequence(t.il, {L"\tST\t\t$$Q$7$M2 {R:7$5}", L"\tANDN\t\t$$MEMQ$7$M2 {R:7$5}"}));
}

TEST(LD2Translate, EdgeContacts) {
  // X has a rising contact in both networks, which shows whether its edge is shared. S.A has a
  // falling one, and its dot cannot stay in a variable name: it turns into $2E, the character's
  // hexadecimal code.
  const std::wstring body =
      Body(Network(L"1", Assignment(ContactX(L"2", L"X", L"Positive"), CoilX(L"3", L"A"))) +
           Network(L"2", Assignment(AndX(L"1", ContactX(L"2", L"X", L"Positive") + ContactX(L"3", L"S.A", L"Negative")),
                                    CoilX(L"4", L"B"))));
  {
    Translation t;
    ASSERT_TRUE(t.Run(body));
    // All edges are computed once, before the first network. The edge value comes first and the
    // memory is set to X after it; in the other order X AND NOT memory would be 0 at all times.
    // Both networks then read the same $$PC$X.
    EXPECT_TRUE(HasSequence(t.il, {L"\t{SRC:Main}", L" ", L" \t(* P/N contacts management *)",
                                   L"\tLD\t\tX {R:-1}", L"\tANDN\t$$MEMPC$X {R:-1}", L"\tST\t\t$$PC$X {R:-1}",
                                   L"\tLD\t\tX {R:-1}", L"\tST\t\t$$MEMPC$X {R:-1}", L"\tLDN\t\tS.A {R:-1}",
                                   L"\tAND\t\t$$MEMNC$S$2EA {R:-1}", L"\tST\t\t$$NC$S$2EA {R:-1}"}));
    EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\t$$PC$X {R:1$2}"}));
    EXPECT_TRUE(HasSequence(t.il, {L"\tLD\t\t$$PC$X {R:2$2}", L"\tAND\t\t$$NC$S$2EA {R:2$3}"}));
    const CPlcVar* value = t.Generated(L"$$PC$X");
    ASSERT_NE(value, nullptr);
    // The value of the rising edge is declared with the initial value 1, while the one of the
    // falling edge has no initial value.
    EXPECT_EQ(value->GetInit().GetInitString(), L"1");
    const CPlcVar* falling = t.Generated(L"$$NC$S$2EA");
    ASSERT_NE(falling, nullptr);
    EXPECT_TRUE(falling->GetInit().GetInitString().IsEmpty());
    EXPECT_NE(t.Generated(L"$$MEMPC$X"), nullptr);
    EXPECT_NE(t.Generated(L"$$MEMNC$S$2EA"), nullptr);
  }
  {
    Translation t;
    ASSERT_TRUE(t.Run(body, true));
    EXPECT_TRUE(HasSequence(t.il, {L"  ", L"\t(* Network 1 *)", L"\t(* P/N contacts management *)",
                                   L"\tLD\t\tX {R:1$1}", L"\tANDN\t$$MEMPC$NET1X {R:1$1}", L"\tST\t\t$$PC$X {R:1$1}"}));
    // With the second argument of Run set, each network computes its edges at its own start. The
    // memories are kept per network: with a common one, network 1 would have stored the new X
    // already and network 2 would miss the edge.
    EXPECT_TRUE(HasSequence(t.il, {L"\t(* Network 2 *)", L"\t(* P/N contacts management *)", L"\tLD\t\tX {R:2$2}",
                                   L"\tANDN\t$$MEMPC$NET2X {R:2$2}"}));
    EXPECT_NE(t.Generated(L"$$MEMPC$NET1X"), nullptr);
    EXPECT_NE(t.Generated(L"$$MEMPC$NET2X"), nullptr);
    int values = 0;
    for (const CPlcObject* obj : t.unit.GetGeneratedVarsList())
      if (obj->GetName().Get() == L"$$PC$X") ++values;
    // The value $$PC$X, unlike the memories, is shared by the networks and recomputed in each, so
    // it must be declared once.
    EXPECT_EQ(values, 1);
  }
}

TEST(LD2Translate, DeclareTmpVarsCopiesAllButKnownTemporaries) {
  Translation body;
  ASSERT_TRUE(body.Run(Body(Network(L"1", Assignment(ContactX(L"2", L"X", L"Positive"), TmpVarX(L"3"))))));
  CPlcProgram chart;
  // The chart already has a temporary of the name the body uses too. Copying it again would
  // declare $$VAR$0 twice, so the expected list keeps the existing entry first and appends the two
  // edge variables.
  auto* known = new CPlcVar();
  known->SetName(L"$$VAR$0");
  chart.AccessGeneratedVarsList().AddTail(known);
  CPlcLD2Preprocess::DeclareTmpVars(&chart, &body.unit);
  std::vector<std::wstring> names;
  for (const CPlcObject* obj : chart.GetGeneratedVarsList()) names.push_back(obj->GetName().Get().str());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"$$VAR$0", L"$$PC$X", L"$$MEMPC$X"}));
}

}  // namespace
