// The conversion of a classic LD network into an equivalent FBD network,
// done in place after the network's references were resolved.
//
// Objects that leave the network's lists are not deleted: they move into
// removedObjects, so pins that still point at them (the wire end at a
// replaced coil's output, the pins wired to the nets of an empty rung) never
// point at freed memory. Nothing follows those links afterwards.

#include "build/PlcCode.h"
#include "fbd/PlcFBDNetwork.h"
#include "platform/ProgramError.h"

namespace {

const char* const kErrorSource = "PlcFBDObject";

// Reports an unmet internal expectation under the caller's line number and yields false, so a
// caller can return its result directly. Faults in the drawing itself are told through errorObject
// instead.
bool Fail(int line, const wchar_t* text) {
  ProgramError(kErrorSource, line, text);
  return false;
}

// A copy of a pin without its substitute kind and identifier.
CPlcFBDPin CopyPin(const CPlcFBDPin& pin) {
  // The link fields come along, so the copy already names its partner, while the partner still
  // points back at the old pin. The caller must set the new owner and turn the partner's linkedPin
  // round.
  CPlcFBDPin copy;
  copy = pin;
  return copy;
}

CPlcFBDPin* NewPin(CPlcFBDObject* owner, const wchar_t* name, int direction) {
  auto* pin = new CPlcFBDPin();
  pin->id = name;
  pin->direction = direction;
  pin->owner = owner;
  return pin;
}

// Joins two pins both ways: each names the other with the text and kind.
void Link(CPlcFBDPin& a, const CString& aText, FBDObjType aKind, CPlcFBDPin& b, const CString& bText,
          FBDObjType bKind) {
  // Both sides are written together because later steps follow linkedPin from either end. The text
  // held by a pin names its partner: with operator V9 and wire V8, the operator's output holds V8
  // and the wire's start holds V9.1.
  a.connection = aText;
  a.connectedKind = aKind;
  a.linkedPin = &b;
  b.connection = bText;
  b.connectedKind = bKind;
  b.linkedPin = &a;
}

CString Dotted(const CString& box, const CString& pin) { return box + L"." + pin; }

// The wire whose end the pin is, or null.
CPlcFBDConnection* WireOf(const CPlcFBDPin* end) {
  return end != nullptr ? dynamic_cast<CPlcFBDConnection*>(end->owner) : nullptr;
}

// The edge variable's name part: the variable made one identifier.
CString EdgeName(const CString& variable) { return CPlcOprRef::GetSingleElementVariableIdentifier(variable, true); }

// Id and kind together identify an edge, so a rising and a falling edge of one variable are two
// entries.
CPlcFBDEdge* FindEdge(const CPlcFBDObjList<CPlcFBDEdge>& edges, const CString& id, int kind) {
  for (CPlcFBDEdge* edge : edges)
    if (edge->id == id && edge->edgeKind == kind) return edge;
  return nullptr;
}

void AddEdge(CPlcFBDObjList<CPlcFBDEdge>& edges, const CString& id, int kind, CPlcFBDObject* owner) {
  if (FindEdge(edges, id, kind) != nullptr) return;
  auto* edge = new CPlcFBDEdge();
  edge->id = id;
  edge->edgeKind = kind;
  edge->owner = owner;
  edges.AddTail(edge);
}

}  // namespace

// New operators, variables, constants and nets draw on this one counter, so their ids differ: with
// idCounter at 7 the calls give V7, then V8. The ids become connection texts, so an object needs
// its id before it is linked.
CString CPlcLDNetwork::GetNewVarId() {
  CString text;
  text.Format(L"V%d", idCounter);
  ++idCounter;
  return text;
}

void CPlcLDNetwork::RetireNet(CPlcFBDConnectionNetwork* net) { Retire(connectionNetworks, net); }

// The wire moves to removedObjects only if it was in this net's list. The sinks and sources are
// not touched; the caller detaches the wire's end from them first.
void CPlcLDNetwork::RetireWire(CPlcFBDConnectionNetwork* net, CPlcFBDConnection* wire) {
  if (net->connections.Detach(wire) != nullptr) removedObjects.AddTail(wire);
}

