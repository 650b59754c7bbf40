// The body container: the legacy network text written and read back, both
// stored forms through Deserialize and Serialize, and the debug dump.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "FBDTestSupport.h"
#include "fbd/PlcFBDCode.h"

using namespace fbdtest;

namespace {

// Wraps the raw pointer from the reader, so the test owns the body and a refused text shows up as
// a null result. The reader's error text is lost unless a message is passed in.
std::unique_ptr<CPlcFBDCode> ReadFBD(const std::wstring& text, CString* message = nullptr) {
  return std::unique_ptr<CPlcFBDCode>(CPlcFBDCode::DeserializeFBD(text.c_str(), message));
}

// The object is taken by non-const reference because writing can change it: after a comment is
// written in NetworksAndValueBoxes, its own text has lost its quotes.
std::wstring Text(CPlcFBDObject& object) { return object.Serialize().str(); }

// The first wire of a network, grouped into a net or not.
const CPlcFBDConnection* FirstWire(const CPlcFBDNetwork* network) {
  // Loose wires are looked at first. If there are none, the nets are searched in list order, and
  // nets without wires are passed over. Callers must be ready for null.
  if (!network->connections.IsEmpty()) return network->connections.GetHead();
  for (const CPlcFBDConnectionNetwork* net : network->connectionNetworks)
    if (!net->connections.IsEmpty()) return net->connections.GetHead();
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// writer

TEST(PlcFBDText, NetworksAndValueBoxes) {
  auto fbd = EmptyNetwork(false);
  // The mark after the identifier shows the ok flag: ^ when it is set, * when it is not. The two
  // numbers are width and height, and a ladder network differs here just by its leading tab.
  EXPECT_EQ(Text(*fbd), L"$N:1^ 100,50\n$E\n");
  auto ld = EmptyNetwork(true);
  EXPECT_EQ(Text(*ld), L"\t$N:1^ 100,50\n$E\n");
  // A label adds an @N line and an empty line between the header and the closing $E; without a
  // label neither is written.
  fbd->label = L"L";
  EXPECT_EQ(Text(*fbd), L"$N:1^ 100,50\n\t@N L\n\n$E\n");

  std::unique_ptr<CPlcFBDVariable> read(Variable(L"2", L"A", 1, L"5"));
  read->x = 10;
  read->y = 20;
  EXPECT_EQ(Text(*read), L"\t$V:2^ 10,20,I\n\t\t@N A\n\t\t@P\n\t\tC:5\n\t$E\n");
  // Two changes at once: the blanks inside the index are dropped, so arr[i + 1] is written as
  // arr[i+1], and the cleared ok flag turns ^ into *.
  std::unique_ptr<CPlcFBDVariable> unwired(Variable(L"2", L"arr[i + 1]", 2, nullptr));
  unwired->ok = false;
  EXPECT_EQ(Text(*unwired), L"\t$V:2* 0,0,O\n\t\t@N arr[i+1]\n\t\t@P\n\t\t*\n\t$E\n");

  // An expression has no keyword of its own in this form. It is written as an input variable named
  // ?, so its text a + b is lost.
  std::unique_ptr<CPlcFBDExpression> expression(Expression(L"3", L"a + b", L"6"));
  EXPECT_EQ(Text(*expression), L"\t$V:3^ 0,0,I\n\t\t@N ?\n\t\t@P\n\t\tC:6\n\t$E\n");
  std::unique_ptr<CPlcFBDConst> constant(Constant(L"4", L"TOD#12:00:00", nullptr));
  EXPECT_EQ(Text(*constant), L"\t$K:4^ 0,0\n\t\t@N TOD#12:00:00\n\n\t\t@P *\n\n\t$E\n");

  CPlcFBDComment comment;
  comment.id = L"9";
  // Both quotes are dropped, since a quote would end the quoted text early, and a blank is put
  // between the final $ and the closing quote. The next two checks show that removing the quotes
  // changes the object itself, while the added blank exists in the output alone.
  comment.text = L"say \"hi\" $";
  EXPECT_EQ(Text(comment), L"\t$CO:9* 0,0\n\t\t@N \"say hi $ \"\n\n\t$E\n");
  EXPECT_EQ(comment.text, CString(L"say hi $"));
}

TEST(PlcFBDText, BoxesWiresAndCrosses) {
  std::unique_ptr<CPlcFBDFunction> function(Box<CPlcFBDFunction>(L"4", L"SEL"));
  function->width = 30;
  AddInput(*function, L"IN1", L"5");
  // The wire name is cut at the $, so 6$in is written as C:6. The negation appears as ! between
  // pin name and connection.
  AddInput(*function, L"IN2", L"6$in")->negated = true;
  AddOutput(*function, L"OUT");
  EXPECT_EQ(Text(*function),
            L"\t$F:4^ 0,0,30\n\t\t@N SEL\n\t\t@PI\n\t\tIN1  C:5\n\t\tIN2 ! C:6\n\t\t@PO\n\t\tOUT  *\n\t$E\n");
  // A box without pins still writes both @PI and @PO, with nothing under them.
  std::unique_ptr<CPlcFBDBlock> block(Box<CPlcFBDBlock>(L"5", L"TON"));
  EXPECT_EQ(Text(*block), L"\t$FB:5^ 0,0, 0\n\t\t@N TON\n\t\t@PI\n\t\t@PO\n\t$E\n");
  std::unique_ptr<CPlcFBDMethod> method(Box<CPlcFBDMethod>(L"6", L"FB.M"));
  method->instanceName = L"I";
  EXPECT_EQ(Text(*method), L"\t$M:6^ 0,0, 0\n\t\t@N FB.M\n\t\t@I I\n\t\t@PI\n\t\t@PO\n\t$E\n");

  // A jump is written with one unnamed pin, the first: IN2 and its wire 9 do not appear in the
  // text. The blank in the label goes too, so L 1 becomes L1.
  std::unique_ptr<CPlcFBDJump> jump(Box<CPlcFBDJump>(L"7", L"L 1"));
  AddInput(*jump, L"IN", L"8")->negated = true;
  AddInput(*jump, L"IN2", L"9");
  EXPECT_EQ(Text(*jump), L"\t$J:7^ 0,0\n\t\t@N L1\n\t\t@P \n\t\t ! C:8\n\n\t$E\n");
  // With no input pin at all, the writer still puts out one free pin, so the @P part is not left
  // empty.
  std::unique_ptr<CPlcFBDReturn> ret(Box<CPlcFBDReturn>(L"8", L"R"));
  EXPECT_EQ(Text(*ret), L"\t$R:8^ 0,0\n\t\t@N R\n\t\t@P \n\t\t  *\n\n\t$E\n");

  // A wire names its ends by kind letter and identifier. The expression end becomes V:3, which
  // agrees with expressions being written as $V. The route is written as x,y pairs in order, and a
  // coordinate of 65535 is kept as it is.
  std::unique_ptr<CPlcFBDConnection> wire(Wire(L"5", FBD_EXPRESSION, L"3", FBD_BLOCK, L"2.IN"));
  wire->route = {{10, 20}, {30, 20}, {30, 65535}};
  EXPECT_EQ(Text(*wire), L"\t$C:5* 10,20,30,20,30,65535\n\t\t@P\n\t\tV:3\n\t\tFB:2.IN\n\t$E\n");
  // With no route, the wire's own x and y stand in for the points, giving 7,8. A network is not
  // something a wire end can name here, so that end is written as free although it carries the
  // identifier 3.
  std::unique_ptr<CPlcFBDConnection> bare(Wire(L"6", FBD_NETWORK, L"3", FBD_NONE, L""));
  bare->x = 7;
  bare->y = 8;
  EXPECT_EQ(Text(*bare), L"\t$C:6* 7,8\n\t\t@P\n\t\t*\n\t\t*\t$E\n");

  // The sides are not written in the order given: the free third one comes first, then 11, 14 and
  // 12. Changing the order in the writer alone would swap sides when the text is read back.
  std::unique_ptr<CPlcFBDCross> cross(Cross(L"1", {L"11", L"12", nullptr, L"14"}));
  EXPECT_EQ(Text(*cross), L"\t$I:1* 0,0\n\t\t@P\n\t\t\t*\n\t\t\tC:11\n\t\t\tC:14\n\t\t\tC:12\n\t$E\n\n");
}

TEST(PlcFBDText, LadderObjects) {
  std::unique_ptr<CPlcLDContact> contact(LadderElement<CPlcLDContact>(L"2", L"X", L"1", nullptr));
  contact->inputPin.negated = true;
  // A contact kind of 9 is written as 5, and ReaderCases shows a contact with 5 being read as kind
  // 0. The negated input is written for a contact, but not for the coil below.
  contact->contactKind = 9;
  EXPECT_EQ(Text(*contact), L"\t$CN:2^ 0,0,5\n\t\t@N X\n\t\t@P\n\t\t\tI !  C:1\n \t\t\tO  *\n\t$E\n\n");
  std::unique_ptr<CPlcLDCoil> coil(LadderElement<CPlcLDCoil>(L"3", L"Q", nullptr, L"2"));
  coil->inputPin.negated = true;
  // Coil kind 4 goes out unchanged. The coil's negated input leaves no ! in the text, unlike the
  // contact's.
  coil->coilKind = 4;
  EXPECT_EQ(Text(*coil), L"\t$CL:3^ 0,0,4\n\t\t@N Q\n\t\t@P\n\t\t\tI  *\n\t\t\tO  C:2\n \t$E\n\n");
  CPlcLDPowerRail rail;
  rail.id = L"1";
  rail.railKind = 1;
  rail.x = 4;
  // The y of each pin goes into the @PP line, after the number of pins: two pins at 15 and 35 give
  // 2,15,35. The pins themselves follow under @P with name, negation and wire.
  AddPin(rail.pins, &rail, L"P1", 2, L"7")->y = 15;
  AddPin(rail.pins, &rail, L"P2", 2, nullptr)->y = 35;
  rail.pins.GetAt(1)->negated = true;
  EXPECT_EQ(Text(rail), L"\t$PR:1* 4,1\n\t\t@PP 2,15,35\n\t\t@P\n\t\t\tP1 C:7\n\t\t\tP2 ! *\n\t$E\n\n");
}

// ---------------------------------------------------------------------------
// reader

TEST(PlcFBDText, ReaderCases) {
  {
    // Blanks around the colon, the mark and the comma do not matter to the reader. The header is
    // read as identifier 3, width 10 and height 20.
    auto code = ReadFBD(L"$N : 3 * 10 , 20 $E");
    ASSERT_NE(code, nullptr);
    ASSERT_EQ(code->networks.GetCount(), 1);
    const CPlcFBDNetwork* network = code->networks.GetHead();
    EXPECT_EQ(network->id, CString(L"3"));
    EXPECT_EQ(network->width, 10);
    EXPECT_EQ(network->height, 20);
    EXPECT_EQ(dynamic_cast<const CPlcLDNetwork*>(network), nullptr);
  }
  {
    auto code = ReadFBD(L"");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->networks.GetCount(), 0);
  }
  {
    auto code = ReadFBD(L"$N:1^ 0,0 $V:7^ 10,20,I @N a [ 1 , 2 ] .b [ 3 ] @P * $E $E");
    ASSERT_NE(code, nullptr);
    const CPlcFBDVariable* variable = code->networks.GetHead()->variables.GetHead();
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->text, CString(L"a[1,2].b[3]"));
    EXPECT_TRUE(variable->ok);
    EXPECT_EQ(variable->x, 10);
    EXPECT_EQ(variable->pin.direction, 1);
    EXPECT_EQ(variable->pin.owner, variable);
  }
  EXPECT_EQ(ReadFBD(L"$N:1^ 0,0 $V:7^ 10,20,I @N a [ 1 , 2 , 3 , 4 ] @P * $E $E"), nullptr);
  EXPECT_EQ(ReadFBD(L"$N:1^ 0,0 $V:7^ 10,20,X @N a @P * $E $E"), nullptr);
  {
    CString message;
    EXPECT_EQ(ReadFBD(L"$N:1^ 0,0\n$O:7^ 1,2,3\n@N ADD\n@PI\nIN1 X : 5\n@PO\n$E\n$E\n", &message), nullptr);
    // The grammar stops at the pin it cannot read.
    EXPECT_EQ(message.str(), L"Parser error:\t\t\t\n\nLine:\t5\nToken:\tIN1");
  }
  {
    // One network holds many object kinds, with odd spacing and less usual pin lists: a contact
    // with an extra named output, a coil without an O entry, and a quoted text containing comment
    // signs.
    auto code = ReadFBD(
        L"$N:1^ 0,0 $F:2^ 1,2,3 @N LIMIT @PI IN1 ! F : 12 IN2 * @PO $E "
        L"$C:4^ 10 , 20 , 30 , 20 , 30 , 40 @P F : 1 V : 2 $E "
        L"$PR:5^ 3,1 @PP 2 , 15 , 35 @P A * B * $E "
        L"$CN:6^ 0,0,5 @N X @P I * O C:1 Z C:2 $E "
        L"$CL:7^ 0,0,5 @N Q @P I ! C:1 $E "
        L"$K:8^ 0,0 @N TOD#12:00:00 @P C:3 $E "
        L"$CO:9^ 0,0 @N \"a (* b *) 'c\" $E $E");
    ASSERT_NE(code, nullptr);
    CPlcFBDNetwork* network = code->networks.GetHead();
    const CPlcFBDFunction* function = network->functions.GetHead();
    ASSERT_NE(function, nullptr);
    EXPECT_FALSE(function->isVoid);
    ASSERT_EQ(function->inputPins.GetCount(), 2);
    const CPlcFBDPin* in1 = function->inputPins.GetAt(0);
    EXPECT_TRUE(in1->negated);
    // The input pin of a box has direction 2, while the pin of an input variable has direction 1:
    // the variable gives a value to the wire and the box takes one from it.
    EXPECT_EQ(in1->direction, 2);
    EXPECT_EQ(in1->owner, function);
    EXPECT_EQ(function->inputPins.GetAt(1)->connectedKind, FBD_NONE);
    EXPECT_EQ(function->width, 3);
    const CPlcFBDConnection* wire = FirstWire(network);
    ASSERT_NE(wire, nullptr);
    // Six numbers make three route points, (10,20), (30,20) and (30,40). The first point also
    // becomes the wire's x and y.
    EXPECT_EQ(wire->x, 10);
    EXPECT_EQ(wire->y, 20);
    EXPECT_EQ(wire->route.size(), 3u);
    EXPECT_EQ(wire->route[2].y, 40);
    EXPECT_EQ(wire->startPin.connectedKind, FBD_FUNCTION);
    EXPECT_EQ(wire->endPin.connectedKind, FBD_VARIABLE);
    // An FBD network keeps ladder objects among its comments.
    ASSERT_EQ(network->comments.GetCount(), 4);
    // The comments list keeps text order, so the rail is at 0, the contact at 1, the coil at 2 and
    // the real comment at 3. The casts check that each entry kept its own class.
    const auto* rail = dynamic_cast<const CPlcLDPowerRail*>(network->comments.GetAt(0));
    ASSERT_NE(rail, nullptr);
    EXPECT_EQ(rail->railKind, 1);
    ASSERT_EQ(rail->pins.GetCount(), 2);
    // The pin heights come from the @PP list, where the leading 2 is the number of pins; the
    // second pin therefore gets 35.
    EXPECT_EQ(rail->pins.GetAt(1)->y, 35);
    EXPECT_EQ(rail->pins.GetAt(1)->direction, 2);
    const auto* contact = dynamic_cast<const CPlcLDContact*>(network->comments.GetAt(1));
    ASSERT_NE(contact, nullptr);
    // The 5 in the contact's header reads as kind 0, whereas the same 5 on the coil below stays 5.
    EXPECT_EQ(contact->contactKind, 0);
    // The contact lists two outputs, O C:1 and Z C:2. The later one replaces the earlier, so wire
    // 2 remains.
    EXPECT_EQ(contact->outputPin.connection, CString(L"2"));
    EXPECT_EQ(contact->outputPin.direction, 1);
    EXPECT_EQ(contact->objects.GetCount(), 0);
    const auto* coil = dynamic_cast<const CPlcLDCoil*>(network->comments.GetAt(2));
    ASSERT_NE(coil, nullptr);
    EXPECT_EQ(coil->coilKind, 5);
    EXPECT_TRUE(coil->inputPin.negated);
    EXPECT_EQ(coil->inputPin.direction, 2);
    EXPECT_EQ(network->constants.GetHead()->text, CString(L"TOD#12:00:00"));
    const auto* comment = dynamic_cast<const CPlcFBDComment*>(network->comments.GetAt(3));
    ASSERT_NE(comment, nullptr);
    // Inside quotes, (* b *) is plain text and is not skipped as a comment.
    EXPECT_EQ(comment->text, CString(L"a (* b *) 'c"));
  }
  {
    // The text does not say which language it is in; the function called decides. Both networks
    // become ladder networks, also the one marked *.
    std::unique_ptr<CPlcFBDCode> code(CPlcFBDCode::DeserializeLD(L"$N:1^ 0,0 $E $N:2* 0,0 $E", nullptr));
    ASSERT_NE(code, nullptr);
    ASSERT_EQ(code->networks.GetCount(), 2);
    for (const CPlcFBDNetwork* network : code->networks) EXPECT_NE(dynamic_cast<const CPlcLDNetwork*>(network), nullptr);
  }
  // Only the XML form for other net types.
  EXPECT_EQ(CPlcFBDCode::Deserialize(L"$N:1^ 0,0 $E", nullptr, L"x.txt", static_cast<NetType>(2)), nullptr);
}

