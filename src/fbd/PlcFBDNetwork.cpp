/*
 * Holds the objects of one FBD or ladder network, turns the text references on their pins into
 * pointers, and groups wires and crosses into connection networks. Objects come in through
 * AddNetworkObject, which files them by kind. ResolveReferences then sets linkedPin on the pins
 * and goes straight on to UpdateConnectionNetworks, which reads those links on the cross sides and
 * ends by calling Validate to set ok. CheckObjectsConnections is a separate test that reads
 * linkedPin, so it needs resolved references too. The ladder class follows the same path and adds
 * power rails, contacts and coils at each step.
 */
#include "fbd/PlcFBDNetwork.h"

#include <unordered_map>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/ProgramError.h"

namespace {

const char* const kErrorSource = "PlcFBDObject";

// While a network resolves its references, its lists do not change, and
// every lookup by identifier goes through a map per list (the first element
// of each identifier, as the scan in list order finds it), built on first
// use. Outside that the lists are scanned. The keys are views of the
// elements' own identifiers, which stay as they are meanwhile: filing an
// element copies no text.
struct LookupIndex {
  // The index answers for this network alone; FindById compares it with the caller's network and
  // scans the list when they differ.
  const CPlcFBDNetwork* network = nullptr;
  // Keyed by the address of the list, so lists of different element types can share one table. The
  // void pointers are cast back in FindById, where the list that gave the key also fixes the type.
  std::unordered_map<const void*, std::unordered_map<std::wstring_view, void*>> byList;
};

// Null while no scope is open. Being per thread, an open scope on one thread does not affect
// lookups made on another.
thread_local LookupIndex* t_lookup = nullptr;

// Turns indexed lookups on for one network for as long as the object lives. The index sits inside
// the scope object itself and is dropped with it, so nothing stale is carried into the next
// resolve.
class ResolveScope {
 public:
  explicit ResolveScope(const CPlcFBDNetwork* network) : previous_(t_lookup) {
    index_.network = network;
    t_lookup = &index_;
  }
  // Puts back the earlier index instead of null, so that a scope opened inside another one hands
  // the lookups back to the outer scope. Scopes must therefore end in the reverse order of their
  // creation, as local variables do.
  ~ResolveScope() { t_lookup = previous_; }
  // t_lookup points into this very object, and a copy would restore previous_ a second time.
  ResolveScope(const ResolveScope&) = delete;
  ResolveScope& operator=(const ResolveScope&) = delete;

 private:
  LookupIndex index_;
  LookupIndex* previous_;
};

// The first element of one of network's lists whose identifier is text.
template <typename T>
T* FindById(const CPlcFBDNetwork* network, const CPlcFBDObjList<T>& list, const CString& text) {
  if (t_lookup == nullptr || t_lookup->network != network) return list.FindById(text);
  // The entry is made even for an empty list, so a list is walked once per scope. An element added
  // after that first lookup would not be found until the scope ends.
  auto [entry, created] = t_lookup->byList.try_emplace(&list);
  // emplace does not replace an existing key: of two elements with the identifier "5" the earlier
  // one stays, just as in a scan.
  if (created)
    for (T* element : list)
      if (element != nullptr) entry->second.emplace(std::wstring_view(element->id.str()), element);
  const auto found = entry->second.find(std::wstring_view(text.str()));
  return found != entry->second.end() ? static_cast<T*>(found->second) : nullptr;
}

// Whether text names the pin of owner id: "id", or "id.pin" when pin is
// given; compared in place, without building the name.
bool NamesPin(const CString& text, const CString& id, const CString* pin) {
  // With id "12" and pin "EN" the text must be "12.EN": 2 + 1 + 2 = 5 characters. The length is
  // compared first, which also keeps the index of the dot within the text.
  const std::wstring& whole = text.str();
  const std::wstring& box = id.str();
  if (pin == nullptr) return whole == box;
  const std::wstring& name = pin->str();
  return whole.size() == box.size() + 1 + name.size() && whole.compare(0, box.size(), box) == 0 &&
         whole[box.size()] == L'.' && whole.compare(box.size() + 1, name.size(), name) == 0;
}

// Splits "box.pin" at its first dot; false without a dot.
bool SplitBoxPin(const CString& text, CString& box, CString& pin) {
  // Later dots stay in the pin name: "12.IN.1" gives "12" and "IN.1". Without a dot, box and pin
  // are left untouched.
  const int dot = text.Find(L'.');
  if (dot < 0) return false;
  box = text.Left(dot);
  pin = text.Mid(dot + 1);
  return true;
}

CPlcFBDPin* FindPinByName(const CPlcFBDPinList& pins, const CString& name) {
  for (CPlcFBDPin* pin : pins)
    if (pin != nullptr && pin->id == name) return pin;
  return nullptr;
}

// The input pins first, then the output pins.
CPlcFBDPin* FindBoxPinByName(const CPlcFBDExeObject* box, const CString& name) {
  // Accepting null lets callers pass the result of FindById on without testing it. When an input
  // and an output have the same name, the input is returned.
  if (box == nullptr) return nullptr;
  if (CPlcFBDPin* pin = FindPinByName(box->inputPins, name)) return pin;
  return FindPinByName(box->outputPins, name);
}

// Files the object into list when its class is T; false otherwise.
template <typename T>
bool FileAs(CPlcFBDObject* object, CPlcFBDObjList<T>& list, CPlcFBDObject* network) {
  // The caller chose the list from the kind field; the cast checks that the class agrees with it.
  // On a mismatch neither the object nor the list is changed, so the caller can still try
  // something else or delete the object.
  T* typed = dynamic_cast<T*>(object);
  if (typed == nullptr) return false;
  // With a null network the object keeps the owner it already has.
  if (network != nullptr) typed->owner = network;
  list.AddTail(typed);
  return true;
}

// The results are dropped on purpose of the loop going on: one pin without a partner does not keep
// the others from being resolved. Missing links are looked for later, through linkedPin.
void ResolvePins(CPlcFBDNetwork& network, CPlcFBDPinList& pins) {
  for (CPlcFBDPin* pin : pins) network.ResolvePinConnection(pin);
}

template <typename T>
void ResolveBoxes(CPlcFBDNetwork& network, CPlcFBDObjList<T>& boxes) {
  for (T* box : boxes) {
    ResolvePins(network, box->inputPins);
    ResolvePins(network, box->outputPins);
  }
}

// An empty list counts as all ok. The elements must not be null, as they are read without a test.
template <typename T>
bool AnyNotOk(const CPlcFBDObjList<T>& list) {
  for (const T* object : list)
    if (!object->ok) return true;
  return false;
}

bool HasLinkedPin(const CPlcFBDPinList& pins) {
  for (const CPlcFBDPin* pin : pins)
    if (pin->linkedPin != nullptr) return true;
  return false;
}

}  // namespace

