// Graphic objects of FBD and LD networks: kinds and references, pins,
// signatures, upper-casing, copies and the debug dump.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "FBDTestSupport.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "fbd/PlcFBDCode.h"
#include "fbd/PlcFBDNetwork.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "types/PlcVar.h"

using namespace fbdtest;

namespace {

// Makes a variable of type INT on the heap. The caller gets a bare pointer and passes it straight
// on to AddVar; nothing in these tests deletes it.
CPlcVar* Var(const wchar_t* name, CLASSVAR cls) {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->SetClass(cls);
  var->GetType().SetType(L"INT");
  return var;
}

}  // namespace

// ---------------------------------------------------------------------------
// kinds and references

TEST(PlcFBDObject, KindTablesGiveDisplayTextsAndShortReferences) {
  // The kind is a plain int so that the table can hold -1 as well; the loop casts it for DumpType,
  // while ObjTypeToRef takes the number as it is.
  struct Case {
    int kind;
    const wchar_t* display;
    const wchar_t* shortRef;
  };
  // The two texts do not follow from each other. Kind 0 has the unknown display text but the
  // reference "null", kind 8 has a display text but the reference "undefined", and kinds 1 and 15
  // share both texts, so neither text can be turned back into a kind.
  const Case cases[] = {
      {0, L"Unknown object type", L"null"}, {1, L"Network", L"N"},
      {2, L"Function Block", L"FB"},        {8, L"Connection Network", L"undefined"},
      {13, L"Label", L"undefined"},         {14, L"Comment", L"CO"},
      {15, L"Network", L"N"},               {17, L"Contact", L"CN"},
      {20, L"Unknown object type", L"undefined"},  // an LD2 kind
      {23, L"Expression", L"X"},            {24, L"Method", L"M"},
      {25, L"Unknown object type", L"undefined"},  {-1, L"Unknown object type", L"undefined"},
  };
  // ObjTypeToRef is called on an object but answers for its argument: this one comment object
  // returns the right text for every row.
  const CPlcFBDComment any;
  for (const Case& c : cases) {
    EXPECT_STREQ(CPlcFBDObject::DumpType(static_cast<FBDObjType>(c.kind)), c.display) << c.kind;
    EXPECT_EQ(any.ObjTypeToRef(c.kind), c.shortRef) << c.kind;
  }
}

TEST(PlcFBDObject, ConstructorsSetKindsAndPinDirections) {
  EXPECT_EQ(CPlcFBDEdge().kind, FBD_NONE);
  EXPECT_EQ(CPlcFBDEdge().edgeKind, 2);
  EXPECT_EQ(CPlcFBDBlock(FBDBLOCK_PROGRAM).kind, FBD_BLOCK);
  EXPECT_TRUE(CPlcFBDBlock(FBDBLOCK_PROGRAM).IsProgram());
  EXPECT_FALSE(CPlcFBDBlock().IsProgram());
  EXPECT_TRUE(CPlcFBDFunction(true).IsVoid());
  EXPECT_TRUE(CPlcFBDMethod(true).IsVoid());
  EXPECT_EQ(CPlcFBDMethod().kind, FBD_METHOD);
  EXPECT_EQ(CPlcFBDReturn().kind, FBD_RETURN);
  EXPECT_EQ(CPlcFBDJump().kind, FBD_JUMP);
  EXPECT_EQ(CPlcFBDVariable().pin.direction, 0);
  EXPECT_EQ(CPlcFBDConst().pin.direction, 1);
  EXPECT_EQ(CPlcFBDExpression().pin.direction, 1);
  EXPECT_EQ(CPlcFBDExpression().kind, FBD_EXPRESSION);
  const CPlcLDContact contact;
  EXPECT_EQ(contact.inputPin.id, L"I");
  EXPECT_EQ(contact.inputPin.direction, 2);
  EXPECT_EQ(contact.outputPin.id, L"O");
  EXPECT_EQ(contact.outputPin.direction, 1);
  EXPECT_EQ(CPlcLDCoil().kind, FBD_COIL);
  EXPECT_EQ(CPlcLDNetwork().kind, FBD_LD_NETWORK);
  EXPECT_EQ(CPlcLDNetwork().idCounter, 1);
  // A list that keeps its elements leaves them alone when it is destroyed; one that does not
  // deletes them. The flag therefore tells a view from an owner, which the copy tests further down
  // rely on.
  EXPECT_TRUE(CPlcLDConnectionNetwork().sinks.GetKeepElements());
  EXPECT_FALSE(CPlcFBDConnectionNetwork(false).sources.GetKeepElements());
  const CPlcFBDPin pin;
  EXPECT_EQ(pin.kind, FBD_PIN);
  EXPECT_EQ(pin.order, -1);
  EXPECT_EQ(pin.errorKind, 9);
  EXPECT_FALSE(pin.ok);
}

