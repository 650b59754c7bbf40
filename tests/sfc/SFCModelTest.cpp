/*
 * Exercises the SFC object model in memory: identifiers, list look-up, resolving of pin
 * references, upper-casing, filing of objects into a network, and copies that share their
 * elements. Cases build a small chart, often with MakeNetwork, pass its parts to AddNetworkObject
 * or AddNetwork and read them back through the lists kept for each kind. A part created with new
 * belongs to its container once added, so a test deletes only what it takes out again.
 * CaseSensitivityScope and ProgramErrorCapture work for the enclosing braces, which is why many
 * cases sit in blocks of their own.
 */
#include <gtest/gtest.h>

#include <utility>

#include "SFCTestSupport.h"
#include "platform/ProgramError.h"
#include "sfc/PlcSFCCode.h"
#include "sfc/PlcSFCObject.h"

using namespace sfctest;

namespace {

// Opens the protected pin look-up for the tests.
class TestNetwork : public CPlcSFCNetwork {
 public:
  using CPlcSFCNetwork::FindBlockPin;
  using CPlcSFCNetwork::ResolvePinConnection;
};

// Transition T1 with input IN1 and output OUT1, step S1 with input pin IN1.
TestNetwork* MakeNetwork() {
  // The caller owns the returned network, and through it the transition, the step and their pins.
  auto* network = new TestNetwork();
  network->SetObjectName(L"Net1");
  auto* transition = new CPlcSFCTransition();
  transition->SetObjectName(L"T1");
  transition->AddInputPin(MakePin(L"IN1"));
  transition->AddOutputPin(MakePin(L"OUT1"));
  network->AddNetworkObject(transition);
  auto* step = MakeStep(L"S1", SFC_ACT_INIT, L"A0");
  // The step's pin has the same name as the transition's input, so a look-up that ignored the
  // block name would find the wrong one.
  step->AddInputPin(MakePin(L"IN1"));
  network->AddNetworkObject(step);
  return network;
}

}  // namespace

TEST(SFCObject, TypeIdsAndIdentifiers) {
  EXPECT_EQ(CPlcSFCObject::GetObjectTypeID(102), L"undefined");
  EXPECT_EQ(CPlcSFCObject::GetObjectTypeID(7), L"undefined");
  EXPECT_EQ(CPlcSFCObject::GetObjectTypeID(0), L"null");
  EXPECT_EQ(CPlcSFCObject::GetObjectTypeID(SFC_STEP), L"ACT");
  EXPECT_EQ(CPlcSFCObject::GetObjectTypeID(SFC_NETWORK), L"N");
  CPlcSFCPin pin;
  EXPECT_STREQ(pin.GetTypeID(), L"P");
  EXPECT_EQ(pin.GetType(), SFC_PIN);
  // A fresh pin is invalid and has order -1; the value stays -1 until something numbers the pin,
  // as the pin dump shows.
  EXPECT_FALSE(pin.IsValid());
  EXPECT_EQ(pin.GetOrder(), -1);

  CPlcSFCNetwork network;
  network.SetObjectName(L"Net1");
  CPlcSFCAction step;
  step.SetObjectName(L"S1");
  // The full ID is the network's name, a $ and the object's own ID: Net1, $, ACT:S1. For the
  // network itself the prefix is dropped and N:Net1 remains.
  EXPECT_EQ(step.GetFullObjectID(&network), L"Net1$ACT:S1");
  EXPECT_EQ(network.GetFullObjectID(&network), L"N:Net1");
  EXPECT_EQ(step.GetObjectID(), L"ACT:S1");
  EXPECT_STREQ(CPlcSFCObject::DumpType(SFC_NETWORK), L"Network");
  // Steps have no dump name, so the expected dumps show this fallback text for them too.
  EXPECT_STREQ(CPlcSFCObject::DumpType(SFC_STEP), L"Unknown object type");
}

