// The XML form of LD2 bodies: document, attributes, value forms, the
// version warning, the reader's errors and the round trip.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LD2TestSupport.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "ld2/PlcLD2Objects.h"
#include "platform/Dictionary.h"
#include "platform/Support.h"

using namespace ld2test;

namespace {

// Compared as a whole below, so any change to the wording or the blank line has to be made here as
// well.
const wchar_t* const kWarning =
    L"WARNING: this LD schema has been saved with a newer version of the IDE.\n\nYou may expect some errors.";

// A failed read is reported with EXPECT, because gtest's fatal assertions can be used only in
// functions that return void. The caller then gets whatever text there is and fails on it in turn.
CString Fixture(const char* name) {
  CString text;
  const CString path(std::string(RK_TEST_DATA_DIR) + "/ld2/" + name);
  EXPECT_TRUE(CFileManager::ReadFullFile(path.GetString(), text)) << name;
  return text;
}

// A body text with one network holding one assignment, the given input
// markup and output markup.
CString Body(const wchar_t* input, const wchar_t* outputs = L"", const wchar_t* version = L"1") {
  // The arguments go into the markup unescaped, so they must be well-formed pieces of XML. An
  // empty input or outputs argument still leaves its enclosing element in place.
  CString text;
  text.Format(L"<LD2 version=\"%s\"><network id=\"1\"><assignment fromTmpVar=\"\"><input>%s</input>"
              L"<outputs>%s</outputs></assignment></network></LD2>",
              version, input, outputs);
  return text;
}

CPlcLD2Assignment* FirstAssignment(const CPlcLD2Code& code, int network = 0) {
  auto* net = static_cast<CPlcLD2Network*>(code.networks.GetAt(network));
  return net == nullptr ? nullptr : static_cast<CPlcLD2Assignment*>(net->assignments.GetHead());
}

CPlcLD2Object* InputRoot(const CPlcLD2Code& code) {
  // Callers cast the result to the class they put into the markup without checking it, so the
  // expected element has to be the first child of the first assignment's input.
  CPlcLD2Assignment* assignment = FirstAssignment(code);
  return assignment == nullptr ? nullptr : assignment->input.GetHead();
}

// Records the message boxes shown while it lives.
struct MessageBoxRecorder {
  struct Box {
    std::wstring text;
    UINT type;
  };
  std::vector<Box> boxes;
  MessageBoxCallback previous;
  // The callback captures this, so it has to be gone before the object is. The destructor puts the
  // former callback back, even when an assertion leaves the test early.
  MessageBoxRecorder() {
    previous = SetMessageBoxCallback([this](const CString& text, const CString&, UINT type) {
      boxes.push_back({text.str(), type});
      return IDOK;
    });
  }
  ~MessageBoxRecorder() { SetMessageBoxCallback(previous); }
};

// A body with one network and one assignment whose input is obj, written out.
CString WriteWithInput(CPlcLD2Object* obj) {
  // Callers pass an object made with new and use nothing but the returned text afterwards. The
  // object hangs in a body that is local to this function.
  CPlcLD2Code code;
  auto* network = new CPlcLD2Network();
  network->id = L"1";
  code.networks.AddTail(network);
  auto* assignment = Add(network->assignments, network, new CPlcLD2Assignment());
  Add(assignment->input, assignment, obj);
  return code.XMLSerialize();
}

}  // namespace

TEST(LD2XML, EmptyBody) {
  CPlcLD2Code code;
  const CString text = code.XMLSerialize();
  // A body without networks is written as a self-closing root that still has its version, and
  // reading it back adds nothing.
  EXPECT_EQ(text, L"<LD2 version=\"1\"/>");
  CPlcLD2Code read;
  EXPECT_TRUE(read.XMLDeserialize(text));
  EXPECT_TRUE(read.networks.IsEmpty());
}