// A reference is the network's id, "$", the short kind, ":" and the object's id, so block 7 in
// network 3 gives 3$FB:7. A pin, a connection network and a comment give the network's id alone,
// the comment even though its kind has the short reference CO.
TEST(PlcFBDObject, CreateReferenceNamesNetworkKindAndIdentifier) {
  CPlcFBDNetwork network;
  network.id = L"3";
  CPlcLDNetwork ld;
  ld.id = L"4";
  CPlcFBDBlock block;
  block.id = L"7";
  // The substitute pair takes precedence over the object's own kind and id, so operator 12 is
  // reported as 3$CN:5.
  CPlcFBDOperator substitute;  // stands in for contact 5
  substitute.id = L"12";
  substitute.substituteKind = FBD_CONTACT;
  substitute.substituteId = L"5";
  CPlcFBDPin pin;
  pin.id = L"IN1";
  CPlcFBDConnectionNetwork net;
  net.id = L"0";
  CPlcFBDComment comment;
  comment.id = L"9";

  EXPECT_EQ(block.CreateReference(&network, nullptr), L"3$FB:7");
  EXPECT_EQ(block.CreateReference(&ld, nullptr), L"4$FB:7");
  EXPECT_EQ(substitute.CreateReference(&network, nullptr), L"3$CN:5");
  EXPECT_EQ(pin.CreateReference(&network, nullptr), L"3");
  EXPECT_EQ(net.CreateReference(&network, nullptr), L"3");
  EXPECT_EQ(comment.CreateReference(&network, nullptr), L"3");

  // The optional second argument receives the same text as a code reference; the returned string
  // does not depend on it.
  CSourceRef ref;
  EXPECT_EQ(block.CreateReference(&network, &ref), L"3$FB:7");
  EXPECT_TRUE(ref.IsCodeRef());
  EXPECT_EQ(ref.GetCodeRef(), L"3$FB:7");

  // A null network and an object whose kind is not a network are both program errors: the result
  // is empty, a passed reference stays as it was, and each call leaves one record, hence the count
  // of 2. The check goes by the kind field, since notANetwork is still a CPlcFBDNetwork by class.
  ProgramErrorCapture capture;
  CSourceRef untouched;
  EXPECT_EQ(block.CreateReference(nullptr, &untouched), L"");
  EXPECT_FALSE(untouched.IsCodeRef());
  CPlcFBDNetwork notANetwork;
  notANetwork.kind = FBD_BLOCK;
  EXPECT_EQ(block.CreateReference(&notANetwork, nullptr), L"");
  ASSERT_EQ(capture.Count(), 2u);
  EXPECT_EQ(capture.Records()[0].file, "PlcFBDObject");
}

// ---------------------------------------------------------------------------
// pins and boxes

TEST(PlcFBDPin, ObjConnAndInOutSides) {
  CPlcFBDPin pin;
  // The connected object is the text before the "$": FB1.X$in and FB1.X$out both give FB1.X. Text
  // without a "$" comes back whole, and a lone "$" gives an empty string.
  const std::pair<const wchar_t*, const wchar_t*> conns[] = {
      {L"FB1.X$in", L"FB1.X"}, {L"FB1.X$out", L"FB1.X"}, {L"FB1.X", L"FB1.X"}, {L"", L""}, {L"$", L""}};
  for (const auto& [text, objConn] : conns) {
    pin.connection = text;
    EXPECT_EQ(pin.GetObjConn(), objConn);
  }
  struct Side {
    const wchar_t* id;
    bool in;
    bool out;
  };
  // The side is decided by the exact ending, "$" and letter case included. X$IN, a bare "in" and
  // X$outer are on neither side, while "$in" counts as an input side although no name stands
  // before it.
  const Side sides[] = {{L"X$in", true, false}, {L"X$out", false, true}, {L"$in", true, false},
                        {L"X$IN", false, false}, {L"in", false, false},  {L"X$outer", false, false}};
  for (const Side& s : sides) {
    pin.id = s.id;
    EXPECT_EQ(pin.IsInOutPin_IN(), s.in) << pin.id.str();
    EXPECT_EQ(pin.IsInOutPin_OUT(), s.out) << pin.id.str();
  }
}

