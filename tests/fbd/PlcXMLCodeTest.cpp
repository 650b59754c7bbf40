// The XML body form of FBD and LD units: what the writer emits, what the
// reader builds, the round trip, and text the reader must survive.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "FBDTestSupport.h"
#include "fbd/PlcFBDCode.h"
#include "fbd/PlcXMLCode.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"

using namespace fbdtest;

namespace {

// The "network" element (or elements) that the network writes, as text.
std::wstring NetworkXML(CPlcFBDNetwork& network) {
  // A scratch root is needed because XMLSerialize appends the network's element to a parent. The
  // document must stay alive until the text has been taken from it.
  CXMLDocument document;
  CXMLElement root = document.appendChild(L"FBD");
  network.XMLSerialize(root);
  // The opening tag `<FBD>` takes 5 characters and the closing `</FBD>` takes 6, so the cut starts
  // at 5 and drops 11 in total. This relies on the network having written something, because a
  // childless root is written in the short form, as `<LD/>` is below. Renaming the root means
  // changing both numbers.
  std::wstring text = root.GetXML(false).str();
  // Without the root's own tags.
  text = text.substr(5, text.size() - 11);
  return text;
}

// Works like NetworkXML for a single object. The root `<n>` takes 3 characters and `</n>` takes 4,
// hence the 3 and the 7. The object must write at least one element for this arithmetic to hold.
std::wstring ObjectXML(CPlcFBDObject& object) {
  CXMLDocument document;
  CXMLElement root = document.appendChild(L"n");
  object.XMLSerialize(root);
  std::wstring text = root.GetXML(false).str();
  return text.substr(3, text.size() - 7);
}

// ParseXMLGraphCode returns a raw pointer that the caller owns, and null when the text is refused.
// Wrapping it at once lets a test leave early through an ASSERT without leaking the body.
std::unique_ptr<CPlcFBDCode> Read(const std::wstring& text) {
  return std::unique_ptr<CPlcFBDCode>(CPlcXMLCode().ParseXMLGraphCode(CString(text.c_str()), false));
}

// A body of one network holding the given objects.
std::unique_ptr<CPlcFBDCode> ReadNetwork(const std::wstring& objects, const wchar_t* root = L"FBD") {
  // The root name decides what kind of networks the reader builds: "FBD" gives FBD networks and
  // "LD" gives ladder networks. The objects are pasted in unescaped, so callers must pass finished
  // XML.
  std::wstring text = L"<";
  text += root;
  text += L"><network order=\"N:1\">" + objects + L"</network></";
  text += root;
  text += L">";
  return Read(text);
}

// A refused body gives null here too, so one ASSERT on the result covers both the parse and the
// network. The pointer belongs to the body and must not outlive it.
CPlcFBDNetwork* FirstNetwork(const std::unique_ptr<CPlcFBDCode>& code) {
  return code ? code->networks.GetHead() : nullptr;
}

// The first wire of the network, grouped into a net or not.
const CPlcFBDConnection* FirstWire(CPlcFBDNetwork* network) {
  // Resolving may move a wire out of the network's own list into a group in connectionNetworks, so
  // both places are searched. The loose wires come first, then the first group that isn't empty.
  if (network == nullptr) return nullptr;
  if (!network->connections.IsEmpty()) return network->connections.GetHead();
  for (const CPlcFBDConnectionNetwork* net : network->connectionNetworks)
    if (!net->connections.IsEmpty()) return net->connections.GetHead();
  return nullptr;
}

// Turns a route into text such as "(10,20)(30,20)", so that the number of points, their order and
// their values are compared in one string. An empty route gives an empty string.
std::wstring Route(const CPlcFBDConnection& wire) {
  std::wstring text;
  for (const FBDRoutePoint& point : wire.route)
    text += L"(" + std::to_wstring(point.x) + L"," + std::to_wstring(point.y) + L")";
  return text;
}

// Joins the pin ids in list order, as in "IN1,IN2,EN". The order matters to the callers, which use
// it to show where the reader puts the EN and ENO pins.
std::wstring PinNames(const CPlcFBDPinList& pins) {
  std::wstring names;
  for (const CPlcFBDPin* pin : pins) {
    if (!names.empty()) names += L",";
    names += pin->id.str();
  }
  return names;
}

}  // namespace

// ---------------------------------------------------------------------------
// writer

TEST(PlcFBDXMLWriter, NetworkAttributesInTheirFBDAndLDOrders) {
  // The two kinds differ in more than their extra attributes. FBD writes disabled and
  // disableCondition and puts error before width, while LD leaves those two out and puts error
  // after height. The text is compared exactly, so a change of order fails here.
  auto fbd = EmptyNetwork(false);
  EXPECT_EQ(NetworkXML(*fbd),
            L"<network order=\"N:1\" disabled=\"false\" disableCondition=\"\" error=\"false\" width=\"100\" "
            L"height=\"50\"/>");
  auto ld = EmptyNetwork(true);
  EXPECT_EQ(NetworkXML(*ld), L"<network order=\"N:1\" width=\"100\" height=\"50\" error=\"false\"/>");

  // The error attribute is the inverse of ok, so ok = false becomes error="true". The label comes
  // last and appears only once it has been set; the texts above have no label attribute at all.
  fbd->label = L"L";
  fbd->ok = false;
  fbd->SetDisabled(true);
  fbd->SetDisableIfNotDefString(L"SIM");
  EXPECT_EQ(NetworkXML(*fbd),
            L"<network order=\"N:1\" disabled=\"true\" disableCondition=\"SIM\" error=\"true\" width=\"100\" "
            L"height=\"50\" label=\"L\"/>");
  ld->label = L"L";
  EXPECT_EQ(NetworkXML(*ld), L"<network order=\"N:1\" width=\"100\" height=\"50\" error=\"false\" label=\"L\"/>");

  // A body without networks still gives a root element, in the short form. The reader accepts such
  // a bare root as a body with no networks.
  CPlcFBDCode empty;
  EXPECT_EQ(empty.InternalXMLSerialize(L"LD"), CString(L"<LD/>"));
}