// ---------------------------------------------------------------------------
// round trip

namespace {

// Builds one connected diagram: variable 1 goes by wire 10 to IN1 of operator 3, constant 2 goes
// by wire 11, cross 1 and wire 12 to IN2, and the result passes through block 9 to variable 4.
// Jump, method and comment stand apart. Variable and cross share the identifier 1, so references
// must go by kind as well as identifier.
std::unique_ptr<CPlcFBDNetwork> FullFBDNetwork() {
  auto network = EmptyNetwork(false);
  network->label = L"START";
  network->AddNetworkObject(Variable(L"1", L"arr[i+1].x", 1, L"10"));
  network->AddNetworkObject(Constant(L"2", L"16#FF", L"11"));
  network->AddNetworkObject(Variable(L"4", L"B", 2, L"14"));
  auto* jump = Box<CPlcFBDJump>(L"20", L"L1");
  AddInput(*jump, L"IN", nullptr)->negated = true;
  network->AddNetworkObject(jump);
  auto* op = Box<CPlcFBDOperator>(L"3", L"ADD");
  AddInput(*op, L"IN1", L"10");
  AddInput(*op, L"IN2", L"12")->negated = true;
  AddOutput(*op, L"OUT", L"13");
  op->x = 100;
  // A negative coordinate, to check that the sign survives writing and reading.
  op->y = -20;
  op->width = 50;
  network->AddNetworkObject(op);
  auto* block = Box<CPlcFBDBlock>(L"9", L"TON");
  AddInput(*block, L"IN", L"13");
  AddOutput(*block, L"Q", L"14");
  network->AddNetworkObject(block);
  auto* method = Box<CPlcFBDMethod>(L"7", L"FB.M");
  method->instanceName = L"inst";
  network->AddNetworkObject(method);
  auto* comment = new CPlcFBDComment();
  comment->id = L"30";
  comment->text = L"cost 'a' (5 $$)";
  network->AddNetworkObject(comment);
  CPlcFBDConnection* routed = Wire(L"10", FBD_VARIABLE, L"1", FBD_OPERATOR, L"3.IN1");
  routed->route = {{1, 2}, {3, 4}, {5, 6}};
  network->AddNetworkObject(routed);
  for (CPlcFBDConnection* wire : {Wire(L"11", FBD_CONST, L"2", FBD_CROSS, L"1"),
                                  Wire(L"12", FBD_CROSS, L"1", FBD_OPERATOR, L"3.IN2"),
                                  Wire(L"13", FBD_OPERATOR, L"3.OUT", FBD_BLOCK, L"9.IN"),
                                  Wire(L"14", FBD_BLOCK, L"9.Q", FBD_VARIABLE, L"4")}) {
    wire->route = {{7, 8}, {9, 10}};
    network->AddNetworkObject(wire);
  }
  network->AddNetworkObject(Cross(L"1", {L"11", L"12", nullptr, nullptr}));
  // Must come after the last object is added: wires and pins name each other by identifier and pin
  // name, so 3.IN1 can be found only once operator 3 and its pin exist.
  EXPECT_TRUE(network->ResolveReferences());
  return network;
}

std::unique_ptr<CPlcFBDNetwork> FullLDNetwork() {
  auto network = LadderRung();
  EXPECT_TRUE(network->ResolveReferences());
  return network;
}

}  // namespace

