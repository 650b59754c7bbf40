// The LD2 object model: type codes, identifiers, positions, pins, ownership
// and views, the child factory and its exception, the walks and upper-casing.

#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "LD2TestSupport.h"
#include "ld2/PlcLD2Objects.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"

using namespace ld2test;

namespace {

// Counts how many objects of this class were destroyed, to tell that each
// child goes exactly once.
struct CountedContact : CPlcLD2Contact {
  // The counter belongs to the test and has to outlive the object, since the destructor writes to
  // it.
  explicit CountedContact(int* counter) : counter(counter) {}
  ~CountedContact() override { ++*counter; }
  int* counter;
};

// A network 3 with one assignment: input AND(contact 7, box with pin IN$in
// wired to contact 8), output coil 9.
struct SmallNetwork {
  // Only this member owns anything. The raw pointers below refer into its tree and dangle once the
  // network is destroyed, but they stay good if the network is released to another owner.
  std::unique_ptr<CPlcLD2Network> network = std::make_unique<CPlcLD2Network>();
  CPlcLD2Assignment* assignment = nullptr;
  CPlcLD2And* andNode = nullptr;
  CPlcLD2Contact* contact = nullptr;
  CPlcLD2Block* block = nullptr;
  CPlcLD2Pin* pin = nullptr;
  CPlcLD2Contact* pinContact = nullptr;
  CPlcLD2Coil* coil = nullptr;

  SmallNetwork() {
    // Contact 8 hangs below a pin, a box, an And and the assignment, so anything that looks for
    // the network from there has to climb through each kind of parent.
    network->id = L"3";
    assignment = Add(network->assignments, network.get(), new CPlcLD2Assignment());
    andNode = Add(assignment->input, assignment, new CPlcLD2And());
    andNode->id = L"5";
    contact = Add(andNode->operands, andNode, Contact(L"7", L"start"));
    block = Add(andNode->operands, andNode, new CPlcLD2Block());
    block->id = L"6";
    pin = Add(block->inputs, block, NewPin(L"IN$in", TYVAR_BOOL, 2));
    pinContact = Contact(L"8", L"run");
    // A pin holds its object through ConnectObj, which also sets the parent, and not through a
    // list as the other nodes do.
    pin->ConnectObj(pinContact);
    coil = Add(assignment->outputs, assignment, Coil(L"9", L"lamp"));
  }
};

// The caller supplies the document and keeps it alive while the element is used. EXPECT_TRUE is
// needed here because the ASSERT macros of gtest return without a value and do not compile in a
// function that returns one.
CXMLElement ParseElement(CXMLDocument& document, const wchar_t* text) {
  EXPECT_TRUE(document.loadXML(text));
  return document.getDocumentElement();
}

}  // namespace

// The codes are written as plain numbers, so a renumbering shows up here. They are not unique to
// an XML element: a program box and a function block box are both 2 and differ only in isProgram.
TEST(LD2Object, EveryClassCarriesItsTypeCode) {
  EXPECT_EQ(CPlcLD2Network().objType, 15);
  EXPECT_EQ(CPlcLD2Assignment().objType, 19);
  EXPECT_EQ(CPlcLD2Contact().objType, 17);
  EXPECT_EQ(CPlcLD2Coil().objType, 18);
  EXPECT_EQ(CPlcLD2And().objType, 20);
  EXPECT_EQ(CPlcLD2Or().objType, 21);
  EXPECT_EQ(CPlcLD2Block().objType, 2);
  EXPECT_EQ(CPlcLD2Method().objType, 24);
  EXPECT_EQ(CPlcLD2Function().objType, 3);
  EXPECT_EQ(CPlcLD2Operator().objType, 10);
  EXPECT_EQ(CPlcLD2Pin().objType, 9);
  EXPECT_EQ(CPlcLD2Const().objType, 5);
  EXPECT_EQ(CPlcLD2Variable().objType, 4);
  EXPECT_EQ(CPlcLD2Return().objType, 11);
  EXPECT_EQ(CPlcLD2Jump().objType, 12);
  EXPECT_EQ(CPlcLD2TmpVar().objType, 22);
  EXPECT_EQ(CPlcLD2Expression().objType, 23);
}