// The copy constructor takes the substitute pair along, but copy and move assignment leave the
// target's own pair in place while replacing the id, the connection and the link. Code that
// assigns a pin and wants the source's substitute has to set it separately.
TEST(PlcFBDPin, AssignmentKeepsTheTargetsSubstitute) {
  CPlcFBDPin source;
  source.id = L"IN";
  source.substituteKind = FBD_CONTACT;
  source.substituteId = L"K1";
  source.negated = true;
  source.direction = 2;
  source.connection = L"C1";
  source.connectedKind = FBD_CONNECTION;
  // linkedPin is a bare pointer and is copied as it stands, so after the assignment the target
  // still points at source itself and not at a copy.
  source.linkedPin = &source;

  CPlcFBDPin copied(source);
  EXPECT_EQ(copied.substituteKind, FBD_CONTACT);
  EXPECT_EQ(copied.substituteId, L"K1");

  CPlcFBDPin target;
  target.substituteKind = FBD_COIL;
  target.substituteId = L"L1";
  target = source;
  EXPECT_EQ(target.id, L"IN");
  EXPECT_TRUE(target.negated);
  EXPECT_EQ(target.direction, 2);
  EXPECT_EQ(target.connection, L"C1");
  EXPECT_EQ(target.linkedPin, &source);
  EXPECT_EQ(target.substituteKind, FBD_COIL);
  EXPECT_EQ(target.substituteId, L"L1");

  CPlcFBDPin moved;
  moved.substituteKind = FBD_COIL;
  moved.substituteId = L"L2";
  moved = std::move(copied);
  EXPECT_EQ(moved.id, L"IN");
  EXPECT_EQ(moved.substituteId, L"L2");

  // An object's own pin is assigned by the same rule.
  CPlcFBDVariable a;
  a.pin = source;
  CPlcFBDVariable b;
  // Set before the assignment so that a kept value can be told from a copied one. a.pin never
  // received CONTACT either, because its own assignment from source followed the same rule.
  b.pin.substituteKind = FBD_COIL;
  b = a;
  EXPECT_EQ(b.pin.substituteKind, FBD_COIL);
  EXPECT_EQ(b.pin.connection, L"C1");
}

// Box and declaration must arrive at the same number by different routes. EN and ENO are left out,
// the words "input", "output" and "inout" open the groups, and the pair X$in and X$out counts
// once, as X, after the outputs.
TEST(PlcFBDExeObject, SignatureEqualsTheUnitsGraphicalSignature) {
  CPlcFBDBlock box;
  for (const wchar_t* name : {L"EN", L"IN1", L"IN2", L"X$in"}) AddInput(box, name);
  for (const wchar_t* name : {L"ENO", L"OUT", L"X$out"}) AddOutput(box, name);
  box.CalcAndLoadSignature();

  // Each hash is the seed of the next, starting from 0, so order matters as much as names:
  // swapping IN1 and IN2 would feed different seeds. The seven pins of the box become seven parts
  // here: three group words and four names.
  std::uint32_t expected = Hash(L"input", 0);
  for (const wchar_t* part : {L"IN1", L"IN2", L"output", L"OUT", L"inout", L"X"}) expected = Hash(part, expected);
  EXPECT_EQ(box.signature, expected);

  CPlcFunctionBlock block;
  block.AddVar(Var(L"IN1", CLASSVAR_INPUT));
  block.AddVar(Var(L"IN2", CLASSVAR_INPUT));
  block.AddVar(Var(L"OUT", CLASSVAR_OUTPUT));
  block.AddVar(Var(L"X", CLASSVAR_INOUT));
  EXPECT_EQ(box.signature, block.GetGraphicalSignature());

  // A void function box: no result pin.
  CPlcFunction function;
  function.SetName(L"F");
  function.SetVoid();
  function.AddVar(Var(L"A", CLASSVAR_INPUT));
  function.AddVar(Var(L"Q", CLASSVAR_OUTPUT));
  CPlcFBDFunction call(true);
  AddInput(call, L"EN");
  AddInput(call, L"A");
  AddOutput(call, L"ENO");
  AddOutput(call, L"Q");
  call.CalcAndLoadSignature();
  EXPECT_EQ(call.signature, function.GetGraphicalSignature());

  // The enable pins are recognised exactly.
  call.inputPins.GetHead()->id = L"en";
  // The signature is a stored field, so it has to be calculated again after a pin changes. In
  // lower case "en" is no longer an enable pin and goes into the hash like an ordinary input.
  call.CalcAndLoadSignature();
  EXPECT_NE(call.signature, function.GetGraphicalSignature());
}