TEST(LD2XML, WriterOrderAndForms) {
  CPlcLD2Code code;
  auto* network = new CPlcLD2Network();
  network->id = L"4";
  network->label = L"top";
  // The value lies above 2147483647, the largest signed 32-bit number, so a writer that treats
  // nextID as signed would print something negative.
  network->nextID = 4000000000u;
  network->comment = L"c";
  network->SetDisabled(true);
  network->SetDisableIfNotDefString(L"SIM");
  code.networks.AddTail(network);
  auto* assignment = Add(network->assignments, network, new CPlcLD2Assignment());
  CPlcLD2Contact* contact = Add(assignment->input, assignment, Contact(L"5", L"a"));
  contact->type = LD2_CONTACT_CLOSED;
  auto* block = Add(assignment->outputs, assignment, new CPlcLD2Block());
  block->id = L"6";
  block->name = L"TON";
  block->instance = L"t1";
  block->SetComment(L"d");
  CPlcLD2Pin* pin = Add(block->inputs, block, NewPin(L"IN", TYVAR_BOOL, 2));
  pin->neg = true;
  auto* jump = Add(assignment->outputs, assignment, new CPlcLD2Jump());
  jump->id = L"7";
  jump->name = L"end";
  // The whole text is compared, which fixes the order of the attributes as well as their forms.
  // Empty lists are still written, as in the block's outputs, and neg is written even when false.
  // The comment attribute appears on the block, which was given one, and not on the contact.
  EXPECT_EQ(code.XMLSerialize(),
            L"<LD2 version=\"1\"><network label=\"top\" id=\"4\" nextID=\"4000000000\" comment=\"c\" "
            L"disabled=\"true\" disableCondition=\"SIM\"><assignment fromTmpVar=\"\"><input>"
            L"<contact name=\"a\" type=\"Closed\" id=\"5\"/></input><outputs>"
            L"<funcBlock name=\"TON\" id=\"6\" instance=\"t1\" comment=\"d\"><inputs>"
            L"<pin name=\"IN\" neg=\"true\" type=\"BOOL\"/></inputs><outputs/></funcBlock>"
            L"<jump name=\"end\" id=\"7\" neg=\"false\"/></outputs></assignment></network></LD2>");
}

TEST(LD2XML, EmptyInputReadsBackEmpty) {
  CPlcLD2Code code;
  ASSERT_TRUE(code.XMLDeserialize(Body(L"", L"<coil name=\"q\" id=\"2\"/>")));
  CPlcLD2Assignment* assignment = FirstAssignment(code);
  ASSERT_NE(assignment, nullptr);
  // An empty input element leaves the list empty instead of holding a null entry, and it is
  // written out again as an empty element.
  EXPECT_TRUE(assignment->input.IsEmpty());
  EXPECT_EQ(assignment->outputs.GetCount(), 1);
  EXPECT_NE(code.XMLSerialize().Find(L"<input/>"), -1);
}

TEST(LD2XML, BooleanForms) {
  struct Case {
    const wchar_t* text;
    bool value;
  };
  // The words true and yes count in any of the letter cases tried here, and so does the digit 1.
  // Other texts, even on or 2, read as false without an error.
  for (const Case& c : {Case{L"true", true}, Case{L"Yes", true}, Case{L"TRUE", true}, Case{L"1", true},
                        Case{L"false", false}, Case{L"on", false}, Case{L"", false}, Case{L"2", false}}) {
    CString text;
    text.Format(L"<LD2><network disabled=\"%s\"/></LD2>", c.text);
    CPlcLD2Code code;
    ASSERT_TRUE(code.XMLDeserialize(text));
    EXPECT_EQ(static_cast<CPlcLD2Network*>(code.networks.GetHead())->disabled, c.value) << c.text;
  }
  CPlcLD2Code code;
  // A missing attribute gives false, just as an empty one does.
  ASSERT_TRUE(code.XMLDeserialize(L"<LD2><network/></LD2>"));
  EXPECT_FALSE(static_cast<CPlcLD2Network*>(code.networks.GetHead())->disabled);
}