TEST(SFCObjList, IndexAndNameLookUp) {
  CPlcSFCObjList list(false);
  EXPECT_EQ(list.FindEl(L"S1"), nullptr);
  for (const wchar_t* name : {L"S0", L"S1", L"S2", L"S3"}) list.AddTail(MakeStep(name));
  // Walk forwards, backwards and jump about: the cursor must always give the right element.
  for (unsigned long i : {0ul, 1ul, 2ul, 3ul, 1ul, 3ul, 0ul, 2ul})
    EXPECT_EQ(list[i]->GetObjectName(), FormatString(L"S%d", static_cast<int>(i)));
  // One past the last index gives null instead of failing.
  EXPECT_EQ(list[4], nullptr);
  // AddHead shifts every index by one, so S0 moves from 0 to 1. A cursor kept from the walk above
  // would return a stale element here.
  list.AddHead(MakeStep(L"SH"));
  EXPECT_EQ(list[1]->GetObjectName(), L"S0");
  // RemoveHead gives the element back to the caller, who has to delete it.
  delete list.RemoveHead();
  EXPECT_EQ(list[0]->GetObjectName(), L"S0");
  {
    // The comparison follows the setting in force at the time of the call, not the one under which
    // the list was filled: the same list finds s1 here and not in the next block.
    CaseSensitivityScope scope(false);
    ASSERT_NE(list.FindEl(L"s1"), nullptr);
    EXPECT_EQ(list.FindEl(L"s1")->GetObjectName(), L"S1");
  }
  {
    CaseSensitivityScope scope(true);
    EXPECT_EQ(list.FindEl(L"s1"), nullptr);
    EXPECT_NE(list.FindEl(L"S1"), nullptr);
  }
}

TEST(SFCNetwork, FindBlockPinSplitsAtTheFirstDot) {
  std::unique_ptr<TestNetwork> network(MakeNetwork());
  auto* transition = static_cast<CPlcSFCTransition*>(network->GetTransitions()[0]);

  CPlcSFCPin probe;
  // Without a dot there is no pin part, so the answer is null although T1 exists.
  probe.SetConnection(L"T1", SFC_TRANSITION);
  EXPECT_EQ(network->FindBlockPin(&probe), nullptr);
  probe.SetConnection(L"T1.IN1", SFC_TRANSITION);
  EXPECT_EQ(network->FindBlockPin(&probe), transition->GetInputPins()[0]);
  probe.SetConnection(L"T1.OUT1", SFC_TRANSITION);
  EXPECT_EQ(network->FindBlockPin(&probe), transition->GetOutputPins()[0]);
  probe.SetConnection(L"T1.MISSING", SFC_TRANSITION);
  EXPECT_EQ(network->FindBlockPin(&probe), nullptr);
  // The kind stored with the reference decides where to look: S1.IN1 exists, but not among the
  // transitions.
  probe.SetConnection(L"S1.IN1", SFC_TRANSITION);  // S1 is a step, not a transition
  EXPECT_EQ(network->FindBlockPin(&probe), nullptr);

  // A.B.C: object A, pin B.C.
  auto* a = new CPlcSFCJump();
  a->SetObjectName(L"A");
  a->AddInputPin(MakePin(L"B.C"));
  network->AddNetworkObject(a);
  // A split at the last dot would look for pin C of an object A.B and find nothing.
  probe.SetConnection(L"A.B.C", SFC_JUMP);
  EXPECT_EQ(network->FindBlockPin(&probe), a->GetInputPins()[0]);
}

TEST(SFCNetwork, ResolveReferences) {
  {
    // Having nothing to resolve counts as success.
    CPlcSFCNetwork empty;
    EXPECT_TRUE(empty.ResolveReferences());
  }
  {
    // Direct references resolve into partner pins.
    std::unique_ptr<TestNetwork> network(MakeNetwork());
    auto* step = static_cast<CPlcSFCAction*>(network->GetSteps()[0]);
    auto* transition = static_cast<CPlcSFCTransition*>(network->GetTransitions()[0]);
    // All three pins of the network get a reference with an existing target, so the result does
    // not depend on how an unconnected pin is treated.
    static_cast<CPlcSFCPin*>(step->GetInputPins()[0])->SetConnection(L"T1.OUT1", SFC_TRANSITION);
    static_cast<CPlcSFCPin*>(transition->GetInputPins()[0])->SetConnection(L"S1.IN1", SFC_STEP);
    static_cast<CPlcSFCPin*>(transition->GetOutputPins()[0])->SetConnection(L"S1.IN1", SFC_STEP);
    EXPECT_TRUE(network->ResolveReferences());
    EXPECT_EQ(static_cast<CPlcSFCPin*>(step->GetInputPins()[0])->GetConnectedPin(), transition->GetOutputPins()[0]);
  }
  {
    // The first step's first pin names a connection: false, and nothing after it is resolved.
    std::unique_ptr<TestNetwork> network(MakeNetwork());
    auto* step = static_cast<CPlcSFCAction*>(network->GetSteps()[0]);
    auto* transition = static_cast<CPlcSFCTransition*>(network->GetTransitions()[0]);
    static_cast<CPlcSFCPin*>(step->GetInputPins()[0])->SetConnection(L"C1", SFC_CONNECTION);
    auto* later = static_cast<CPlcSFCPin*>(transition->GetInputPins()[0]);
    later->SetConnection(L"S1.IN1", SFC_STEP);
    // Steps are resolved before transitions, even though MakeNetwork adds the transition first.
    // The failure at the step's pin therefore leaves the transition's pin without a partner,
    // although S1.IN1 exists.
    EXPECT_FALSE(network->ResolveReferences());
    EXPECT_EQ(later->GetConnectedPin(), nullptr);
  }
  {
    ProgramErrorCapture errors;
    TestNetwork network;
    CPlcSFCPin orphan;
    orphan.SetConnection(L"S1.IN1", SFC_STEP);
    // The network is empty, so S1 cannot be found: the call returns false and raises one program
    // error.
    EXPECT_FALSE(network.ResolvePinConnection(&orphan));
    EXPECT_EQ(errors.Count(), 1u);
  }
}

