// Networks built in code: filing objects, linking pins, grouping wires into
// connection networks, and judging the wiring.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FBDTestSupport.h"
#include "fbd/PlcFBDNetwork.h"
#include "platform/ProgramError.h"

using namespace fbdtest;

namespace {

// V1 -C1-> ADD1.IN1, V2 -C2-> ADD1.IN2, ADD1.OUT -C3-> V3; ADD1.EN is free.
std::unique_ptr<CPlcFBDNetwork> AddNetwork() {
  // The network is built but not resolved: pins and wires carry only each other's names, and
  // linkedPin is not set until a test calls ResolveReferences. Tests that need the unresolved
  // state can therefore start here too.
  auto net = std::make_unique<CPlcFBDNetwork>();
  net->id = L"1";
  // The order of these pins is relied on elsewhere: EN becomes inputPins 0, IN1 index 1 and IN2
  // index 2, and the linking test fetches IN1 by GetAt(1).
  auto* add = Box<CPlcFBDOperator>(L"ADD1", L"ADD");
  AddInput(*add, L"EN");
  AddInput(*add, L"IN1", L"C1");
  AddInput(*add, L"IN2", L"C2");
  AddOutput(*add, L"OUT", L"C3");
  // The third argument follows the pin's role: 1 where the variable feeds a wire, as V1 and V2 do,
  // and 2 where it receives one, as V3 does. Filing order matters as well, because tests fetch V3
  // as variables.GetAt(2).
  net->AddNetworkObject(Variable(L"V1", L"a", 1, L"C1"));
  net->AddNetworkObject(Variable(L"V2", L"b", 1, L"C2"));
  net->AddNetworkObject(Variable(L"V3", L"c", 2, L"C3"));
  net->AddNetworkObject(add);
  // Names must agree in both directions. V1 names wire C1 and the start of C1 names V1 back; if
  // only one side did so, FindConnectionPin would report an error instead of linking.
  net->AddNetworkObject(Wire(L"C1", FBD_VARIABLE, L"V1", FBD_OPERATOR, L"ADD1.IN1"));
  net->AddNetworkObject(Wire(L"C2", FBD_VARIABLE, L"V2", FBD_OPERATOR, L"ADD1.IN2"));
  net->AddNetworkObject(Wire(L"C3", FBD_OPERATOR, L"ADD1.OUT", FBD_VARIABLE, L"V3"));
  return net;
}

// Keeps the list order, so a comparison checks the numbering of the nets as well as their count.
std::vector<std::wstring> NetIds(const CPlcFBDNetwork& net) {
  std::vector<std::wstring> ids;
  for (const CPlcFBDConnectionNetwork* cn : net.connectionNetworks) ids.push_back(cn->id.str());
  return ids;
}

// Sorting removes the dependence on the order in which crosses were grouped. Use it where only the
// membership of a net is fixed, and WireIds where the sequence matters too.
std::vector<std::wstring> SortedWireIds(const CPlcFBDConnectionNetwork& net) {
  std::vector<std::wstring> ids;
  for (const CPlcFBDConnection* wire : net.connections) ids.push_back(wire->id.str());
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

// ---------------------------------------------------------------------------
// filing

TEST(PlcFBDNetwork, AddNetworkObjectFilesEachKindInItsList) {
  // One row per kind of object. The count callback takes an LD network because that type has the
  // FBD lists as well as powerRails, contacts and coils, so a single signature serves both halves
  // of the table.
  struct Case {
    const char* what;
    bool ld;
    std::function<CPlcFBDObject*()> make;
    std::function<int(const CPlcLDNetwork&)> count;  // the list it must land in
    bool ownedByNetwork;                              // owner set to the network
  };
  // Several kinds share a list: return and jump go to operators beside the plain operator, and
  // ladder elements filed by the FBD version end up among the comments. Crosses and wires get no
  // owner when filed; grouping later sets it to their connection network.
  const Case cases[] = {
      {"block", false, [] { return new CPlcFBDBlock(FBDBLOCK_PROGRAM); }, [](auto& n) { return n.blocks.GetCount(); }, true},
      {"function", false, [] { return new CPlcFBDFunction(true); }, [](auto& n) { return n.functions.GetCount(); }, true},
      {"variable", false, [] { return new CPlcFBDVariable(); }, [](auto& n) { return n.variables.GetCount(); }, true},
      {"constant", false, [] { return new CPlcFBDConst(); }, [](auto& n) { return n.constants.GetCount(); }, true},
      {"cross", false, [] { return new CPlcFBDCross(); }, [](auto& n) { return n.crosses.GetCount(); }, false},
      {"connection", false, [] { return new CPlcFBDConnection(); }, [](auto& n) { return n.connections.GetCount(); }, false},
      {"operator", false, [] { return new CPlcFBDOperator(); }, [](auto& n) { return n.operators.GetCount(); }, true},
      {"return", false, [] { return new CPlcFBDReturn(); }, [](auto& n) { return n.operators.GetCount(); }, true},
      {"jump", false, [] { return new CPlcFBDJump(); }, [](auto& n) { return n.operators.GetCount(); }, true},
      {"comment", false, [] { return new CPlcFBDComment(); }, [](auto& n) { return n.comments.GetCount(); }, true},
      {"expression", false, [] { return new CPlcFBDExpression(); }, [](auto& n) { return n.expressions.GetCount(); }, true},
      {"method", false, [] { return new CPlcFBDMethod(); }, [](auto& n) { return n.methods.GetCount(); }, true},
      {"FBD rail", false, [] { return new CPlcLDPowerRail(); }, [](auto& n) { return n.comments.GetCount(); }, true},
      {"FBD contact", false, [] { return new CPlcLDContact(); }, [](auto& n) { return n.comments.GetCount(); }, true},
      {"FBD coil", false, [] { return new CPlcLDCoil(); }, [](auto& n) { return n.comments.GetCount(); }, true},
      {"LD rail", true, [] { return new CPlcLDPowerRail(); }, [](auto& n) { return n.powerRails.GetCount(); }, true},
      {"LD contact", true, [] { return new CPlcLDContact(); }, [](auto& n) { return n.contacts.GetCount(); }, true},
      {"LD coil", true, [] { return new CPlcLDCoil(); }, [](auto& n) { return n.coils.GetCount(); }, true},
      {"LD block", true, [] { return new CPlcFBDBlock(); }, [](auto& n) { return n.blocks.GetCount(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An LD network stands in for the FBD one too: the FBD cases call the
    // FBD filing and count the LD network's (empty) LD lists as zero.
    CPlcLDNetwork network;
    // The raw pointer passes to the network, which is why the test never deletes it. It stays
    // usable for the owner check below because the network outlives that check.
    CPlcFBDObject* object = c.make();
    ProgramErrorCapture capture;
    // The qualified call in the other branch selects the base class's filing even though the
    // object is an LD network. Without the qualification a rail would be filed in powerRails and
    // the three "FBD" ladder rows would fail.
    if (c.ld)
      network.AddNetworkObject(object);
    else
      network.CPlcFBDNetwork::AddNetworkObject(object);
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(c.count(network), 1);
    // A null owner is the expected result for crosses and connections, not a gap in the table:
    // they belong to a connection network once they are grouped.
    EXPECT_EQ(object->owner, c.ownedByNetwork ? &network : nullptr);
  }
}

TEST(PlcFBDNetwork, AddNetworkObjectRefusesWhatItCannotFile) {
  // Each is reported and destroyed (the sanitizer sees a leak otherwise).
  const std::function<CPlcFBDObject*()> refused[] = {
      [] { return new CPlcFBDEdge(); },
      [] { return new CPlcFBDPin(); },
      [] { return new CPlcFBDConnectionNetwork(); },
      [] { return new CPlcFBDNetwork(); },
      [] {  // a kind that does not match the class
        // Class and kind disagree here: the object is a variable but claims to be a block. Filing
        // must refuse it rather than trust either one, since code that selects by kind would
        // otherwise treat it as the wrong class.
        auto* variable = new CPlcFBDVariable();
        variable->kind = FBD_BLOCK;
        return variable;
      },
      [] {
        // The same mismatch within one list: operators and jumps are both filed under operators,
        // yet an operator that calls itself a jump is still refused.
        auto* op = new CPlcFBDOperator();
        op->kind = FBD_JUMP;
        return op;
      },
  };
  for (const auto& make : refused) {
    // A fresh network and capture per object keep the expected count at exactly one error and make
    // the empty lists below meaningful for this object alone.
    CPlcLDNetwork network;
    ProgramErrorCapture capture;
    // The pointer is not kept, because a refused object is destroyed inside the call and must not
    // be touched afterwards.
    network.AddNetworkObject(make());
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_TRUE(network.blocks.IsEmpty());
    EXPECT_TRUE(network.operators.IsEmpty());
    EXPECT_TRUE(network.comments.IsEmpty());
  }
  // Null has its own case as there is no object to destroy; it is still reported once instead of
  // being ignored.
  CPlcFBDNetwork network;
  ProgramErrorCapture capture;
  network.AddNetworkObject(nullptr);
  EXPECT_EQ(capture.Count(), 1u);
}

// ---------------------------------------------------------------------------
// linking pins

TEST(PlcFBDNetwork, ResolveReferencesLinksPinsBothWaysAndGroupsEveryWire) {
  // The only free pin in this network is ADD1.EN, so this is the plain success path: resolving,
  // grouping and judging all pass without a reported error.
  auto net = AddNetwork();
  ProgramErrorCapture capture;
  EXPECT_TRUE(net->ResolveReferences());
  EXPECT_EQ(capture.Count(), 0u);

  CPlcFBDOperator* add = net->operators.GetHead();
  CPlcFBDVariable* v1 = net->variables.GetAt(0);
  CPlcFBDVariable* v3 = net->variables.GetAt(2);
  // Grouping moves wires out of the network's own list into their connection networks. Code that
  // runs after ResolveReferences has to look for a wire there.
  EXPECT_TRUE(net->connections.IsEmpty());
  // Three wires without a cross give three nets, numbered from 0. This is an ASSERT because the
  // code below indexes nets 0 and 2.
  ASSERT_EQ(NetIds(*net), (std::vector<std::wstring>{L"0", L"1", L"2"}));

  const CPlcFBDConnection* c1 = net->connectionNetworks.GetAt(0)->connections.GetHead();
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(c1->id, L"C1");
  // A link is checked from both sides: the variable's pin points at the wire's start pin, and that
  // start pin points back. The wire's end and ADD1.IN1 form the second such pair.
  EXPECT_EQ(v1->pin.linkedPin, &c1->startPin);
  EXPECT_EQ(c1->startPin.linkedPin, &v1->pin);
  EXPECT_EQ(c1->endPin.linkedPin, add->inputPins.GetAt(1));
  EXPECT_EQ(add->inputPins.GetAt(1)->linkedPin, &c1->endPin);
  EXPECT_EQ(add->inputPins.GetAt(0)->linkedPin, nullptr);  // EN is free
  const CPlcFBDConnection* c3 = net->connectionNetworks.GetAt(2)->connections.GetHead();
  EXPECT_EQ(v3->pin.linkedPin, &c3->endPin);

  // With no cross, a net holds one wire, so its start is the single source and its end the single
  // sink. For C1 these stand for V1 and ADD1.IN1.
  for (const CPlcFBDConnectionNetwork* cn : net->connectionNetworks) {
    EXPECT_TRUE(cn->ok);
    EXPECT_EQ(cn->sources.GetCount(), 1);
    EXPECT_EQ(cn->sinks.GetCount(), 1);
    EXPECT_EQ(cn->connections.GetHead()->owner, cn);
    EXPECT_TRUE(cn->connections.GetHead()->ok);
  }
  // Sources and sinks hold the wire's own end pins, not the pins of the boxes. To reach V1 from
  // here, follow linkedPin once more.
  EXPECT_EQ(net->connectionNetworks.GetAt(0)->sources.GetHead(), &c1->startPin);
  EXPECT_EQ(net->connectionNetworks.GetAt(0)->sinks.GetHead(), &c1->endPin);
  EXPECT_TRUE(net->ok);
  // This passes although ADD1.EN is unlinked, because a free input named EN is tolerated by the
  // object check.
  EXPECT_TRUE(net->CheckObjectsConnections());
}

TEST(PlcFBDNetwork, ResolvePinConnectionByConnectedKind) {
  CPlcFBDNetwork net;
  // A jump's condition pin has an empty name, and text naming the jump carries no dot. "J1" alone
  // must therefore lead to this pin.
  auto* jump = Box<CPlcFBDJump>(L"J1", L"lbl");
  CPlcFBDPin* condition = AddInput(*jump, L"");
  net.AddNetworkObject(jump);
  CPlcFBDVariable* variable = Variable(L"V1", L"x", 1, nullptr);
  net.AddNetworkObject(variable);
  CPlcFBDConst* constant = Constant(L"K1", L"1", nullptr);
  net.AddNetworkObject(constant);
  CPlcFBDExpression* expression = Expression(L"X1", L"a+b", nullptr);
  net.AddNetworkObject(expression);
  // The block has Q as both an input and an output, to show which side is searched first. X$in and
  // X$out are distinct names, so each leads to its own pin.
  auto* block = Box<CPlcFBDBlock>(L"B1", L"TON");
  CPlcFBDPin* blockIn = AddInput(*block, L"Q");
  CPlcFBDPin* blockOut = AddOutput(*block, L"Q");
  CPlcFBDPin* inOutIn = AddInput(*block, L"X$in");
  CPlcFBDPin* inOutOut = AddOutput(*block, L"X$out");
  net.AddNetworkObject(block);

  // Presetting linkedPin to this pin separates two kinds of failure: a lookup that leaves the old
  // link, and one that resets it to null.
  CPlcFBDPin other;  // what a pin linked before points at
  struct Case {
    FBDObjType kind;
    const wchar_t* text;
    bool result;
    const CPlcFBDPin* linked;
  };
  // Failures differ by kind. A variable name that is not found returns false and keeps the old
  // link, while the failing box texts, such as "B1" without a dot or "B1.q", return false and
  // clear it. FBD_NONE succeeds and clears the link, since a pin attached to nothing is in order.
  const Case cases[] = {
      {FBD_NONE, L"", true, nullptr},
      {FBD_VARIABLE, L"V1", true, &variable->pin},
      {FBD_CONST, L"K1", true, &constant->pin},
      {FBD_EXPRESSION, L"X1", true, &expression->pin},
      {FBD_VARIABLE, L"v1", false, &other},  // exact comparison; the old link stays
      {FBD_VARIABLE, L"K1", false, &other},  // kinds look in their own list
      {FBD_JUMP, L"J1", true, condition},
      {FBD_RETURN, L"J1", true, condition},  // the operators list, whatever the entry
      {FBD_BLOCK, L"B1.Q", true, blockIn},   // inputs before outputs
      {FBD_BLOCK, L"B1.X$in", true, inOutIn},
      {FBD_BLOCK, L"B1.X$out", true, inOutOut},
      {FBD_BLOCK, L"B1", false, nullptr},      // no dot
      {FBD_BLOCK, L"B1.q", false, nullptr},    // exact
      {FBD_FUNCTION, L"B1.Q", false, nullptr}, // looked up among functions
      {FBD_POWER_RAIL, L"B1.Q", false, nullptr},  // not an FBD kind
      {static_cast<FBDObjType>(99), L"V1", false, nullptr},
  };
  for (const Case& c : cases) {
    // The row index comes from pointer subtraction, which works because c is a reference into the
    // array; iterating by value would break it.
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    CPlcFBDPin pin;
    // The owner has to be set before the call. The orphan pin at the end of this test shows that a
    // pin without one is an internal error.
    pin.owner = variable;
    pin.connectedKind = c.kind;
    pin.connection = c.text;
    pin.linkedPin = &other;
    EXPECT_EQ(net.ResolvePinConnection(&pin), c.result);
    EXPECT_EQ(pin.linkedPin, c.linked);
  }
  (void)blockOut;

  // No owner is set here, so the call returns false and reports one error, unlike the failing rows
  // above, whose errors are not counted.
  CPlcFBDPin orphan;
  ProgramErrorCapture capture;
  EXPECT_FALSE(net.ResolvePinConnection(&orphan));
  EXPECT_EQ(capture.Count(), 1u);
}

TEST(PlcFBDNetwork, ADuplicateIdentifierResolvesToTheFirstObject) {
  CPlcFBDNetwork net;
  // Both variables are called V1, but only the first names wire C1. The start of C1 says just
  // "V1", so the lookup has to choose, and the earlier entry in the list wins.
  CPlcFBDVariable* first = Variable(L"V1", L"a", 1, L"C1");
  CPlcFBDVariable* second = Variable(L"V1", L"b", 1, nullptr);
  net.AddNetworkObject(first);
  net.AddNetworkObject(second);
  auto* op = Box<CPlcFBDOperator>(L"NOT1", L"NOT");
  AddInput(*op, L"IN", L"C1");
  net.AddNetworkObject(op);
  net.AddNetworkObject(Wire(L"C1", FBD_VARIABLE, L"V1", FBD_OPERATOR, L"NOT1.IN"));
  net.ResolveReferences();
  CPlcFBDConnection* wire = net.connectionNetworks.GetHead()->connections.GetHead();
  EXPECT_EQ(wire->startPin.linkedPin, &first->pin);
  // FindFBDObject has to make the same choice as the linking. If they differed, the object found
  // for a pin would not be the one that its link leads to.
  EXPECT_EQ(net.FindFBDObject(&wire->startPin), first);
}

TEST(PlcFBDNetwork, FindFBDObjectByKindAndDot) {
  CPlcFBDNetwork net;
  // Nearly everything shares the identifier A, so the result of a lookup depends on the connected
  // kind alone. Only the return has a name of its own, because it sits in the same list as the
  // operator.
  auto* block = Box<CPlcFBDBlock>(L"A", L"TON");
  auto* function = Box<CPlcFBDFunction>(L"A", L"SEL");
  auto* method = Box<CPlcFBDMethod>(L"A", L"FB.M");
  auto* op = Box<CPlcFBDOperator>(L"A", L"AND");
  auto* ret = Box<CPlcFBDReturn>(L"R", L"");
  CPlcFBDVariable* variable = Variable(L"A", L"x", 1, nullptr);
  CPlcFBDConst* constant = Constant(L"A", L"1", nullptr);
  CPlcFBDExpression* expression = Expression(L"A", L"x", nullptr);
  // The pointers have different static types, so the list needs the base type spelled out; the
  // compiler cannot deduce a common one.
  for (CPlcFBDObject* object : std::initializer_list<CPlcFBDObject*>{block, function, method, op, ret, variable,
                                                                      constant, expression})
    net.AddNetworkObject(object);
  struct Case {
    FBDObjType kind;
    const wchar_t* text;
    const CPlcFBDObject* found;
  };
  // Boxes are looked up by the part before the dot, and a text without a dot finds no block.
  // Variables compare the whole text, so "A.IN" finds none while "A" does. FBD_JUMP with "R" finds
  // the return, as both kinds search the operators.
  const Case cases[] = {
      {FBD_BLOCK, L"A.IN", block},        {FBD_FUNCTION, L"A.IN", function}, {FBD_METHOD, L"A.IN", method},
      {FBD_OPERATOR, L"A.IN", op},        {FBD_VARIABLE, L"A.IN", nullptr},  {FBD_VARIABLE, L"A", variable},
      {FBD_EXPRESSION, L"A", expression}, {FBD_CONST, L"A", constant},       {FBD_RETURN, L"R", ret},
      {FBD_JUMP, L"R", ret},              {FBD_BLOCK, L"A", nullptr},        {FBD_CONNECTION, L"A", nullptr},
  };
  for (const Case& c : cases) {
    CPlcFBDPin pin;
    pin.connectedKind = c.kind;
    pin.connection = c.text;
    EXPECT_EQ(net.FindFBDObject(&pin), c.found) << c.kind;
  }
}

TEST(PlcFBDNetwork, AMissingWireUnattachesAnFBDPinButNotAnLDPin) {
  for (const bool ld : {false, true}) {
    SCOPED_TRACE(ld ? "LD" : "FBD");
    std::unique_ptr<CPlcFBDNetwork> net(ld ? new CPlcLDNetwork() : new CPlcFBDNetwork());
    // V1 names wire C9, which is never added. That is an ordinary state of a diagram rather than
    // an internal error, hence the expected error count of zero.
    CPlcFBDVariable* variable = Variable(L"V1", L"x", 1, L"C9");
    net->AddNetworkObject(variable);
    ProgramErrorCapture capture;
    net->ResolveReferences();
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(variable->pin.linkedPin, nullptr);
    // In FBD the dangling name is dropped, so kind and text read as never attached. In LD both
    // survive and only the link is null, so LD code must not take a non-empty connection as proof
    // that the wire exists.
    EXPECT_EQ(variable->pin.connectedKind, ld ? FBD_CONNECTION : FBD_NONE);
    EXPECT_EQ(variable->pin.connection, ld ? L"C9" : L"");
  }
}

TEST(PlcFBDNetwork, AWireThatDoesNotNameThePinBackIsAnInternalError) {
  CPlcFBDNetwork net;
  CPlcFBDVariable* variable = Variable(L"V1", L"x", 1, L"C1");
  net.AddNetworkObject(variable);
  // Wire C1 exists, but its ends name V2 and V3. The pin and the wire contradict each other, which
  // counts as an internal error, whereas a wire that is simply absent does not.
  net.AddNetworkObject(Wire(L"C1", FBD_VARIABLE, L"V2", FBD_VARIABLE, L"V3"));
  ProgramErrorCapture capture;
  EXPECT_EQ(net.FindConnectionPin(&variable->pin), nullptr);
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_EQ(variable->pin.connection, L"C1");  // the wire exists: the pin keeps its text
}

// A wire end or cross side names its pin as the owner's identifier, followed
// by "." and the pin's for boxes; near misses of either part do not match.
TEST(PlcFBDNetwork, AWireEndOrCrossSideNamesItsPinExactly) {
  struct Case {
    bool box;  // the pin of block B1 (dotted), else of variable V1
    const wchar_t* text;
    bool matches;
  };
  // Each false row breaks one part of the comparison. "B1.IN" is a prefix of the right text,
  // "B1.IN12" runs past it, "B1xIN1" has the right length but no dot, and "B11.IN1" extends the
  // owner's part. A prefix or length test alone would accept some of them.
  const Case cases[] = {
      {true, L"B1.IN1", true},    {true, L"B1.IN", false},   {true, L"B1.IN12", false}, {true, L"B1xIN1", false},
      {true, L"B2.IN1", false},   {true, L"b1.IN1", false},  {true, L"B1", false},      {true, L"B1.", false},
      {true, L"B11.IN1", false},  {true, L".IN1", false},    {false, L"V1", true},      {false, L"V1.IN1", false},
      {false, L"V", false},       {false, L"V12", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    // The network is rebuilt for each row because the text under test is stored in the wire and
    // the cross.
    CPlcFBDNetwork net;
    auto* block = Box<CPlcFBDBlock>(L"B1", L"TON");
    CPlcFBDPin* boxPin = AddInput(*block, L"IN1", L"C1");
    CPlcFBDVariable* variable = Variable(L"V1", L"x", 1, L"C1");
    net.AddNetworkObject(block);
    net.AddNetworkObject(variable);
    CPlcFBDPin* pin = c.box ? boxPin : &variable->pin;
    // The start names V9, which matches neither pin, so only the end can match and a hit has to be
    // endPin.
    CPlcFBDConnection* wire = Wire(L"C1", FBD_VARIABLE, L"V9", c.box ? FBD_BLOCK : FBD_VARIABLE, c.text);
    net.AddNetworkObject(wire);
    {
      // The inner block limits the capture to the wire lookup. The cross lookup below is checked
      // by its result alone, and its errors are not counted here.
      ProgramErrorCapture capture;
      EXPECT_EQ(net.FindConnectionPin(pin), c.matches ? &wire->endPin : nullptr);
      EXPECT_EQ(capture.Count(), c.matches ? 0u : 1u);
    }
    // Side 0 holds an unrelated name, so a match must return side 1; a lookup that simply took the
    // first side would fail.
    CPlcFBDCross* cross = Cross(L"X1", {L"W0", c.text});
    net.AddNetworkObject(cross);
    // The pin was attached to a wire. FindCrossPin finds its cross through the pin's own text, so
    // the pin has to name X1 before the call.
    pin->connectedKind = FBD_CROSS;
    pin->connection = L"X1";
    EXPECT_EQ(net.FindCrossPin(pin), c.matches ? &cross->pins[1] : nullptr);
  }
}

TEST(PlcFBDNetwork, ASecondResolveReferencesUnattachesFBDPins) {
  auto net = AddNetwork();
  net->ResolveReferences();
  CPlcFBDVariable* v1 = net->variables.GetHead();
  // Makes sure the first pass did link the pin; otherwise the null link expected below would prove
  // nothing.
  ASSERT_NE(v1->pin.linkedPin, nullptr);
  net->ResolveReferences();  // the wires now stand in their nets, not in the network
  // V1 still named C1, but the network's own wire list is empty by now, so the pin is treated like
  // one whose wire is missing: link, kind and text are all cleared.
  EXPECT_EQ(v1->pin.linkedPin, nullptr);
  EXPECT_EQ(v1->pin.connectedKind, FBD_NONE);
  EXPECT_EQ(v1->pin.connection, L"");
  // The three nets of the first pass are kept, neither rebuilt nor doubled.
  EXPECT_EQ(net->connectionNetworks.GetCount(), 3);
  // Each judgement collects the ends anew: the pins at both ends of the wire
  // no longer name it back, so none of the first judgement's ends stays.
  const CPlcFBDConnectionNetwork* first = net->connectionNetworks.GetHead();
  EXPECT_EQ(first->sources.GetCount(), 0);
  EXPECT_EQ(first->sinks.GetCount(), 0);
  EXPECT_FALSE(first->ok);
}

TEST(PlcFBDNetwork, LadderPinsOfRailsContactsAndCoils) {
  CPlcLDNetwork net;
  auto* rail = new CPlcLDPowerRail();
  rail->id = L"PR1";
  rail->railKind = 2;
  // The rail pin drives W1, so it takes direction 1 like a variable that feeds a wire. Its wire
  // end reads "PR1.P1", owner and pin joined by a dot as for boxes.
  CPlcFBDPin* railPin = AddPin(rail->pins, rail, L"P1", 1, L"W1");
  net.AddNetworkObject(rail);
  // The last two arguments are the input and the output wire. Wire ends refer to these pins as
  // "K1.I" and "K1.O", and a null wire leaves the pin free.
  auto* contact = LadderElement<CPlcLDContact>(L"K1", L"a", L"W1", L"W2");
  net.AddNetworkObject(contact);
  auto* coil = LadderElement<CPlcLDCoil>(L"L1", L"q", L"W2", nullptr);
  net.AddNetworkObject(coil);
  net.AddNetworkObject(Wire(L"W1", FBD_POWER_RAIL, L"PR1.P1", FBD_CONTACT, L"K1.I"));
  net.AddNetworkObject(Wire(L"W2", FBD_CONTACT, L"K1.O", FBD_COIL, L"L1.I"));
  ProgramErrorCapture capture;
  EXPECT_TRUE(net.ResolveReferences());
  EXPECT_EQ(capture.Count(), 0u);
  EXPECT_NE(railPin->linkedPin, nullptr);
  EXPECT_NE(contact->inputPin.linkedPin, nullptr);
  EXPECT_NE(contact->outputPin.linkedPin, nullptr);
  EXPECT_NE(coil->inputPin.linkedPin, nullptr);
  // W1 and W2 meet in the contact, not at a cross, so they remain separate nets: the contact ends
  // one and starts the next.
  ASSERT_EQ(net.connectionNetworks.GetCount(), 2);
  for (const CPlcFBDConnectionNetwork* cn : net.connectionNetworks) EXPECT_TRUE(cn->ok);
  EXPECT_TRUE(net.ok);

  // The coil's output is free: the LD check fails on it.
  EXPECT_FALSE(net.CheckObjectsConnections());
  // Wiring errors of single objects do not show in net.ok, which was true just above. The separate
  // check records the first failing object in errorObject and marks it with errorKind 2.
  EXPECT_EQ(net.errorObject, coil);
  EXPECT_EQ(coil->errorKind, 2);
  EXPECT_FALSE(coil->ok);

  struct Case {
    FBDObjType kind;
    const wchar_t* text;
    const CPlcFBDPin* found;
  };
  // Both parts of the text and the kind must fit. "L1.X" names no pin of the coil, "K1.I" asked
  // for as a coil misses because K1 is a contact, and "K1" has no pin part.
  const Case cases[] = {
      {FBD_POWER_RAIL, L"PR1.P1", railPin}, {FBD_POWER_RAIL, L"PR1.P2", nullptr},
      {FBD_CONTACT, L"K1.I", &contact->inputPin}, {FBD_CONTACT, L"K1.O", &contact->outputPin},
      {FBD_COIL, L"L1.O", &coil->outputPin},      {FBD_COIL, L"L1.X", nullptr},
      {FBD_COIL, L"K1.I", nullptr},               {FBD_CONTACT, L"K1", nullptr},
  };
  for (const Case& c : cases) {
    CPlcFBDPin pin;
    pin.connectedKind = c.kind;
    pin.connection = c.text;
    EXPECT_EQ(net.FindBlockPin(&pin), c.found) << c.kind;
  }
}

// ---------------------------------------------------------------------------
// connection networks

TEST(PlcFBDNetwork, WiresAtOneCrossFormOneNet) {
  CPlcFBDNetwork net;
  net.AddNetworkObject(Variable(L"V1", L"a", 1, L"C1"));
  auto* op = Box<CPlcFBDOperator>(L"AND1", L"AND");
  AddInput(*op, L"IN1", L"C2");
  AddInput(*op, L"IN2", L"C3");
  net.AddNetworkObject(op);
  // The wires name the cross by its identifier alone, without saying which side they use. The side
  // is found from the cross, whose sides name the wires.
  net.AddNetworkObject(Wire(L"C1", FBD_VARIABLE, L"V1", FBD_CROSS, L"X1"));
  net.AddNetworkObject(Wire(L"C2", FBD_CROSS, L"X1", FBD_OPERATOR, L"AND1.IN1"));
  net.AddNetworkObject(Wire(L"C3", FBD_CROSS, L"X1", FBD_OPERATOR, L"AND1.IN2"));
  // The second side is free. Grouping has to skip it without an error, since a cross need not use
  // every side.
  net.AddNetworkObject(Cross(L"X1", {L"C1", nullptr, L"C2", L"C3"}));
  ProgramErrorCapture capture;
  EXPECT_TRUE(net.ResolveReferences());
  EXPECT_EQ(capture.Count(), 0u);
  ASSERT_EQ(net.connectionNetworks.GetCount(), 1);
  const CPlcFBDConnectionNetwork* cn = net.connectionNetworks.GetHead();
  EXPECT_EQ(WireIds(*cn), L"C1,C2,C3");
  EXPECT_EQ(cn->crosses.GetCount(), 1);
  EXPECT_EQ(cn->crosses.GetHead()->owner, cn);
  EXPECT_TRUE(net.crosses.IsEmpty());
  EXPECT_TRUE(net.connections.IsEmpty());
  // Wire ends at the cross count neither as source nor as sink. Of six ends only three remain: the
  // start of C1 as source and the ends of C2 and C3 as sinks.
  EXPECT_EQ(cn->sources.GetCount(), 1);
  EXPECT_EQ(cn->sinks.GetCount(), 2);
  EXPECT_TRUE(cn->ok);
}

TEST(PlcFBDNetwork, CrossesJoinedByWiresFormOneNetInAnyListOrder) {
  // XA and XB each hold one wire first; XC joins both, so that whatever the
  // order of the crosses two nets may have to be joined.
  const std::vector<std::wstring> crossIds = {L"XA", L"XB", L"XC"};
  // next_permutation covers all six orders only when it starts from the sorted one, so this
  // initial order must stay ascending.
  std::vector<int> order = {0, 1, 2};
  do {
    CPlcFBDNetwork net;
    net.AddNetworkObject(Variable(L"V1", L"a", 1, L"C1"));
    auto* op = Box<CPlcFBDOperator>(L"NOT1", L"NOT");
    AddInput(*op, L"IN", L"C4");
    AddInput(*op, L"IN2", L"C5");
    net.AddNetworkObject(op);
    net.AddNetworkObject(Variable(L"V2", L"b", 1, L"C5"));
    // The wires form one chain: V1, C1, XA, C2, XC, C3, XB, C4, NOT1.IN. C5 touches no cross and
    // must stay out of the joined net.
    net.AddNetworkObject(Wire(L"C1", FBD_VARIABLE, L"V1", FBD_CROSS, L"XA"));
    net.AddNetworkObject(Wire(L"C2", FBD_CROSS, L"XA", FBD_CROSS, L"XC"));
    net.AddNetworkObject(Wire(L"C3", FBD_CROSS, L"XC", FBD_CROSS, L"XB"));
    net.AddNetworkObject(Wire(L"C4", FBD_CROSS, L"XB", FBD_OPERATOR, L"NOT1.IN"));
    net.AddNetworkObject(Wire(L"C5", FBD_VARIABLE, L"V2", FBD_OPERATOR, L"NOT1.IN2"));  // a wire of its own
    // With the order 0, 1, 2, XA collects C1 and C2, XB collects C3 and C4, and XC then holds C2
    // and C3, one from each group. The two groups have to become one net.
    for (int i : order) {
      if (i == 0) net.AddNetworkObject(Cross(L"XA", {L"C1", L"C2"}));
      if (i == 1) net.AddNetworkObject(Cross(L"XB", {nullptr, L"C3", L"C4"}));
      if (i == 2) net.AddNetworkObject(Cross(L"XC", {L"C2", L"C3"}));
    }
    SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
    ProgramErrorCapture capture;
    EXPECT_TRUE(net.ResolveReferences());
    EXPECT_EQ(capture.Count(), 0u);
    ASSERT_EQ(net.connectionNetworks.GetCount(), 2);
    const CPlcFBDConnectionNetwork* joined = net.connectionNetworks.GetHead();
    // The sequence of wires may change with the order of the crosses, so only the sorted set is
    // compared.
    EXPECT_EQ(SortedWireIds(*joined), (std::vector<std::wstring>{L"C1", L"C2", L"C3", L"C4"}));
    EXPECT_EQ(joined->crosses.GetCount(), 3);
    EXPECT_TRUE(joined->ok);
    // Nets grown from crosses come before those made of single wires, so C5 is at index 1 in every
    // order.
    EXPECT_EQ(WireIds(*net.connectionNetworks.GetAt(1)), L"C5");
    EXPECT_TRUE(net.crosses.IsEmpty());
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(PlcFBDNetwork, WiresWithoutCrossesFormANetEachInListOrder) {
  CPlcFBDNetwork net;
  // The identifiers are deliberately out of sequence: net 0 must hold C3 and net 1 C1, which shows
  // that the nets follow list order and not the names of the wires.
  net.AddNetworkObject(Wire(L"C3", FBD_NONE, L"", FBD_NONE, L""));
  net.AddNetworkObject(Wire(L"C1", FBD_NONE, L"", FBD_NONE, L""));
  net.AddNetworkObject(Wire(L"C2", FBD_NONE, L"", FBD_NONE, L""));
  // Grouping can be called without resolving as long as no cross is involved, as only crosses need
  // linked sides to find their wires.
  EXPECT_TRUE(net.UpdateConnectionNetworks());
  ASSERT_EQ(NetIds(net), (std::vector<std::wstring>{L"0", L"1", L"2"}));
  EXPECT_EQ(WireIds(*net.connectionNetworks.GetAt(0)), L"C3");
  EXPECT_EQ(WireIds(*net.connectionNetworks.GetAt(1)), L"C1");
  EXPECT_EQ(WireIds(*net.connectionNetworks.GetAt(2)), L"C2");
  // Unlinked ends: no wire is ok, so no net is.
  for (const CPlcFBDConnectionNetwork* cn : net.connectionNetworks) {
    EXPECT_FALSE(cn->ok);
    EXPECT_FALSE(cn->connections.GetHead()->ok);
  }
}

TEST(PlcFBDNetwork, AFreeCrossFormsAnEmptyNetThatIsNotOk) {
  CPlcFBDNetwork net;
  net.AddNetworkObject(Cross(L"X1", {}));
  // The return value tells whether grouping ran through, not whether the wiring is good. Here it
  // is true while the resulting net is not ok.
  EXPECT_TRUE(net.UpdateConnectionNetworks());
  ASSERT_EQ(net.connectionNetworks.GetCount(), 1);
  EXPECT_TRUE(net.connectionNetworks.GetHead()->connections.IsEmpty());
  EXPECT_EQ(net.connectionNetworks.GetHead()->crosses.GetCount(), 1);
  EXPECT_FALSE(net.connectionNetworks.GetHead()->ok);
}

TEST(PlcFBDNetwork, AWireWithBothEndsAtOneCrossIsGroupedOnce) {
  CPlcFBDNetwork net;
  // Both cross sides lead to the same wire. On the second side the wire is already in the net
  // being built, and adding it again would list it twice.
  net.AddNetworkObject(Wire(L"C1", FBD_CROSS, L"X1", FBD_CROSS, L"X1"));
  auto* cross = Cross(L"X1", {L"C1", L"C1"});
  // Both ends name the cross; each side is linked to one of them.
  net.AddNetworkObject(cross);
  CPlcFBDConnection* wire = net.connections.GetHead();
  // The links are set by hand because UpdateConnectionNetworks is called directly;
  // ResolveReferences would otherwise make them. Each side gets a different end, so both ends are
  // exercised.
  cross->pins[0].linkedPin = &wire->startPin;
  cross->pins[1].linkedPin = &wire->endPin;
  EXPECT_TRUE(net.UpdateConnectionNetworks());
  ASSERT_EQ(net.connectionNetworks.GetCount(), 1);
  EXPECT_EQ(WireIds(*net.connectionNetworks.GetHead()), L"C1");
  EXPECT_TRUE(net.connections.IsEmpty());
}

TEST(PlcFBDNetwork, ACrossWiredToAnythingButAWireStopsTheGrouping) {
  CPlcFBDNetwork net;
  // The preset makes the later check on ok meaningful: ResolveReferences has to clear the flag
  // when grouping stops.
  net.ok = true;  // as a reader may have left it
  net.AddNetworkObject(Variable(L"V1", L"a", 1, L"C1"));
  net.AddNetworkObject(Variable(L"V2", L"b", 2, L"C3"));
  net.AddNetworkObject(Wire(L"C1", FBD_VARIABLE, L"V1", FBD_CROSS, L"X0"));
  net.AddNetworkObject(Wire(L"C2", FBD_CROSS, L"X1", FBD_VARIABLE, L"V2"));
  net.AddNetworkObject(Wire(L"C3", FBD_NONE, L"", FBD_VARIABLE, L"V2"));
  net.AddNetworkObject(Cross(L"X0", {L"C1"}));
  CPlcFBDCross* bad = Cross(L"X1", {L"C2", nullptr});
  // Side 0 of X1 is a proper wire and comes first, so C2 has already been taken when side 1 turns
  // out to lead to a variable. That forces the partial work to be undone.
  bad->pins[1].connectedKind = FBD_VARIABLE;  // a cross side naming a variable
  bad->pins[1].connection = L"V1";
  net.AddNetworkObject(bad);
  EXPECT_FALSE(net.ResolveReferences());
  EXPECT_FALSE(net.ok);
  // X0 is in its net; X1 and every wire it had taken stay with the network.
  ASSERT_EQ(net.connectionNetworks.GetCount(), 1);
  EXPECT_EQ(WireIds(*net.connectionNetworks.GetHead()), L"C1");
  EXPECT_EQ(net.crosses.GetCount(), 1);
  EXPECT_EQ(net.crosses.GetHead(), bad);
  // The list began as C1, C2, C3. X0 keeps C1, while X1 takes C2 and gives it back at the tail,
  // which leaves C3 before C2. No wire is lost, but the order can change after a failure.
  ASSERT_EQ(net.connections.GetCount(), 2);
  EXPECT_EQ(net.connections.GetAt(0)->id, L"C3");
  EXPECT_EQ(net.connections.GetAt(1)->id, L"C2");
}

TEST(PlcFBDNetwork, ACrossSideWithoutLinkedWireIsAnInternalError) {
  CPlcFBDNetwork net;
  net.AddNetworkObject(Wire(L"C1", FBD_CROSS, L"X1", FBD_NONE, L""));
  // A side that names a wire but has no link is an error, in contrast to a free side, which is
  // skipped. Calling the grouping before the links exist therefore fails.
  net.AddNetworkObject(Cross(L"X1", {L"C1"}));  // not resolved: the side has no link
  ProgramErrorCapture capture;
  EXPECT_FALSE(net.UpdateConnectionNetworks());
  EXPECT_EQ(capture.Count(), 1u);
  // On failure the wire and the cross remain in the network's own lists, so nothing is left
  // without an owner.
  EXPECT_EQ(net.connections.GetCount(), 1);
  EXPECT_EQ(net.crosses.GetCount(), 1);
}

TEST(PlcFBDConnectionNetwork, JoinMovesWiresThenCrossesInOrder) {
  CPlcFBDConnectionNetwork a;
  CPlcFBDConnectionNetwork b;
  // Wires and crosses are put straight into the lists, because joining works on list contents
  // alone and needs no network around it.
  a.connections.AddTail(Wire(L"A1", FBD_NONE, L"", FBD_NONE, L""));
  b.connections.AddTail(Wire(L"B1", FBD_NONE, L"", FBD_NONE, L""));
  b.connections.AddTail(Wire(L"B2", FBD_NONE, L"", FBD_NONE, L""));
  a.crosses.AddTail(Cross(L"XA", {}));
  b.crosses.AddTail(Cross(L"XB", {}));
  a.Join(&b);
  EXPECT_EQ(WireIds(a), L"A1,B1,B2");
  ASSERT_EQ(a.crosses.GetCount(), 2);
  EXPECT_EQ(a.crosses.GetAt(1)->id, L"XB");
  // The source must end up empty. Both nets would otherwise hold the same wires and crosses, with
  // two owners for each object.
  EXPECT_TRUE(b.connections.IsEmpty());
  EXPECT_TRUE(b.crosses.IsEmpty());
  a.Join(&a);  // joining itself changes nothing
  EXPECT_EQ(WireIds(a), L"A1,B1,B2");
}

// ---------------------------------------------------------------------------
// judging the wiring

namespace {

// The two verdicts are independent: a net can be bad while every pin is linked, and a pin can be
// free while the existing nets are fine. Each row states both, so a change that mixes them up
// shows.
struct WiringCase {
  const char* what;
  std::function<CPlcFBDNetwork*()> build;
  bool netOk;    // every connection network ok
  bool checked;  // CheckObjectsConnections
  const wchar_t* errorObject;  // identifier of the error object, null: none
};

// op: an operator whose enable input carries enName and stays free.
CPlcFBDNetwork* OperatorWithFreeEnable(const wchar_t* enName) {
  // The network is returned as a raw pointer, and the caller takes ownership by wrapping it in a
  // unique_ptr. IN1 and OUT are wired, so the free enable pin alone decides the object check.
  auto* net = new CPlcFBDNetwork();
  auto* op = Box<CPlcFBDOperator>(L"OR1", L"OR");
  AddInput(*op, enName);
  AddInput(*op, L"IN1", L"C1");
  AddOutput(*op, L"OUT", L"C2");
  net->AddNetworkObject(op);
  net->AddNetworkObject(Variable(L"V1", L"a", 1, L"C1"));
  net->AddNetworkObject(Variable(L"V2", L"b", 2, L"C2"));
  net->AddNetworkObject(Wire(L"C1", FBD_VARIABLE, L"V1", FBD_OPERATOR, L"OR1.IN1"));
  net->AddNetworkObject(Wire(L"C2", FBD_OPERATOR, L"OR1.OUT", FBD_VARIABLE, L"V2"));
  return net;
}

// Two ladder sources on one net: contact K1 and, as the second, a contact or
// a variable box; both feed coil L1 through cross X1.
CPlcFBDNetwork* WiredOr(bool secondIsContact) {
  // The inputs of the contacts are left without a wire as well, yet the table expects the coil as
  // the error object in both variants.
  auto* net = new CPlcLDNetwork();
  net->AddNetworkObject(LadderElement<CPlcLDContact>(L"K1", L"a", nullptr, L"W1"));
  if (secondIsContact)
    net->AddNetworkObject(LadderElement<CPlcLDContact>(L"K2", L"b", nullptr, L"W2"));
  else
    net->AddNetworkObject(Variable(L"K2", L"b", 1, L"W2"));
  net->AddNetworkObject(LadderElement<CPlcLDCoil>(L"L1", L"q", L"W3", nullptr));
  net->AddNetworkObject(Wire(L"W1", FBD_CONTACT, L"K1.O", FBD_CROSS, L"X1"));
  // A contact is named with its pin, "K2.O", while a variable box has a single pin and is named by
  // its identifier alone. Kind and text have to change together or the end will not resolve.
  net->AddNetworkObject(Wire(L"W2", secondIsContact ? FBD_CONTACT : FBD_VARIABLE,
                             secondIsContact ? L"K2.O" : L"K2", FBD_CROSS, L"X1"));
  net->AddNetworkObject(Wire(L"W3", FBD_CROSS, L"X1", FBD_COIL, L"L1.I"));
  net->AddNetworkObject(Cross(L"X1", {L"W1", L"W2", L"W3"}));
  return net;
}

}  // namespace

TEST(PlcFBDNetwork, WiringIsJudgedPerNetAndPerObject) {
  // Rows without any wire expect netOk to be true because there is no net that could fail. The
  // object check alone then decides whether the wiring is accepted.
  const WiringCase cases[] = {
      {"a block alone needs no wire",
       [] {
         auto* net = new CPlcFBDNetwork();
         // Both pins are free and the network holds no other object. In this situation free block
         // pins are accepted.
         auto* block = Box<CPlcFBDBlock>(L"B1", L"TON");
         AddInput(*block, L"IN");
         AddOutput(*block, L"Q");
         net->AddNetworkObject(block);
         return net;
       },
       true, true, nullptr},
      {"a block with a free variable must be wired",
       [] {
         auto* net = new CPlcFBDNetwork();
         auto* block = Box<CPlcFBDBlock>(L"B1", L"TON");
         AddInput(*block, L"IN");
         net->AddNetworkObject(block);
         // The added variable ends the exemption for a lone block. B1 is reported and not V1,
         // although both have a free pin, so the block is reached first.
         net->AddNetworkObject(Variable(L"V1", L"a", 1, nullptr));
         return net;
       },
       true, false, L"B1"},
      {"a free EN input passes", [] { return OperatorWithFreeEnable(L"EN"); }, true, true, nullptr},
      {"a free en input fails", [] { return OperatorWithFreeEnable(L"en"); }, true, false, L"OR1"},
      {"variable output into variable input",
       [] {
         auto* net = new CPlcFBDNetwork();
         net->AddNetworkObject(Variable(L"V1", L"a", 1, L"C1"));
         // Both variables name C1. V1 matches its start and V2 its end, so the object check
         // passes, but a net running straight from variable to variable is not ok.
         net->AddNetworkObject(Variable(L"V2", L"b", 2, L"C1"));
         net->AddNetworkObject(Wire(L"C1", FBD_VARIABLE, L"V1", FBD_VARIABLE, L"V2"));
         return net;
       },
       false, true, nullptr},
      {"constant into expression",
       [] {
         auto* net = new CPlcFBDNetwork();
         net->AddNetworkObject(Constant(L"K1", L"1", L"C1"));
         CPlcFBDExpression* expression = Expression(L"X1", L"a", L"C1");
         // The pin has to receive here, so its direction is set to 2 after construction; the
         // Expression helper is given no direction.
         expression->pin.direction = 2;
         net->AddNetworkObject(expression);
         net->AddNetworkObject(Wire(L"C1", FBD_CONST, L"K1", FBD_EXPRESSION, L"X1"));
         return net;
       },
       false, true, nullptr},
      {"variable into block input",
       [] {
         auto* net = new CPlcFBDNetwork();
         // The counterpart of the two rows above: the same kind of source is accepted once it ends
         // at a block's input.
         auto* block = Box<CPlcFBDBlock>(L"B1", L"TON");
         AddInput(*block, L"IN", L"C1");
         net->AddNetworkObject(block);
         net->AddNetworkObject(Variable(L"V1", L"a", 1, L"C1"));
         net->AddNetworkObject(Wire(L"C1", FBD_VARIABLE, L"V1", FBD_BLOCK, L"B1.IN"));
         return net;
       },
       true, true, nullptr},
      {"two outputs on one FBD net",
       [] {
         auto* net = new CPlcFBDNetwork();
         net->AddNetworkObject(Variable(L"V1", L"a", 1, L"C1"));
         net->AddNetworkObject(Variable(L"V2", L"b", 1, L"C2"));
         auto* op = Box<CPlcFBDOperator>(L"NOT1", L"NOT");
         AddInput(*op, L"IN", L"C3");
         net->AddNetworkObject(op);
         net->AddNetworkObject(Wire(L"C1", FBD_VARIABLE, L"V1", FBD_CROSS, L"X1"));
         net->AddNetworkObject(Wire(L"C2", FBD_VARIABLE, L"V2", FBD_CROSS, L"X1"));
         net->AddNetworkObject(Wire(L"C3", FBD_CROSS, L"X1", FBD_OPERATOR, L"NOT1.IN"));
         // Cross X1 puts C1 and C2 on one net, which gives it two sources, V1 and V2. An FBD net
         // is not ok then, although no pin is left free.
         net->AddNetworkObject(Cross(L"X1", {L"C1", L"C2", L"C3"}));
         return net;
       },
       false, true, nullptr},
      {"an unwired variable", [] {
         auto* net = new CPlcFBDNetwork();
         // The operator has no pins and so nothing that could be free. The check passes it and
         // goes on to V1.
         auto* op = Box<CPlcFBDOperator>(L"NOT1", L"NOT");
         net->AddNetworkObject(op);
         net->AddNetworkObject(Variable(L"V1", L"a", 1, nullptr));
         return net;
       },
       true, false, L"V1"},
            // The coil's output is free, so the check stops at the coil.
      {"LD: two contact outputs form a wired OR", [] { return WiredOr(true); }, true, false, L"L1"},
      {"LD: a contact and a variable box", [] { return WiredOr(false); }, false, false, L"L1"},
  };
  for (const WiringCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes over the raw pointer from build, so the network is released even when the ASSERT below
    // leaves the test early.
    std::unique_ptr<CPlcFBDNetwork> net(c.build());
    ProgramErrorCapture capture;
    // True is expected in every row, also where a net is not ok: the result reports that resolving
    // and grouping completed, and the verdict is in the ok flags.
    EXPECT_TRUE(net->ResolveReferences());
    EXPECT_EQ(capture.Count(), 0u);
    bool allOk = true;
    for (const CPlcFBDConnectionNetwork* cn : net->connectionNetworks) allOk = allOk && cn->ok;
    EXPECT_EQ(allOk, c.netOk);
    // The check depends on the links made by ResolveReferences, so it has to come second.
    EXPECT_EQ(net->CheckObjectsConnections(), c.checked);
    if (c.errorObject == nullptr) {
      EXPECT_EQ(net->errorObject, nullptr);
    } else {
      // This has to be an ASSERT, since the next two statements dereference the pointer.
      ASSERT_NE(net->errorObject, nullptr);
      EXPECT_EQ(net->errorObject->id, c.errorObject);
      EXPECT_EQ(net->errorObject->errorKind, 2);
    }
  }
}

TEST(PlcFBDNetwork, AnObjectThatIsNotOkFailsTheCheck) {
  std::unique_ptr<CPlcFBDNetwork> net(OperatorWithFreeEnable(L"EN"));
  net->ResolveReferences();
  // The wiring itself passes, as the "EN" row of the table shows, so the cleared flag is the only
  // possible cause of the failure.
  net->operators.GetHead()->ok = false;
  EXPECT_FALSE(net->CheckObjectsConnections());
  EXPECT_EQ(net->errorObject, net->operators.GetHead());
}

TEST(PlcFBDNetwork, LadderRailPinsMustBeWired) {
  CPlcLDNetwork net;
  auto* rail = new CPlcLDPowerRail();
  rail->id = L"PR1";
  // Set to true beforehand so that the last check can tell a kept flag from one that was never
  // set.
  rail->ok = true;
  // No wire is given, which leaves the rail's only pin free. The rail is reported like the coil in
  // the ladder test, but the coil loses its ok flag.
  AddPin(rail->pins, rail, L"P1", 1);
  net.AddNetworkObject(rail);
  net.ResolveReferences();
  EXPECT_FALSE(net.CheckObjectsConnections());
  EXPECT_EQ(net.errorObject, rail);
  EXPECT_EQ(rail->errorKind, 2);
  EXPECT_TRUE(rail->ok);  // a rail keeps its flag
}

TEST(PlcFBDNetwork, ValidateOfTheWholeNetwork) {
  // Objects without any connection network: an FBD network is not ok unless
  // disabled; an LD network is.
  CPlcFBDNetwork fbd;
  fbd.AddNetworkObject(Variable(L"V1", L"a", 1, nullptr));
  // ResolveReferences is not called, so there are no connection networks although a variable is
  // present. That combination makes an enabled FBD network not ok.
  fbd.Validate();
  EXPECT_FALSE(fbd.ok);
  fbd.SetDisabled(true);
  fbd.Validate();
  EXPECT_TRUE(fbd.ok);

  CPlcLDNetwork ld;
  ld.AddNetworkObject(Variable(L"V1", L"a", 1, nullptr));
  ld.Validate();
  EXPECT_TRUE(ld.ok);

  // An object that is not ok makes the network not ok; operators do not count.
  auto net = AddNetwork();
  net->ResolveReferences();
  EXPECT_TRUE(net->ok);
  // An operator's flag has no influence here, although CheckObjectsConnections fails on the same
  // flag. The two calls answer different questions and neither replaces the other.
  net->operators.GetHead()->ok = false;
  net->Validate();
  EXPECT_TRUE(net->ok);
  // Nothing but this flag changes between the two calls, so it alone turns the network from ok to
  // not ok.
  net->variables.GetAt(1)->ok = false;
  net->Validate();
  EXPECT_FALSE(net->ok);

  // LD consults neither expressions nor methods.
  CPlcLDNetwork ld2;
  CPlcFBDExpression* expression = Expression(L"X1", L"a", nullptr);
  expression->ok = false;
  ld2.AddNetworkObject(expression);
  ld2.Validate();
  EXPECT_TRUE(ld2.ok);
}

TEST(PlcFBDNetwork, DisableCondition) {
  CPlcFBDNetwork net;
  EXPECT_FALSE(net.GetDisabled());
  EXPECT_TRUE(net.GetDisableIfNotDefString().IsEmpty());
  // The string comes back exactly as written, while the condition compares as an identifier
  // without regard to case: Debug_Mode equals DEBUG_MODE.
  net.SetDisableIfNotDefString(L"Debug_Mode");
  EXPECT_EQ(net.GetDisableIfNotDefString(), L"Debug_Mode");
  EXPECT_TRUE(*net.GetDisableCondition() == CPlcIdent(L"DEBUG_MODE"));
}

TEST(PlcFBDNetwork, LadderNetworksDoNotResolveExpressions) {
  for (const bool ld : {false, true}) {
    SCOPED_TRACE(ld ? "LD" : "FBD");
    std::unique_ptr<CPlcFBDNetwork> net(ld ? new CPlcLDNetwork() : new CPlcFBDNetwork());
    // Expression and operator both name C1, and the wire names both back, so nothing but the type
    // of network can cause a difference in the links.
    CPlcFBDExpression* expression = Expression(L"X1", L"a+b", L"C1");
    net->AddNetworkObject(expression);
    auto* op = Box<CPlcFBDOperator>(L"NOT1", L"NOT");
    AddInput(*op, L"IN", L"C1");
    net->AddNetworkObject(op);
    net->AddNetworkObject(Wire(L"C1", FBD_EXPRESSION, L"X1", FBD_OPERATOR, L"NOT1.IN"));
    net->ResolveReferences();
    const CPlcFBDConnection* wire = net->connectionNetworks.GetHead()->connections.GetHead();
    EXPECT_EQ(wire->startPin.linkedPin, &expression->pin);  // the wire end is resolved in both
    // In LD the link runs one way only: the wire's start leads to the expression, but the
    // expression's own pin stays null. Code that starts from an expression in a ladder network
    // cannot reach its wire through linkedPin.
    EXPECT_EQ(expression->pin.linkedPin, ld ? nullptr : &wire->startPin);
  }
}