TEST(LD2XML, NextIdReadsUnsignedAndSaturates) {
  struct Case {
    const wchar_t* text;
    std::uint32_t value;
  };
  // 4294967295 is the largest unsigned 32-bit value. One more must stop there, since wrapping
  // round to 0 would make ids start over. A negative number or plain text gives 0, and 12x is read
  // up to its first character that is no digit, giving 12.
  for (const Case& c : {Case{L"123", 123u}, Case{L"4294967295", 4294967295u}, Case{L"4294967296", 4294967295u},
                        Case{L"99999999999999999999", 4294967295u}, Case{L"", 0u}, Case{L"abc", 0u},
                        Case{L"-5", 0u}, Case{L"12x", 12u}}) {
    CString text;
    text.Format(L"<LD2><network nextID=\"%s\"/></LD2>", c.text);
    CPlcLD2Code code;
    ASSERT_TRUE(code.XMLDeserialize(text));
    EXPECT_EQ(static_cast<CPlcLD2Network*>(code.networks.GetHead())->nextID, c.value) << c.text;
  }
}

TEST(LD2XML, OutputLineWinsOverAConnectedObject) {
  auto* block = new CPlcLD2Block();
  CPlcLD2Pin* pin = Add(block->outputs, block, NewPin(L"Q", TYVAR_BOOL, 1));
  // Both ways of using an output are set at once, which the XML form has no place for. The writer
  // keeps the line marker and drops the connected coil, so after reading back the pin has no
  // object.
  pin->outputLine = true;
  pin->ConnectObj(Coil(L"3", L"q"));
  const CString text = WriteWithInput(block);
  EXPECT_NE(text.Find(L"<pin name=\"Q\" neg=\"false\" type=\"BOOL\"><outputLine/></pin>"), -1) << text.GetString();
  EXPECT_EQ(text.Find(L"coil"), -1);
  CPlcLD2Code code;
  ASSERT_TRUE(code.XMLDeserialize(text));
  auto* read = static_cast<CPlcLD2Block*>(InputRoot(code));
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(Pin(read->outputs, 0)->outputLine);
  EXPECT_EQ(Pin(read->outputs, 0)->connected, nullptr);
  // The file holds no direction; the reader derives it from the list the pin stands in, 1 for
  // outputs.
  EXPECT_EQ(Pin(read->outputs, 0)->direction, 1);
}

TEST(LD2XML, ContactTypes) {
  struct Case {
    int type;
    const wchar_t* text;
    int readBack;
  };
  // Types 0 to 5 have a name each. Numbers outside that range, here 7 and -1, are written as Set,
  // so they come back as 5 and not as what they were.
  for (const Case& c : {Case{0, L"Normal", 0}, Case{1, L"Closed", 1}, Case{2, L"Positive", 2},
                        Case{3, L"Negative", 3}, Case{4, L"Reset", 4}, Case{5, L"Set", 5}, Case{7, L"Set", 5},
                        Case{-1, L"Set", 5}}) {
    CPlcLD2Contact* contact = Contact(L"2", L"a");
    contact->type = c.type;
    const CString text = WriteWithInput(contact);
    EXPECT_NE(text.Find(CString(L"type=\"") + c.text + L"\""), -1) << c.type;
    CPlcLD2Code code;
    ASSERT_TRUE(code.XMLDeserialize(text));
    EXPECT_EQ(static_cast<CPlcLD2Contact*>(InputRoot(code))->type, c.readBack) << c.type;
  }
  // Case matters; a text that names no type leaves the type alone.
  for (const wchar_t* text : {L"set", L"Rising", L""}) {
    CString body;
    body.Format(L"<coil name=\"q\" type=\"%s\" id=\"2\"/>", text);
    CPlcLD2Code code;
    ASSERT_TRUE(code.XMLDeserialize(Body(body)));
    EXPECT_EQ(static_cast<CPlcLD2Coil*>(InputRoot(code))->type, LD2_CONTACT_NORMAL) << text;
  }
}