TEST(SFCBlock, UpdatePinListSortsByFirstLetter) {
  ProgramErrorCapture errors;
  CPlcSFCAction step;
  step.AddInputPin(MakePin(L"OUT1"));
  step.AddInputPin(MakePin(L"X1"));
  step.AddOutputPin(MakePin(L"IN1"));
  step.AddOutputPin(MakePin(L"in1"));
  step.AddOutputPin(MakePin(L"OUT2"));
  // Redistributes the pins of both lists by name, whichever list they were added to. IN1 moves
  // from the outputs to the inputs and OUT1 the other way. X1 and in1 fit neither side, because
  // the letter is compared exactly; they are dropped with one program error each, so five pins
  // become one input and two outputs.
  step.UpdatePinList();
  ASSERT_EQ(step.GetInputPins().GetCount(), 1);
  ASSERT_EQ(step.GetOutputPins().GetCount(), 2);
  auto* in = static_cast<CPlcSFCPin*>(step.GetInputPins()[0]);
  EXPECT_EQ(in->GetObjectName(), L"IN1");
  // The direction is set along with the list, so the two cannot disagree after a move.
  EXPECT_EQ(in->GetDirection(), SFC_PIN_IN);
  EXPECT_EQ(step.GetOutputPins()[0]->GetObjectName(), L"OUT1");
  EXPECT_EQ(step.GetOutputPins()[1]->GetObjectName(), L"OUT2");
  EXPECT_EQ(static_cast<CPlcSFCPin*>(step.GetOutputPins()[0])->GetDirection(), SFC_PIN_OUT);
  EXPECT_EQ(errors.Count(), 2u);  // X1 and in1
}