// A box pin links to a wire end whose owner is the wire, and the net is the one that holds this
// wire. A pin without a link, or with a wire in no listed net, gives null.
CPlcFBDConnectionNetwork* CPlcLDNetwork::FindConnectionNetwork(CPlcFBDPin* pin) {
  if (pin == nullptr || pin->linkedPin == nullptr) return nullptr;
  const CPlcFBDObject* wire = pin->linkedPin->owner;
  if (wire == nullptr) return nullptr;
  for (CPlcFBDConnectionNetwork* net : connectionNetworks)
    for (const CPlcFBDConnection* connection : net->connections)
      if (connection == wire) return net;
  return nullptr;
}

// The steps depend on their order: edges are renamed while contacts and coils still exist, the
// rails turn the objects next to them into boxes, wired ORs leave one source per net, and only
// then can the other contacts become ANDs. The first failure stops the rest and leaves the network
// partly converted. A rung with contacts A and B and coil Q ends as variable A feeding an AND with
// B, whose result goes through a MOVE into Q.
bool CPlcLDNetwork::MakeFBD() {
  errorObject = nullptr;
  bool netsOk = ok;
  for (const CPlcFBDConnectionNetwork* net : connectionNetworks)
    if (!net->ok) netsOk = false;
  if (!netsOk) {
    errorObject = this;
    errorKind = 1;
    return false;
  }
  if (!CheckObjectsConnections()) return false;
  return ConvertEdges() && ConvertCoilEdges() && ConvertPowerRails() && ConvertWiredORs() && ConvertContacts();
}

// The edge entry must take the variable's name before the contact is renamed. Afterwards the
// contact is converted like a normal one, because later steps only test for kind 1.
bool CPlcLDNetwork::ConvertEdges() {
  for (CPlcLDContact* contact : contacts) {
    if (contact->contactKind != 2 && contact->contactKind != 3) continue;
    const bool rising = contact->contactKind == 2;
    AddEdge(contactEdges, contact->name, rising ? 2 : 3, this);
    contact->name = CString(rising ? L"$$P_" : L"$$N_") + EdgeName(contact->name);
  }
  return true;
}

// The new name is built from the network's id, so in network 3 a Positive coil becomes
// $$P_NETWORK3, while coilEdges keeps the original variable name.
bool CPlcLDNetwork::ConvertCoilEdges() {
  for (CPlcLDCoil* coil : coils) {
    if (coil->coilKind != 2 && coil->coilKind != 3) continue;
    const bool rising = coil->coilKind == 2;
    AddEdge(coilEdges, coil->name, rising ? 2 : 3, this);
    coil->name = CString(rising ? L"$$P_NETWORK" : L"$$N_NETWORK") + id;
  }
  return true;
}