TEST(LD2Object, ConstructorsStartEmpty) {
  CPlcLD2Pin pin;
  EXPECT_EQ(pin.dataType, TYVAR_UNDEF);
  EXPECT_EQ(pin.direction, 0);
  EXPECT_FALSE(pin.outputLine || pin.inOut || pin.neg);
  EXPECT_EQ(pin.connected, nullptr);
  // Unlike a pin, which starts with direction 0, a tmpVar starts as 2 and has to be set to 1 to
  // act as an output.
  EXPECT_EQ(CPlcLD2TmpVar().direction, 2);
  CPlcLD2Network network;
  EXPECT_EQ(network.nextID, 0u);
  EXPECT_FALSE(network.GetDisabled());
  EXPECT_TRUE(network.GetDisableCondition()->IsEmpty());
  EXPECT_TRUE(CPlcLD2Block(true).isProgram);
  EXPECT_FALSE(CPlcLD2Method().isProgram);
  // An assignment whose fromTmpVar was not set counts as a main one, not as a branch.
  EXPECT_TRUE(CPlcLD2Assignment().IsMainAssignment());
}

TEST(LD2Object, SetPosGivesTheLastColumnAndRow) {
  CPlcLD2Contact contact;
  // right and bottom are inclusive: 2 + 4 - 1 = 5 and 3 + 5 - 1 = 7.
  contact.SetPos(2, 3, 4, 5);
  EXPECT_EQ(contact.x, 2);
  EXPECT_EQ(contact.y, 3);
  EXPECT_EQ(contact.GetWidth(), 4);
  EXPECT_EQ(contact.GetHeight(), 5);
  EXPECT_EQ(contact.right, 5);
  EXPECT_EQ(contact.bottom, 7);
}

TEST(LD2Object, UniqueIdJoinsTheNetworkAndTheObject) {
  SmallNetwork net;
  // The network's id is joined with the object's own by a dollar sign; for the network itself both
  // halves are its own id.
  EXPECT_EQ(net.network->GetUniqueID(), L"3$3");
  EXPECT_EQ(net.contact->GetUniqueID(), L"3$7");
  // A pin's id may hold a dollar sign itself, so a unique id cannot be split at the last one to
  // get the object's id back.
  EXPECT_EQ(net.pin->GetUniqueID(), L"3$IN$in");
  EXPECT_EQ(net.pinContact->GetUniqueID(), L"3$8");
  auto* expression = Add(net.assignment->outputs, net.assignment, new CPlcLD2Expression());
  expression->id = L"12";
  // The result name puts $EXPR in front of the unique id, which makes it depend on the network's
  // id as well.
  EXPECT_EQ(expression->GetResultName(), L"$EXPR3$12");
}

TEST(LD2Object, UniqueIdWithoutNetworkIsEmptyAndReported) {
  ProgramErrorCapture capture;
  CPlcLD2Assignment assignment;
  // The climb from the contact ends at the assignment, which has no parent. The answer is an empty
  // string and one program error, recorded under the name PlcLD2Objects.
  CPlcLD2Contact* contact = Add(assignment.input, &assignment, Contact(L"7", L"A"));
  EXPECT_EQ(contact->GetUniqueID(), L"");
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_EQ(capture.Records()[0].file, "PlcLD2Objects");
}

TEST(LD2Object, UniqueIdStopsOnAParentLoop) {
  ProgramErrorCapture capture;
  CPlcLD2And a;
  CPlcLD2Or b;
  CPlcLD2And c;
  // The loop runs between b and c and does not include a. A climb that only checked for its own
  // starting object would circle here forever.
  a.parent = &b;
  b.parent = &c;
  c.parent = &b;
  EXPECT_EQ(a.GetUniqueID(), L"");
  CPlcLD2Or self;
  // The shortest loop, an object that is its own parent, gives the same empty id and adds the
  // second report.
  self.parent = &self;
  EXPECT_EQ(self.GetUniqueID(), L"");
  EXPECT_EQ(capture.Count(), 2u);
}