TEST(PlcFBDMethod, FullMethodNameAndExpressionResult) {
  CPlcFBDMethod method;
  method.instanceName = L"I";
  method.name = L"FB.M";
  EXPECT_EQ(method.GetFullMethodName(), L"I.M");
  method.name = L"NS.FB.M";
  EXPECT_EQ(method.GetFullMethodName(), L"I.FB.M");
  method.name = L"M";
  ProgramErrorCapture capture;
  EXPECT_EQ(method.GetFullMethodName(), L"");
  EXPECT_EQ(capture.Count(), 1u);

  CPlcFBDExpression expression;
  expression.id = L"5";
  EXPECT_EQ(expression.GetResultVarName(), L"$EXPR$5");
}

// ---------------------------------------------------------------------------
// upper case

TEST(PlcFBDNetwork, MakeUpperChangesNamesAndTheTextsThatNameBoxes) {
  // Both rounds go through a CPlcFBDNetwork pointer, so MakeUpper is also reached through the base
  // class when the network is an LD one. Contacts and coils are added in that round alone.
  for (const bool ld : {false, true}) {
    SCOPED_TRACE(ld ? "LD" : "FBD");
    std::unique_ptr<CPlcFBDNetwork> net(ld ? new CPlcLDNetwork() : new CPlcFBDNetwork());
    net->label = L"start";
    auto* op = Box<CPlcFBDOperator>(L"op1", L"add");
    AddInput(*op, L"in1", L"c1");
    AddInput(*op, L"in2", L"c2");
    AddOutput(*op, L"out", L"c3");
    net->AddNetworkObject(op);
    auto* method = Box<CPlcFBDMethod>(L"m1", L"fb.run");
    method->instanceName = L"inst";
    net->AddNetworkObject(method);
    auto* block = Box<CPlcFBDBlock>(L"b1", L"ton");
    net->AddNetworkObject(block);
    auto* function = Box<CPlcFBDFunction>(L"f1", L"sel");
    net->AddNetworkObject(function);
    auto* jump = Box<CPlcFBDJump>(L"j1", L"next");
    CPlcFBDPin* jumpOut = AddOutput(*jump, L"x");
    net->AddNetworkObject(jump);
    net->AddNetworkObject(Variable(L"v1", L"a.b[i]", 1, L"c1"));
    net->AddNetworkObject(Constant(L"k1", L"'abc'", L"c2"));
    net->AddNetworkObject(Variable(L"v3", L"res", 2, L"c3"));
    auto* comment = new CPlcFBDComment();
    comment->text = L"note";
    net->AddNetworkObject(comment);
    net->AddNetworkObject(Expression(L"x1", L"a+b", nullptr));
    // A wire names its ends as text: a box end is the box id, a dot and the pin, a variable or
    // constant end is the bare id. MakeUpper changes box ids, so it has to change these texts with
    // them.
    net->AddNetworkObject(Wire(L"c1", FBD_VARIABLE, L"v1", FBD_OPERATOR, L"op1.in1"));
    net->AddNetworkObject(Wire(L"c2", FBD_CONST, L"k1", FBD_OPERATOR, L"op1.in2"));
    net->AddNetworkObject(Wire(L"c3", FBD_OPERATOR, L"op1.out", FBD_VARIABLE, L"v3"));
    CPlcLDContact* contact = nullptr;
    CPlcLDCoil* coil = nullptr;
    if (ld) {
      contact = LadderElement<CPlcLDContact>(L"kc", L"sw", nullptr, nullptr);
      coil = LadderElement<CPlcLDCoil>(L"lc", L"lamp", nullptr, nullptr);
      net->AddNetworkObject(contact);
      net->AddNetworkObject(coil);
    }
    // This sets the linkedPin pointers that the checks below follow from a box pin to the end of
    // its wire. The three wires share no end, which makes three connection networks of one wire
    // each.
    net->ResolveReferences();
    ASSERT_EQ(net->connectionNetworks.GetCount(), 3);
    CPlcFBDPin unrelated;
    unrelated.connection = L"j1.x";
    jumpOut->linkedPin = &unrelated;  // a jump upper-cases its inputs' links only

    net->MakeUpper();
    EXPECT_EQ(net->label, L"START");
    EXPECT_EQ(op->name, L"ADD");
    EXPECT_EQ(op->id, L"OP1");
    EXPECT_EQ(op->inputPins.GetHead()->id, L"in1");  // pin names stay
    // The wire's text is upper-cased as a whole, so it reads OP1.IN1 while the pin's own id is
    // still in1. The two no longer match letter for letter.
    EXPECT_EQ(op->inputPins.GetHead()->linkedPin->connection, L"OP1.IN1");
    EXPECT_EQ(op->outputPins.GetHead()->linkedPin->connection, L"OP1.OUT");
    EXPECT_EQ(method->name, L"FB.RUN");
    EXPECT_EQ(method->instanceName, L"INST");
    EXPECT_EQ(block->id, L"B1");
    EXPECT_EQ(function->name, L"SEL");
    EXPECT_EQ(jump->name, L"NEXT");
    EXPECT_EQ(unrelated.connection, L"j1.x");
    EXPECT_EQ(net->variables.GetHead()->text, L"A.B[I]");
    // Ids of variables and wires keep their case, unlike box ids. The constant's text stays as
    // well: in a string literal such as 'abc' the case is part of the value.
    EXPECT_EQ(net->variables.GetHead()->id, L"v1");
    EXPECT_EQ(net->constants.GetHead()->text, L"'abc'");
    EXPECT_EQ(comment->text, L"note");
    EXPECT_EQ(net->expressions.GetHead()->text, L"a+b");
    EXPECT_EQ(net->connectionNetworks.GetHead()->connections.GetHead()->id, L"c1");
    if (ld) {
      EXPECT_EQ(contact->id, L"KC");
      EXPECT_EQ(contact->name, L"SW");
      EXPECT_EQ(coil->id, L"LC");
      EXPECT_EQ(coil->name, L"LAMP");
    }
  }
  // An expression upper-cases its own text when asked directly.
  CPlcFBDExpression expression;
  // The network left its expression box at a+b above, yet the expression's own MakeUpper does
  // change the text. The exception is thus made by the network and not by the expression.
  expression.text = L"a+b";
  expression.MakeUpper();
  EXPECT_EQ(expression.text, L"A+B");
}

