// Ladder networks turned into FBD networks in place: edges, rails,
// contacts, coils and wired ORs, and the refusals with their error objects.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "TestCaseName.h"
#include "fbd/PlcFBDCode.h"
#include "platform/ProgramError.h"

namespace {

// Each byte becomes one wide character with no decoding, so only ASCII fixture text arrives
// unchanged. A file that cannot be opened raises no error here; it simply gives an empty string.
std::wstring ReadFixture(const std::string& name) {
  std::ifstream in(std::string(RK_TEST_DATA_DIR) + "/fbd/" + name);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  return std::wstring(text.begin(), text.end());
}

// Owns the deserialized program. Pointers from Net() are borrowed and stay valid only while the
// Body lives. The index is a position in the list, not the network's number, and the cast is
// unchecked: it relies on the list holding ladder networks.
struct Body {
  std::unique_ptr<CPlcFBDCode> code;
  CPlcLDNetwork* Net(int index = 0) const { return static_cast<CPlcLDNetwork*>(code->networks.GetAt(index)); }
};

// The null check is non-fatal because gtest's ASSERT macros can only be used in functions
// returning void. A failed load is reported with the reader's message, and the Body is still
// returned.
Body Read(const std::string& name) {
  Body body;
  CString message;
  body.code.reset(CPlcFBDCode::DeserializeLD(ReadFixture(name).c_str(), &message));
  EXPECT_NE(body.code, nullptr) << name << ": " << WideToUtf8(message.GetString(), message.str().size());
  return body;
}

// Reports a missing id but still returns null, so callers assert on the result before they
// dereference it. The list keeps ownership of the object.
template <typename T>
T* ById(const CPlcFBDObjList<T>& list, const wchar_t* id) {
  T* found = list.FindById(id);
  EXPECT_NE(found, nullptr) << "no object";
  return found;
}

// The object that drives the net the input pin reads.
const CPlcFBDObject* Driver(const CPlcFBDPin* input) {
  // Walks backwards from the input: its linked pin belongs to a wire, the wire belongs to a net,
  // and the net's single source links to a pin of the driving object. A break anywhere along that
  // path gives null, which then fails the caller's comparison.
  if (input == nullptr || input->linkedPin == nullptr) return nullptr;
  const auto* wire = dynamic_cast<const CPlcFBDConnection*>(input->linkedPin->owner);
  const auto* net = wire != nullptr ? dynamic_cast<const CPlcFBDConnectionNetwork*>(wire->owner) : nullptr;
  // A net with several sources has no single driver, so it gives null here instead of an arbitrary
  // pick. A match therefore also proves that the net has exactly one source.
  if (net == nullptr || net->sources.GetCount() != 1) return nullptr;
  const CPlcFBDPin* source = net->sources.GetHead()->linkedPin;
  return source != nullptr ? source->owner : nullptr;
}

TEST(LDConversion, EmptyRungLeavesNoConnectionNetwork) {
  Body body = Read("empty-rung.txt");
  ASSERT_TRUE(body.Net()->MakeFBD());
  EXPECT_TRUE(body.Net()->connectionNetworks.IsEmpty());
}

TEST(LDConversion, ContactOnTheRailBecomesVariableReadByMove) {
  Body body = Read("contact-coil.txt");
  CPlcLDNetwork* net = body.Net();
  ASSERT_TRUE(net->MakeFBD());
  // One contact and one coil give three boxes: variable A (V1) feeds MOVE (V3), which feeds
  // variable Q (V4).
  CPlcFBDVariable* a = ById(net->variables, L"V1");
  CPlcFBDOperator* move = ById(net->operators, L"V3");
  CPlcFBDVariable* q = ById(net->variables, L"V4");
  ASSERT_TRUE(a && move && q);
  EXPECT_EQ(a->text, L"A");
  EXPECT_EQ(a->substituteKind, FBD_CONTACT);
  // The substitute fields point back to the ladder element a box replaces. Contact 2 gives one
  // box, while coil 3 gives two, so MOVE and Q both carry id 3.
  EXPECT_EQ(a->substituteId, L"2");
  EXPECT_FALSE(a->pin.negated);
  EXPECT_EQ(move->name, L"MOVE");
  EXPECT_EQ(move->substituteKind, FBD_COIL);
  EXPECT_EQ(move->substituteId, L"3");
  EXPECT_EQ(Driver(move->inputPins.GetHead()), a);
  EXPECT_EQ(q->text, L"Q");
  EXPECT_EQ(q->substituteKind, FBD_COIL);
  EXPECT_EQ(q->substituteId, L"3");
  EXPECT_EQ(Driver(&q->pin), move);
  EXPECT_TRUE(net->contacts.IsEmpty());
  EXPECT_TRUE(net->coils.IsEmpty());
  // The rail contact's wire and the left rail's net are gone: the nets left
  // are A into MOVE and MOVE into Q.
  EXPECT_EQ(net->connectionNetworks.GetCount(), 2);
  // The left rail leaves no constant behind: A drives MOVE directly.
  EXPECT_TRUE(net->constants.IsEmpty());
  EXPECT_TRUE(net->ExecutionOrder());
}

TEST(LDConversion, SeriesContactsBecomeAnAndWithSubstitutes) {
  Body body = Read("series.txt");
  CPlcLDNetwork* net = body.Net();
  ASSERT_TRUE(net->MakeFBD());
  // Variables, nets and operators draw their V numbers from one sequence, so these ids also pin
  // the order of creation: the first contact and the coil come before anything made for the second
  // contact.
  EXPECT_NE(net->variables.FindById(L"V1"), nullptr);
  EXPECT_NE(net->connectionNetworks.FindById(L"V2"), nullptr);
  CPlcFBDOperator* move = ById(net->operators, L"V3");
  EXPECT_NE(net->variables.FindById(L"V4"), nullptr);
  EXPECT_NE(net->connectionNetworks.FindById(L"V5"), nullptr);
  CPlcFBDOperator* andOp = ById(net->operators, L"V6");
  CPlcFBDVariable* b = ById(net->variables, L"V8");
  ASSERT_TRUE(move && andOp && b);
  EXPECT_EQ(andOp->name, L"AND");
  EXPECT_EQ(andOp->substituteId, L"5");
  EXPECT_EQ(b->text, L"B");
  // The AND numbers its inputs first, 0 and 1, and its output last, 2. The OR made for parallel
  // contacts does the reverse, with output 0 and inputs 1 and 2.
  CPlcFBDPin* in0 = andOp->inputPins.GetAt(0);
  CPlcFBDPin* in1 = andOp->inputPins.GetAt(1);
  EXPECT_EQ(in0->id, L"0");
  EXPECT_EQ(in1->id, L"1");
  EXPECT_EQ(andOp->outputPins.GetHead()->id, L"2");
  // Input 0 takes what came before on the rung, here A, and input 1 takes the contact's own
  // variable, B. The AND as a whole stands for contact 5, yet each input names the contact it came
  // from, 2 or 5.
  EXPECT_EQ(Driver(in0), net->variables.FindById(L"V1"));
  EXPECT_EQ(Driver(in1), b);
  EXPECT_EQ(in0->substituteKind, FBD_CONTACT);
  EXPECT_EQ(in0->substituteId, L"2");
  EXPECT_EQ(in1->substituteKind, FBD_CONTACT);
  EXPECT_EQ(in1->substituteId, L"5");
  EXPECT_EQ(Driver(move->inputPins.GetHead()), andOp);
  // The converted contact stays in its list.
  EXPECT_EQ(net->contacts.GetCount(), 1);
  EXPECT_TRUE(net->ExecutionOrder());
}

TEST(LDConversion, ParallelContactsBecomeAnOr) {
  Body body = Read("parallel.txt");
  CPlcLDNetwork* net = body.Net();
  ASSERT_TRUE(net->MakeFBD());
  CPlcFBDOperator* orOp = nullptr;
  CPlcFBDOperator* move = nullptr;
  // Found by name, so the test does not depend on generated ids. A missing operator leaves its
  // pointer null for the assertion below.
  for (CPlcFBDOperator* op : net->operators) {
    if (op->name == L"OR") orOp = op;
    if (op->name == L"MOVE") move = op;
  }
  ASSERT_TRUE(orOp && move);
  ASSERT_EQ(orOp->inputPins.GetCount(), 2);
  EXPECT_EQ(orOp->outputPins.GetHead()->id, L"0");
  const CPlcFBDPin* in1 = orOp->inputPins.GetAt(0);
  const CPlcFBDPin* in2 = orOp->inputPins.GetAt(1);
  EXPECT_EQ(in1->id, L"1");
  EXPECT_EQ(in2->id, L"2");
  EXPECT_EQ(in1->substituteKind, FBD_CONTACT);
  EXPECT_EQ(in1->substituteId, L"2");
  EXPECT_EQ(in2->substituteKind, FBD_CONTACT);
  EXPECT_EQ(in2->substituteId, L"5");
  const auto* a = dynamic_cast<const CPlcFBDVariable*>(Driver(in1));
  const auto* b = dynamic_cast<const CPlcFBDVariable*>(Driver(in2));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->text, L"A");
  EXPECT_EQ(b->text, L"B");
  EXPECT_EQ(Driver(move->inputPins.GetHead()), orOp);
  EXPECT_TRUE(net->ExecutionOrder());
}