TEST(PlcFBDText, RoundTripOfEveryObjectKind) {
  for (bool ladder : {false, true}) {
    SCOPED_TRACE(ladder ? "LD" : "FBD");
    CPlcFBDCode body;
    // The list holds raw pointers, so release() hands the network over; keeping the unique_ptr as
    // well would give it two owners.
    body.networks.AddTail((ladder ? FullLDNetwork() : FullFBDNetwork()).release());
    const CString first = body.Serialize(false, ladder);
    CString message;
    std::unique_ptr<CPlcFBDCode> back(ladder ? CPlcFBDCode::DeserializeLD(first, &message)
                                             : CPlcFBDCode::DeserializeFBD(first, &message));
    ASSERT_NE(back, nullptr) << message.str() << "\n" << first.str();
    ASSERT_EQ(back->networks.GetCount(), 1);
    // Writing the read body again must give the same text, which checks reader and writer against
    // each other without comparing fields one by one. A value that the text form leaves out would
    // go unnoticed here, so the XML forms are compared as well.
    EXPECT_EQ(back->Serialize(false, ladder).str(), first.str());
    // The XML form of both describes the same networks.
    EXPECT_EQ(back->Serialize(true, ladder).str(), body.Serialize(true, ladder).str());
  }
}

// What the writer changes so that its reader takes the text back.
TEST(PlcFBDText, MendedCasesReadBack) {
  auto network = EmptyNetwork(false);
  network->AddNetworkObject(Variable(L"1", L"arr[i + 1]", 1, L"10"));
  network->AddNetworkObject(Constant(L"2", L"TOD#12:00:00", nullptr));
  auto* comment = new CPlcFBDComment();
  comment->id = L"3";
  comment->text = L"costs \"5 $\"";
  network->AddNetworkObject(comment);
  // Two pins go in and one comes back: the negated first pin is kept and the second is not
  // written.
  auto* twoPins = Box<CPlcFBDJump>(L"4", L"L1");
  AddInput(*twoPins, L"A", nullptr)->negated = true;
  AddInput(*twoPins, L"B", nullptr);
  network->AddNetworkObject(twoPins);
  network->AddNetworkObject(Box<CPlcFBDReturn>(L"5", L"R"));
  auto* op = Box<CPlcFBDOperator>(L"6", L"NOT");
  AddInput(*op, L"IN", L"10");
  network->AddNetworkObject(op);
  CPlcFBDConnection* wire = Wire(L"10", FBD_VARIABLE, L"1", FBD_OPERATOR, L"6.IN");
  // This wire has coordinates but no route. It is written as 40,50, and the reader makes a route
  // of one point from that.
  wire->x = 40;
  wire->y = 50;
  network->AddNetworkObject(wire);
  EXPECT_TRUE(network->ResolveReferences());
  // A cross whose side names a comment: written unconnected.
  auto* cross = Cross(L"9", {});
  // The cross is put straight into a net after ResolveReferences has run, so that call does not
  // meet a side naming a comment. Reading succeeds because the writer puts * for that side.
  cross->pins[0].connection = L"3";
  cross->pins[0].connectedKind = FBD_COMMENT;
  network->connectionNetworks.GetHead()->crosses.AddTail(cross);

  CPlcFBDCode body;
  body.networks.AddTail(network.release());
  const CString text = body.Serialize(false, false);
  CString message;
  std::unique_ptr<CPlcFBDCode> back(CPlcFBDCode::DeserializeFBD(text, &message));
  ASSERT_NE(back, nullptr) << message.str() << "\n" << text.str();
  CPlcFBDNetwork* again = back->networks.GetHead();
  EXPECT_EQ(again->variables.GetHead()->text, CString(L"arr[i+1]"));
  EXPECT_EQ(again->constants.GetHead()->text, CString(L"TOD#12:00:00"));
  // The quotes are gone for good, and the blank added after the final $ is now part of the text.
  EXPECT_EQ(static_cast<CPlcFBDComment*>(again->comments.GetHead())->text, CString(L"costs 5 $ "));
  // Jumps and returns share the operators list, in the order they were added: the jump is 0, the
  // return 1 and NOT 2. The return was built without a pin and comes back with one, from the free
  // pin the writer puts out.
  ASSERT_EQ(again->operators.GetCount(), 3);
  ASSERT_EQ(again->operators.GetAt(0)->inputPins.GetCount(), 1);
  EXPECT_TRUE(again->operators.GetAt(0)->inputPins.GetHead()->negated);
  EXPECT_EQ(again->operators.GetAt(1)->inputPins.GetCount(), 1);
  const CPlcFBDConnection* readWire = FirstWire(again);
  ASSERT_NE(readWire, nullptr);
  EXPECT_EQ(readWire->x, 40);
  EXPECT_EQ(readWire->y, 50);
  ASSERT_EQ(readWire->route.size(), 1u);
  // The test does not resolve anything on the read body, so a linked pin here shows that reading
  // has already tied names to objects.
  EXPECT_NE(again->operators.GetAt(2)->inputPins.GetHead()->linkedPin, nullptr);
}

