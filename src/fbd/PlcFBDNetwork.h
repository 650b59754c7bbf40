#pragma once
// An FBD network (CPlcFBDNetwork) and a classic LD network (CPlcLDNetwork):
// the graphic objects of one network in one owning list per kind, and the
// analysis that links every pin to the pin its reference names, groups the
// wires into connection networks and judges them.
//
// After the analysis the network's connections and crosses stand in the
// lists of its connection networks, which own them. Every identifier and
// name comparison here is exact (letter case counts) and takes the first
// match in list order.

#include <functional>

#include "core/PlcIdent.h"
#include "fbd/PlcFBDObject.h"

class CPlcFBDNetwork : public CPlcFBDObject {
 public:
  CPlcFBDNetwork();
  CPlcFBDNetwork(const CPlcFBDNetwork&) = default;
  CPlcFBDNetwork(CPlcFBDNetwork&&) noexcept = default;
  CPlcFBDNetwork& operator=(const CPlcFBDNetwork&) = default;
  CPlcFBDNetwork& operator=(CPlcFBDNetwork&&) noexcept = default;
  ~CPlcFBDNetwork() override;
  // Appends the "network" element to the root and writes the objects into it
  // group by group (connections and crosses through the connection networks).
  void XMLSerialize(CXMLElement& parent) override;
  // The legacy network text: header, label, the objects list by list, "$E".
  CString Serialize() override;

  // The object lists, each preceded by its heading and count.
  void Dump(bool full) const override;
  // The label, then every variable, operator (jumps and returns included),
  // function, block and method.
  void MakeUpper() override;

  // Stores the object in the list of its kind; the network owns it from now
  // on. An object of a kind the network does not hold is an internal error
  // and is deleted.
  virtual void AddNetworkObject(CPlcFBDObject* object);
  // Links every pin, then groups the wiring (UpdateConnectionNetworks, whose
  // result it returns).
  virtual bool ResolveReferences();
  // Sets the network's ok flag from its connection networks and objects.
  virtual void Validate();
  // The pin of a box that the pin's connection text names ("box.pin").
  virtual CPlcFBDPin* FindBlockPin(CPlcFBDPin* pin);
  // The end of the wire that the pin's connection text names, which must
  // name the pin back. An FBD pin naming a missing wire becomes unconnected.
  virtual CPlcFBDPin* FindConnectionPin(CPlcFBDPin* pin);
  // The side of the cross that the pin's connection text names, which must
  // name the pin back.
  virtual CPlcFBDPin* FindCrossPin(CPlcFBDPin* pin);
  // The object that the pin's connection text names.
  virtual CPlcFBDObject* FindFBDObject(CPlcFBDPin* pin);
  // Groups the connections and crosses into connection networks and judges
  // the network. False when a cross is wired to anything but a wire or a
  // wire end is not linked: the connections not yet grouped are then back in
  // the network's connections list and the network is not ok.
  virtual bool UpdateConnectionNetworks();
  // Fills the pin's linked pin; true when the pin is unattached or its
  // target was found.
  virtual bool ResolvePinConnection(CPlcFBDPin* pin);
  // False, with error kind 2 on the first object that is not wired as
  // required and the network's error object pointing at it.
  virtual bool CheckObjectsConnections();

  // Orders the executable objects (blocks, functions, operators, methods,
  // jumps, returns) for the translation: links every connection network to
  // its driver and the objects it feeds, checks that the network is one
  // diagram, finds the feedback nets, levels the nets and numbers the
  // objects 0 ... n-1, then marks the EN/ENO chains. False (with the error
  // object and kind set) when the network cannot be ordered.
  virtual bool ExecutionOrder();
  // Marks (order 0) every net reachable from net. Walks without recursion.
  virtual bool FollowNet(CPlcFBDConnectionNetwork* net);
  // Sets the feedback flag of every net that lies on a cycle of the
  // input-net relation, except nets driven by an ENO output. Always true.
  virtual bool CalculateFeedbacks();
  // True when target is reached from net going backwards through input nets
  // (each net visited is marked with order 1). Walks without recursion.
  virtual bool FindBackNet(CPlcFBDConnectionNetwork* net, CPlcFBDConnectionNetwork* target);
  // Marks the chains of objects switched together through EN and ENO.
  virtual void SetEnEnoFlags();