TEST(SFCObject, MakeUpper) {
  // MakeUpper changes the chart in place, so each case-sensitivity setting needs a freshly built
  // one.
  auto build = [] {
    auto chart = std::make_unique<CPlcSFCCode>();
    auto* network = new CPlcSFCNetwork();
    network->SetObjectName(L"net");
    network->SetLabel(L"lbl");
    auto* step = MakeStep(L"s1", SFC_ACT_INIT, L"act_n");
    step->SetPAction(L"act_p");
    step->SetComment(L"keep Me");
    step->AddInputPin(MakePin(L"IN1", L"t1.out1", SFC_TRANSITION));
    network->AddNetworkObject(step);
    auto* transition = new CPlcSFCTransition();
    transition->SetObjectName(L"t1");
    auto* variable = MakePin(L"IN1", L"c1", SFC_CONNECTION);
    variable->SetCondition(L"bstart");
    transition->AddInputPin(variable);
    auto* expression = MakePin(L"IN2");
    expression->SetCondition(L"s = 'abc'");
    // This flag is what keeps the text from being upper-cased later; the pin before it holds a
    // plain variable name and is converted.
    expression->SetExpression(true);
    transition->AddInputPin(expression);
    auto* out = MakePin(L"out1", L"s1.IN1", SFC_STEP);
    transition->AddOutputPin(out);
    network->AddNetworkObject(transition);
    auto* jump = new CPlcSFCJump();
    jump->SetObjectName(L"j1");
    jump->SetReferencedObject(L"s1");
    network->AddNetworkObject(jump);
    auto* connection = new CPlcSFCConnection();
    connection->SetObjectName(L"c1");
    network->AddNetworkObject(connection);
    // Needed before MakeUpper so that the step's pin has its partner t1.out1. Steps come first, so
    // that link is made even if the transition's reference to the connection c1 ends the pass; the
    // result is therefore not checked.
    network->ResolveReferences();
    chart->AddNetwork(network);
    return chart;
  };
  {
    CaseSensitivityScope scope(true);
    auto chart = build();
    chart->MakeUpper();
    auto* network = static_cast<CPlcSFCNetwork*>(chart->GetNetworks()[0]);
    // When case counts, MakeUpper must change nothing, since net and NET would be different names.
    EXPECT_EQ(network->GetObjectName(), L"net");
    EXPECT_EQ(network->GetLabel(), L"lbl");
    auto* step = static_cast<CPlcSFCAction*>(network->GetSteps()[0]);
    EXPECT_EQ(step->GetObjectName(), L"s1");
    EXPECT_EQ(step->GetNAction(), L"act_n");
    auto* transition = static_cast<CPlcSFCTransition*>(network->GetTransitions()[0]);
    EXPECT_EQ(static_cast<CPlcSFCPin*>(transition->GetInputPins()[0])->GetCondition(), L"bstart");
    EXPECT_EQ(static_cast<CPlcSFCPin*>(transition->GetOutputPins()[0])->GetObjectName(), L"out1");
  }
  {
    CaseSensitivityScope scope(false);
    auto chart = build();
    chart->MakeUpper();
    auto* network = static_cast<CPlcSFCNetwork*>(chart->GetNetworks()[0]);
    EXPECT_EQ(network->GetObjectName(), L"NET");
    EXPECT_EQ(network->GetLabel(), L"LBL");
    auto* step = static_cast<CPlcSFCAction*>(network->GetSteps()[0]);
    EXPECT_EQ(step->GetObjectName(), L"S1");
    EXPECT_EQ(step->GetNAction(), L"ACT_N");
    EXPECT_EQ(step->GetPAction(), L"ACT_P");
    // A comment is free text, not a name, and keeps its spelling.
    EXPECT_EQ(step->GetComment(), L"keep Me");
    auto* transition = static_cast<CPlcSFCTransition*>(network->GetTransitions()[0]);
    EXPECT_EQ(transition->GetObjectName(), L"T1");
    EXPECT_EQ(static_cast<CPlcSFCPin*>(transition->GetInputPins()[0])->GetCondition(), L"BSTART");
    // An expression keeps its string literals as written.
    EXPECT_EQ(static_cast<CPlcSFCPin*>(transition->GetInputPins()[1])->GetCondition(), L"s = 'abc'");
    // The step's partner pin (the transition's output) is upper-cased, reference and name.
    auto* out = static_cast<CPlcSFCPin*>(transition->GetOutputPins()[0]);
    EXPECT_EQ(out->GetObjectName(), L"OUT1");
    // References have to change together with the names they point to; otherwise s1.IN1 would no
    // longer match a step now called S1.
    EXPECT_EQ(out->GetConnection(), L"S1.IN1");
    auto* jump = static_cast<CPlcSFCJump*>(network->GetJumps()[0]);
    EXPECT_EQ(jump->GetReferencedObject(), L"S1");
    EXPECT_EQ(network->GetConnections()[0]->GetObjectName(), L"c1");  // connections are not visited
  }
}

TEST(SFCCode, GetInitPrgName) {
  // Puts each step into a network of its own, named S0, S1 and so on, so GetInitPrgName has to
  // search across networks.
  auto chartWith = [](std::initializer_list<std::pair<SFCActionType, const wchar_t*>> steps) {
    auto chart = std::make_unique<CPlcSFCCode>();
    int i = 0;
    for (const auto& [type, action] : steps) {
      auto* network = new CPlcSFCNetwork();
      network->AddNetworkObject(MakeStep(FormatString(L"S%d", i++), type, action));
      chart->AddNetwork(network);
    }
    return chart;
  };
  {
    ProgramErrorCapture errors;
    // Two initial steps: the first in network order wins, so A1 is returned and not A2.
    auto chart = chartWith({{SFC_ACT_NORMAL, L"A0"}, {SFC_ACT_INIT, L"A1"}, {SFC_ACT_INIT, L"A2"}});
    EXPECT_EQ(chart->GetInitPrgName(), L"A1");
    // An initial step without an action gives an empty name but no error, unlike the chart without
    // an initial step below, which gives the same empty name and one program error.
    auto noAction = chartWith({{SFC_ACT_INIT, L""}});
    EXPECT_EQ(noAction->GetInitPrgName(), L"");
    EXPECT_EQ(errors.Count(), 0u);
  }
  {
    ProgramErrorCapture errors;
    auto chart = chartWith({{SFC_ACT_NORMAL, L"A0"}});
    EXPECT_EQ(chart->GetInitPrgName(), L"");
    EXPECT_EQ(errors.Count(), 1u);
  }
}