// A network without rails passes unchanged. When the result is false and errorObject names a box,
// the drawing is at fault and the box's errorKind tells how.
bool CPlcLDNetwork::ConvertPowerRails() {
  if (powerRails.IsEmpty()) return true;
  CPlcLDPowerRail* left = nullptr;
  CPlcLDPowerRail* right = nullptr;
  for (CPlcLDPowerRail* rail : powerRails) {
    if (rail->pins.GetCount() != 1) return Fail(__LINE__, L"power rail without exactly one pin");
    (rail->railKind == 2 ? left : right) = rail;
  }
  if (left == nullptr || right == nullptr) return Fail(__LINE__, L"LD network without both power rails");
  CPlcFBDPin* leftPin = left->pins.GetHead();
  CPlcFBDPin* rightPin = right->pins.GetHead();
  CPlcFBDConnectionNetwork* netL = FindConnectionNetwork(leftPin);
  CPlcFBDConnectionNetwork* netR = FindConnectionNetwork(rightPin);
  if (netL == nullptr || netR == nullptr) return Fail(__LINE__, L"power rail on no connection network");

  // An empty rung: one wire from rail to rail.
  if (netL == netR && netL->sinks.GetCount() == 1 && netL->sources.GetCount() == 1) {
    while (CPlcFBDConnectionNetwork* net = connectionNetworks.GetHead()) RetireNet(net);
    return true;
  }

  // The left rail's net: contacts on it become variable boxes.
  CPlcFBDPinList leftSinks(true);
  // The loop below detaches ends from the sinks, so it walks a copy and not the list it changes.
  for (CPlcFBDPin* end : netL->sinks) leftSinks.AddTail(end);
  for (CPlcFBDPin* end : leftSinks) {
    switch (end->connectedKind) {
      case FBD_VARIABLE:
      case FBD_CONST:
      case FBD_EXPRESSION: {
        // A value box straight on the left rail: named as the fault.
        CPlcFBDObject* box = end->linkedPin != nullptr ? end->linkedPin->owner : nullptr;
        if (box == nullptr) return Fail(__LINE__, L"left rail end without box");
        box->errorKind = 2;
        errorObject = box;
        return false;
      }
      case FBD_CONTACT: {
        // Power from the rail is constantly on, and TRUE AND x is just x, so this contact needs no
        // AND and becomes a plain variable box.
        if (!ReplaceInputContact(end)) return false;
        CPlcFBDConnection* wire = WireOf(end);
        if (wire == nullptr) return Fail(__LINE__, L"left rail end without wire");
        // The end goes before its wire: sinks points at a pin inside the wire, and the net must
        // not list an end of a wire it no longer holds.
        netL->sinks.Detach(end);
        RetireWire(netL, wire);
        break;
      }
      default:
        break;
    }
  }
  if (!netL->sinks.IsEmpty()) {
    // Something other than a contact is still on the net, such as a block input, so a TRUE
    // constant takes over as its driver. When both rails share the net, the right rail's end is
    // dropped and the pass over the right side is skipped.
    if (!ReplaceInputPowerRail(left)) return false;
    if (netL == netR) {
      netL->sinks.Detach(rightPin->linkedPin);
      return true;
    }
  } else {
    RetireNet(netL);
  }

  // The right rail's net: coils on it become operators.
  const bool singleSink = netR->sinks.GetCount() < 2;
  CPlcFBDPinList rightSources(true);
  for (CPlcFBDPin* end : netR->sources) rightSources.AddTail(end);
  for (CPlcFBDPin* end : rightSources) {
    switch (end->connectedKind) {
      case FBD_BLOCK:
      case FBD_FUNCTION:
      case FBD_OPERATOR:
      case FBD_METHOD:
        // The output leads only to the rail, so its link is cut and the pin counts as unconnected.
        // With a second sink the link stays, because that reader needs the value.
        if (singleSink && end->linkedPin != nullptr) end->linkedPin->linkedPin = nullptr;
        break;
      case FBD_VARIABLE:
      case FBD_CONST:
      case FBD_CONTACT: {
        // A contact with another reader on the net is left for ConvertContacts. One that leads
        // only to the rail is a fault of kind 8; a variable gives 7 and a constant 6.
        if (end->connectedKind == FBD_CONTACT && !singleSink) break;
        CPlcFBDObject* box = end->linkedPin != nullptr ? end->linkedPin->owner : nullptr;
        if (box == nullptr) return Fail(__LINE__, L"right rail end without object");
        box->errorKind = end->connectedKind == FBD_VARIABLE ? 7 : end->connectedKind == FBD_CONST ? 6 : 8;
        errorObject = box;
        return false;
      }
      case FBD_RETURN:
      case FBD_JUMP:
      case FBD_POWER_RAIL:
        return Fail(__LINE__, L"unexpected source on the right rail's net");
      case FBD_COIL:
        if (!ReplaceCoil(end)) return false;
        break;
      default:
        break;
    }
  }
  CPlcFBDPinList rightSinks(true);
  for (CPlcFBDPin* end : netR->sinks) rightSinks.AddTail(end);
  for (CPlcFBDPin* end : rightSinks) {
    switch (end->connectedKind) {
      case FBD_BLOCK:
      case FBD_FUNCTION:
      case FBD_OPERATOR:
      case FBD_METHOD:
      case FBD_RETURN:
      case FBD_JUMP:
        break;
      case FBD_VARIABLE:
      case FBD_CONST: {
        CPlcFBDObject* box = end->linkedPin != nullptr ? end->linkedPin->owner : nullptr;
        if (box == nullptr) return Fail(__LINE__, L"right rail end without object");
        box->errorKind = end->connectedKind == FBD_VARIABLE ? 7 : 6;
        errorObject = box;
        return false;
      }
      case FBD_POWER_RAIL: {
        // The right rail takes no value, so its wire goes without a replacement.
        CPlcFBDConnection* wire = WireOf(end);
        if (wire == nullptr) return Fail(__LINE__, L"right rail end without wire");
        netR->sinks.Detach(end);
        RetireWire(netR, wire);
        break;
      }
      default: {
        // A coil or contact input fed from the right rail's net: named as the fault.
        CPlcFBDObject* object = end->linkedPin != nullptr ? end->linkedPin->owner : nullptr;
        if (object == nullptr) return false;
        object->errorKind = 2;
        errorObject = object;
        return false;
      }
    }
  }
  // Nothing reads the net any more, as in a rung whose coils lead only to the rail. A net that
  // still feeds a block input stays.
  if (netR->sinks.IsEmpty()) RetireNet(netR);
  return true;
}