TEST(LD2Object, PinNamesAndFlags) {
  struct Case {
    const wchar_t* id;
    const wchar_t* name;
  };
  // The name is the part of the id before the dollar sign, or the whole id if there is none. With
  // $x nothing stands before it, so the name is empty.
  for (const Case& c : {Case{L"X$out", L"X"}, Case{L"EN", L"EN"}, Case{L"A$in", L"A"}, Case{L"$x", L""}}) {
    CPlcLD2Pin pin;
    pin.id = c.id;
    EXPECT_EQ(pin.GetName(), c.name) << c.id;
  }
  CPlcLD2Pin pin;
  EXPECT_FALSE(pin.IsBool());
  EXPECT_FALSE(pin.IsConnected());
  pin.dataType = TYVAR_BOOL;
  // outputLine alone makes the pin count as connected; connected is still null here, so
  // IsConnected() is no reason to dereference it.
  pin.outputLine = true;
  EXPECT_TRUE(pin.IsBool());
  EXPECT_TRUE(pin.IsConnected());
}

TEST(LD2Object, DisconnectHandsTheObjectOver) {
  CPlcLD2Pin pin;
  // Disconnecting a pin that holds nothing gives null and leaves it as it was.
  EXPECT_EQ(pin.DisconnectObj(), nullptr);
  EXPECT_EQ(pin.connected, nullptr);
  auto* contact = Contact(L"1", L"A");
  pin.ConnectObj(contact);
  EXPECT_EQ(pin.connected, contact);
  EXPECT_EQ(contact->parent, &pin);
  // The caller becomes the owner of the object returned, hence the unique_ptr. Its parent is
  // cleared, so nothing in it points back at the pin.
  std::unique_ptr<CPlcLD2Object> taken(pin.DisconnectObj());
  EXPECT_EQ(taken.get(), contact);
  EXPECT_EQ(taken->parent, nullptr);
  EXPECT_EQ(pin.connected, nullptr);
}

TEST(LD2Object, ConnectReplacesWhatThePinOwns) {
  int destroyed = 0;
  auto pin = std::make_unique<CPlcLD2Pin>();
  auto* first = new CountedContact(&destroyed);
  pin->ConnectObj(first);
  // Connecting the object it holds changes nothing.
  pin->ConnectObj(first);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(pin->connected, first);
  // Another object replaces and destroys the one the pin owned.
  auto* second = new CountedContact(&destroyed);
  pin->ConnectObj(second);
  EXPECT_EQ(destroyed, 1);
  // One moved elsewhere (its parent reset) is left alone.
  CPlcLD2And holder;
  // The pin still points at second, but the parent now names holder. The parent is what tells
  // ConnectObj whether the pin still owns the object; it is set by hand because AddTail is given
  // only the element.
  second->parent = &holder;
  holder.operands.AddTail(second);
  auto* third = new CountedContact(&destroyed);
  pin->ConnectObj(third);
  EXPECT_EQ(destroyed, 1);
  // The pin owns third alone, so the count goes from 1 to 2; second stays alive in holder.
  pin.reset();
  EXPECT_EQ(destroyed, 2);
  // This destroys second, the last of the three, and leaves the list empty before holder itself
  // goes out of scope.
  holder.operands.DeleteAll();
  EXPECT_EQ(destroyed, 3);
}

TEST(LD2Object, DestroyingANetworkDestroysEveryChildOnce) {
  // Three counted contacts go into the tree by different routes: as an operand of the Or, as the
  // object on a pin and as an output of the assignment. Each has to add exactly one.
  int destroyed = 0;
  {
    auto network = std::make_unique<CPlcLD2Network>();
    auto* assignment = Add(network->assignments, network.get(), new CPlcLD2Assignment());
    auto* orNode = Add(assignment->input, assignment, new CPlcLD2Or());
    Add(orNode->operands, orNode, new CountedContact(&destroyed));
    auto* box = Add(orNode->operands, orNode, new CPlcLD2Function());
    auto* pin = Add(box->inputs, box, NewPin(L"IN", TYVAR_BOOL, 2));
    pin->ConnectObj(new CountedContact(&destroyed));
    Add(assignment->outputs, assignment, new CountedContact(&destroyed));
    {
      // Views of the network and of its parts, destroyed before it.
      CPlcLD2Network view(*network);
      CPlcLD2Or orView(*orNode);
      CPlcLD2Pin pinView(*pin);
      CPlcLD2Assignment assigned;
      // Assignment gives a view just as the copy constructor does: it shares the children without
      // owning them. The count of 0 after this block shows that none of the four views deleted
      // anything.
      assigned = *assignment;
      EXPECT_EQ(view.assignments.GetHead(), assignment);
      // The keep flag stops the view's list from deleting elements that belong to the network.
      EXPECT_TRUE(view.assignments.GetKeepElements());
      EXPECT_EQ(pinView.connected, pin->connected);
    }
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 3);
}