TEST(SFCNetwork, AddNetworkObjectFilesByKind) {
  ProgramErrorCapture errors;
  CPlcSFCNetwork network;
  network.AddNetworkObject(nullptr);
  EXPECT_EQ(errors.Count(), 1u);
  network.AddNetworkObject(new CPlcSFCConnection());
  network.AddNetworkObject(MakeStep(L"S1"));
  network.AddNetworkObject(new CPlcSFCTransition());
  network.AddNetworkObject(new CPlcSFCJump());
  // This network lives on the stack, so if the other one took it over it would be deleted twice.
  CPlcSFCNetwork inner;
  network.AddNetworkObject(&inner);  // a network is not filed (and not taken over)
  EXPECT_EQ(network.GetConnections().GetCount(), 1);
  EXPECT_EQ(network.GetSteps().GetCount(), 1);
  EXPECT_EQ(network.GetTransitions().GetCount(), 1);
  EXPECT_EQ(network.GetJumps().GetCount(), 1);
}

// Copies are views: destroying them, in any order, leaves the originals whole
// (run under the address sanitizer).
TEST(SFCCopies, ViewsLeaveOriginalsWhole) {
  std::unique_ptr<TestNetwork> network(MakeNetwork());
  {
    CPlcSFCNetwork copy(*network);
    // The copy holds the same step objects, not duplicates, and its lists are marked as references
    // so that its destructor leaves them alone.
    EXPECT_EQ(copy.GetSteps()[0], network->GetSteps()[0]);
    EXPECT_TRUE(copy.GetSteps().IsReferenceList());
  }
  EXPECT_EQ(network->GetSteps()[0]->GetObjectName(), L"S1");
  {
    // Assigning into a network releases what it owned, then views the other.
    CPlcSFCNetwork target;
    // This step must be freed by the assignment: afterwards the lists are views and nothing would
    // delete it.
    target.AddNetworkObject(MakeStep(L"OWN"));
    target = *network;
    EXPECT_EQ(target.GetSteps()[0]->GetObjectName(), L"S1");
  }
  // Read after the target is gone; had it deleted the shared step, this would touch freed memory.
  EXPECT_EQ(static_cast<CPlcSFCAction*>(network->GetSteps()[0])->GetInputPins()[0]->GetObjectName(), L"IN1");
  {
    // Assigning a network its own view keeps what it owns.
    CPlcSFCNetwork view(*network);
    // Releasing the old contents first would destroy the very steps the view points to. The cast
    // picks the base class assignment, which TestNetwork's implicit one hides.
    static_cast<CPlcSFCNetwork&>(*network) = view;
    EXPECT_FALSE(network->GetSteps().IsReferenceList());
  }
  EXPECT_EQ(network->GetSteps()[0]->GetObjectName(), L"S1");
  {
    CPlcSFCAction stepCopy(*static_cast<CPlcSFCAction*>(network->GetSteps()[0]));
    EXPECT_EQ(stepCopy.GetNAction(), L"A0");
  }
  {
    CPlcSFCConnection connection;
    connection.AddPoint(1, 2);
    connection.AddPoint(3, 4);
    connection.GetStartPin().SetConnection(L"S1", SFC_STEP);
    CPlcSFCConnection copy(connection);
    EXPECT_EQ(copy.GetPoints(), connection.GetPoints());
    // The start pin is a member, so its parent must be the new connection; a plain copy of the
    // pointer would leave it pointing at the source.
    EXPECT_EQ(copy.GetStartPin().GetParent(), &copy);
    CPlcSFCConnection moved(std::move(copy));
    EXPECT_EQ(moved.GetPoints().size(), 2u);
    EXPECT_TRUE(copy.GetPoints().empty());
    EXPECT_EQ(moved.GetStartPin().GetConnection(), L"S1");
  }
  auto chart = std::make_unique<CPlcSFCCode>();
  // The chart now owns the network, so the unique_ptr has to let go of it.
  chart->AddNetwork(network.release());
  {
    CPlcSFCCode copy(*chart);
    CPlcSFCCode assigned;
    assigned.AddNetwork(new CPlcSFCNetwork());
    // A view of a view still leads to the chart's own networks, and the network added just before
    // is released.
    assigned = copy;
    EXPECT_EQ(assigned.GetNetworks()[0], chart->GetNetworks()[0]);
  }
  EXPECT_EQ(chart->GetInitPrgName(), L"A0");
}