TEST(PlcFBDXMLWriter, ValueBoxesAndComments) {
  // The third argument is the pin direction, where 1 is written as type "Input" and 2 as "Output".
  // The last is the wire id, which gets the prefix "C:" in the text. A null wire leaves an empty
  // pin element.
  std::unique_ptr<CPlcFBDVariable> read(Variable(L"2", L"A", 1, L"5"));
  read->x = 10;
  read->y = 20;
  EXPECT_EQ(ObjectXML(*read),
            L"<var id=\"V:2\" error=\"false\" type=\"Input\" name=\"A\" x=\"10\" y=\"20\"><pin>C:5</pin></var>");
  std::unique_ptr<CPlcFBDVariable> written(Variable(L"3", L"B", 2, nullptr));
  written->ok = false;
  EXPECT_EQ(ObjectXML(*written),
            L"<var id=\"V:3\" error=\"true\" type=\"Output\" name=\"B\" x=\"0\" y=\"0\"><pin/></var>");

  // The comparison is with escaped text: the "<" inside the constant becomes "&lt;", while the
  // single quotes stay as they are. Constants and expressions carry no type attribute.
  std::unique_ptr<CPlcFBDConst> constant(Constant(L"4", L"'a<b'", L"6"));
  EXPECT_EQ(ObjectXML(*constant),
            L"<const id=\"K:4\" error=\"false\" name=\"'a&lt;b'\" x=\"0\" y=\"0\"><pin>C:6</pin></const>");
  std::unique_ptr<CPlcFBDExpression> expression(Expression(L"5", L"a+b", nullptr));
  EXPECT_EQ(ObjectXML(*expression), L"<expr id=\"X:5\" error=\"false\" name=\"a+b\" x=\"0\" y=\"0\"><pin/></expr>");

  // Writing a comment drops its double quotes and also changes the object, so the text held in
  // memory is shorter after the call. Code that needs the quoted text must copy it before
  // serializing.
  CPlcFBDComment comment;
  comment.id = L"9";
  comment.ok = true;
  comment.text = L"say \"hi\"";
  EXPECT_EQ(ObjectXML(comment), L"<comment id=\"CO:9\" error=\"false\" x=\"0\" y=\"0\">say hi</comment>");
  EXPECT_EQ(comment.text, CString(L"say hi"));
}

TEST(PlcFBDXMLWriter, RoutesAsSegmentsAndTheirRoundTrip) {
  // The text read back has its own column because it can differ from the route written. A single
  // point (7,8) becomes a segment from that point to itself, which the reader turns into two equal
  // points.
  struct Case {
    std::vector<FBDRoutePoint> route;
    std::wstring segments;
    std::wstring readBack;
  };
  // A route of n points, for n of two or more, gives n - 1 segments. Only the first carries a
  // start, since each later one begins where the previous one ended: four points give three
  // segments, with xStart and yStart on the first alone.
  const Case cases[] = {
      {{}, L"", L""},
      {{{7, 8}}, L"<segment xStart=\"7\" yStart=\"8\" xEnd=\"7\" yEnd=\"8\"/>", L"(7,8)(7,8)"},
      {{{10, 20}, {30, 20}}, L"<segment xStart=\"10\" yStart=\"20\" xEnd=\"30\" yEnd=\"20\"/>", L"(10,20)(30,20)"},
      {{{10, 20}, {30, 20}, {30, 50}, {65535, 65531}},
       L"<segment xStart=\"10\" yStart=\"20\" xEnd=\"30\" yEnd=\"20\"/><segment xEnd=\"30\" yEnd=\"50\"/>"
       L"<segment xEnd=\"65535\" yEnd=\"65531\"/>",
       L"(10,20)(30,20)(30,50)(65535,65531)"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CPlcFBDConnection> wire(Wire(L"5", FBD_VARIABLE, L"2", FBD_BLOCK, L"3.IN"));
    // The writer takes the error attribute from ok, and the expected text has error="false".
    wire->ok = true;
    wire->route = c.route;
    const std::wstring text = ObjectXML(*wire);
    EXPECT_EQ(text, L"<conn id=\"C:5\" error=\"false\">" + c.segments +
                        L"<startPin>V:2</startPin><endPin>FB:3.IN</endPin></conn>");
    // The wire's ends name V:2 and FB:3.IN, which don't exist in this network. That doesn't make
    // the reader drop the wire or its route.
    auto code = ReadNetwork(text);
    ASSERT_NE(FirstNetwork(code), nullptr);
    // An unresolved wire stays in the network's list; the reader built it.
    const CPlcFBDConnection* back = FirstWire(FirstNetwork(code));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Route(*back), c.readBack);
    // The wire's own x and y come from the first segment's start. With an empty route there is no
    // such point to compare with.
    if (!c.route.empty()) {
      EXPECT_EQ(back->x, c.route[0].x);
      EXPECT_EQ(back->y, c.route[0].y);
    }
  }
}

TEST(PlcFBDXMLWriter, WireEndsAndCrossSides) {
  // Both ends come out empty, for different reasons: the start has no kind, and the end has the
  // kind FBD_BLOCK but the name "$in", which is not written as a reference.
  std::unique_ptr<CPlcFBDConnection> wire(Wire(L"5", FBD_NONE, L"", FBD_BLOCK, L"$in"));
  EXPECT_EQ(ObjectXML(*wire), L"<conn id=\"C:5\" error=\"true\"><startPin/><endPin/></conn>");

  // The pins are indexed top, bottom, left, right, but the elements are written top, bottom,
  // right, left. A side names its wire only if its linkedPin is set, so pins[1] holds "2" and
  // still gives an empty bottom element.
  std::unique_ptr<CPlcFBDCross> cross(Cross(L"4", {L"1", L"2", L"3", L"6"}));
  CPlcFBDPin other;
  cross->pins[0].linkedPin = &other;  // top
  cross->pins[2].linkedPin = &other;  // left
  EXPECT_EQ(ObjectXML(*cross),
            L"<cross id=\"I:4\" error=\"true\" x=\"0\" y=\"0\"><top>C:1</top><bottom/><right/><left>C:3</left></cross>");
}