TEST(LD2Object, AssigningIntoAnObjectDestroysWhatItOwned) {
  // Declared before the objects, so it is still there when their destructors count at the end of
  // the test.
  int destroyed = 0;
  CPlcLD2And target;
  Add(target.operands, &target, new CountedContact(&destroyed));
  CPlcLD2And source;
  Add(source.operands, &source, new CountedContact(&destroyed));
  // The target's own contact is destroyed first, then its list shows the source's contact without
  // owning it. Both lists now hold the same pointer, which only source may delete.
  target = source;
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(target.operands.GetHead(), source.operands.GetHead());

  CPlcLD2Pin pin;
  pin.ConnectObj(new CountedContact(&destroyed));
  CPlcLD2Pin other;
  other.id = L"Q";
  // The source pin holds nothing, so the assignment destroys the contact and leaves connected
  // null, while the id is copied.
  pin = other;
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(pin.connected, nullptr);
  EXPECT_EQ(pin.id, L"Q");
}

TEST(LD2Object, ListKeepsOrderAndCursor) {
  LD2ObjectList list;
  auto* a = new CPlcLD2TmpVar();
  auto* b = new CPlcLD2TmpVar();
  auto* c = new CPlcLD2TmpVar();
  list.AddTail(a);
  list.AddTail(c);
  // Inserting in front of index 1 puts b between a and c.
  list.InsertBefore(1, b);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetHead(), a);
  EXPECT_EQ(list.GetTail(), c);
  EXPECT_EQ(list.GetAt(0), a);
  EXPECT_EQ(list.GetAt(1), b);
  EXPECT_EQ(list.GetAt(2), c);
  EXPECT_EQ(list.GetAt(1), b);  // back from a later cursor
  EXPECT_EQ(list.GetAt(3), nullptr);
  EXPECT_EQ(list.GetAt(-1), nullptr);
  EXPECT_EQ(list.Find(c), 2);
  // Remove takes the element out without destroying it, which is why b is deleted by hand below. A
  // second Remove finds nothing and returns false.
  EXPECT_TRUE(list.Remove(b));
  EXPECT_FALSE(list.Remove(b));
  // The index read last pointed at an element that has moved since, so a remembered cursor must
  // not survive the removal: index 1 is now c.
  EXPECT_EQ(list.GetAt(1), c);
  delete b;
  // RemoveAt also hands the element to the caller instead of deleting it.
  EXPECT_EQ(list.RemoveAt(0), a);
  delete a;
  EXPECT_EQ(list.GetCount(), 1);
}

TEST(LD2Object, ExceptionTexts) {
  CLD2Exception invalid(CLD2Exception::LD2EXC_INVALID_CHILD, L"Contact");
  EXPECT_STREQ(invalid.what(), "Invalid child object in XML");
  EXPECT_EQ(invalid.text, L"Contact");
  // The value 3 has no text of its own and gets the general one, so what() has an answer for
  // unknown types too.
  CLD2Exception other(static_cast<CLD2Exception::enuLD2ExceptionType>(3), L"x");
  EXPECT_STREQ(other.what(), "unknown CLD2Exception");
  CLD2Exception copy(invalid);
  EXPECT_EQ(copy.text, L"Contact");
  EXPECT_EQ(copy.type, CLD2Exception::LD2EXC_INVALID_CHILD);
}