  bool GetDisabled() const { return m_disabled; }
  void SetDisabled(bool disabled) { m_disabled = disabled; }
  // The condition symbol as written.
  CString GetDisableIfNotDefString() const { return m_disableIfNotDef.Get(); }
  void SetDisableIfNotDefString(const CString& text) { m_disableIfNotDef = text; }
  const CPlcIdent* GetDisableCondition() const { return &m_disableIfNotDef; }

  // Not owned: the object whose error kind explains the last failed step.
  CPlcFBDObject* errorObject = nullptr;
  // The objects in execution order (reference list).
  CPlcFBDObjList<CPlcFBDObject> executionList{true};
  // The network's jump label; empty when none.
  CString label;
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Edge memories created by the LD conversion.
  CPlcFBDObjList<CPlcFBDEdge> contactEdges;
  CPlcFBDObjList<CPlcFBDEdge> coilEdges;
  CPlcFBDObjList<CPlcFBDBlock> blocks;
  CPlcFBDObjList<CPlcFBDFunction> functions;
  CPlcFBDObjList<CPlcFBDVariable> variables;
  CPlcFBDObjList<CPlcFBDExpression> expressions;
  CPlcFBDObjList<CPlcFBDConst> constants;
  // Operators, jumps and returns, in arrival order.
  CPlcFBDObjList<CPlcFBDOperator> operators;
  // Comments; in an FBD network also the power rails, contacts and coils.
  CPlcFBDObjList<CPlcFBDObject> comments;
  CPlcFBDObjList<CPlcFBDConnectionNetwork> connectionNetworks;
  CPlcFBDObjList<CPlcFBDMethod> methods;
  CPlcFBDObjList<CPlcFBDConnection> connections;
  CPlcFBDObjList<CPlcFBDCross> crosses;
  // The network is left out of the generated code.
  bool m_disabled = false;
  // The conditional-compilation symbol under which the network is generated.
  CPlcIdent m_disableIfNotDef;

 protected:
  // Files an object of a kind both networks hold; false when the kind is
  // not one of them or the object's class does not match its kind.
  bool FileCommonObject(CPlcFBDObject* object);
  // The pin's link through the FBD rules.
  bool ResolvePinConnectionFBD(CPlcFBDPin* pin);
  // The box pin named "box.pin" among blocks, functions, methods and operators.
  CPlcFBDPin* FindBoxPin(CPlcFBDPin* pin) const;
  // The wire end the pin names, or null; noWire is set when no wire has the
  // identifier the pin names.
  CPlcFBDPin* FindWireEnd(CPlcFBDPin* pin, bool& noWire) const;
  // Whether a pin owned by an object of this kind is named "owner.pin".
  virtual bool IsDottedOwnerKind(FBDObjType kind) const;
  // The object stores error kind 2 and becomes the error object; false.
  bool FailConnection(CPlcFBDObject* object);
  // One connection network of its own for every remaining connection.
  void GroupRemainingConnections();
  // A new connection network numbered by the count of nets so far.
  CPlcFBDConnectionNetwork* AppendNewConnectionNetwork();
  // Runs step while lookups by identifier in this network's lists go through
  // maps (first match as before); the lists must not change meanwhile.
  void WithIndexedLookups(const std::function<void()>& step);
  // Numbers the connection networks and links each to its source object and
  // sink objects (and their pins to it); false with the error set.
  bool LinkNets();
};