TEST(PlcFBDXMLWriter, BoxesWithTheirPins) {
  // EN and ENO are put first on purpose. The writer keeps them in place and gives them element
  // names of their own, while the reader appends them after the ordinary pins, so the order
  // changes on the way back.
  std::unique_ptr<CPlcFBDOperator> op(Box<CPlcFBDOperator>(L"3", L"ADD"));
  op->width = 40;
  AddInput(*op, L"EN");
  AddInput(*op, L"IN1", L"1")->negated = true;
  AddInput(*op, L"IN2", L"2");
  AddOutput(*op, L"ENO");
  AddOutput(*op, L"OUT", L"3");
  const std::wstring opText = ObjectXML(*op);
  EXPECT_EQ(opText,
            L"<op id=\"O:3\" error=\"false\" name=\"ADD\" x=\"0\" y=\"0\" width=\"40\">"
            L"<inputPinEn name=\"EN\" negated=\"false\"/><inputPin name=\"IN1\" negated=\"true\">C:1</inputPin>"
            L"<inputPin name=\"IN2\" negated=\"false\">C:2</inputPin><outputPinEno name=\"ENO\" negated=\"false\"/>"
            L"<outputPin name=\"OUT\" negated=\"false\">C:3</outputPin></op>");
  // The text just checked is fed to the reader, so both directions are tested on the same bytes.
  // The negated flag must still be on IN1, now at index 0 because EN has moved behind it.
  auto code = ReadNetwork(opText);
  ASSERT_NE(FirstNetwork(code), nullptr);
  const CPlcFBDOperator* back = FirstNetwork(code)->operators.GetHead();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(PinNames(back->inputPins), L"IN1,IN2,EN");
  EXPECT_EQ(PinNames(back->outputPins), L"OUT,ENO");
  EXPECT_TRUE(back->inputPins.GetAt(0)->negated);

  std::unique_ptr<CPlcFBDFunction> function(Box<CPlcFBDFunction>(L"4", L"SEL"));
  function->isVoid = true;
  // The picture size is written as a pair that depends on the width. With width 0 the height of 40
  // is left out as well; once the width is 30, both attributes appear.
  function->imageWidth = 0;
  function->imageHeight = 40;
  EXPECT_EQ(ObjectXML(*function),
            L"<fun void=\"true\" id=\"F:4\" error=\"false\" name=\"SEL\" x=\"0\" y=\"0\" width=\"0\"/>");
  function->imageWidth = 30;
  EXPECT_EQ(ObjectXML(*function), L"<fun void=\"true\" id=\"F:4\" error=\"false\" name=\"SEL\" x=\"0\" y=\"0\" "
                                  L"width=\"0\" imgwidth=\"30\" imgheight=\"40\"/>");

  std::unique_ptr<CPlcFBDBlock> program(Box<CPlcFBDBlock>(L"5", L"P"));
  // The block kind chooses the element name, here "program" instead of "funBlock". The id prefix
  // stays "FB:" for both, so a reference to a block doesn't tell which kind it is.
  program->blockKind = FBDBLOCK_PROGRAM;
  EXPECT_EQ(ObjectXML(*program), L"<program id=\"FB:5\" error=\"false\" name=\"P\" x=\"0\" y=\"0\" width=\"0\"/>");

  std::unique_ptr<CPlcFBDMethod> method(Box<CPlcFBDMethod>(L"6", L"FB.M"));
  method->instanceName = L"I";
  EXPECT_EQ(ObjectXML(*method), L"<method void=\"false\" id=\"M:6\" error=\"false\" name=\"FB.M\" instance=\"I\" "
                                L"x=\"0\" y=\"0\" width=\"0\"/>");

  // The writer puts out both jump pins, without their names. The reader keeps only the first pin
  // of a jump, so the second one exists in the text but not in a body read from it.
  std::unique_ptr<CPlcFBDJump> jump(Box<CPlcFBDJump>(L"7", L"L1"));
  AddInput(*jump, L"IN", L"8")->negated = true;
  AddInput(*jump, L"IN2", L"9");
  EXPECT_EQ(ObjectXML(*jump), L"<jump id=\"J:7\" name=\"L1\" error=\"false\" x=\"0\" y=\"0\">"
                              L"<pin negated=\"true\">C:8</pin><pin negated=\"false\">C:9</pin></jump>");
  std::unique_ptr<CPlcFBDReturn> ret(Box<CPlcFBDReturn>(L"8", L"RET"));
  EXPECT_EQ(ObjectXML(*ret), L"<return id=\"R:8\" name=\"RET\" error=\"false\" x=\"0\" y=\"0\"/>");
}

TEST(PlcFBDXMLWriter, ABlockOfUnknownKindWritesNothing) {
  auto network = EmptyNetwork(false);
  CPlcFBDBlock* odd = Box<CPlcFBDBlock>(L"5", L"X");
  // The value 7 stands outside the kinds the writer knows. The block must be skipped and reported
  // once, and the variable added after it must still be written.
  odd->blockKind = static_cast<FBDBlockType>(7);
  network->AddNetworkObject(odd);
  network->AddNetworkObject(Variable(L"1", L"A", 1, nullptr));
  // The capture has to exist before the network is written, because it is what collects the
  // program error raised on the way.
  ProgramErrorCapture capture;
  const std::wstring text = NetworkXML(*network);
  EXPECT_EQ(capture.Records().size(), 1u);
  EXPECT_EQ(text.find(L"funBlock"), std::wstring::npos);
  EXPECT_EQ(text.find(L"program"), std::wstring::npos);
  EXPECT_NE(text.find(L"<var id=\"V:1\""), std::wstring::npos);
}

TEST(PlcFBDXMLWriter, LadderObjects) {
  // Kind 9 is written as "Set", yet the reader turns "Set" into kind 5, so the number itself need
  // not survive a round trip. A coil's pins also carry no negated attribute, although the input
  // pin is negated here.
  std::unique_ptr<CPlcLDCoil> coil(LadderElement<CPlcLDCoil>(L"2", L"Q", L"1", nullptr));
  coil->coilKind = 9;
  coil->inputPin.negated = true;
  EXPECT_EQ(ObjectXML(*coil), L"<coil id=\"CL:2\" name=\"Q\" error=\"false\" x=\"0\" y=\"0\" type=\"Set\">"
                              L"<pin name=\"I\">C:1</pin><pin name=\"O\"/></coil>");
  // Unlike a coil, a contact writes the negated flag on both of its pins, so a negated input can
  // be read back.
  std::unique_ptr<CPlcLDContact> contact(LadderElement<CPlcLDContact>(L"3", L"X", L"1", L"2"));
  contact->contactKind = 1;
  contact->inputPin.negated = true;
  EXPECT_EQ(ObjectXML(*contact), L"<contact id=\"CN:3\" name=\"X\" error=\"false\" x=\"0\" y=\"0\" type=\"Closed\">"
                                 L"<pin name=\"I\" negated=\"true\">C:1</pin>"
                                 L"<pin name=\"O\" negated=\"false\">C:2</pin></contact>");
  // A rail has no x and y attributes; its x goes out as pos. Each pin is preceded by its own
  // pinPos element with the pin's y, so the two must stay in step. A pin without a wire still gets
  // both elements.
  CPlcLDPowerRail rail;
  rail.id = L"1";
  rail.x = 5;
  rail.railKind = 2;
  AddPin(rail.pins, &rail, L"P1", 1, L"7")->y = 30;
  AddPin(rail.pins, &rail, L"P2", 1, nullptr)->y = 60;
  EXPECT_EQ(ObjectXML(rail), L"<powerRail id=\"PR:1\" error=\"true\" pos=\"5\" type=\"Input\">"
                             L"<pinPos yPos=\"30\"/><pin name=\"P1\" negated=\"false\">C:7</pin>"
                             L"<pinPos yPos=\"60\"/><pin name=\"P2\" negated=\"false\"/></powerRail>");
}

// ---------------------------------------------------------------------------
// reader