TEST(LD2XML, PinTypeNames) {
  struct Case {
    TYVAR type;
    const wchar_t* text;
    TYVAR readBack;
  };
  // DERIVED and REFERENCE have no type name in the XML, so they are written as an empty text and
  // come back as UNDEF. This loss is expected; the remaining rows survive the round trip
  // unchanged.
  for (const Case& c : {Case{TYVAR_BOOL, L"BOOL", TYVAR_BOOL}, Case{TYVAR_DERIVED, L"", TYVAR_UNDEF},
                        Case{TYVAR_DATE_AND_TIME, L"DATE_AND_TIME", TYVAR_DATE_AND_TIME},
                        Case{TYVAR_ANY_DATE, L"ANY_DATE", TYVAR_ANY_DATE}, Case{TYVAR_UNDEF, L"UNDEF", TYVAR_UNDEF},
                        Case{TYVAR_REFERENCE, L"", TYVAR_UNDEF}}) {
    auto* block = new CPlcLD2Block();
    Add(block->inputs, block, NewPin(L"P", c.type, 2));
    const CString text = WriteWithInput(block);
    // The search text includes the end of the tag, so it also shows that type is the last
    // attribute and that an unconnected pin has no children.
    EXPECT_NE(text.Find(CString(L"type=\"") + c.text + L"\"/>"), -1) << c.type << " " << text.GetString();
    CPlcLD2Code code;
    ASSERT_TRUE(code.XMLDeserialize(text));
    EXPECT_EQ(Pin(static_cast<CPlcLD2Block*>(InputRoot(code))->inputs, 0)->dataType, c.readBack) << c.type;
  }
  // The reader takes any letter case and the short forms.
  for (const Case& c : {Case{TYVAR_NONE, L"time", TYVAR_TIME}, Case{TYVAR_NONE, L"T", TYVAR_TIME},
                        Case{TYVAR_NONE, L"tod", TYVAR_TIME_OF_DAY}, Case{TYVAR_NONE, L"MyStruct", TYVAR_UNDEF}}) {
    CString body;
    body.Format(L"<function name=\"F\"><inputs><pin name=\"P\" type=\"%s\"/></inputs></function>", c.text);
    CPlcLD2Code code;
    ASSERT_TRUE(code.XMLDeserialize(Body(body)));
    EXPECT_EQ(Pin(static_cast<CPlcLD2Function*>(InputRoot(code))->inputs, 0)->dataType, c.readBack) << c.text;
  }
}

TEST(LD2XML, InOutFromTheNameSuffix) {
  struct Case {
    const wchar_t* name;
    bool inOut;
  };
  // The suffix must stand at the very end and in small letters: X$int contains $in but does not
  // end with it. All these pins are outputs, and $in still marks them, so the list a pin stands in
  // plays no part.
  for (const Case& c : {Case{L"IN$in", true}, Case{L"OUT$out", true}, Case{L"X$IN", false}, Case{L"X$OUT", false},
                        Case{L"$in", true}, Case{L"IN", false}, Case{L"X$int", false}}) {
    CString body;
    body.Format(L"<function name=\"F\"><outputs><pin name=\"%s\"/></outputs></function>", c.name);
    CPlcLD2Code code;
    ASSERT_TRUE(code.XMLDeserialize(Body(body)));
    EXPECT_EQ(Pin(static_cast<CPlcLD2Function*>(InputRoot(code))->outputs, 0)->inOut, c.inOut) << c.name;
  }
}

TEST(LD2XML, NewerVersionWarnsOnceAndReadsOn) {
  MessageBoxRecorder recorder;
  CPlcLD2Code code;
  ASSERT_TRUE(code.XMLDeserialize(Body(L"<contact name=\"a\" id=\"2\"/>", L"", L"2")));
  // The count is asserted first, because the next two lines index the vector.
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text, kWarning);
  EXPECT_EQ(recorder.boxes[0].type, MB_ICONEXCLAMATION | MB_OK);
  ASSERT_NE(InputRoot(code), nullptr);
  EXPECT_EQ(InputRoot(code)->objType, FBD_CONTACT);

  // A version that is equal, lower, empty or no number at all gives no warning, and neither does a
  // missing attribute. The count of 1 at the end covers these five reads together.
  for (const wchar_t* version : {L"1", L"0", L"", L"x"}) {
    CPlcLD2Code other;
    ASSERT_TRUE(other.XMLDeserialize(Body(L"", L"", version)));
  }
  CPlcLD2Code missing;
  ASSERT_TRUE(missing.XMLDeserialize(L"<LD2><network/></LD2>"));
  EXPECT_EQ(recorder.boxes.size(), 1u);
}