TEST(LD2Object, FactoryMakesTheClassOfEachElementName) {
  struct Case {
    const wchar_t* xml;
    int type;
  };
  const Case cases[] = {
      {L"<contact/>", 17}, {L"<and/>", 20},        {L"<coil/>", 18},     {L"<or/>", 21},   {L"<funcBlock/>", 2},
      {L"<program/>", 2},  {L"<function/>", 3},    {L"<operator/>", 10}, {L"<pin/>", 9},   {L"<const/>", 5},
      {L"<var/>", 4},      {L"<return/>", 11},     {L"<jump/>", 12},     {L"<tmpVar/>", 22},
      {L"<expression/>", 23}, {L"<method/>", 24},
  };
  // The factory sets the parent to holder but does not add the child to its lists. The unique_ptr
  // is therefore the only owner, and the caller has to attach the object itself.
  CPlcLD2Assignment holder;
  for (const Case& c : cases) {
    CXMLDocument document;
    const CXMLElement element = ParseElement(document, c.xml);
    std::unique_ptr<CPlcLD2Object> obj(CPlcLD2Object::CreateChildFromXML(element, &holder));
    ASSERT_NE(obj, nullptr) << c.xml;
    EXPECT_EQ(obj->objType, c.type) << c.xml;
    EXPECT_EQ(obj->parent, &holder) << c.xml;
  }
  CXMLDocument document;
  std::unique_ptr<CPlcLD2Object> program(
      CPlcLD2Object::CreateChildFromXML(ParseElement(document, L"<program/>"), nullptr));
  // The type code is 2 for funcBlock as well, so this flag is the only sign that the element was a
  // program. A null parent is accepted.
  EXPECT_TRUE(static_cast<CPlcLD2Block*>(program.get())->isProgram);
}