// A pin names an object of some kind; both written forms name the same one,
// also when that is no wire (a body the network check then refuses), and a
// pin whose kind no reader knows is written unconnected, as it reads.
TEST(PlcFBDText, PinsNameTheSameObjectInBothWrittenForms) {
  // One row of the table below. The pin member is a plain function pointer, so its lambdas may not
  // capture anything; it picks the pin from the body read back, not from the first one.
  struct Case {
    const char* what;
    std::wstring body;  // one network, read as FBD
    CPlcFBDPin& (*pin)(CPlcFBDNetwork&);
    FBDObjType kind;
    const wchar_t* connection;
  };
  const std::wstring head = L"$N:1^ 100,100 ";
  // In the first row wire 10 exists. The rows after it name objects that are not in the body, such
  // as K:10 or O:3.OUT, so a name must survive without a target. The last row starts from XML and
  // brings in the kind letter Z, which ends as FBD_NONE.
  const Case cases[] = {
      {"a variable on a wire", head + L"$V:1^ 0,0,I @N A @P C:10 $E $C:10^ 0,0,1,1 @P V:1 * $E $E",
       [](CPlcFBDNetwork& n) -> CPlcFBDPin& { return n.variables.GetHead()->pin; }, FBD_CONNECTION, L"10"},
      {"a variable naming a constant", head + L"$V:1^ 0,0,I @N A @P K:10 $E $E",
       [](CPlcFBDNetwork& n) -> CPlcFBDPin& { return n.variables.GetHead()->pin; }, FBD_CONST, L"10"},
      {"a constant naming a variable", head + L"$K:2^ 0,0 @N 5 @P V:1 $E $E",
       [](CPlcFBDNetwork& n) -> CPlcFBDPin& { return n.constants.GetHead()->pin; }, FBD_VARIABLE, L"1"},
      {"an operator input naming a variable", head + L"$O:3^ 0,0,30 @N NOT @PI IN V:1 @PO OUT * $E $E",
       [](CPlcFBDNetwork& n) -> CPlcFBDPin& { return *n.operators.GetHead()->inputPins.GetHead(); }, FBD_VARIABLE,
       L"1"},
      {"a jump naming an operator's pin", head + L"$J:4^ 0,0 @N L1 @P O:3.OUT $E $E",
       [](CPlcFBDNetwork& n) -> CPlcFBDPin& { return *n.operators.GetHead()->inputPins.GetHead(); }, FBD_OPERATOR,
       L"3.OUT"},
      {"a variable naming a kind no reader knows",
       L"<FBD><network order=\"N:1\"><var id=\"V:1\" type=\"Input\" name=\"A\"><pin>Z:10</pin></var></network></FBD>",
       [](CPlcFBDNetwork& n) -> CPlcFBDPin& { return n.variables.GetHead()->pin; }, FBD_NONE, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CPlcFBDCode> first = ReadFBD(c.body);
    ASSERT_NE(first, nullptr);
    for (bool xml : {false, true}) {
      SCOPED_TRACE(xml ? "XML" : "network text");
      const CString written = first->Serialize(xml, false);
      CString message;
      // The same call reads both forms; it is not told which one it gets.
      std::unique_ptr<CPlcFBDCode> back(CPlcFBDCode::DeserializeFBD(written, &message));
      ASSERT_NE(back, nullptr) << message.str() << "\n" << written.str();
      ASSERT_EQ(back->networks.GetCount(), 1);
      const CPlcFBDPin& pin = c.pin(*back->networks.GetHead());
      EXPECT_EQ(pin.connectedKind, c.kind) << written.str();
      EXPECT_EQ(pin.connection.str(), std::wstring(c.connection)) << written.str();
    }
  }
}

// Sets values that have no place in the network text and checks what they become: the disabled
// flag is cleared, a program block returns as a function block, and a void function returns as not
// void. Use the XML form where such values matter.
TEST(PlcFBDText, WhatTheFormCannotCarry) {
  auto network = EmptyNetwork(false);
  network->SetDisabled(true);
  network->AddNetworkObject(Expression(L"5", L"a + b", nullptr));
  auto* program = Box<CPlcFBDBlock>(L"6", L"PRG");
  program->blockKind = FBDBLOCK_PROGRAM;
  network->AddNetworkObject(program);
  auto* function = Box<CPlcFBDFunction>(L"7", L"F");
  function->isVoid = true;
  network->AddNetworkObject(function);
  CPlcFBDCode body;
  body.networks.AddTail(network.release());
  std::unique_ptr<CPlcFBDCode> back(CPlcFBDCode::DeserializeFBD(body.Serialize(false, false), nullptr));
  ASSERT_NE(back, nullptr);
  CPlcFBDNetwork* again = back->networks.GetHead();
  EXPECT_FALSE(again->GetDisabled());
  EXPECT_EQ(again->expressions.GetCount(), 0);
  // The expression returns as an input variable named ?, so it has moved to another list and its
  // text cannot be recovered.
  ASSERT_EQ(again->variables.GetCount(), 1);
  EXPECT_EQ(again->variables.GetHead()->text, CString(L"?"));
  EXPECT_EQ(again->variables.GetHead()->pin.direction, 1);
  EXPECT_EQ(again->blocks.GetHead()->blockKind, FBDBLOCK_FB);
  EXPECT_FALSE(again->functions.GetHead()->isVoid);
}

TEST(PlcFBDCode, BothFormsThroughDeserializeAndSerialize) {
  CPlcFBDCode empty;
  // The second argument picks the root element, even for a body without networks.
  EXPECT_EQ(empty.Serialize(true, true), CString(L"<LD/>"));
  EXPECT_EQ(empty.Serialize(true, false), CString(L"<FBD/>"));
  EXPECT_EQ(empty.Serialize(false, false), CString(L""));

  CPlcFBDCode body;
  body.networks.AddTail(FullFBDNetwork().release());
  const CString xml = body.Serialize(true, false);
  // A marker value: if loading the XML wrote to the message, even just to clear it, the check
  // below would fail.
  CString message = L"untouched";
  std::unique_ptr<CPlcFBDCode> fromXML(CPlcFBDCode::DeserializeLD(xml, &message));
  ASSERT_NE(fromXML, nullptr);
  // The XML root, not the net type, decides the network class.
  EXPECT_EQ(dynamic_cast<CPlcLDNetwork*>(fromXML->networks.GetHead()), nullptr);
  EXPECT_EQ(message, CString(L"untouched"));

  // XML that does not load falls through to the legacy reader.
  EXPECT_EQ(CPlcFBDCode::DeserializeFBD(L"<FBD><network></FBD>", &message), nullptr);
  EXPECT_NE(message.Find(L"Parser error"), -1);

  CPlcFBDCode upper;
  upper.networks.AddTail(FullFBDNetwork().release());
  // The flag makes no difference to the network text of this diagram: both bodies end up with the
  // same upper-case names, for example arr[i+1].x as ARR[I+1].X.
  upper.MakeUpper(true);
  CPlcFBDCode lower;
  lower.networks.AddTail(FullFBDNetwork().release());
  lower.MakeUpper(false);
  EXPECT_EQ(upper.Serialize(false, false), lower.Serialize(false, false));
  EXPECT_NE(upper.Serialize(false, false).Find(L"ARR[I+1].X"), -1);
}

TEST(PlcFBDCode, DumpFramesTheNetworks) {
  const std::string path = ::testing::TempDir() + "fbd_code_dump.txt";
  // Widens the path character by character, which is correct only for plain ASCII paths.
  const std::wstring wpath(path.begin(), path.end());
  CPlcFBDCode body;
  body.networks.AddTail(EmptyNetwork(false).release());
  body.Dump(wpath.c_str());
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  const std::string text = content.str();
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // opening frame.
  EXPECT_EQ(text.rfind("\n\n***** FBD CODE DUMPING *****\n\n", 0), 0u);
  const std::string end = "\n\n***** FBD CODE END DUMP *****\n\n";
  // Needed before the next line: with a shorter text the unsigned subtraction would wrap and
  // substr would throw.
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
  EXPECT_NE(text.find("Object type: Network"), std::string::npos);
  std::remove(path.c_str());
  // The dump state is static and outlives this body. It is reset here so that the last check sees
  // just the effect of the failed dump.
  CPlcFBDDump::Reset();

  // A file that cannot be created: nothing happens.
  body.Dump(L"/nonexistent-dir/x/dump.txt");
  EXPECT_FALSE(CPlcFBDDump::IsOpen());
}