// The variable box takes the contact's place at its output: the pin is a copy of the output pin,
// and the wire end there is turned round to it. The input side is left to the caller, which
// removes the rail's wire.
bool CPlcLDNetwork::ReplaceInputContact(CPlcFBDPin* end) {
  CPlcFBDPin* found = FindBlockPin(end);
  auto* contact = found != nullptr ? dynamic_cast<CPlcLDContact*>(found->owner) : nullptr;
  if (contact == nullptr) return false;
  if (contact->inputPin.linkedPin == nullptr || contact->outputPin.linkedPin == nullptr)
    return Fail(__LINE__, L"contact on the left rail not wired on both sides");
  auto* variable = new CPlcFBDVariable();
  variable->id = GetNewVarId();
  variable->text = contact->name;
  variable->owner = contact->owner;
  variable->pin = CopyPin(contact->outputPin);
  variable->pin.id.Empty();
  variable->pin.direction = 1;
  variable->pin.owner = variable;
  CPlcFBDPin* outEnd = contact->outputPin.linkedPin;
  outEnd->connection = variable->id;
  outEnd->connectedKind = FBD_VARIABLE;
  outEnd->linkedPin = &variable->pin;
  // The variable's own id was made up here, so the substitute fields keep the id of the drawn
  // contact. ConvertContacts also reads them to recognise contacts in series.
  variable->substituteId = contact->id;
  variable->substituteKind = FBD_CONTACT;
  // A Closed contact conducts while its variable is FALSE, so the value is read negated.
  if (contact->contactKind == 1) variable->pin.negated = true;
  variables.AddTail(variable);
  Retire(contacts, contact);
  return true;
}

bool CPlcLDNetwork::ReplaceInputPowerRail(CPlcLDPowerRail* rail) {
  CPlcFBDPin* railPin = rail->pins.GetHead();
  auto* constant = new CPlcFBDConst();
  constant->id = GetNewVarId();
  constant->text = L"TRUE";
  constant->owner = rail->owner;
  constant->pin = CopyPin(*railPin);
  constant->pin.id.Empty();
  constant->pin.direction = 1;
  constant->pin.owner = constant;
  if (CPlcFBDPin* end = railPin->linkedPin) {
    end->connection = constant->id;
    end->connectedKind = FBD_CONST;
    end->linkedPin = &constant->pin;
  }
  constants.AddTail(constant);
  return true;
}