TEST(LD2XML, NonXMLTextLeavesTheBodyUnchanged) {
  CPlcLD2Code code;
  ASSERT_TRUE(code.XMLDeserialize(Body(L"")));
  ASSERT_EQ(code.networks.GetCount(), 1);
  // The third text is cut off in the middle of a network. It is refused before anything is added,
  // so the one network read earlier stays the sole entry.
  for (const wchar_t* text : {L"", L"$N 1 ^ 10 10", L"<LD2><network>", L"not xml at all"}) {
    EXPECT_FALSE(code.XMLDeserialize(text)) << text;
    EXPECT_EQ(code.networks.GetCount(), 1) << text;
  }
  EXPECT_FALSE(code.XMLDeserialize(nullptr));
}

TEST(LD2XML, ReadingAppendsAndLinksTheBody) {
  CPlcLD2Code code;
  ASSERT_TRUE(code.XMLDeserialize(Body(L"")));
  // Reading does not clear the body first. A caller that wants to replace the contents has to
  // start from an empty CPlcLD2Code, or the networks add up as they do here.
  ASSERT_TRUE(code.XMLDeserialize(L"<other><network id=\"9\"/></other>"));  // any root name
  ASSERT_EQ(code.networks.GetCount(), 2);
  auto* second = static_cast<CPlcLD2Network*>(code.networks.GetAt(1));
  EXPECT_EQ(second->id, L"9");
  EXPECT_EQ(second->code, &code);
  // A network is linked to its body through code and has no parent object, whereas an assignment
  // has its network as parent. Code that walks up the parents therefore ends at the network.
  EXPECT_EQ(second->parent, nullptr);
  CPlcLD2Assignment* assignment = FirstAssignment(code);
  EXPECT_EQ(assignment->parent, code.networks.GetHead());
}

TEST(LD2XML, UnknownElementStopsTheRead) {
  const CString text =
      L"<LD2 version=\"1\"><network id=\"1\"><assignment><input><contact name=\"a\" id=\"2\"/></input></assignment>"
      L"</network><network id=\"2\"><assignment><input><or><contact name=\"b\" id=\"3\"/><Contact name=\"c\"/>"
      L"</or></input></assignment></network><network id=\"3\"/></LD2>";
  CPlcLD2Code code;
  try {
    code.XMLDeserialize(text);
    ADD_FAILURE() << "no exception";
  } catch (CLD2Exception* e) {
    EXPECT_EQ(e->text, L"Contact");
    EXPECT_STREQ(e->what(), "Invalid child object in XML");
    delete e;
  }
  // The network read before stays; the one being read is gone (ASan: freed).
  ASSERT_EQ(code.networks.GetCount(), 1);
  EXPECT_EQ(code.networks.GetHead()->id, L"1");
}

TEST(LD2XML, OnlyPinsStandBelowABoxesPins) {
  for (const wchar_t* place : {L"inputs", L"outputs"}) {
    CString body;
    // The first pin is valid and has an object of its own, so the fault is the contact beside it,
    // not the one below a pin. The place name fills both the opening and the closing tag.
    body.Format(L"<function name=\"F\"><%s><pin name=\"A\"><const name=\"1\"/></pin><contact name=\"x\"/></%s>"
                L"</function>",
                place, place);
    CPlcLD2Code code;
    try {
      code.XMLDeserialize(Body(body));
      ADD_FAILURE() << "no exception";
    } catch (CLD2Exception* e) {
      EXPECT_EQ(e->text, L"contact");
      delete e;
    }
    // The fault is deep inside the box, yet the whole unfinished network goes, so no half-read box
    // can be found in the body.
    EXPECT_TRUE(code.networks.IsEmpty());
  }
}