TEST(PlcXMLCode, ReaderCases) {
  // The check receives a body that is already known not to be null. An ASSERT inside it leaves
  // only that lambda, so the remaining cases still run.
  struct Case {
    const char* what;
    std::wstring text;
    std::function<void(CPlcFBDCode*)> check;  // null: the body must be null
  };
  const Case cases[] = {
      {"not XML", L"FBD", nullptr},
      {"not well-formed", L"<FBD><network></FBD>", nullptr},
      {"bare root", L"<FBD/>", [](CPlcFBDCode* code) { EXPECT_EQ(code->networks.GetCount(), 0); }},
      {"lower-case root is LD", L"<fbd><network order=\"N:2\" disabled=\"true\" disableCondition=\"C\"/></fbd>",
       [](CPlcFBDCode* code) {
         // The root name is compared with its case, so "fbd" doesn't count as FBD and gives a
         // ladder network. Ladder networks ignore disabled and disableCondition, which is why both
         // come back at their defaults.
         CPlcFBDNetwork* network = code->networks.GetHead();
         ASSERT_NE(dynamic_cast<CPlcLDNetwork*>(network), nullptr);
         EXPECT_EQ(network->id, CString(L"2"));
         EXPECT_FALSE(network->GetDisabled());
         EXPECT_EQ(network->GetDisableIfNotDefString(), CString(L""));
       }},
      {"FBD network attributes",
       L"<FBD><network order=\"N:3\" disabled=\"YES\" disableCondition=\"SIM\" error=\"0\" width=\"12px\" "
       L"height=\"-4\" label=\"L\"/><network order=\"7\" error=\"True\"/></FBD>",
       [](CPlcFBDCode* code) {
         // The ids "N:3" and "7" show that the prefix is optional. "YES" counts as true whatever
         // its case, a number is read up to the first character that doesn't fit ("12px" gives
         // 12), and a missing width gives 0.
         ASSERT_EQ(code->networks.GetCount(), 2);
         CPlcFBDNetwork* network = code->networks.GetAt(0);
         EXPECT_EQ(dynamic_cast<CPlcLDNetwork*>(network), nullptr);
         EXPECT_EQ(network->id, CString(L"3"));
         EXPECT_TRUE(network->GetDisabled());
         EXPECT_EQ(network->GetDisableIfNotDefString(), CString(L"SIM"));
         EXPECT_EQ(network->width, 12);
         EXPECT_EQ(network->height, -4);
         EXPECT_EQ(network->label, CString(L"L"));
         CPlcFBDNetwork* second = code->networks.GetAt(1);
         EXPECT_EQ(second->id, CString(L"7"));
         EXPECT_EQ(second->width, 0);
       }},
      {"var without type", L"<FBD><network><var id=\"V:7\" name=\"A\" error=\"YES\"/><var id=\"7\"/></network></FBD>",
       [](CPlcFBDCode* code) {
         // A variable without a type gets direction 2, the value that is written as "Output". The
         // pin must point back to its variable, and a missing error attribute means ok.
         CPlcFBDNetwork* network = code->networks.GetHead();
         ASSERT_EQ(network->variables.GetCount(), 2);
         CPlcFBDVariable* variable = network->variables.GetAt(0);
         EXPECT_EQ(variable->id, CString(L"7"));
         EXPECT_EQ(variable->text, CString(L"A"));
         EXPECT_EQ(variable->pin.direction, 2);
         EXPECT_EQ(variable->pin.owner, variable);
         EXPECT_FALSE(variable->ok);
         EXPECT_EQ(network->variables.GetAt(1)->id, CString(L"7"));
         EXPECT_TRUE(network->variables.GetAt(1)->ok);
       }},
      {"void is true only for true",
       L"<FBD><network><fun void=\"1\" id=\"F:1\"/><fun void=\"TRUE\" id=\"F:2\"/></network></FBD>",
       [](CPlcFBDCode* code) {
         // This flag is stricter than the others: "1" leaves it false, although "1" counts as true
         // for disabled and negated. Case doesn't matter.
         CPlcFBDNetwork* network = code->networks.GetHead();
         ASSERT_EQ(network->functions.GetCount(), 2);
         EXPECT_FALSE(network->functions.GetAt(0)->isVoid);
         EXPECT_TRUE(network->functions.GetAt(1)->isVoid);
       }},
      {"segments",
       L"<FBD><network><conn id=\"C:1\"><segment xStart=\"10\" yStart=\"20\" xEnd=\"30\" yEnd=\"20\"/>"
       L"<segment xStart=\"99\" yStart=\"99\" xEnd=\" +30\" yEnd=\"50\"/></conn></network></FBD>",
       [](CPlcFBDCode* code) {
         // The second segment's start of (99,99) is ignored, because only the first segment may
         // supply one. Each segment then adds its end, giving three points from two segments.
         // Leading blanks and a plus sign are accepted, so " +30" is 30.
         const CPlcFBDConnection* wire = FirstWire(code->networks.GetHead());
         ASSERT_NE(wire, nullptr);
         EXPECT_EQ(wire->x, 10);
         EXPECT_EQ(wire->y, 20);
         EXPECT_EQ(Route(*wire), L"(10,20)(30,20)(30,50)");
         EXPECT_EQ(wire->startPin.owner, wire);
         EXPECT_EQ(wire->endPin.owner, wire);
       }},
      {"empty xEnd", L"<FBD><network><conn id=\"C:1\"><segment xEnd=\"\" yEnd=\"1\"/></conn></network></FBD>", nullptr},
      {"xEnd of letters", L"<FBD><network><conn id=\"C:1\"><segment xEnd=\"ab\" yEnd=\"1\"/></conn></network></FBD>",
       nullptr},
      {"missing yEnd", L"<FBD><network><conn id=\"C:1\"><segment xEnd=\"1\"/></conn></network></FBD>", nullptr},
      {"xEnd beyond 32 bits",
       L"<FBD><network><conn id=\"C:1\"><segment xEnd=\"4294967296\" yEnd=\"1\"/></conn></network></FBD>", nullptr},
      {"xEnd cut to 16 bits",
       L"<FBD><network><conn id=\"C:1\"><segment xStart=\"70000\" xEnd=\"70000\" yEnd=\"-5\"/></conn></network></FBD>",
       [](CPlcFBDCode* code) {
         // Route coordinates keep 16 bits: 70000 - 65536 = 4464, and -5 becomes 65536 - 5 = 65531.
         // The missing yStart counts as 0. The wire's own x is wider and keeps the full 70000.
         const CPlcFBDConnection* wire = FirstWire(code->networks.GetHead());
         ASSERT_NE(wire, nullptr);
         EXPECT_EQ(wire->x, 70000);
         EXPECT_EQ(Route(*wire), L"(4464,0)(4464,65531)");
       }},
      // An LD body, whose pins keep the names of missing wires.
      {"jumps, returns, operators in groups",
       L"<LD><network><op id=\"O:1\"/><return id=\"R:2\"/><jump id=\"J:3\"/><op id=\"O:4\"/><jump id=\"J:5\">"
       L"<pin negated=\"1\">C:9</pin><pin>C:10</pin></jump></network></LD>",
       [](CPlcFBDCode* code) {
         // All three element kinds end up in one operators list, collected by kind and not by
         // place in the text: jumps 3 and 5, then return 2, then operators 1 and 4. Code that
         // indexes this list depends on that order.
         CPlcFBDNetwork* network = code->networks.GetHead();
         std::wstring ids;
         for (const CPlcFBDOperator* op : network->operators) ids += op->id.str() + L" ";
         EXPECT_EQ(ids, L"3 5 2 1 4 ");
         // Jump 3 has no pin element and still gets one input pin, with an owner and no wire. Jump
         // 5 has two pin elements, of which the first one, C:9, is kept.
         const CPlcFBDOperator* jump = network->operators.GetAt(0);
         ASSERT_EQ(jump->inputPins.GetCount(), 1);
         EXPECT_EQ(jump->inputPins.GetHead()->connection, CString(L""));
         EXPECT_EQ(jump->inputPins.GetHead()->direction, 2);
         EXPECT_EQ(jump->inputPins.GetHead()->owner, jump);
         const CPlcFBDOperator* second = network->operators.GetAt(1);
         ASSERT_EQ(second->inputPins.GetCount(), 1);
         EXPECT_EQ(second->inputPins.GetHead()->connection, CString(L"9"));
         EXPECT_TRUE(second->inputPins.GetHead()->negated);
       }},
      {"op pins", L"<FBD><network><op id=\"O:1\" width=\"65537\"><inputPinEn name=\"X\"/><inputPin name=\"A\"/>"
                  L"<inputPin name=\"B\"/><outputPinEno/><outputPin name=\"Q\"/></op></network></FBD>",
       [](CPlcFBDCode* code) {
         // The width is cut to 16 bits, so 65537 becomes 1. The EN pin gets its fixed name even
         // though the text calls it "X", and ENO gets one although the text gives none.
         const CPlcFBDOperator* op = code->networks.GetHead()->operators.GetHead();
         EXPECT_EQ(op->width, 1);
         EXPECT_EQ(PinNames(op->inputPins), L"A,B,EN");
         EXPECT_EQ(PinNames(op->outputPins), L"Q,ENO");
         for (const CPlcFBDPin* pin : op->inputPins) {
           EXPECT_EQ(pin->owner, op);
           EXPECT_EQ(pin->direction, 2);
         }
         for (const CPlcFBDPin* pin : op->outputPins) EXPECT_EQ(pin->direction, 1);
       }},
      {"blocks: funBlock then program, picture sizes",
       L"<FBD><network><program id=\"FB:1\" name=\"P\"/><funBlock id=\"FB:2\" name=\"TON\" imgwidth=\"30\"/>"
       L"</network></FBD>",
       [](CPlcFBDCode* code) {
         // Function blocks are read before programs, so FB:2 comes first although the text starts
         // with the program. A picture height that isn't given reads as 0, without affecting the
         // width.
         CPlcFBDNetwork* network = code->networks.GetHead();
         ASSERT_EQ(network->blocks.GetCount(), 2);
         EXPECT_EQ(network->blocks.GetAt(0)->id, CString(L"2"));
         EXPECT_EQ(network->blocks.GetAt(0)->blockKind, FBDBLOCK_FB);
         EXPECT_EQ(network->blocks.GetAt(0)->imageWidth, 30);
         EXPECT_EQ(network->blocks.GetAt(0)->imageHeight, 0);
         EXPECT_EQ(network->blocks.GetAt(1)->blockKind, FBDBLOCK_PROGRAM);
       }},
      {"ladder objects in an LD body",
       L"<LD><network><powerRail id=\"PR:1\" pos=\"3\" type=\"Input\"><pinPos yPos=\"30\"/><pin name=\"A\" "
       L"negated=\"true\">C:1</pin><pinPos yPos=\"60\"/><pin name=\"B\">C:2</pin></powerRail>"
       L"<coil id=\"CL:2\" name=\"Q\" type=\"Set\"><pin name=\"i\">C:1</pin><pin name=\"Q\">C:3</pin></coil>"
       L"<contact id=\"CN:3\" type=\"Bogus\"><pin name=\"I\" negated=\"yes\">C:2</pin></contact>"
       L"<powerRail id=\"PR:4\"/><expr id=\"X:1\"/></network></LD>",
       [](CPlcFBDCode* code) {
         // The rail's text has two pins and one is kept, the first, with the y of the first
         // pinPos. An input rail has kind 2 and a pin of direction 1. The second rail has no type
         // and no pins, and gets kind 1 and one pin of direction 2.
         auto* network = dynamic_cast<CPlcLDNetwork*>(code->networks.GetHead());
         ASSERT_NE(network, nullptr);
         EXPECT_EQ(network->expressions.GetCount(), 0);
         ASSERT_EQ(network->powerRails.GetCount(), 2);
         const CPlcLDPowerRail* rail = network->powerRails.GetAt(0);
         EXPECT_EQ(rail->x, 3);
         EXPECT_EQ(rail->railKind, 2);
         ASSERT_EQ(rail->pins.GetCount(), 1);
         EXPECT_EQ(rail->pins.GetHead()->id, CString(L"A"));
         EXPECT_EQ(rail->pins.GetHead()->y, 30);
         EXPECT_EQ(rail->pins.GetHead()->direction, 1);
         EXPECT_TRUE(rail->pins.GetHead()->negated);
         EXPECT_EQ(rail->pins.GetHead()->owner, rail);
         const CPlcLDPowerRail* right = network->powerRails.GetAt(1);
         EXPECT_EQ(right->railKind, 1);
         EXPECT_EQ(right->pins.GetHead()->direction, 2);
         // The input pin is recognised by the exact name "I", so the lower-case "i" leaves it
         // without a wire. The pin named "Q" becomes the output pin and keeps that name as its id.
         const CPlcLDCoil* coil = network->coils.GetHead();
         EXPECT_EQ(coil->coilKind, 5);
         EXPECT_EQ(coil->inputPin.connection, CString(L""));
         EXPECT_EQ(coil->inputPin.owner, coil);
         EXPECT_EQ(coil->outputPin.connection, CString(L"3"));
         EXPECT_EQ(coil->outputPin.id, CString(L"Q"));
         // An unknown type falls back to kind 0 instead of failing the body. The output pin has no
         // element in the text, but its owner must be set all the same.
         const CPlcLDContact* contact = network->contacts.GetHead();
         EXPECT_EQ(contact->contactKind, 0);
         EXPECT_TRUE(contact->inputPin.negated);
         EXPECT_EQ(contact->outputPin.owner, contact);
       }},
      {"ladder objects in an FBD body are dropped",
       L"<FBD><network><coil id=\"CL:1\"/><contact id=\"CN:1\"/><powerRail id=\"PR:1\"/><expr id=\"X:1\" "
       L"name=\"a+b\"/></network></FBD>",
       [](CPlcFBDCode* code) {
         // The three ladder elements leave no trace, not even among the comments, where a ladder
         // coil in an FBD network is kept in memory. The expression next to them is still read.
         CPlcFBDNetwork* network = code->networks.GetHead();
         EXPECT_EQ(network->comments.GetCount(), 0);
         ASSERT_EQ(network->expressions.GetCount(), 1);
         EXPECT_EQ(network->expressions.GetHead()->text, CString(L"a+b"));
         EXPECT_EQ(network->expressions.GetHead()->pin.direction, 1);
       }},
      {"comment text and unknown elements",
       L"<FBD><network><comment id=\"CO:1\" x=\"1e3\" y=\"-7\">a &amp; b</comment><unknown/></network></FBD>",
       [](CPlcFBDCode* code) {
         // Object positions follow the same number rule as widths: "1e3" stops at the "e" and
         // gives 1. The entity in the text is decoded, and the unknown element is passed over
         // without spoiling the body.
         const auto* comment = dynamic_cast<CPlcFBDComment*>(code->networks.GetHead()->comments.GetHead());
         ASSERT_NE(comment, nullptr);
         EXPECT_EQ(comment->text, CString(L"a & b"));
         EXPECT_EQ(comment->x, 1);
         EXPECT_EQ(comment->y, -7);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto code = Read(c.text);
    if (!c.check) {
      EXPECT_EQ(code, nullptr);
      continue;
    }
    ASSERT_NE(code, nullptr);
    c.check(code.get());
  }
}

TEST(PlcXMLCode, NetworkHeadsBeforeTheyAreJudged) {
  // The head parsers are called directly, so ok shows just what the error attribute said. Both
  // read the same element, which makes the difference plain: the FBD form takes disabled="1" and
  // the LD form ignores it.
  CXMLDocument document;
  ASSERT_TRUE(document.loadXML(L"<network order=\"N:4\" error=\"True\" disabled=\"1\" width=\"3\"/>"));
  CPlcXMLCode reader;
  std::unique_ptr<CPlcFBDNetwork> fbd(reader.ParseXMLFBDNetworkCode(document.getDocumentElement()));
  EXPECT_EQ(fbd->id, CString(L"4"));
  EXPECT_FALSE(fbd->ok);
  EXPECT_TRUE(fbd->GetDisabled());
  EXPECT_EQ(fbd->width, 3);
  EXPECT_EQ(fbd->label, CString(L""));
  std::unique_ptr<CPlcLDNetwork> ld(reader.ParseXMLLDNetworkCode(document.getDocumentElement()));
  EXPECT_FALSE(ld->ok);
  EXPECT_FALSE(ld->GetDisabled());
  EXPECT_EQ(ld->kind, FBD_LD_NETWORK);
}

TEST(PlcXMLCode, CrossSidesAreReadIntoTheirPins) {
  CXMLDocument document;
  ASSERT_TRUE(document.loadXML(
      L"<network><cross id=\"I:1\" x=\"4\"><left>C:4</left><top>5</top><top>C:9</top><right/></cross></network>"));
  CPlcFBDNetwork network;
  // Calling this step alone shows the pins as read, before references are resolved. Of the two top
  // elements the first one counts. The kind comes from the prefix, so "C:4" refers to a wire,
  // while "5" keeps its text but has no kind.
  CPlcXMLCode().ParseXMLCrosses(document.getDocumentElement(), &network);
  ASSERT_EQ(network.crosses.GetCount(), 1);
  const CPlcFBDCross* cross = network.crosses.GetHead();
  EXPECT_EQ(cross->id, CString(L"1"));
  EXPECT_EQ(cross->x, 4);
  EXPECT_EQ(cross->pins[2].connection, CString(L"4"));
  EXPECT_EQ(cross->pins[2].connectedKind, FBD_CONNECTION);
  EXPECT_EQ(cross->pins[0].connection, CString(L"5"));
  EXPECT_EQ(cross->pins[0].connectedKind, FBD_NONE);
  EXPECT_EQ(cross->pins[3].connection, CString(L""));
  for (const CPlcFBDPin& pin : cross->pins) EXPECT_EQ(pin.owner, cross);
}

TEST(PlcXMLCode, ParseFindObjTypeByPrefix) {
  // The part before the colon must match a whole prefix, with its case: "CO:1" isn't taken for a
  // "C:" wire, and "fb:1" is nothing. Without a colon, as in "C", there is no prefix to match.
  // "N:" marks networks, which aren't objects, so it gives FBD_NONE.
  CPlcXMLCode reader;
  const struct {
    const wchar_t* text;
    FBDObjType kind;
  } cases[] = {{L"FB:1.Q", FBD_BLOCK}, {L"M:1", FBD_METHOD},     {L"F:1", FBD_FUNCTION}, {L"V:1", FBD_VARIABLE},
               {L"X:1", FBD_EXPRESSION}, {L"K:1", FBD_CONST},    {L"I:1", FBD_CROSS},    {L"C:1", FBD_CONNECTION},
               {L"O:1", FBD_OPERATOR}, {L"R:1", FBD_RETURN},     {L"J:1", FBD_JUMP},     {L"CO:1", FBD_COMMENT},
               {L"PR:1", FBD_POWER_RAIL}, {L"CN:5.O", FBD_CONTACT}, {L"CL:1", FBD_COIL}, {L"N:1", FBD_NONE},
               {L"fb:1", FBD_NONE},    {L":1", FBD_NONE},         {L"C", FBD_NONE},       {L"", FBD_NONE}};
  for (const auto& c : cases) EXPECT_EQ(reader.ParseFindObjType(c.text), c.kind) << CString(c.text).str();
}

// ---------------------------------------------------------------------------
// round trip

namespace {

// Every object kind of an FBD network, wired and resolved: V1 -> ADD.IN1,
// K2 -> ADD.IN2 through cross I1, ADD.OUT -> FB3.IN, FB3.Q -> V4, X5 -> F6,
// M7, P8, a jump and a return (filed before the operator, as the reader
// files them), a comment.
std::unique_ptr<CPlcFBDNetwork> FullFBDNetwork() {
  // The round trip compares whole texts, so the objects must be added in the order the reader
  // would file them. That means jump and return before the operator, EN and ENO last in their
  // boxes, and the function block before the program.
  auto network = EmptyNetwork(false);
  network->label = L"START";
  network->SetDisableIfNotDefString(L"SIM");
  network->AddNetworkObject(Variable(L"1", L"A", 1, L"10"));
  network->AddNetworkObject(Constant(L"2", L"16#FF", L"11"));
  network->AddNetworkObject(Variable(L"4", L"B", 2, L"14"));
  network->AddNetworkObject(Expression(L"5", L"a + b", L"15"));
  auto* jump = Box<CPlcFBDJump>(L"20", L"L1");
  AddInput(*jump, L"IN", nullptr)->negated = true;
  network->AddNetworkObject(jump);
  auto* ret = Box<CPlcFBDReturn>(L"21", L"RET");
  AddInput(*ret, L"IN", nullptr);
  network->AddNetworkObject(ret);
  auto* op = Box<CPlcFBDOperator>(L"3", L"ADD");
  AddInput(*op, L"IN1", L"10");
  AddInput(*op, L"IN2", L"12")->negated = true;
  AddInput(*op, L"EN");
  AddOutput(*op, L"OUT", L"13");
  AddOutput(*op, L"ENO");
  op->x = 100;
  // A negative y is used on purpose: box positions are signed and come back as -20, while a route
  // coordinate would wrap around to 16 bits.
  op->y = -20;
  op->width = 50;
  network->AddNetworkObject(op);
  auto* block = Box<CPlcFBDBlock>(L"9", L"TON");
  AddInput(*block, L"IN", L"13");
  AddOutput(*block, L"Q", L"14");
  block->imageWidth = 20;
  block->imageHeight = 30;
  network->AddNetworkObject(block);
  auto* program = Box<CPlcFBDBlock>(L"8", L"PRG");
  program->blockKind = FBDBLOCK_PROGRAM;
  network->AddNetworkObject(program);
  auto* function = Box<CPlcFBDFunction>(L"6", L"ABS");
  function->isVoid = true;
  AddInput(*function, L"IN", L"15");
  network->AddNetworkObject(function);
  auto* method = Box<CPlcFBDMethod>(L"7", L"FB.M");
  method->instanceName = L"inst";
  network->AddNetworkObject(method);
  auto* comment = new CPlcFBDComment();
  comment->id = L"30";
  comment->text = L"note <1>";
  comment->x = 3;
  network->AddNetworkObject(comment);
  CPlcFBDConnection* wire = Wire(L"10", FBD_VARIABLE, L"1", FBD_OPERATOR, L"3.IN1");
  wire->route = {{1, 2}, {3, 4}, {5, 6}};
  network->AddNetworkObject(wire);
  network->AddNetworkObject(Wire(L"11", FBD_CONST, L"2", FBD_CROSS, L"1"));
  network->AddNetworkObject(Wire(L"12", FBD_CROSS, L"1", FBD_OPERATOR, L"3.IN2"));
  network->AddNetworkObject(Wire(L"13", FBD_OPERATOR, L"3.OUT", FBD_BLOCK, L"9.IN"));
  network->AddNetworkObject(Wire(L"14", FBD_BLOCK, L"9.Q", FBD_VARIABLE, L"4"));
  network->AddNetworkObject(Wire(L"15", FBD_EXPRESSION, L"5", FBD_FUNCTION, L"6.IN"));
  // The cross has the same id "1" as the first variable. That is allowed because references carry
  // the kind as a prefix, "I:1" against "V:1". Wires 11 and 12 take the top and bottom sides, and
  // the other two stay free.
  network->AddNetworkObject(Cross(L"1", {L"11", L"12", nullptr, nullptr}));
  // Resolving has to come after the last object is added, since it links pins to wires by their
  // ids. Wires and crosses that were never resolved aren't written, so without this step they
  // would be missing from the text.
  EXPECT_TRUE(network->ResolveReferences());
  return network;
}

// The ladder rung with a variable and a block beside it.
std::unique_ptr<CPlcFBDNetwork> FullLDNetwork() {
  // The cast relies on LadderRung returning a ladder network. References are resolved here after
  // the two additions, so that the new objects are covered as well.
  auto network = LadderRung();
  auto* ld = static_cast<CPlcLDNetwork*>(network.get());
  ld->AddNetworkObject(Variable(L"5", L"V", 1, nullptr));
  auto* block = Box<CPlcFBDBlock>(L"6", L"TON");
  AddInput(*block, L"EN");
  AddOutput(*block, L"ENO");
  ld->AddNetworkObject(block);
  EXPECT_TRUE(ld->ResolveReferences());
  return network;
}

// Counts the linked pins of operators, blocks, function inputs and variables, as a measure to
// compare two networks. In FullFBDNetwork eight such pins name a wire: three on the operator, two
// on the block, one on the function and two on the variables. Crosses, constants and ladder
// objects aren't counted.
int CountLinked(const CPlcFBDNetwork& network) {
  int linked = 0;
  auto count = [&](const CPlcFBDPinList& pins) {
    for (const CPlcFBDPin* pin : pins) linked += pin->linkedPin != nullptr;
  };
  for (const CPlcFBDOperator* box : network.operators) {
    count(box->inputPins);
    count(box->outputPins);
  }
  for (const CPlcFBDBlock* box : network.blocks) {
    count(box->inputPins);
    count(box->outputPins);
  }
  for (const CPlcFBDFunction* box : network.functions) count(box->inputPins);
  for (const CPlcFBDVariable* variable : network.variables) linked += variable->pin.linkedPin != nullptr;
  return linked;
}

}  // namespace

TEST(PlcXMLCode, RoundTripOfEveryObjectKind) {
  CPlcFBDCode body;
  // release() hands the network over to the body's list; the unique_ptr is a temporary and would
  // otherwise delete the network at the end of this statement.
  body.networks.AddTail(FullFBDNetwork().release());
  CPlcFBDCode ladder;
  ladder.networks.AddTail(FullLDNetwork().release());

  // The pairs must have one common type to form a list. They do, because pair deduces a plain
  // pointer from each literal, although "FBD" and "LD" are arrays of different lengths.
  for (auto [code, root] : {std::pair{&body, L"FBD"}, std::pair{&ladder, L"LD"}}) {
    SCOPED_TRACE(CString(root).str());
    const CString first = code->InternalXMLSerialize(root);
    std::unique_ptr<CPlcFBDCode> back(CPlcXMLCode().ParseXMLGraphCode(first, false));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->networks.GetCount(), 1);
    // The EN and ENO pins were last already, so the form describes the
    // re-read body exactly as the original.
    EXPECT_EQ(back->InternalXMLSerialize(root).str(), first.str());
    // Equal text alone wouldn't show that the re-read references were resolved, so the wire
    // groups, the linked pins and the network's ok flag are compared as well.
    CPlcFBDNetwork* original = code->networks.GetHead();
    CPlcFBDNetwork* again = back->networks.GetHead();
    EXPECT_EQ(again->connectionNetworks.GetCount(), original->connectionNetworks.GetCount());
    EXPECT_EQ(CountLinked(*again), CountLinked(*original));
    EXPECT_EQ(again->ok, original->ok);
  }

  CPlcFBDNetwork* network = body.networks.GetHead();
  std::unique_ptr<CPlcFBDCode> back(CPlcXMLCode().ParseXMLGraphCode(body.InternalXMLSerialize(L"FBD"), false));
  ASSERT_NE(back, nullptr);
  CPlcFBDNetwork* again = back->networks.GetHead();
  EXPECT_EQ(again->label, CString(L"START"));
  EXPECT_EQ(again->GetDisableIfNotDefString(), CString(L"SIM"));
  EXPECT_EQ(again->variables.GetCount(), 2);
  EXPECT_EQ(again->expressions.GetHead()->text, CString(L"a + b"));
  // Only the original is asked to work out its signature here. The re-read function must already
  // hold the same one from being read.
  network->functions.GetHead()->CalcAndLoadSignature();
  EXPECT_EQ(again->functions.GetHead()->signature, network->functions.GetHead()->signature);
  EXPECT_TRUE(again->functions.GetHead()->isVoid);
  EXPECT_EQ(again->blocks.GetAt(1)->blockKind, FBDBLOCK_PROGRAM);
  EXPECT_EQ(again->methods.GetHead()->instanceName, CString(L"inst"));
  EXPECT_EQ(static_cast<const CPlcFBDComment*>(again->comments.GetHead())->text, CString(L"note <1>"));
  // Index 2, because the jump and the return come first in the operators list.
  const CPlcFBDOperator* op = again->operators.GetAt(2);
  EXPECT_EQ(op->name, CString(L"ADD"));
  EXPECT_EQ(op->x, 100);
  EXPECT_EQ(op->y, -20);
  EXPECT_EQ(op->width, 50);
  EXPECT_EQ(PinNames(op->inputPins), L"IN1,IN2,EN");
  // A box pin links to a pin of the wire, not to the box at the other end, so the owner found
  // through the link is a connection.
  ASSERT_NE(op->inputPins.GetAt(0)->linkedPin, nullptr);
  EXPECT_EQ(op->inputPins.GetAt(0)->linkedPin->owner->kind, FBD_CONNECTION);
}

TEST(PlcXMLCode, RoundTripKeepsTheSpecifiedLosses) {
  // EN and ENO are placed first and the jump has two pins, so that this body, unlike
  // FullFBDNetwork, can't come back as it was.
  auto network = EmptyNetwork(false);
  auto* op = Box<CPlcFBDOperator>(L"3", L"AND");
  AddInput(*op, L"EN");
  AddInput(*op, L"IN1");
  AddOutput(*op, L"ENO");
  AddOutput(*op, L"OUT");
  network->AddNetworkObject(op);
  auto* jump = Box<CPlcFBDJump>(L"4", L"L");
  AddInput(*jump, L"A");
  AddInput(*jump, L"B");
  network->AddNetworkObject(jump);
  auto* comment = new CPlcFBDComment();
  comment->text = L"\"quoted\"";
  network->AddNetworkObject(comment);
  // A ladder coil in an FBD network is written among the comments, not read.
  network->AddNetworkObject(LadderElement<CPlcLDCoil>(L"5", L"Q", nullptr, nullptr));
  // Never resolved: these wires and crosses are not written.
  network->AddNetworkObject(Wire(L"9", FBD_NONE, L"", FBD_NONE, L""));
  network->AddNetworkObject(Cross(L"8", {}));

  CPlcFBDCode body;
  body.networks.AddTail(network.release());
  const CString text = body.InternalXMLSerialize(L"FBD");
  EXPECT_EQ(text.Find(L"<conn"), -1);
  EXPECT_EQ(text.Find(L"<cross"), -1);
  EXPECT_NE(text.Find(L"<coil"), -1);
  std::unique_ptr<CPlcFBDCode> back(CPlcXMLCode().ParseXMLGraphCode(text, false));
  ASSERT_NE(back, nullptr);
  CPlcFBDNetwork* again = back->networks.GetHead();
  // The operator was added before the jump but is found at index 1, since the reader files jumps
  // first. Its EN and ENO pins have moved to the end.
  const CPlcFBDOperator* andBox = again->operators.GetAt(1);
  EXPECT_EQ(PinNames(andBox->inputPins), L"IN1,EN");
  EXPECT_EQ(PinNames(andBox->outputPins), L"OUT,ENO");
  EXPECT_EQ(again->operators.GetAt(0)->inputPins.GetCount(), 1);
  // The count of one shows that the coil was lost, although its element is in the text. The
  // comment's quotes are gone in the re-read body and in the original too, because writing removed
  // them there.
  ASSERT_EQ(again->comments.GetCount(), 1);
  EXPECT_EQ(static_cast<const CPlcFBDComment*>(again->comments.GetHead())->text, CString(L"quoted"));
  EXPECT_EQ(static_cast<const CPlcFBDComment*>(body.networks.GetHead()->comments.GetHead())->text,
            CString(L"quoted"));

  // An LD network writes no expressions; a coil's negated input comes back plain.
  auto ladder = EmptyNetwork(true);
  // The network accepts the expression in memory; it is the LD writer that leaves it out, so the
  // loss happens before any reading.
  ladder->AddNetworkObject(Expression(L"1", L"a", nullptr));
  auto* coil = LadderElement<CPlcLDCoil>(L"2", L"Q", nullptr, nullptr);
  coil->inputPin.negated = true;
  ladder->AddNetworkObject(coil);
  CPlcFBDCode ldBody;
  ldBody.networks.AddTail(ladder.release());
  const CString ldText = ldBody.InternalXMLSerialize(L"LD");
  EXPECT_EQ(ldText.Find(L"<expr"), -1);
  std::unique_ptr<CPlcFBDCode> ldBack(CPlcXMLCode().ParseXMLGraphCode(ldText, false));
  ASSERT_NE(ldBack, nullptr);
  auto* ldAgain = static_cast<CPlcLDNetwork*>(ldBack->networks.GetHead());
  EXPECT_FALSE(ldAgain->coils.GetHead()->inputPin.negated);
}

// ---------------------------------------------------------------------------
// hostile text

TEST(PlcXMLCode, HostileTextGivesNullOrABody) {
  CPlcFBDCode body;
  body.networks.AddTail(FullFBDNetwork().release());
  const std::wstring text = body.InternalXMLSerialize(L"FBD").str();
  // Every truncation of a real body.
  for (std::size_t length = 0; length < text.size(); length += 7) {
    auto code = Read(text.substr(0, length));
    if (code) {
      EXPECT_LE(code->networks.GetCount(), 1);
    }
  }

  EXPECT_EQ(Read(L"<FBD><network><var id=\"V:1\"></network></FBD>"), nullptr);
  // Positions outside 32 bits are held at the limits instead of wrapping or failing. An xEnd
  // beyond 32 bits is treated differently: it makes the whole body null. The lower limit is
  // spelled as a subtraction because 2147483648 doesn't fit in an int.
  auto huge = ReadNetwork(L"<var id=\"V:1\" x=\"1000000000000\" y=\"-1000000000000\"/>");
  ASSERT_NE(FirstNetwork(huge), nullptr);
  EXPECT_EQ(FirstNetwork(huge)->variables.GetHead()->x, 2147483647);
  EXPECT_EQ(FirstNetwork(huge)->variables.GetHead()->y, -2147483647 - 1);
  // A failed route after other objects were built: nothing is returned.
  EXPECT_EQ(ReadNetwork(L"<var id=\"V:1\"/><op id=\"O:1\"><inputPin name=\"A\"/></op><conn id=\"C:1\">"
                        L"<segment xEnd=\"x1\" yEnd=\"1\"/></conn>"),
            nullptr);

  // Nesting 5000 levels deep tests for exhausted recursion. The XML parser may refuse such depth,
  // so a null body passes, but a body that is built must have its one network.
  std::wstring deep = L"<FBD><network><var id=\"V:1\">";
  for (int i = 0; i < 5000; ++i) deep += L"<pin>";
  for (int i = 0; i < 5000; ++i) deep += L"</pin>";
  deep += L"</var></network></FBD>";
  auto nested = Read(deep);
  if (nested) {
    EXPECT_EQ(nested->networks.GetCount(), 1);
  }
}