// For a ladder network this value is temporary: the CPlcLDNetwork constructor runs afterwards and
// sets its own kind.
CPlcFBDNetwork::CPlcFBDNetwork() { kind = FBD_NETWORK; }
CPlcFBDNetwork::~CPlcFBDNetwork() = default;

// ---------------------------------------------------------------------------
// dump and upper case

void CPlcFBDNetwork::Dump(bool full) const {
  if (!CanDump()) return;
  if (!full) {
    DumpShort();
    return;
  }
  DumpHead();
  DumpCountedSection(L"CONNECTION NETWORKS (%d):\n", connectionNetworks);
  DumpCountedSection(L"CONSTANTS (%d):\n", constants);
  DumpCountedSection(L"VARIABLES (%d):\n", variables);
  DumpCountedSection(L"FUNCTIONS (%d):\n", functions);
  DumpCountedSection(L"CALLED BLOCKS (%d):\n", blocks);
  DumpCountedSection(L"OPERATORS (%d):\n", operators);
  DumpCountedSection(L"COMMENTS (%d):\n", comments);
  DumpCountedSection(L"METHODS (%d):\n", methods);
}

void CPlcFBDNetwork::MakeUpper() {
  label.MakeUpper();
  for (CPlcFBDVariable* variable : variables) variable->MakeUpper();
  for (CPlcFBDOperator* op : operators) op->MakeUpper();
  for (CPlcFBDFunction* function : functions) function->MakeUpper();
  for (CPlcFBDBlock* block : blocks) block->MakeUpper();
  for (CPlcFBDMethod* method : methods) method->MakeUpper();
}

// ---------------------------------------------------------------------------
// filing objects

bool CPlcFBDNetwork::FileCommonObject(CPlcFBDObject* object) {
  // Returns true once the object is in a list. False means that the kind is not one of these or
  // that the class does not match it; the object is then unchanged and still in the caller's
  // hands.
  switch (object->kind) {
    case FBD_BLOCK:
      return FileAs(object, blocks, this);
    case FBD_FUNCTION:
      return FileAs(object, functions, this);
    case FBD_VARIABLE:
      return FileAs(object, variables, this);
    case FBD_CONST:
      return FileAs(object, constants, this);
    // Crosses and wires are filed without touching their owner, unlike the other kinds here.
    case FBD_CROSS:
      return FileAs(object, crosses, nullptr);
    case FBD_CONNECTION:
      return FileAs(object, connections, nullptr);
    case FBD_OPERATOR:
      return FileAs(object, operators, this);
    // Returns and jumps share the operator list, which is why pins connected to them are later
    // looked up among the operators. The extra cast rejects an object whose kind says return but
    // whose class is some other operator.
    case FBD_RETURN:
      return dynamic_cast<CPlcFBDReturn*>(object) != nullptr && FileAs(object, operators, this);
    case FBD_JUMP:
      return dynamic_cast<CPlcFBDJump*>(object) != nullptr && FileAs(object, operators, this);
    case FBD_COMMENT:
      return dynamic_cast<CPlcFBDComment*>(object) != nullptr && FileAs(object, comments, this);
    case FBD_EXPRESSION:
      return FileAs(object, expressions, this);
    case FBD_METHOD:
      return FileAs(object, methods, this);
    default:
      return false;
  }
}

