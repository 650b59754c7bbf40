#pragma once
// Builders for networks made in code, the way the body readers fill them:
// every pin has its owner, pins of objects name the wire they are attached
// to, and wire ends name the pin ("box.pin", a value box, or a cross).

#include <initializer_list>
#include <memory>
#include <string>

#include "fbd/PlcFBDCode.h"
#include "fbd/PlcFBDNetwork.h"

namespace fbdtest {

// Attaches pin to the wire with identifier wire (nothing for null).
inline void AttachToWire(CPlcFBDPin& pin, const wchar_t* wire) {
  if (wire == nullptr) return;
  pin.connection = wire;
  pin.connectedKind = FBD_CONNECTION;
}

inline CPlcFBDPin* AddPin(CPlcFBDPinList& list, CPlcFBDObject* owner, const wchar_t* name, int direction,
                          const wchar_t* wire = nullptr) {
  auto* pin = new CPlcFBDPin();
  pin->id = name;
  pin->direction = direction;
  pin->owner = owner;
  AttachToWire(*pin, wire);
  list.AddTail(pin);
  return pin;
}

inline CPlcFBDPin* AddInput(CPlcFBDExeObject& box, const wchar_t* name, const wchar_t* wire = nullptr) {
  return AddPin(box.inputPins, &box, name, 2, wire);
}

inline CPlcFBDPin* AddOutput(CPlcFBDExeObject& box, const wchar_t* name, const wchar_t* wire = nullptr) {
  return AddPin(box.outputPins, &box, name, 1, wire);
}

template <typename T>
T* Box(const wchar_t* id, const wchar_t* name) {
  auto* box = new T();
  box->id = id;
  box->name = name;
  box->ok = true;
  return box;
}

// A variable box; direction 1 reads the variable, 2 writes it.
inline CPlcFBDVariable* Variable(const wchar_t* id, const wchar_t* name, int direction, const wchar_t* wire) {
  auto* variable = new CPlcFBDVariable();
  variable->id = id;
  variable->text = name;
  variable->ok = true;
  variable->pin.direction = direction;
  variable->pin.owner = variable;
  AttachToWire(variable->pin, wire);
  return variable;
}

inline CPlcFBDConst* Constant(const wchar_t* id, const wchar_t* literal, const wchar_t* wire) {
  auto* constant = new CPlcFBDConst();
  constant->id = id;
  constant->text = literal;
  constant->ok = true;
  constant->pin.owner = constant;
  AttachToWire(constant->pin, wire);
  return constant;
}

inline CPlcFBDExpression* Expression(const wchar_t* id, const wchar_t* text, const wchar_t* wire) {
  auto* expression = new CPlcFBDExpression();
  expression->id = id;
  expression->text = text;
  expression->ok = true;
  expression->pin.owner = expression;
  AttachToWire(expression->pin, wire);
  return expression;
}

// A wire from the pin named by (startKind, start) to the one named by (endKind, end).
inline CPlcFBDConnection* Wire(const wchar_t* id, FBDObjType startKind, const wchar_t* start, FBDObjType endKind,
                               const wchar_t* end) {
  auto* wire = new CPlcFBDConnection();
  wire->id = id;
  wire->startPin.owner = wire;
  wire->startPin.connectedKind = startKind;
  wire->startPin.connection = start;
  wire->endPin.owner = wire;
  wire->endPin.connectedKind = endKind;
  wire->endPin.connection = end;
  return wire;
}

// A cross whose sides (top, bottom, left, right) are attached to the wires
// given (null: that side is free).
inline CPlcFBDCross* Cross(const wchar_t* id, std::initializer_list<const wchar_t*> wires) {
  auto* cross = new CPlcFBDCross();
  cross->id = id;
  int side = 0;
  for (const wchar_t* wire : wires) {
    if (side == 4) break;
    cross->pins[side].owner = cross;
    AttachToWire(cross->pins[side], wire);
    ++side;
  }
  for (; side < 4; ++side) cross->pins[side].owner = cross;
  return cross;
}

// An LD contact or coil attached to the wires at its input and output.
template <typename T>
T* LadderElement(const wchar_t* id, const wchar_t* name, const wchar_t* inWire, const wchar_t* outWire) {
  auto* element = new T();
  element->id = id;
  element->name = name;
  element->ok = true;
  element->inputPin.owner = element;
  element->outputPin.owner = element;
  AttachToWire(element->inputPin, inWire);
  AttachToWire(element->outputPin, outWire);
  return element;
}

// A network without objects: identifier 1, 100 by 50, ok.
inline std::unique_ptr<CPlcFBDNetwork> EmptyNetwork(bool ladder) {
  std::unique_ptr<CPlcFBDNetwork> network(ladder ? new CPlcLDNetwork() : new CPlcFBDNetwork());
  network->id = L"1";
  network->width = 100;
  network->height = 50;
  network->ok = true;
  return network;
}

// A ladder rung of every ladder object: left rail -> negated contact X
// (Negative) -> coil Q (Reset) -> right rail, three wires with a route each.
// The references are not resolved yet, so that a test can add its own
// objects first.
inline std::unique_ptr<CPlcFBDNetwork> LadderRung() {
  auto network = EmptyNetwork(true);
  auto* left = new CPlcLDPowerRail();
  left->id = L"1";
  left->railKind = 2;
  left->ok = true;
  AddPin(left->pins, left, L"P", 1, L"1")->y = 10;
  network->AddNetworkObject(left);
  auto* contact = LadderElement<CPlcLDContact>(L"2", L"X", L"1", L"2");
  contact->contactKind = 3;
  contact->inputPin.negated = true;
  network->AddNetworkObject(contact);
  auto* coil = LadderElement<CPlcLDCoil>(L"3", L"Q", L"2", L"3");
  coil->coilKind = 4;
  network->AddNetworkObject(coil);
  auto* right = new CPlcLDPowerRail();
  right->id = L"4";
  right->railKind = 1;
  AddPin(right->pins, right, L"P", 2, L"3");
  network->AddNetworkObject(right);
  for (CPlcFBDConnection* wire : {Wire(L"1", FBD_POWER_RAIL, L"1.P", FBD_CONTACT, L"2.I"),
                                  Wire(L"2", FBD_CONTACT, L"2.O", FBD_COIL, L"3.I"),
                                  Wire(L"3", FBD_COIL, L"3.O", FBD_POWER_RAIL, L"4.P")}) {
    wire->route = {{7, 8}, {9, 10}};
    network->AddNetworkObject(wire);
  }
  return network;
}

// The identifiers of the wires of a net, in list order.
inline std::wstring WireIds(const CPlcFBDConnectionNetwork& net) {
  std::wstring ids;
  for (const CPlcFBDConnection* wire : net.connections) {
    if (!ids.empty()) ids += L",";
    ids += wire->id.str();
  }
  return ids;
}

// The body with the variable box id of its first network replaced by an
// expression box of the given text, wired as the variable was (as the editor
// stores it); empty when the body does not read or has no such variable.
inline std::wstring WithExpressionBox(const std::wstring& body, const wchar_t* id, const wchar_t* text) {
  std::unique_ptr<CPlcFBDCode> code(CPlcFBDCode::DeserializeFBD(body.c_str(), nullptr));
  if (code == nullptr) return L"";
  CPlcFBDNetwork* net = code->networks.GetHead();
  CPlcFBDVariable* variable = net->variables.FindById(id);
  if (variable == nullptr) return L"";
  auto* x = new CPlcFBDExpression();
  x->id = id;
  x->text = text;
  x->ok = true;
  x->pin = variable->pin;
  x->pin.owner = x;
  x->pin.linkedPin->connectedKind = FBD_EXPRESSION;
  x->pin.linkedPin->linkedPin = &x->pin;
  net->variables.Remove(variable);
  net->AddNetworkObject(x);
  return code->Serialize(true, false).str();
}

}  // namespace fbdtest