TEST(LDConversion, CoilKindsGiveMoveSetAndReset) {
  Body body = Read("closed-set-reset.txt");
  CPlcLDNetwork* net = body.Net();
  ASSERT_TRUE(net->MakeFBD());
  // Contact A is Closed: the variable box reads it negated.
  CPlcFBDVariable* a = ById(net->variables, L"V1");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->pin.negated);
  // Keyed by the coil each operator replaces, which makes the checks independent of list order.
  // Operators sharing a coil id would collapse into one entry.
  std::map<std::wstring, const CPlcFBDOperator*> bySubstitute;
  for (const CPlcFBDOperator* op : net->operators) bySubstitute[op->substituteId.str()] = op;
  ASSERT_EQ(bySubstitute.size(), 3u);
  EXPECT_EQ(bySubstitute[L"3"]->name, L"MOVE");
  // A negated coil keeps MOVE and puts the negation on its output pin, whereas a closed contact
  // negates the variable's own pin.
  EXPECT_TRUE(bySubstitute[L"3"]->outputPins.GetHead()->negated);
  EXPECT_EQ(bySubstitute[L"5"]->name, L"S");
  EXPECT_FALSE(bySubstitute[L"5"]->outputPins.GetHead()->negated);
  EXPECT_EQ(bySubstitute[L"6"]->name, L"R");
}