// Builds the chain of old input wire, operator, new wire and variable box. The variable gets a net
// of its own, so the store does not depend on what becomes of the right rail's net.
bool CPlcLDNetwork::ReplaceCoil(CPlcFBDPin* end) {
  CPlcFBDPin* found = FindBlockPin(end);
  auto* coil = found != nullptr ? dynamic_cast<CPlcLDCoil*>(found->owner) : nullptr;
  if (coil == nullptr) return false;

  auto* net = new CPlcLDConnectionNetwork();
  net->id = GetNewVarId();
  auto* variable = new CPlcFBDVariable();
  auto* wire = new CPlcFBDConnection();
  auto* op = new CPlcFBDOperator();
  CPlcFBDPin* in = NewPin(op, L"0", 2);
  CPlcFBDPin* out = NewPin(op, L"1", 1);
  op->id = GetNewVarId();
  if (const CPlcFBDConnection* outWire = WireOf(coil->outputPin.linkedPin)) wire->id = outWire->id;
  wire->startPin.owner = wire;
  wire->endPin.owner = wire;

  op->ok = true;
  op->owner = coil->owner;
  *in = CopyPin(coil->inputPin);
  in->id = L"0";
  in->owner = op;
  // A coil's negation comes from its kind alone and sits on the output pin, so a flag copied from
  // the input is dropped.
  in->negated = false;
  if (CPlcFBDPin* inEnd = coil->inputPin.linkedPin) {
    inEnd->connection = Dotted(op->id, L"0");
    inEnd->connectedKind = FBD_OPERATOR;
    inEnd->linkedPin = in;
  }
  op->inputPins.AddTail(in);
  out->direction = 1;
  Link(*out, wire->id, FBD_CONNECTION, wire->startPin, Dotted(op->id, L"1"), FBD_OPERATOR);
  op->outputPins.AddTail(out);

  variable->id = GetNewVarId();
  variable->owner = coil->owner;
  variable->text = coil->name;
  variable->pin.direction = 2;
  variable->pin.owner = variable;
  Link(variable->pin, wire->id, FBD_CONNECTION, wire->endPin, variable->id, FBD_VARIABLE);

  op->substituteId = coil->id;
  op->substituteKind = FBD_COIL;
  variable->substituteId = coil->id;
  variable->substituteKind = FBD_COIL;
  bool named = true;
  // The numbers are those of LadderKind. Normal and both edge kinds copy the power flow, Closed
  // copies it inverted, and Reset and Set become the operators R and S.
  switch (coil->coilKind) {
    case 0:
    case 2:
    case 3:
      op->name = L"MOVE";
      break;
    case 1:
      op->name = L"MOVE";
      out->negated = true;
      break;
    case 4:
      op->name = L"R";
      break;
    case 5:
      op->name = L"S";
      break;
    default:
      named = false;
      break;
  }
  if (!named) ProgramError(kErrorSource, __LINE__, L"coil of unknown kind");

  net->connections.AddTail(wire);
  wire->owner = net;
  net->sinks.AddTail(&wire->endPin);
  net->sources.AddTail(&wire->startPin);
  net->ok = true;
  variables.AddTail(variable);
  operators.AddTail(op);
  connectionNetworks.AddTail(net);
  Retire(coils, coil);
  return true;
}

bool CPlcLDNetwork::ReplaceInputConstant(CPlcFBDPin* end) {
  const CPlcFBDPin* pin = FindBlockPin(end);
  return pin != nullptr && pin->owner != nullptr;
}