TEST(LD2Object, FactoryThrowsOnAnUnknownName) {
  // Names are compared with case: contact is known, Contact is not. network and assignment are
  // refused too, although classes for them exist.
  for (const wchar_t* name : {L"Contact", L"network", L"assignment", L"outputLine", L"box"}) {
    CXMLDocument document;
    const CString xml = CString(L"<") + name + L"/>";
    const CXMLElement element = ParseElement(document, xml.GetString());
    try {
      // If the call throws, delete is not reached; it only frees an object that was made against
      // expectation.
      delete CPlcLD2Object::CreateChildFromXML(element, nullptr);
      ADD_FAILURE() << "no exception for " << TStringToUtf8(name);
    } catch (CLD2Exception* e) {
      EXPECT_EQ(e->type, CLD2Exception::LD2EXC_INVALID_CHILD);
      EXPECT_EQ(e->text, name);
      // The exception is thrown as a pointer to a heap object, so the handler that ends it has to
      // delete it.
      delete e;
    }
  }
  // A handler for the standard exception class catches it too.
  CXMLDocument document;
  const CXMLElement element = ParseElement(document, L"<Contact/>");
  try {
    delete CPlcLD2Object::CreateChildFromXML(element, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (std::exception* e) {
    EXPECT_STREQ(e->what(), "Invalid child object in XML");
    // Deleting through the base pointer works because std::exception has a virtual destructor.
    delete e;
  }
}

TEST(LD2Object, WalksGoInListOrderDepthFirst) {
  SmallNetwork net;
  std::vector<CPlcLD2Object*> all;
  // The walk lists each node before its children: the And, its operands, then the box's pin
  // followed by the contact on it, and the coil last because outputs come after the input. The
  // assignment it starts from is not in the result.
  net.assignment->GetChildrenRecursive(all);
  const std::vector<CPlcLD2Object*> expected = {net.andNode, net.contact, net.block, net.pin, net.pinContact,
                                                net.coil};
  EXPECT_EQ(all, expected);
  EXPECT_TRUE(net.network->SearchChildRecursive(net.pinContact));
  EXPECT_TRUE(net.network->SearchChildRecursive(net.assignment));
  // An object is not its own child, so searching for the starting node fails.
  EXPECT_FALSE(net.network->SearchChildRecursive(net.network.get()));
  SmallNetwork other;
  // The other network has the same ids throughout, so the search must compare addresses and not
  // ids.
  EXPECT_FALSE(net.network->SearchChildRecursive(other.contact));
  EXPECT_FALSE(net.coil->SearchChildRecursive(net.coil));
}

TEST(LD2Object, SetCommentOnTheClassesThatHaveOne) {
  CPlcLD2Contact contact;
  contact.SetComment(L"note");
  EXPECT_EQ(contact.comment, L"note");
  EXPECT_TRUE(contact.hasComment);
  // An empty comment clears the flag again, so hasComment tells whether there is text and not
  // whether SetComment was called.
  contact.SetComment(L"");
  EXPECT_FALSE(contact.hasComment);
  CPlcLD2Block block;
  block.SetComment(L"b");
  EXPECT_TRUE(block.hasComment);
  CPlcLD2Variable variable;
  variable.SetComment(L"v");
  EXPECT_TRUE(variable.hasComment);
  CPlcLD2Network network;
  network.SetComment(L"n");
  EXPECT_EQ(network.comment, L"n");
  CPlcLD2Const constant;
  // A constant has no comment; the call has no effect and in particular leaves the name alone.
  constant.SetComment(L"ignored");
  EXPECT_EQ(constant.name, L"");
}

TEST(LD2Object, MakeUpperKeepsStringConstantsAndExpressions) {
  SmallNetwork net;
  net.block->name = L"ton";
  net.block->instance = L"timer1";
  // Only the part before the dollar sign is raised: in$in becomes IN$in, with the suffix kept as
  // it was.
  net.pin->id = L"in$in";
  auto* jump = Add(net.assignment->outputs, net.assignment, new CPlcLD2Jump());
  jump->name = L"next";
  auto* function = Add(net.andNode->operands, net.andNode, new CPlcLD2Function());
  function->name = L"sel";
  auto* pinText = Add(function->inputs, function, NewPin(L"in", TYVAR_STRING, 2));
  auto* text = new CPlcLD2Const();
  text->name = L"'abc'";
  pinText->ConnectObj(text);
  auto* pinWide = Add(function->inputs, function, NewPin(L"k", TYVAR_WSTRING, 2));
  auto* wide = new CPlcLD2Const();
  wide->name = L"\"xy\"";
  pinWide->ConnectObj(wide);
  auto* pinTime = Add(function->inputs, function, NewPin(L"t", TYVAR_TIME, 2));
  auto* time = new CPlcLD2Const();
  // A constant that is not a string is raised like a name, so t#1s becomes T#1S.
  time->name = L"t#1s";
  pinTime->ConnectObj(time);
  auto* pinExpr = Add(function->outputs, function, NewPin(L"q", TYVAR_INT, 1));
  auto* expression = new CPlcLD2Expression();
  expression->name = L"a + b";
  pinExpr->ConnectObj(expression);
  auto* variable = Add(net.assignment->outputs, net.assignment, new CPlcLD2Variable());
  variable->name = L"out1";

  CPlcLD2Code code;
  // release() passes the network to code, which would otherwise be deleted twice. The pointers in
  // net stay usable below because code lives to the end of the test.
  code.networks.AddTail(net.network.release());
  code.MakeUpper();

  EXPECT_EQ(net.contact->name, L"START");
  EXPECT_EQ(net.pinContact->name, L"RUN");
  EXPECT_EQ(net.coil->name, L"LAMP");
  EXPECT_EQ(net.block->name, L"TON");
  EXPECT_EQ(net.block->instance, L"TIMER1");
  EXPECT_EQ(net.pin->id, L"IN$in");
  EXPECT_EQ(jump->name, L"NEXT");
  EXPECT_EQ(function->name, L"SEL");
  EXPECT_EQ(pinText->id, L"IN");
  EXPECT_EQ(text->name, L"'abc'");
  EXPECT_EQ(wide->name, L"\"xy\"");
  EXPECT_EQ(time->name, L"T#1S");
  EXPECT_EQ(expression->name, L"a + b");
  EXPECT_EQ(variable->name, L"OUT1");
  // Identifiers other than the pins' stay.
  EXPECT_EQ(net.contact->id, L"7");
}

TEST(LD2Object, DisableConditionIsAnIdentifier) {
  OptionGuard guard;
  // The case setting is static in CPlcIdent and so shared by every identifier, not held by this
  // network.
  CPlcIdent::SetCaseSensitivity(false);
  CPlcLD2Network network;
  network.SetDisableIfNotDefString(L"sim and not target");
  EXPECT_EQ(network.GetDisableIfNotDefString(), L"sim and not target");
  // The text is given back as it was written; only the encoding is raised to capitals when case
  // does not matter.
  EXPECT_EQ(network.GetDisableCondition()->GetEncoding(), L"SIM AND NOT TARGET");
  CPlcIdent::SetCaseSensitivity(true);
  network.SetDisableIfNotDefString(L"sim");
  EXPECT_EQ(network.GetDisableCondition()->GetEncoding(), L"sim");
}

TEST(LD2Object, ListsIgnoreNullElements) {
  LD2ObjectList list;
  // A null is dropped and not stored, so a null from GetHead, GetAt or RemoveTail can only mean
  // that there is no such element.
  list.AddTail(nullptr);
  list.InsertBefore(0, nullptr);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHead(), nullptr);
  EXPECT_EQ(list.RemoveTail(), nullptr);
}