// The object belongs to the network from this call on, whatever the outcome: one that cannot be
// filed is deleted. Callers must not use the pointer afterwards unless they know that it was
// filed.
void CPlcFBDNetwork::AddNetworkObject(CPlcFBDObject* object) {
  if (object == nullptr) {
    ProgramError(kErrorSource, __LINE__, L"no object to add to the network");
    return;
  }
  if (FileCommonObject(object)) return;
  // An FBD network keeps the objects of a ladder among its comments.
  const FBDObjType kind = object->kind;
  // Kind and class must agree here as well; a ladder kind on an object of another class falls
  // through to the error below.
  if ((kind == FBD_POWER_RAIL && dynamic_cast<CPlcLDPowerRail*>(object) != nullptr) ||
      (kind == FBD_CONTACT && dynamic_cast<CPlcLDContact*>(object) != nullptr) ||
      (kind == FBD_COIL && dynamic_cast<CPlcLDCoil*>(object) != nullptr)) {
    FileAs(object, comments, this);
    return;
  }
  ProgramError(kErrorSource, __LINE__, L"object of unexpected kind added to the network");
  // The network took the object over: it is not filed, so it goes.
  delete object;
}

// ---------------------------------------------------------------------------
// resolving references

bool CPlcFBDNetwork::ResolveReferences() {
  {
    // The inner block closes the scope before the wires are grouped. Grouping moves wires and
    // crosses between lists, and the index is valid only while the lists stay as they are.
    ResolveScope scope(this);
    for (CPlcFBDConst* constant : constants) ResolvePinConnection(&constant->pin);
    for (CPlcFBDVariable* variable : variables) ResolvePinConnection(&variable->pin);
    for (CPlcFBDExpression* expression : expressions) ResolvePinConnection(&expression->pin);
    ResolveBoxes(*this, functions);
    ResolveBoxes(*this, blocks);
    ResolveBoxes(*this, methods);
    ResolveBoxes(*this, operators);
    for (CPlcFBDConnection* connection : connections) {
      ResolvePinConnection(&connection->startPin);
      ResolvePinConnection(&connection->endPin);
    }
    // The cross sides must be linked before grouping starts, since a side without its link makes
    // UpdateConnectionNetworks stop.
    for (CPlcFBDCross* cross : crosses)
      for (CPlcFBDPin& pin : cross->pins) ResolvePinConnection(&pin);
  }
  return UpdateConnectionNetworks();
}

bool CPlcFBDNetwork::ResolvePinConnection(CPlcFBDPin* pin) { return ResolvePinConnectionFBD(pin); }

// Runs step with the same index that resolving uses. The step must not add, remove or rename
// elements of this network's lists. The scope also closes when step throws.
void CPlcFBDNetwork::WithIndexedLookups(const std::function<void()>& step) {
  ResolveScope scope(this);
  step();
}

// Links the pin to its partner according to connectedKind and returns whether that worked. A pin
// connected to nothing counts as resolved, with a null link. The owner is required because wires
// and crosses are matched against the owner's identifier.
bool CPlcFBDNetwork::ResolvePinConnectionFBD(CPlcFBDPin* pin) {
  if (pin == nullptr || pin->owner == nullptr) {
    ProgramError(kErrorSource, __LINE__, L"pin without owner");
    return false;
  }
  switch (pin->connectedKind) {
    case FBD_NONE:
      pin->linkedPin = nullptr;
      return true;
    case FBD_BLOCK:
    case FBD_FUNCTION:
    case FBD_OPERATOR:
    case FBD_METHOD:
      pin->linkedPin = FindBlockPin(pin);
      return pin->linkedPin != nullptr;
    case FBD_VARIABLE:
    case FBD_CONST:
    case FBD_EXPRESSION: {
      // These objects have a single pin, so the connection text is the bare identifier, such as
      // "4", with no pin name behind a dot.
      CPlcFBDPin* target = nullptr;
      if (pin->connectedKind == FBD_VARIABLE) {
        if (CPlcFBDVariable* variable = FindById(this, variables, pin->connection)) target = &variable->pin;
      } else if (pin->connectedKind == FBD_CONST) {
        if (CPlcFBDConst* constant = FindById(this, constants, pin->connection)) target = &constant->pin;
      } else if (CPlcFBDExpression* expression = FindById(this, expressions, pin->connection)) {
        target = &expression->pin;
      }
      if (target == nullptr) return false;  // the linked pin stays as it was
      pin->linkedPin = target;
      return true;
    }
    case FBD_CROSS:
      pin->linkedPin = FindCrossPin(pin);
      return pin->linkedPin != nullptr;
    case FBD_CONNECTION:
      // A failed search can change more than the link: the plain network's FindConnectionPin also
      // resets connectedKind and connection when no such wire exists.
      pin->linkedPin = FindConnectionPin(pin);
      return pin->linkedPin != nullptr;
    case FBD_RETURN:
    case FBD_JUMP: {
      // The reference names the operator as a whole, so the link goes to the head of its input
      // pins.
      const CPlcFBDOperator* op = FindById(this, operators, pin->connection);
      pin->linkedPin = op != nullptr ? op->inputPins.GetHead() : nullptr;
      return pin->linkedPin != nullptr;
    }
    default:
      // Ladder kinds also end up here; CPlcLDNetwork::ResolvePinConnection takes the false result
      // as its cue to try them.
      pin->linkedPin = nullptr;
      return false;
  }
}