TEST(LDConversion, EdgeContactsAndCoilsReadAndWriteEdgeVariables) {
  Body body = Read("edges.txt");
  CPlcLDNetwork* first = body.Net(0);
  ASSERT_TRUE(first->MakeFBD());
  // Edges are recorded once per variable: X is read by two boxes, as counted below, but has a
  // single entry. Kind 2 goes with the $$P_ prefix and kind 3 with $$N_.
  ASSERT_EQ(first->contactEdges.GetCount(), 2);
  EXPECT_EQ(first->contactEdges.GetAt(0)->id, L"X");
  EXPECT_EQ(first->contactEdges.GetAt(0)->edgeKind, 2);
  EXPECT_EQ(first->contactEdges.GetAt(1)->id, L"a.b");
  EXPECT_EQ(first->contactEdges.GetAt(1)->edgeKind, 3);
  int readingX = 0;
  bool readsFalling = false;
  for (const CPlcFBDVariable* variable : first->variables) {
    if (variable->text == L"$$P_X") ++readingX;
    // The dot in a.b is written as $2E, its hexadecimal character code, inside the edge variable's
    // name.
    if (variable->text == L"$$N_a$2Eb") readsFalling = true;
  }
  EXPECT_EQ(readingX, 2);
  EXPECT_TRUE(readsFalling);

  // The second network in the list, although its edge variable is numbered 3. Coil edges are
  // listed per coil, X and Y, but both write the one variable named after the network.
  CPlcLDNetwork* third = body.Net(1);
  ASSERT_TRUE(third->MakeFBD());
  ASSERT_EQ(third->coilEdges.GetCount(), 2);
  EXPECT_EQ(third->coilEdges.GetAt(0)->id, L"X");
  EXPECT_EQ(third->coilEdges.GetAt(0)->edgeKind, 2);
  EXPECT_EQ(third->coilEdges.GetAt(1)->id, L"Y");
  int writing = 0;
  for (const CPlcFBDVariable* variable : third->variables)
    if (variable->text == L"$$P_NETWORK3") ++writing;
  EXPECT_EQ(writing, 2);
}

// One refused conversion: the fixture to load, the error kind expected and the object that must
// carry it.
struct Refusal {
  const char* fixture;
  int errorKind;
  const wchar_t* errorObject;  // identifier, or null for the network itself
};