// ---------------------------------------------------------------------------
// copies and moves

namespace {

// Builds V1 -C1-> NOT1 -C2-> X1 -C3-> V2. The cross X1 joins C2 and C3 into one connection
// network, and C1 forms the other, so there are two; the one with two wires comes first, as the
// move test below expects from GetHead.
std::unique_ptr<CPlcFBDNetwork> WiredNetwork(const wchar_t* id) {
  auto net = std::make_unique<CPlcFBDNetwork>();
  net->id = id;
  auto* op = Box<CPlcFBDOperator>(L"NOT1", L"NOT");
  AddInput(*op, L"IN", L"C1");
  AddOutput(*op, L"OUT", L"C2");
  net->AddNetworkObject(op);
  net->AddNetworkObject(Variable(L"V1", L"a", 1, L"C1"));
  net->AddNetworkObject(Variable(L"V2", L"b", 2, L"C3"));
  net->AddNetworkObject(Wire(L"C1", FBD_VARIABLE, L"V1", FBD_OPERATOR, L"NOT1.IN"));
  net->AddNetworkObject(Wire(L"C2", FBD_OPERATOR, L"NOT1.OUT", FBD_CROSS, L"X1"));
  net->AddNetworkObject(Wire(L"C3", FBD_CROSS, L"X1", FBD_VARIABLE, L"V2"));
  net->AddNetworkObject(Cross(L"X1", {L"C2", L"C3"}));
  net->ResolveReferences();
  return net;
}

}  // namespace