// Follows a reference of the form "box.pin". With the text "7.OUT" and the kind FBD_BLOCK, it
// looks for block "7" and then for its pin "OUT". Text without a dot, an unknown box or an unknown
// pin gives null, and the pin passed in is not changed.
CPlcFBDPin* CPlcFBDNetwork::FindBoxPin(CPlcFBDPin* pin) const {
  if (pin == nullptr) return nullptr;
  CString box, name;
  if (!SplitBoxPin(pin->connection, box, name)) return nullptr;
  switch (pin->connectedKind) {
    case FBD_BLOCK:
      return FindBoxPinByName(FindById(this, blocks, box), name);
    case FBD_FUNCTION:
      return FindBoxPinByName(FindById(this, functions, box), name);
    case FBD_METHOD:
      return FindBoxPinByName(FindById(this, methods, box), name);
    case FBD_OPERATOR:
      return FindBoxPinByName(FindById(this, operators, box), name);
    default:
      return nullptr;
  }
}

CPlcFBDPin* CPlcFBDNetwork::FindBlockPin(CPlcFBDPin* pin) { return FindBoxPin(pin); }

// Tells how a wire end refers to a pin of such an owner: true for boxes with several pins, written
// "id.pin", false for owners named by identifier alone.
bool CPlcFBDNetwork::IsDottedOwnerKind(FBDObjType kind) const {
  return kind == FBD_BLOCK || kind == FBD_FUNCTION || kind == FBD_OPERATOR || kind == FBD_METHOD;
}

// Finds the wire that the pin names, then the end of it that names the pin back. Take pin "IN1" of
// block "5" with the connection "9": if the start of wire "9" reads "5.IN1", that start pin is
// returned. A variable "5" would be matched by plain "5". noWire becomes true in one case, a wire
// that is not in the list; the other failures also return null but leave it false, so the caller
// can tell them apart.
CPlcFBDPin* CPlcFBDNetwork::FindWireEnd(CPlcFBDPin* pin, bool& noWire) const {
  noWire = false;
  if (pin == nullptr) return nullptr;
  CPlcFBDConnection* connection = FindById(this, connections, pin->connection);
  if (connection == nullptr) {
    noWire = true;
    return nullptr;
  }
  if (pin->owner == nullptr) {
    ProgramError(kErrorSource, __LINE__, L"pin without owner");
    return nullptr;
  }
  const CString* dottedPin = IsDottedOwnerKind(pin->owner->kind) ? &pin->id : nullptr;
  // The start is tested first, so it wins when both ends name the same pin.
  if (NamesPin(connection->startPin.connection, pin->owner->id, dottedPin)) return &connection->startPin;
  if (NamesPin(connection->endPin.connection, pin->owner->id, dottedPin)) return &connection->endPin;
  ProgramError(kErrorSource, __LINE__, L"the wire does not name the pin wired to it");
  return nullptr;
}

CPlcFBDPin* CPlcFBDNetwork::FindConnectionPin(CPlcFBDPin* pin) {
  bool noWire = false;
  CPlcFBDPin* end = FindWireEnd(pin, noWire);
  if (noWire) {
    // The pin names no wire of this network: it is not attached.
    pin->connectedKind = FBD_NONE;
    pin->connection.Empty();
  }
  return end;
}