// gtest finds this overload by argument type and uses it to describe the parameter in its output.
void PrintTo(const Refusal& c, std::ostream* os) {
  *os << c.fixture << ": error " << c.errorKind << " at "
      << (c.errorObject != nullptr ? ::testing::PrintToString(c.errorObject) : "the network");
}

class LDConversionRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(LDConversionRefusal, NamesTheFault) {
  const Refusal& c = GetParam();
  Body body = Read(c.fixture);
  CPlcLDNetwork* net = body.Net();
  EXPECT_FALSE(net->MakeFBD());
  ASSERT_NE(net->errorObject, nullptr);
  // A fault of the whole network is reported by the network pointing at itself, so this case
  // compares pointers instead of ids.
  if (c.errorObject == nullptr)
    EXPECT_EQ(net->errorObject, net);
  else
    EXPECT_EQ(net->errorObject->id, c.errorObject);
  EXPECT_EQ(net->errorObject->errorKind, c.errorKind);
}

INSTANTIATE_TEST_SUITE_P(Faults, LDConversionRefusal,
                         testing::Values(Refusal{"err-const-right.txt", 6, L"9"}, Refusal{"err-var-right.txt", 7, L"9"},
                                         Refusal{"err-contact-right.txt", 8, L"5"},
                                         Refusal{"err-network-not-ok.txt", 1, nullptr},
                                         Refusal{"err-var-left.txt", 2, L"7"}),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                           // Drops the extension, so "err-var-left.txt" becomes "err-var-left".
                           // The result still has hyphens, which gtest does not accept in
                           // parameter names, and goes through testcase::Name.
                           const std::string_view fixture(info.param.fixture);
                           return testcase::Name(fixture.substr(0, fixture.rfind('.')));
                         });

TEST(LDConversion, NegatedInputFedByWiredOrKeepsItsNegation) {
  Body body = Read("or-negated-block.txt");
  CPlcLDNetwork* net = body.Net();
  ASSERT_TRUE(net->MakeFBD());
  CPlcFBDBlock* block = ById(net->blocks, L"7");
  ASSERT_NE(block, nullptr);
  const CPlcFBDPin* in = block->inputPins.GetHead();
  // The OR is placed in front of the block, and the negation stays on the block's input pin
  // instead of moving to the new operator.
  EXPECT_TRUE(in->negated);
  const auto* orOp = dynamic_cast<const CPlcFBDOperator*>(Driver(in));
  ASSERT_NE(orOp, nullptr);
  EXPECT_EQ(orOp->name, L"OR");
  EXPECT_TRUE(net->ExecutionOrder());
}

TEST(LDConversion, LeftRailWithTwoPinsIsRefusedAfterTheEdgeNames) {
  ProgramErrorCapture capture;
  Body body = Read("edges.txt");
  CPlcLDNetwork* net = body.Net();
  CPlcLDPowerRail* left = net->powerRails.GetHead();
  // A copy of the rail's own pin gives it the second one that triggers the refusal.
  left->pins.AddTail(new CPlcFBDPin(*left->pins.GetHead()));
  EXPECT_FALSE(net->MakeFBD());
  // Unlike the parameterized refusals, this one names no error object.
  EXPECT_EQ(net->errorObject, nullptr);
  // Shows how far conversion got: the contact already has its edge name, but no variable box
  // exists. A refused network is thus left changed and not rolled back.
  EXPECT_EQ(net->contacts.GetHead()->name, L"$$P_X");
  EXPECT_EQ(net->variables.GetCount(), 0);
}

// Every fixture converted (refused ones half converted) and destroyed:
// the sanitizers watch for links into freed objects and for leaks.
TEST(LDConversion, EveryFixtureConvertsAndIsDestroyedCleanly) {
  for (const char* name : {"empty-rung.txt", "contact-coil.txt", "series.txt", "parallel.txt",
                           "closed-set-reset.txt", "edges.txt", "err-const-right.txt", "err-var-right.txt",
                           "err-contact-right.txt", "err-network-not-ok.txt", "err-var-left.txt",
                           "or-negated-block.txt"}) {
    Body body = Read(name);
    for (CPlcFBDNetwork* network : body.code->networks) {
      auto* ld = static_cast<CPlcLDNetwork*>(network);
      // Ordering runs only on converted networks, while MakeUpper must also cope with half
      // converted ones. Neither result is checked.
      if (ld->MakeFBD()) ld->ExecutionOrder();
      ld->MakeUpper();
    }
    body.code.reset();
  }
}

}  // namespace