// Several sources on one net mean an OR of their power flows. For sources A and B this builds an
// OR with input 1 from A, input 2 from B and output 0, adds one result net and two input nets, and
// retires the old net.
bool CPlcLDNetwork::ConvertWiredORs() {
  // New nets are appended during the loop, so it walks a copy taken beforehand. The added nets
  // have one source each and need no second pass.
  CPlcFBDObjList<CPlcFBDConnectionNetwork> existing(true);
  for (CPlcFBDConnectionNetwork* net : connectionNetworks) existing.AddTail(net);
  CPlcFBDObjList<CPlcFBDConnectionNetwork> marked(true);
  for (CPlcFBDConnectionNetwork* net : existing) {
    if (net->sources.GetCount() < 2) continue;
    auto* result = new CPlcLDConnectionNetwork();
    result->id = GetNewVarId();
    result->ok = true;
    connectionNetworks.AddTail(result);

    // Every sink gets a wire of its own in the result net. The input keeps
    // its negation: a block reading the OR negated still reads NOT (A OR B).
    for (CPlcFBDPin* sink : net->sinks) {
      CPlcFBDConnection* old = WireOf(sink);
      if (old == nullptr) return Fail(__LINE__, L"wired OR sink without wire");
      auto* w1 = new CPlcFBDConnection();
      w1->startPin = CopyPin(old->startPin);
      w1->endPin = CopyPin(old->endPin);
      w1->startPin.owner = w1;
      w1->endPin.owner = w1;
      // The driver's side is only provisional: the loop over the sources sets it again and must
      // come later, so that each driver ends up linked to the wire of its OR input.
      if (w1->startPin.linkedPin != nullptr) w1->startPin.linkedPin->linkedPin = &w1->startPin;
      if (w1->endPin.linkedPin != nullptr) w1->endPin.linkedPin->linkedPin = &w1->endPin;
      result->sinks.AddTail(sink == &old->startPin ? &w1->startPin : &w1->endPin);
      w1->owner = result;
      result->connections.AddTail(w1);
    }

    // This wire gives the result net its single source. Its far end stays unlinked, since every
    // sink has a wire of its own.
    auto* w2 = new CPlcFBDConnection();
    result->connections.AddTail(w2);
    w2->id = GetNewVarId();
    w2->owner = result;
    w2->startPin.owner = w2;
    w2->endPin.owner = w2;

    auto* op = new CPlcFBDOperator();
    op->name = L"OR";
    op->id = GetNewVarId();
    op->ok = true;
    op->owner = this;
    operators.AddTail(op);

    CPlcFBDPin* out = NewPin(op, L"0", 1);
    Link(*out, w2->id, FBD_CONNECTION, w2->startPin, Dotted(op->id, L"0"), FBD_OPERATOR);
    op->outputPins.AddTail(out);
    result->sources.AddTail(&w2->startPin);

    int j = 1;
    for (CPlcFBDPin* source : net->sources) {
      auto* w3 = new CPlcFBDConnection();
      w3->startPin = CopyPin(*source);
      w3->id = GetNewVarId();
      w3->startPin.owner = w3;
      w3->endPin.owner = w3;
      CPlcFBDPin* driver = source->linkedPin;
      if (driver == nullptr || driver->owner == nullptr) return Fail(__LINE__, L"wired OR source without driver");
      driver->linkedPin = &w3->startPin;
      driver->connection = w3->id;
      CString name;
      name.Format(L"%d", j++);
      CPlcFBDPin* in = NewPin(op, name, 2);
      Link(*in, w3->id, FBD_CONNECTION, w3->endPin, Dotted(op->id, name), FBD_OPERATOR);
      in->negated = source->negated;
      op->inputPins.AddTail(in);
      const CPlcFBDObject* driving = driver->owner;
      // The input names the drawn object behind it. A contact on the left rail is already a
      // variable box by now, yet the input still gets the contact's id.
      if (driving->substituteKind != FBD_NONE) {
        in->substituteKind = driving->substituteKind;
        in->substituteId = driving->substituteId;
      } else {
        in->substituteKind = driving->kind;
        in->substituteId = driving->id;
      }
      auto* inputNet = new CPlcLDConnectionNetwork();
      inputNet->id = GetNewVarId();
      inputNet->ok = true;
      inputNet->sources.AddTail(&w3->startPin);
      inputNet->sinks.AddTail(&w3->endPin);
      inputNet->connections.AddTail(w3);
      w3->owner = inputNet;
      connectionNetworks.AddTail(inputNet);
    }
    marked.AddTail(net);
  }
  for (CPlcFBDConnectionNetwork* net : marked) RetireNet(net);
  return true;
}

