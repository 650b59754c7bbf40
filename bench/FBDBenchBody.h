/*
 * Builds function block diagrams in memory, without any parsing, as input for benchmarks. Small
 * helpers allocate boxes, values and wires. Network joins them by text ids, then has the
 * references resolved, and Body repeats that for each network. Every connection is written twice,
 * once on the pin as a wire id and once on the wire as an end name, so both must be changed
 * together.
 */
#pragma once
// The FBD body the FBD benchmarks share: 1,000 networks, each with two
// operators, a function, a block, three variables, a constant, a cross and
// the wires between them, resolved into connection networks.

#include <memory>

#include "fbd/PlcFBDCode.h"

namespace fbdbench {

// The new pin goes into the list as a raw pointer, and owner must be the box whose list it is.
// Direction is 2 for the inputs and 1 for the outputs built here.
inline CPlcFBDPin* AddPin(CPlcFBDPinList& list, CPlcFBDObject* owner, const wchar_t* name, int direction,
                   const wchar_t* wire) {
  auto* pin = new CPlcFBDPin();
  pin->id = name;
  pin->direction = direction;
  pin->owner = owner;
  // With a null wire the pin keeps its default connection and kind, as LIMIT's OUT does.
  if (wire != nullptr) {
    pin->connection = wire;
    pin->connectedKind = FBD_CONNECTION;
  }
  list.AddTail(pin);
  return pin;
}

// T needs id, name, position and width members. Every box gets the same position, so the layout is
// not a realistic drawing.
template <typename T>
T* Box(const wchar_t* id, const wchar_t* name) {
  auto* box = new T();
  box->id = id;
  box->name = name;
  box->ok = true;
  box->x = 100;
  box->y = 40;
  box->width = 60;
  return box;
}

// A value has a single pin held by the box itself, so there is no pin list. Direction 1 makes it a
// source, such as counter[3].value, and 2 a target, such as result.
template <typename T>
T* Value(const wchar_t* id, const wchar_t* text, int direction, const wchar_t* wire) {
  auto* box = new T();
  box->id = id;
  box->text = text;
  box->ok = true;
  box->pin.direction = direction;
  box->pin.owner = box;
  box->pin.connection = wire;
  box->pin.connectedKind = FBD_CONNECTION;
  return box;
}

// An end is written as box id, dot, pin name for boxes with named pins ("3.IN1"), and as the bare
// id for variables, constants and crosses.
inline CPlcFBDConnection* Wire(const wchar_t* id, FBDObjType startKind, const wchar_t* start, FBDObjType endKind,
                        const wchar_t* end) {
  auto* wire = new CPlcFBDConnection();
  wire->id = id;
  wire->ok = true;
  wire->startPin.owner = wire;
  wire->startPin.connectedKind = startKind;
  wire->startPin.connection = start;
  wire->endPin.owner = wire;
  wire->endPin.connectedKind = endKind;
  wire->endPin.connection = end;
  wire->route = {{10, 20}, {40, 20}, {40, 60}};
  return wire;
}

// A <- V1, K2 into ADD O3; O3 through cross I1 into LIMIT F4 and TON FB5;
// FB5.Q into AND O6 with V7; O6 into V8.
inline CPlcFBDNetwork* Network(int index) {
  auto* network = new CPlcFBDNetwork();
  network->id.Format(L"%d", index);
  network->ok = true;
  network->width = 400;
  network->height = 200;
  network->AddNetworkObject(Value<CPlcFBDVariable>(L"1", L"counter[3].value", 1, L"1"));
  network->AddNetworkObject(Value<CPlcFBDConst>(L"2", L"16#00FF", 1, L"2"));
  network->AddNetworkObject(Value<CPlcFBDVariable>(L"7", L"enable", 1, L"7"));
  network->AddNetworkObject(Value<CPlcFBDVariable>(L"8", L"result", 2, L"8"));
  auto* add = Box<CPlcFBDOperator>(L"3", L"ADD");
  AddPin(add->inputPins, add, L"IN1", 2, L"1");
  AddPin(add->inputPins, add, L"IN2", 2, L"2");
  AddPin(add->outputPins, add, L"OUT", 1, L"3");
  network->AddNetworkObject(add);
  auto* limit = Box<CPlcFBDFunction>(L"4", L"LIMIT");
  AddPin(limit->inputPins, limit, L"IN", 2, L"4");
  AddPin(limit->outputPins, limit, L"OUT", 1, nullptr);
  network->AddNetworkObject(limit);
  auto* ton = Box<CPlcFBDBlock>(L"5", L"TON");
  AddPin(ton->inputPins, ton, L"IN", 2, L"5");
  AddPin(ton->outputPins, ton, L"Q", 1, L"6");
  network->AddNetworkObject(ton);
  auto* andBox = Box<CPlcFBDOperator>(L"6", L"AND");
  AddPin(andBox->inputPins, andBox, L"IN1", 2, L"6");
  AddPin(andBox->inputPins, andBox, L"IN2", 2, L"7");
  AddPin(andBox->outputPins, andBox, L"OUT", 1, L"8");
  network->AddNetworkObject(andBox);
  auto* cross = new CPlcFBDCross();
  // The id repeats that of variable 1 and wire 1; the kind stored with each reference tells them
  // apart.
  cross->id = L"1";
  cross->ok = true;
  // Wire 3 arrives from ADD, wires 4 and 5 leave for LIMIT and TON, and the fourth side stays
  // open.
  const wchar_t* sides[4] = {L"3", L"4", L"5", nullptr};
  for (int side = 0; side < 4; ++side) {
    cross->pins[side].owner = cross;
    if (sides[side] != nullptr) {
      cross->pins[side].connection = sides[side];
      cross->pins[side].connectedKind = FBD_CONNECTION;
    }
  }
  network->AddNetworkObject(cross);
  network->AddNetworkObject(Wire(L"1", FBD_VARIABLE, L"1", FBD_OPERATOR, L"3.IN1"));
  network->AddNetworkObject(Wire(L"2", FBD_CONST, L"2", FBD_OPERATOR, L"3.IN2"));
  network->AddNetworkObject(Wire(L"3", FBD_OPERATOR, L"3.OUT", FBD_CROSS, L"1"));
  network->AddNetworkObject(Wire(L"4", FBD_CROSS, L"1", FBD_FUNCTION, L"4.IN"));
  network->AddNetworkObject(Wire(L"5", FBD_CROSS, L"1", FBD_BLOCK, L"5.IN"));
  network->AddNetworkObject(Wire(L"6", FBD_BLOCK, L"5.Q", FBD_OPERATOR, L"6.IN1"));
  network->AddNetworkObject(Wire(L"7", FBD_VARIABLE, L"7", FBD_OPERATOR, L"6.IN2"));
  network->AddNetworkObject(Wire(L"8", FBD_OPERATOR, L"6.OUT", FBD_VARIABLE, L"8"));
  // Comes last, when all 17 objects are in the network, since the ends are only text until then.
  network->ResolveReferences();
  return network;
}

inline std::unique_ptr<CPlcFBDCode> Body() {
  auto code = std::make_unique<CPlcFBDCode>();
  for (int i = 1; i <= 1000; ++i) code->networks.AddTail(Network(i));
  return code;
}

}  // namespace fbdbench