TEST(PlcFBDNetwork, CopiesViewMovesTakeOverInAnyDestructionOrder) {
  // Five networks can be deleted in 5! = 120 orders. All of them are built anew in each round, so
  // owners go before their views in some rounds and after them in others.
  std::vector<int> order = {0, 1, 2, 3, 4};
  do {
    CPlcFBDNetwork* original = WiredNetwork(L"1").release();
    CPlcFBDOperator* op = original->operators.GetHead();
    // A copy is a view: it points at the same operators and its lists keep their elements, while
    // the original goes on owning them.
    auto* copy = new CPlcFBDNetwork(*original);
    EXPECT_EQ(copy->operators.GetHead(), op);
    EXPECT_TRUE(copy->operators.GetKeepElements());
    EXPECT_FALSE(original->operators.GetKeepElements());
    CPlcFBDNetwork* assigned = WiredNetwork(L"2").release();
    *assigned = *original;  // its own objects go first
    EXPECT_EQ(assigned->connectionNetworks.GetHead(), original->connectionNetworks.GetHead());
    // A move hands over the objects together with their ownership. The source is left with empty
    // lists and can still be deleted on its own.
    auto* moved = new CPlcFBDNetwork(std::move(*original));
    EXPECT_TRUE(original->operators.IsEmpty());
    EXPECT_FALSE(moved->operators.GetKeepElements());
    EXPECT_EQ(moved->operators.GetHead(), op);
    CPlcFBDNetwork* target = WiredNetwork(L"3").release();
    *copy = *copy;
    // Move-assigning a view into an owner leaves a view, and the other way.
    CPlcFBDNetwork* owner = moved;
    *target = std::move(*owner);
    EXPECT_FALSE(target->operators.GetKeepElements());
    EXPECT_EQ(target->connectionNetworks.GetHead()->connections.GetCount(), 2);
    // By now the objects of network 1 have passed from original to moved and on to target, while
    // copy and assigned were filled as views. Each object has one owner, so no order may delete
    // one twice or read one that is gone.
    CPlcFBDNetwork* all[] = {original, copy, assigned, moved, target};
    for (int i : order) delete all[i];
  } while (std::next_permutation(order.begin(), order.end()));
}

// Boxes treat their pins as networks treat their objects: a copy shares them, a move takes them
// over. A connection's route is held by value instead, so its copy has points of its own and a
// move leaves the source's route empty.
TEST(PlcFBDObject, BoxAndConnectionCopies) {
  auto* box = Box<CPlcFBDOperator>(L"A1", L"AND");
  CPlcFBDPin* in = AddInput(*box, L"IN1");
  auto* view = new CPlcFBDOperator(*box);
  EXPECT_EQ(view->inputPins.GetHead(), in);
  auto* other = Box<CPlcFBDOperator>(L"A2", L"OR");
  AddInput(*other, L"IN1");
  *other = std::move(*box);  // the pins of A2 go, those of A1 move over
  EXPECT_EQ(other->inputPins.GetHead(), in);
  EXPECT_TRUE(box->inputPins.IsEmpty());
  // The box gave its pin away in the move, so deleting it leaves the pin alone; the pin goes with
  // the next delete, as part of the object that took it over.
  delete box;
  delete other;
  delete view;  // a view outliving the owner only drops its pointers

  CPlcFBDConnection wire;
  wire.route = {{1, 2}, {3, 4}};
  CPlcFBDConnection copied(wire);
  EXPECT_EQ(copied.route.size(), 2u);
  CPlcFBDConnection moved(std::move(wire));
  EXPECT_EQ(moved.route.size(), 2u);
  EXPECT_TRUE(wire.route.empty());
  CPlcFBDConnection assigned;
  assigned = std::move(moved);
  // The second point of the route is {3, 4}, so its x of 3 shows that the points came over in
  // order through two moves.
  EXPECT_EQ(assigned.route[1].x, 3);
  EXPECT_TRUE(moved.route.empty());
}