// Handles the contacts that were not on the left rail. Each becomes an AND: input 0 is the
// incoming power flow, input 1 the contact's variable over a new wire, and output 2 the outgoing
// flow. The contacts stay in their list; only the links around them move.
bool CPlcLDNetwork::ConvertContacts() {
  for (CPlcLDContact* contact : contacts) {
    auto* variable = new CPlcFBDVariable();
    auto* wire = new CPlcFBDConnection();
    auto* net = new CPlcLDConnectionNetwork();
    net->id = GetNewVarId();
    auto* op = new CPlcFBDOperator();
    op->name = L"AND";
    op->id = GetNewVarId();
    op->ok = true;
    op->owner = this;
    CPlcFBDPin* p0 = NewPin(op, L"0", 2);
    CPlcFBDPin* p1 = NewPin(op, L"1", 2);
    CPlcFBDPin* p2 = NewPin(op, L"2", 1);
    // Owned by the operator from here on, so a failure below frees them.
    op->inputPins.AddTail(p0);
    op->inputPins.AddTail(p1);
    op->outputPins.AddTail(p2);
    operators.AddTail(op);

    p0->connection = contact->inputPin.connection;
    p0->connectedKind = contact->inputPin.connectedKind;
    p0->linkedPin = contact->inputPin.linkedPin;
    p2->connection = contact->outputPin.connection;
    p2->connectedKind = contact->outputPin.connectedKind;
    p2->linkedPin = contact->outputPin.linkedPin;
    // The variable, wire and net are in no list yet, so they are freed by hand here.
    if (p0->linkedPin == nullptr || p2->linkedPin == nullptr) {
      delete variable;
      delete wire;
      delete net;
      return Fail(__LINE__, L"contact not wired on both sides");
    }
    p0->linkedPin->connection = Dotted(op->id, L"0");
    p0->linkedPin->connectedKind = FBD_OPERATOR;
    p0->linkedPin->linkedPin = p0;
    p2->linkedPin->connection = Dotted(op->id, L"2");
    p2->linkedPin->connectedKind = FBD_OPERATOR;
    p2->linkedPin->linkedPin = p2;
    if (p0->linkedPin->negated) p0->negated = true;

    wire->id = GetNewVarId();
    wire->startPin.id = L"0";
    wire->startPin.direction = 2;
    wire->endPin.id = L"1";
    wire->endPin.direction = 1;
    wire->startPin.owner = wire;
    wire->endPin.owner = wire;

    variable->id = GetNewVarId();
    variable->text = contact->name;
    variable->owner = contact->owner;
    variable->pin.direction = 1;
    variable->pin.owner = variable;
    Link(variable->pin, L"0", FBD_CONNECTION, wire->startPin, variable->id, FBD_VARIABLE);
    Link(*p1, L"1", FBD_CONNECTION, wire->endPin, Dotted(op->id, L"1"), FBD_OPERATOR);
    // Only the variable is inverted, not the power flow, so a Closed contact on x computes flow
    // AND NOT x.
    if (contact->contactKind == 1) p1->negated = true;

    net->sinks.AddTail(&wire->endPin);
    net->sources.AddTail(&wire->startPin);
    net->connections.AddTail(wire);
    wire->owner = net;
    net->ok = true;
    op->substituteId = contact->id;
    op->substituteKind = FBD_CONTACT;
    connectionNetworks.AddTail(net);
    variables.AddTail(variable);

    // Power flow from another contact: the inputs name both contacts.
    const CPlcFBDConnection* feed = WireOf(p0->linkedPin);
    auto* feedNet = feed != nullptr ? dynamic_cast<CPlcFBDConnectionNetwork*>(feed->owner) : nullptr;
    if (feedNet != nullptr) {
      // Relies on ConvertWiredORs having run, which replaced each net that had several sources.
      // With more than one, the feeding object would be ambiguous.
      if (feedNet->sources.GetCount() != 1) return Fail(__LINE__, L"contact fed by a net without one source");
      const CPlcFBDPin* driver = feedNet->sources.GetHead()->linkedPin;
      if (driver == nullptr || driver->owner == nullptr) return Fail(__LINE__, L"contact fed by no driver");
      // With A on the left rail followed by B, the driver is a variable standing for contact A, so
      // input 0 names A and input 1 names B. With another kind of driver both inputs stay unnamed.
      if (driver->owner->substituteKind == FBD_CONTACT) {
        p0->substituteId = driver->owner->substituteId;
        p0->substituteKind = FBD_CONTACT;
        p1->substituteId = contact->id;
        p1->substituteKind = FBD_CONTACT;
      }
    }
  }
  return true;
}