TEST(LD2XML, ReaderTakesAnyClassWhereAnObjectIsRead) {
  // A coil below an OR is an operand; comments and processing instructions
  // below AND, OR and pins are no objects.
  CPlcLD2Code code;
  ASSERT_TRUE(code.XMLDeserialize(
      Body(L"<or id=\"2\"><!-- note --><coil name=\"q\" id=\"3\"/><?editor x?><and id=\"4\"><!-- c --></and></or>")));
  auto* orNode = static_cast<CPlcLD2Or*>(InputRoot(code));
  ASSERT_NE(orNode, nullptr);
  // Of the four children, the comment and the processing instruction are skipped, leaving the coil
  // and the AND. The reader also accepts an AND without operands; whether a tree makes sense is
  // left to the translation.
  ASSERT_EQ(orNode->operands.GetCount(), 2);
  EXPECT_EQ(orNode->operands.GetAt(0)->objType, FBD_COIL);
  EXPECT_EQ(orNode->operands.GetAt(0)->parent, orNode);
  EXPECT_TRUE(static_cast<CPlcLD2And*>(orNode->operands.GetAt(1))->operands.IsEmpty());
}

TEST(LD2XML, PinKeepsTheLastOfSeveralObjects) {
  CPlcLD2Code code;
  ASSERT_TRUE(code.XMLDeserialize(
      Body(L"<function name=\"F\"><inputs><pin name=\"A\"><const name=\"1\" id=\"5\"/><!-- x -->"
           L"<var name=\"v\" id=\"6\"/><outputLine/><expression name=\"a+b\" id=\"7\"/></pin></inputs></function>")));
  auto* box = static_cast<CPlcLD2Function*>(InputRoot(code));
  CPlcLD2Pin* pin = Pin(box->inputs, 0);
  ASSERT_NE(pin->connected, nullptr);
  // Each object read replaces the one before it, so of the ids 5, 6 and 7 the last remains. The
  // outputLine between them sets its own flag and does not disturb the connected object.
  EXPECT_EQ(pin->connected->id, L"7");
  EXPECT_EQ(pin->connected->parent, pin);
  EXPECT_TRUE(pin->outputLine);
  EXPECT_EQ(pin->direction, 2);
}

TEST(LD2XML, TmpVarDirectionsAndBranches) {
  CPlcLD2Code code;
  ASSERT_TRUE(code.XMLDeserialize(
      L"<LD2><network id=\"1\"><assignment fromTmpVar=\"\"><input><contact name=\"a\" id=\"2\"/></input>"
      L"<outputs><tmpVar id=\"3\"/></outputs></assignment><assignment fromTmpVar=\"3\"><input><tmpVar id=\"3\"/>"
      L"</input><outputs><coil name=\"q\" id=\"4\"/></outputs></assignment></network></LD2>"));
  auto* network = static_cast<CPlcLD2Network*>(code.networks.GetHead());
  auto* main = static_cast<CPlcLD2Assignment*>(network->assignments.GetAt(0));
  auto* branch = static_cast<CPlcLD2Assignment*>(network->assignments.GetAt(1));
  // An empty fromTmpVar is what makes an assignment a main one; any temporary id there makes it a
  // branch.
  EXPECT_TRUE(main->IsMainAssignment());
  EXPECT_FALSE(branch->IsMainAssignment());
  EXPECT_EQ(branch->fromTmpVar, L"3");
  // The element looks the same in both places, so its direction comes from where it stands: 1
  // among the outputs, where the temporary is written, and 2 in an input, where it is read.
  EXPECT_EQ(static_cast<CPlcLD2TmpVar*>(main->outputs.GetHead())->direction, 1);
  EXPECT_EQ(static_cast<CPlcLD2TmpVar*>(branch->input.GetHead())->direction, 2);
}