// The order of the execution list: by order, then y, then x, then the
// identifier (ordinal text comparison).
bool CompareFBDObjectOrder(const CPlcFBDObject* a, const CPlcFBDObject* b);

class CPlcLDNetwork : public CPlcFBDNetwork {
 public:
  CPlcLDNetwork();
  CPlcLDNetwork(const CPlcLDNetwork&) = default;
  CPlcLDNetwork(CPlcLDNetwork&&) noexcept = default;
  CPlcLDNetwork& operator=(const CPlcLDNetwork&) = default;
  CPlcLDNetwork& operator=(CPlcLDNetwork&&) noexcept = default;
  ~CPlcLDNetwork() override;
  // Appends the "network" element to the root and writes the objects into it
  // group by group (connections and crosses through the connection networks).
  void XMLSerialize(CXMLElement& parent) override;
  // The legacy network text: header, label, the objects list by list, "$E".
  CString Serialize() override;

  void Dump(bool full) const override;
  // As an FBD network, then every coil and every contact.
  void MakeUpper() override;

  void AddNetworkObject(CPlcFBDObject* object) override;
  bool ResolveReferences() override;
  void Validate() override;
  CPlcFBDPin* FindBlockPin(CPlcFBDPin* pin) override;
  // An LD pin naming a missing wire keeps its text and stays unlinked.
  CPlcFBDPin* FindConnectionPin(CPlcFBDPin* pin) override;
  CPlcFBDPin* FindCrossPin(CPlcFBDPin* pin) override;
  bool ResolvePinConnection(CPlcFBDPin* pin) override;
  bool CheckObjectsConnections() override;

  // Turns the network, in place, into an equivalent FBD network: edge
  // contacts and coils read and write generated edge variables, the left
  // rail becomes the constant TRUE, contacts on it variable boxes, coils
  // MOVE, S or R operators writing a variable, wired ORs OR operators and
  // the other contacts AND operators. False (with the error object and kind
  // set where the fault has an object) when the network cannot be converted;
  // the network is then half converted and must not be translated.
  bool MakeFBD();

  CPlcFBDObjList<CPlcLDPowerRail> powerRails;
  CPlcFBDObjList<CPlcLDContact> contacts;
  CPlcFBDObjList<CPlcLDCoil> coils;
  // The LD conversion numbers the objects it creates from here.
  std::int32_t idCounter = 1;
  // What the conversion takes out of the lists (contacts, coils, wires and
  // connection networks). They stay alive until the network is destroyed, so
  // no pin left pointing at them ever points at freed memory.
  CPlcFBDObjList<CPlcFBDObject> removedObjects;

 protected:
  bool IsDottedOwnerKind(FBDObjType kind) const override;

  // "V%d" of the counter; advances the counter.
  CString GetNewVarId();
  // The first connection network holding the wire at the pin's linked pin.
  CPlcFBDConnectionNetwork* FindConnectionNetwork(CPlcFBDPin* pin);
  bool ConvertEdges();
  bool ConvertCoilEdges();
  bool ConvertPowerRails();
  bool ConvertWiredORs();
  bool ConvertContacts();
  bool ReplaceInputContact(CPlcFBDPin* end);
  bool ReplaceInputPowerRail(CPlcLDPowerRail* rail);
  bool ReplaceCoil(CPlcFBDPin* end);
  // True when the reference names a box pin with an owner; changes nothing.
  bool ReplaceInputConstant(CPlcFBDPin* end);

 private:
  // Takes the object out of list and keeps it in removedObjects.
  template <typename T>
  void Retire(CPlcFBDObjList<T>& list, T* object) {
    if (list.Detach(object) != nullptr) removedObjects.AddTail(object);
  }
  // Takes a net out of the connection networks, and a wire out of its net.
  void RetireNet(CPlcFBDConnectionNetwork* net);
  void RetireWire(CPlcFBDConnectionNetwork* net, CPlcFBDConnection* wire);
};