TEST(PlcFBDCode, OwnsItsNetworksAndCopiesAsAView) {
  auto* code = new CPlcFBDCode();
  code->networks.AddTail(WiredNetwork(L"1").release());
  code->networks.AddTail(new CPlcLDNetwork());
  // The rule for views holds one level up as well: the copy lists the same two network pointers,
  // and both the emptied code and the view can be deleted while taken owns the networks.
  auto* view = new CPlcFBDCode(*code);
  EXPECT_EQ(view->networks.GetAt(1), code->networks.GetAt(1));
  CPlcFBDCode taken(std::move(*code));
  EXPECT_EQ(taken.networks.GetCount(), 2);
  EXPECT_TRUE(code->networks.IsEmpty());
  delete code;
  delete view;
  CPlcFBDCode assigned;
  assigned.networks.AddTail(new CPlcFBDNetwork());
  assigned = std::move(taken);
  // The target had one network of its own, which the move assignment drops and does not append to:
  // the count is 2 and not 3.
  EXPECT_EQ(assigned.networks.GetCount(), 2);
}

// ---------------------------------------------------------------------------
// debug dump

namespace {

// The dump is reached through static calls, so its open file and its depth outlast a single test.
// SetUp opens a file for each test and TearDown resets the state, including the depth that the
// last test sets to 100. The process id in the path keeps test runs side by side apart.
class FBDDump : public testing::Test {
 protected:
  void SetUp() override {
    path_ = "/tmp/rk_fbd_dump_" + std::to_string(getpid()) + ".txt";
    ASSERT_TRUE(CPlcFBDDump::Open(CString(path_.c_str())));
  }
  void TearDown() override {
    CPlcFBDDump::Reset();
    std::remove(path_.c_str());
  }
  // Closes the dump and gives what it wrote.
  std::string Written() {
    // The file is closed before it is read, so that buffered text is in it. To dump more after
    // this call, a test has to open the file again, as the last one does.
    CPlcFBDDump::Close();
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string path_;
};

const std::string kRule(63, '-');

}  // namespace

// Each line of the full form starts with the nesting depth in three columns and a space, then two
// more spaces per level. The variable is at depth 0 and its pin, dumped as part of it, at depth 1.
TEST_F(FBDDump, VariableWithItsPinInFullForm) {
  CPlcFBDNetwork network;
  network.id = L"3";
  CPlcFBDVariable* variable = Variable(L"V1", L"a", 1, L"C1");
  network.AddNetworkObject(variable);
  CPlcFBDConnectionNetwork net;
  net.id = L"0";
  // The pointer is set by hand in place of ResolveReferences; the dump takes the id "0" in its
  // last line from it.
  variable->pin.connectionNetwork = &net;
  variable->Dump(true);
  EXPECT_EQ(Written(),
            "  0 " + kRule + "\n"
            "  0 Object type: Variable\n"
            "  0 ID:          V1\n"
            "  0 Order:       -1\n"
            "  0 Parent obj.: Network - 3\n"
            "  0 Var. name: a\n"
            "  0 LINK:\n"
            "  1   " + kRule + "\n"
            "  1   Object type: Pin\n"
            "  1   ID:          \n"
            "  1   Order:       -1\n"
            "  1   Parent obj.: Variable - V1\n"
            "  1   Negation:           no\n"
            "  1   Direction:          OUT\n"
            "  1   Object connected:   Connection - C1\n"
            "  1   Connection network: 0\n");
}

TEST_F(FBDDump, ShortFormsBoxesAndCrosses) {
  auto* box = Box<CPlcFBDOperator>(L"A1", L"AND");
  box->chainStart = true;
  AddInput(*box, L"IN1", L"C1")->negated = true;
  box->Dump(false);
  CPlcFBDCross cross;
  cross.id = L"X1";
  // pins[2] is the cross's left pin: its wire C4 is printed under LEFT. The right pin is not
  // wired, so its connected kind is still 0 and prints as the unknown type with an empty name.
  cross.pins[2].connection = L"C4";
  cross.pins[2].connectedKind = FBD_CONNECTION;
  cross.Dump(true);
  CPlcFBDComment comment;
  comment.id = L"7";
  comment.text = L"hello";
  comment.Dump(false);
  box->Dump(true);
  delete box;
  const std::string text = Written();
  // Position 0 means that nothing comes before the name: the short form has no line of dashes,
  // unlike the full one.
  EXPECT_EQ(text.find("Operator - A1\n"), 0u);
  EXPECT_NE(text.find("  0 LEFT:\n*Pin, obj.conn.: Connection - C4\n  0 RIGHT:\n"
                      "*Pin, obj.conn.: Unknown object type - \n"),
            std::string::npos);
  EXPECT_NE(text.find("Comment - 7\n  0 Comment: hello\n"), std::string::npos);
  // The 1 after "EN/ENO ends" is the chainStart flag set above. The inputs that follow are dumped
  // in full, one level deeper.
  EXPECT_NE(text.find("  0 Object ref.: AND  0 EN/ENO ends: 1, 0  0 \n  0 INPUTS:\n  1   " + kRule), std::string::npos);
  EXPECT_NE(text.find("  1   Negation:           yes\n  1   Direction:          IN\n"), std::string::npos);
  EXPECT_NE(text.find("  1   Parent obj.: Operator - A1\n"), std::string::npos);
  EXPECT_NE(text.find("  0 \n  0 OUTPUTS:\n"), std::string::npos);
}

TEST_F(FBDDump, NetworksListTheirSectionsWithCounts) {
  auto net = WiredNetwork(L"1");
  net->Dump(true);
  CPlcLDNetwork ld;
  ld.id = L"2";
  ld.AddNetworkObject(LadderElement<CPlcLDContact>(L"K1", L"sw", nullptr, nullptr));
  ld.Dump(true);
  const std::string text = Written();
  const char* const sections[] = {
      "  0 \n  0 CONNECTION NETWORKS (2):\n", "  0 \n  0 CONSTANTS (0):\n", "  0 \n  0 VARIABLES (2):\n",
      "  0 \n  0 FUNCTIONS (0):\n",           "  0 \n  0 CALLED BLOCKS (0):\n", "  0 \n  0 OPERATORS (1):\n",
      "  0 \n  0 COMMENTS (0):\n",            "  0 \n  0 METHODS (0):\n",      "  0 \n  0 CONTACTS (1):\n",
      "  1   Output variable: \n",            "  1   SOURCE OBJECT\n",         "  1   \n  1   CROSSES:\n  2     ",
  };
  for (const char* section : sections) EXPECT_NE(text.find(section), std::string::npos) << section;
  // The LD network has no methods section; the FBD one has exactly one.
  EXPECT_EQ(text.find("METHODS"), text.rfind("METHODS"));
  // The FBD network was dumped first and has a FUNCTIONS (0) section too. The second search
  // therefore starts at the power rails, which occur in the LD dump, and shows that the rails come
  // before the functions there.
  EXPECT_LT(text.find("POWER RAILS (0)"), text.find("FUNCTIONS (0)", text.find("POWER RAILS")));
}

TEST_F(FBDDump, LinesAreCutAndDeepDumpsRefused) {
  CPlcFBDComment comment;
  // A line is limited to 2047 characters. The prefix takes 13 and the line end 1, which leaves
  // 2033 of the 3000 letters.
  comment.text = CString(L'x', 3000);
  comment.Dump(true);
  const std::string text = Written();
  std::string last = text.substr(text.rfind("  0 Comment: "));
  EXPECT_EQ(last.size(), 2047u);  // cut, line end included

  ASSERT_TRUE(CPlcFBDDump::Open(CString(path_.c_str())));
  // At depth 100 a dump is refused, in full and in short form alike: each call writes nothing and
  // leaves one program error, so two calls give a count of 2 and an empty file.
  CPlcFBDDump::SetDepth(100);
  ProgramErrorCapture capture;
  comment.Dump(true);
  CPlcFBDPin().Dump(false);
  EXPECT_EQ(capture.Count(), 2u);
  EXPECT_EQ(Written(), "");
}