TEST(LD2XML, FixtureWithEveryClassRoundTrips) {
  CPlcLD2Code code;
  ASSERT_TRUE(code.XMLDeserialize(Fixture("every_class.xml")));
  ASSERT_EQ(code.networks.GetCount(), 2);
  const CString first = code.XMLSerialize();
  CPlcLD2Code again;
  ASSERT_TRUE(again.XMLDeserialize(first));
  // The second writing is compared with the first, not with the fixture, because the reader also
  // accepts short forms that the writer spells out. After one pass the text must no longer change.
  EXPECT_EQ(again.XMLSerialize(), first);

  // A few values as read.
  auto* network = static_cast<CPlcLD2Network*>(code.networks.GetAt(0));
  EXPECT_EQ(network->label, L"start");
  EXPECT_EQ(network->nextID, 40u);
  auto* last = static_cast<CPlcLD2Network*>(code.networks.GetAt(1));
  EXPECT_TRUE(last->GetDisabled());
  EXPECT_EQ(last->GetDisableIfNotDefString(), L"SIMULATION AND NOT TARGET");
  auto* orNode = static_cast<CPlcLD2Or*>(InputRoot(code));
  auto* first_contact = static_cast<CPlcLD2Contact*>(orNode->operands.GetAt(0));
  EXPECT_TRUE(first_contact->hasComment);
  EXPECT_EQ(first_contact->comment, L"first");
  auto* block = static_cast<CPlcLD2Block*>(orNode->operands.GetAt(2));
  EXPECT_EQ(block->instance, L"timer1");
  EXPECT_TRUE(block->hasComment);
  EXPECT_FALSE(block->isProgram);
  EXPECT_EQ(Pin(block->inputs, 1)->dataType, TYVAR_TIME);
  EXPECT_EQ(Pin(block->outputs, 1)->connected->objType, FBD_VARIABLE);

  auto* branch = static_cast<CPlcLD2Assignment*>(network->assignments.GetAt(1));
  auto* function = static_cast<CPlcLD2Function*>(branch->outputs.GetAt(0));
  EXPECT_FALSE(function->IsVoid());  // its output F is the result
  EXPECT_EQ(function->inputs.GetCount(), 42);
  // The first two inputs come before the numbered ones, so P23 is found at index 25.
  EXPECT_EQ(Pin(function->inputs, 2 + 23)->dataType, TYVAR_DATE_AND_TIME);  // written as DT
  EXPECT_NE(first.Find(L"<pin name=\"P23\" neg=\"false\" type=\"DATE_AND_TIME\"/>"), -1);
  auto* method = static_cast<CPlcLD2Method*>(branch->outputs.GetAt(1));
  EXPECT_EQ(method->objType, FBD_METHOD);
  EXPECT_FALSE(method->IsVoid());  // its output Reset is the result
  // The full name joins the instance with the method's own name, which is the form a call needs.
  EXPECT_EQ(method->GetFullMethodName(), L"fb1.Reset");
  auto* program = static_cast<CPlcLD2Block*>(branch->outputs.GetAt(2));
  EXPECT_TRUE(program->isProgram);
  EXPECT_TRUE(program->IsVoid());
  EXPECT_FALSE(program->hasComment);
}

TEST(LD2XML, NetworkSerializeIsItsElementInTheBody) {
  CPlcLD2Code code;
  ASSERT_TRUE(code.XMLDeserialize(Fixture("every_class.xml")));
  CString joined = L"<LD2 version=\"1\">";
  // The networks follow each other without any text between them, so putting their separate texts
  // inside the root must give exactly the whole body's text.
  for (CPlcLD2Object* network : code.networks) joined += static_cast<CPlcLD2Network*>(network)->Serialize();
  joined += L"</LD2>";
  EXPECT_EQ(code.XMLSerialize(), joined);
}

TEST(LD2XML, MethodResultPinByTheMethodsOwnName) {
  struct Case {
    const wchar_t* output;
    bool isVoid;
  };
  // The part after the dot decides: Reset matches as the result pin in either letter case, so the
  // method is not void. The full name FB1.Reset and an unrelated Q do not match, and the method
  // then counts as void.
  for (const Case& c : {Case{L"Reset", false}, Case{L"RESET", false}, Case{L"FB1.Reset", true}, Case{L"Q", true}}) {
    CString body;
    body.Format(L"<method name=\"FB1.Reset\"><outputs><pin name=\"%s\"/></outputs></method>", c.output);
    CPlcLD2Code code;
    ASSERT_TRUE(code.XMLDeserialize(Body(body)));
    EXPECT_EQ(static_cast<CPlcLD2Method*>(InputRoot(code))->IsVoid(), c.isVoid) << c.output;
  }
}