// The pin names the cross by its bare identifier, and the result is the first side of that cross
// that names the pin's owner in turn. An unknown cross and a cross without such a side both give
// null.
CPlcFBDPin* CPlcFBDNetwork::FindCrossPin(CPlcFBDPin* pin) {
  if (pin == nullptr || pin->owner == nullptr) return nullptr;
  CPlcFBDCross* cross = FindById(this, crosses, pin->connection);
  if (cross == nullptr) return nullptr;
  const FBDObjType ownerKind = pin->owner->kind;
  const CString* dottedPin =
      ownerKind == FBD_BLOCK || ownerKind == FBD_FUNCTION || ownerKind == FBD_METHOD ? &pin->id : nullptr;
  for (CPlcFBDPin& side : cross->pins)
    if (NamesPin(side.connection, pin->owner->id, dottedPin)) return &side;
  return nullptr;
}

// Gives the object at the other end of a reference rather than its pin. Text with a dot is looked
// up among the box kinds alone and text without one among the kinds named by identifier, so a
// variable reference that contains a dot gives null.
CPlcFBDObject* CPlcFBDNetwork::FindFBDObject(CPlcFBDPin* pin) {
  if (pin == nullptr) return nullptr;
  CString box, name;
  if (SplitBoxPin(pin->connection, box, name)) {
    switch (pin->connectedKind) {
      case FBD_BLOCK:
        return FindById(this, blocks, box);
      case FBD_FUNCTION:
        return FindById(this, functions, box);
      case FBD_METHOD:
        return FindById(this, methods, box);
      case FBD_OPERATOR:
        return FindById(this, operators, box);
      default:
        return nullptr;
    }
  }
  switch (pin->connectedKind) {
    case FBD_VARIABLE:
      return FindById(this, variables, pin->connection);
    case FBD_EXPRESSION:
      return FindById(this, expressions, pin->connection);
    case FBD_RETURN:
    case FBD_JUMP:
      return FindById(this, operators, pin->connection);
    case FBD_CONST:
      return FindById(this, constants, pin->connection);
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------
// connection networks

CPlcFBDConnectionNetwork* CPlcFBDNetwork::AppendNewConnectionNetwork() {
  auto* net = new CPlcFBDConnectionNetwork(true);
  // The number is the count before the new one is added: the first is "0", and with two already
  // present the next is "2".
  net->id.Format(L"%d", connectionNetworks.GetCount());
  connectionNetworks.AddTail(net);
  return net;
}

// Gives each wire left in the network's own list a connection network to itself. After the crosses
// are done these are the wires that no cross touches. Detaching is what makes the loop advance, as
// it takes the head each time.
void CPlcFBDNetwork::GroupRemainingConnections() {
  while (CPlcFBDConnection* connection = connections.GetHead()) {
    CPlcFBDConnectionNetwork* net = AppendNewConnectionNetwork();
    connections.Detach(connection);
    net->connections.AddTail(connection);
  }
}

// Puts wires that meet at a cross into one connection network. If cross A touches wires 1 and 2,
// both go into a new net; cross B on wires 2 and 3 then finds wire 2 there and adds wire 3. A
// cross that touches wires of two nets merges them. The result tells whether the grouping was
// completed, not whether the network is valid: that is in ok.
bool CPlcFBDNetwork::UpdateConnectionNetworks() {
  // The net that holds each grouped wire (the first one in list order).
  std::unordered_map<const CPlcFBDConnection*, CPlcFBDConnectionNetwork*> netOf;
  // Nets that already exist are entered first, so their wires count as grouped and new crosses can
  // attach to them.
  for (CPlcFBDConnectionNetwork* net : connectionNetworks)
    for (const CPlcFBDConnection* connection : net->connections) netOf.emplace(connection, net);
  // The wires still in the network's own list; those taken from it leave
  // the list in one pass at the end.
  std::unordered_set<const CPlcFBDConnection*> inList(connections.begin(), connections.end());
  std::unordered_set<const CPlcFBDConnection*> taken;
  // Wires taken before the cross found its net.
  CPlcFBDObjList<CPlcFBDConnection> pending(true);
  std::unordered_set<const CPlcFBDConnection*> pendingSet;

  // Rebuilds the list without the taken wires, in the old order. One pass here replaces a search
  // through the list for every wire taken.
  const auto dropTaken = [&]() {
    if (taken.empty()) return;
    CPlcFBDObjList<CPlcFBDConnection> all(true);
    connections.TransferTo(all);
    for (CPlcFBDConnection* connection : all)
      if (taken.count(connection) == 0) connections.AddTail(connection);
    taken.clear();
  };
  const auto movePendingInto = [&](CPlcFBDConnectionNetwork* net) {
    // The map is updated while pending still lists the wires, before they are transferred.
    for (const CPlcFBDConnection* connection : pending) netOf[connection] = net;
    pending.TransferTo(net->connections);
    pendingSet.clear();
  };
  const auto stop = [&]() {
    // The pending wires go back to the network, which has not been judged.
    dropTaken();
    // This must follow dropTaken. The pending wires are also in taken, so if they went back first
    // they would be filtered out again. Crosses and nets completed before the stop stay grouped.
    pending.TransferTo(connections);
    ok = false;
    return false;
  };

  // The head is taken each time and detached once its net is settled. After a stop, the cross at
  // fault and those behind it are therefore still in the list.
  while (CPlcFBDCross* cross = crosses.GetHead()) {
    CPlcFBDConnectionNetwork* current = nullptr;
    for (CPlcFBDPin& side : cross->pins) {
      // A side with nothing attached has no say in the grouping.
      if (side.connectedKind == FBD_NONE) continue;
      if (side.connectedKind != FBD_CONNECTION) return stop();
      if (side.linkedPin == nullptr) {
        ProgramError(kErrorSource, __LINE__, L"cross side not linked to a wire");
        return stop();
      }
      // A side attached to a wire is linked to the wire's start or end pin, so the owner of that
      // pin should be the wire itself; the cast makes sure.
      auto* connection = dynamic_cast<CPlcFBDConnection*>(side.linkedPin->owner);
      if (connection == nullptr) {
        ProgramError(kErrorSource, __LINE__, L"cross side linked to a pin of no wire");
        return stop();
      }
      // For a wire that already has a net there are three cases: the cross has no net yet and
      // adopts this one along with the waiting wires, the nets differ and are merged, or they are
      // the same and nothing is left to do.
      const auto held = netOf.find(connection);
      if (held != netOf.end()) {
        CPlcFBDConnectionNetwork* found = held->second;
        if (current == nullptr) {
          current = found;
          movePendingInto(current);
        } else if (found != current) {
          // The entries are redirected while found still lists its wires. After the merge found
          // leaves the network, so no entry of the map may point to it any more.
          for (const CPlcFBDConnection* moved : found->connections) netOf[moved] = current;
          current->Join(found);
          connectionNetworks.Remove(found);
        }
        continue;
      }
      // A wire with both ends at this cross is already waiting for its net.
      if (pendingSet.count(connection) != 0) continue;
      // Pending wires had to be ruled out before this, as they were already erased from the set
      // when first taken. A zero here therefore means a wire that is in no net and not in the
      // network's own list either.
      if (inList.erase(connection) == 0) {
        ProgramError(kErrorSource, __LINE__, L"cross side linked to a wire of no network");
        return stop();
      }
      // The wire leaves the network's list (every entry of it); it is not deleted.
      taken.insert(connection);
      if (current != nullptr) {
        current->connections.AddTail(connection);
        netOf[connection] = current;
      } else {
        pending.AddTail(connection);
        pendingSet.insert(connection);
      }
    }
    // No side led to an existing net, so the cross founds one with its waiting wires. This also
    // covers a cross with no attached side, whose net then starts without wires.
    if (current == nullptr) {
      current = AppendNewConnectionNetwork();
      movePendingInto(current);
    }
    crosses.Detach(cross);
    current->crosses.AddTail(cross);
  }
  // Needed before the remaining wires are grouped: wires already placed in a net would otherwise
  // still be in the list and each get a second net.
  dropTaken();
  GroupRemainingConnections();
  Validate();
  return true;
}

// ---------------------------------------------------------------------------
// judging

void CPlcFBDNetwork::Validate() {
  // A disabled network passes without its contents being looked at.
  if (m_disabled) {
    ok = true;
    return;
  }
  // Any of these objects without a single connection network fails the network at once. An
  // entirely empty network goes on and ends up ok.
  if (connectionNetworks.IsEmpty() && (!blocks.IsEmpty() || !functions.IsEmpty() || !variables.IsEmpty() ||
                                       !expressions.IsEmpty() || !constants.IsEmpty() || !methods.IsEmpty())) {
    ok = false;
    return;
  }
  for (CPlcFBDConnectionNetwork* net : connectionNetworks) net->Validate();
  // The verdict comes from the ok flags of the objects, read after the nets have been validated.
  ok = !(AnyNotOk(blocks) || AnyNotOk(methods) || AnyNotOk(functions) || AnyNotOk(constants) ||
         AnyNotOk(variables) || AnyNotOk(expressions));
}

// Records the object that broke the check and returns false, so callers can report and leave in
// one statement. As they stop there, errorObject names the first failure in checking order.
bool CPlcFBDNetwork::FailConnection(CPlcFBDObject* object) {
  object->errorKind = 2;
  errorObject = object;
  return false;
}

bool CPlcFBDNetwork::CheckObjectsConnections() {
  // A network of one block alone needs no wiring.
  if (blocks.GetCount() == 1 && functions.IsEmpty() && operators.IsEmpty() && variables.IsEmpty() &&
      expressions.IsEmpty() && constants.IsEmpty() && methods.IsEmpty())
    return true;
  // For a block one linked pin, input or output, is enough.
  for (CPlcFBDBlock* block : blocks)
    if (!block->ok || !(HasLinkedPin(block->inputPins) || HasLinkedPin(block->outputPins)))
      return FailConnection(block);
  // Every input of a method or operator must be wired, except an enable input.
  const auto checkInputs = [this](CPlcFBDExeObject* box) {
    // A box already marked as bad fails without its pins being examined.
    if (!box->ok) return FailConnection(box);
    for (const CPlcFBDPin* pin : box->inputPins)
      if (pin->linkedPin == nullptr && pin->id != L"EN") {
        box->ok = false;
        return FailConnection(box);
      }
    return true;
  };
  for (CPlcFBDMethod* method : methods)
    if (!checkInputs(method)) return false;
  for (CPlcFBDOperator* op : operators)
    if (!checkInputs(op)) return false;
  const auto checkPin = [this](CPlcFBDObject* object, const CPlcFBDPin& pin) {
    // Used for the objects with a single pin, where the missing link condemns the object itself.
    if (pin.linkedPin != nullptr) return true;
    object->ok = false;
    return FailConnection(object);
  };
  for (CPlcFBDVariable* variable : variables)
    if (!checkPin(variable, variable->pin)) return false;
  for (CPlcFBDExpression* expression : expressions)
    if (!checkPin(expression, expression->pin)) return false;
  for (CPlcFBDConst* constant : constants)
    if (!checkPin(constant, constant->pin)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// CPlcLDNetwork

CPlcLDNetwork::CPlcLDNetwork() { kind = FBD_LD_NETWORK; }
CPlcLDNetwork::~CPlcLDNetwork() = default;

void CPlcLDNetwork::Dump(bool full) const {
  if (!CanDump()) return;
  if (!full) {
    DumpShort();
    return;
  }
  DumpHead();
  DumpCountedSection(L"CONNECTION NETWORKS (%d):\n", connectionNetworks);
  DumpCountedSection(L"CONSTANTS (%d):\n", constants);
  DumpCountedSection(L"VARIABLES (%d):\n", variables);
  DumpCountedSection(L"POWER RAILS (%d):\n", powerRails);
  DumpCountedSection(L"CONTACTS (%d):\n", contacts);
  DumpCountedSection(L"COILS (%d):\n", coils);
  DumpCountedSection(L"FUNCTIONS (%d):\n", functions);
  DumpCountedSection(L"CALLED BLOCKS (%d):\n", blocks);
  DumpCountedSection(L"OPERATORS (%d):\n", operators);
  DumpCountedSection(L"COMMENTS (%d):\n", comments);
}

void CPlcLDNetwork::MakeUpper() {
  CPlcFBDNetwork::MakeUpper();
  for (CPlcLDCoil* coil : coils) coil->MakeUpper();
  for (CPlcLDContact* contact : contacts) contact->MakeUpper();
}

// The ladder kinds must be tried before the base class, which would put them among the comments.
// Null, other kinds and objects whose class does not match their kind go on to the base, which
// files, reports or deletes them.
void CPlcLDNetwork::AddNetworkObject(CPlcFBDObject* object) {
  if (object != nullptr) {
    bool filed = false;
    switch (object->kind) {
      case FBD_POWER_RAIL:
        filed = FileAs(object, powerRails, this);
        break;
      case FBD_CONTACT:
        filed = FileAs(object, contacts, this);
        break;
      case FBD_COIL:
        filed = FileAs(object, coils, this);
        break;
      default:
        break;
    }
    if (filed) return;
  }
  CPlcFBDNetwork::AddNetworkObject(object);
}

bool CPlcLDNetwork::ResolveReferences() {
  {
    // As in the plain network, the scope has to close before the grouping below changes the lists.
    ResolveScope scope(this);
    for (CPlcFBDConst* constant : constants) ResolvePinConnection(&constant->pin);
    for (CPlcFBDVariable* variable : variables) ResolvePinConnection(&variable->pin);
    ResolveBoxes(*this, functions);
    ResolveBoxes(*this, blocks);
    ResolveBoxes(*this, methods);
    ResolveBoxes(*this, operators);
    for (CPlcFBDConnection* connection : connections) {
      ResolvePinConnection(&connection->startPin);
      ResolvePinConnection(&connection->endPin);
    }
    for (CPlcFBDCross* cross : crosses)
      for (CPlcFBDPin& pin : cross->pins) ResolvePinConnection(&pin);
    // A rail has a list of pins, while contacts and coils have one fixed input and one fixed
    // output.
    for (CPlcLDPowerRail* rail : powerRails) ResolvePins(*this, rail->pins);
    for (CPlcLDContact* contact : contacts) {
      ResolvePinConnection(&contact->inputPin);
      ResolvePinConnection(&contact->outputPin);
    }
    for (CPlcLDCoil* coil : coils) {
      ResolvePinConnection(&coil->inputPin);
      ResolvePinConnection(&coil->outputPin);
    }
  }
  return UpdateConnectionNetworks();
}

// Tries the shared kinds first. For a ladder kind that call clears the link and returns false, and
// the switch then sets it. The second null test is needed because false is also returned for a pin
// without an owner.
bool CPlcLDNetwork::ResolvePinConnection(CPlcFBDPin* pin) {
  if (ResolvePinConnectionFBD(pin)) return true;
  if (pin == nullptr || pin->owner == nullptr) return false;
  switch (pin->connectedKind) {
    case FBD_POWER_RAIL:
    case FBD_CONTACT:
    case FBD_COIL:
      pin->linkedPin = FindBlockPin(pin);
      return pin->linkedPin != nullptr;
    default:
      return false;
  }
}

CPlcFBDPin* CPlcLDNetwork::FindBlockPin(CPlcFBDPin* pin) {
  // The base lookup returns null for ladder kinds, so the text is split again below and searched
  // in the ladder lists. A shared kind that was not found ends in the default branch and stays
  // null.
  if (CPlcFBDPin* found = FindBoxPin(pin)) return found;
  if (pin == nullptr) return nullptr;
  CString box, name;
  if (!SplitBoxPin(pin->connection, box, name)) return nullptr;
  // Serves contacts and coils alike, since both have an inputPin and an outputPin. The input is
  // compared first and wins if the names are equal.
  const auto inOrOut = [&name](auto* element) -> CPlcFBDPin* {
    if (element == nullptr) return nullptr;
    if (element->inputPin.id == name) return &element->inputPin;
    if (element->outputPin.id == name) return &element->outputPin;
    return nullptr;
  };
  switch (pin->connectedKind) {
    case FBD_POWER_RAIL: {
      const CPlcLDPowerRail* rail = FindById(this, powerRails, box);
      return rail != nullptr ? FindPinByName(rail->pins, name) : nullptr;
    }
    case FBD_COIL:
      return inOrOut(FindById(this, coils, box));
    case FBD_CONTACT:
      return inOrOut(FindById(this, contacts, box));
    default:
      return nullptr;
  }
}

// Lets FindWireEnd match pins of ladder elements by the dotted form too: pin "IN" of contact "3"
// is expected as "3.IN" on the wire.
bool CPlcLDNetwork::IsDottedOwnerKind(FBDObjType kind) const {
  return CPlcFBDNetwork::IsDottedOwnerKind(kind) || kind == FBD_POWER_RAIL || kind == FBD_CONTACT ||
         kind == FBD_COIL;
}

// Unlike the plain network, a pin whose wire is missing keeps its connectedKind and connection
// text; noWire is ignored and the result is just null.
CPlcFBDPin* CPlcLDNetwork::FindConnectionPin(CPlcFBDPin* pin) {
  bool noWire = false;
  return FindWireEnd(pin, noWire);
}

CPlcFBDPin* CPlcLDNetwork::FindCrossPin(CPlcFBDPin* pin) { return CPlcFBDNetwork::FindCrossPin(pin); }

// Starts from ok and then lowers it for a bad object. Having objects but no connection network is
// not in itself a failure here.
void CPlcLDNetwork::Validate() {
  ok = true;
  for (CPlcFBDConnectionNetwork* net : connectionNetworks) net->ValidateLD();
  if (AnyNotOk(blocks) || AnyNotOk(functions) || AnyNotOk(constants) || AnyNotOk(variables)) ok = false;
}

bool CPlcLDNetwork::CheckObjectsConnections() {
  // The shared rules come first, so a failure there is the one recorded in errorObject.
  if (!CPlcFBDNetwork::CheckObjectsConnections()) return false;
  const auto checkEnds = [this](CPlcFBDObject* object, const CPlcFBDPin& in, const CPlcFBDPin& out) {
    // A contact or coil must be linked on both sides; one open end fails the whole network.
    if (in.linkedPin != nullptr && out.linkedPin != nullptr) return true;
    object->ok = false;
    return FailConnection(object);
  };
  for (CPlcLDCoil* coil : coils)
    if (!checkEnds(coil, coil->inputPin, coil->outputPin)) return false;
  for (CPlcLDContact* contact : contacts)
    if (!checkEnds(contact, contact->inputPin, contact->outputPin)) return false;
  // Every pin of a rail must be linked, so a rail with no pins passes.
  for (CPlcLDPowerRail* rail : powerRails)
    for (const CPlcFBDPin* pin : rail->pins)
      if (pin->linkedPin == nullptr) return FailConnection(rail);
  return true;
}