TEST(LD2XML, CommentsKeepEveryCharacter) {
  CPlcLD2Contact* contact = Contact(L"2", L"a");
  // Ampersand, angle brackets and double quotes would break the attribute if they were written as
  // they are. The letter outside ASCII shows that wide characters survive as well.
  contact->SetComment(L"price in $ & <more> \"quoted\" 'x' \u00e4");
  const CString text = WriteWithInput(contact);
  CPlcLD2Code code;
  ASSERT_TRUE(code.XMLDeserialize(text));
  EXPECT_EQ(static_cast<CPlcLD2Contact*>(InputRoot(code))->comment, L"price in $ & <more> \"quoted\" 'x' \u00e4");
}

TEST(LD2XML, SignatureOfABoxReadBackMatchesItsUnit) {
  OptionGuard guard;
  CPlcFunction function;
  function.SetName(L"SCALE");
  function.AccessResultVar().GetType().SetType(L"INT");
  // The pointer is kept so that the variable can be renamed later, after the function has taken it
  // into its list.
  CPlcVar* input = Var(L"IN", CLASSVAR_INPUT, L"INT");
  function.AddVar(input);
  function.AddVar(Var(L"K", CLASSVAR_INPUT, L"INT"));
  function.AddVar(Var(L"OVER", CLASSVAR_OUTPUT, L"BOOL"));
  function.AddVar(Var(L"BUF", CLASSVAR_INOUT, L"INT"));

  // The signature is taken from the box as read back, so it depends on nothing but what the XML
  // keeps. It is compared with the signature of the unit itself to tell whether a stored box still
  // fits its declaration.
  const auto readBack = [](CPlcLD2ExeObject* box) {
    const CString text = WriteWithInput(box);
    CPlcLD2Code code;
    EXPECT_TRUE(code.XMLDeserialize(text));
    return static_cast<CPlcLD2ExeObject*>(InputRoot(code))->GetSignature();
  };
  // With EN and ENO (no BOOL input), which the signature leaves out.
  const std::uint32_t signature = readBack(new CPlcLD2Function(&function, false, false));
  EXPECT_EQ(signature, function.GetGraphicalSignature());
  // The two flags differ from the first box, yet the signature must be equal; otherwise a box
  // would look outdated merely because of how its enable pins are shown.
  EXPECT_EQ(readBack(new CPlcLD2Function(&function, true, true)), signature);

  // Names are part of the signature: renaming the input from IN to X changes it, although the
  // types and the number of pins stay the same.
  input->SetName(L"X");
  EXPECT_NE(function.GetGraphicalSignature(), signature);

  CPlcFunctionBlock block;
  block.SetName(L"FB");
  block.AddVar(Var(L"IN", CLASSVAR_INPUT, L"BOOL"));
  block.AddVar(Var(L"Q", CLASSVAR_OUTPUT, L"BOOL"));
  block.AddVar(Var(L"D", CLASSVAR_INOUT, L"INT"));
  EXPECT_EQ(readBack(new CPlcLD2Block(&block, true, &block.GetInputVars(), &block.GetOutputVars(),
                                      &block.GetInOutVars(), false, false)),
            block.GetGraphicalSignature());
}

TEST(LD2XML, NestingBeyondTheParsersDepthIsRefused) {
  std::wstring text = L"<LD2><network><assignment><input>";
  // The markup is well-formed, so its depth of 100000 is the sole reason for the refusal. Reading
  // it must end with false and an empty body, not by exhausting the stack.
  for (int i = 0; i < 100000; ++i) text += L"<and>";
  for (int i = 0; i < 100000; ++i) text += L"</and>";
  text += L"</input></assignment></network></LD2>";
  CPlcLD2Code code;
  EXPECT_FALSE(code.XMLDeserialize(text.c_str()));
  EXPECT_TRUE(code.networks.IsEmpty());
}
