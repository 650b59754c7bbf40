// The XML body form of the network model: every graphic object appends its
// own element to the element it is given. Attributes are written in a fixed
// order per element; the reader is CPlcXMLCode (PlcXMLCode.h).

#include "fbd/PlcFBDNetwork.h"
#include "fbd/PlcFBDObject.h"
#include "fbd/PlcXMLCode.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"

namespace {

// Passed to ProgramError together with the line number when a block has no element name to be
// written under.
const char* const kErrorSource = "PlcFBDObject";

// "prefix:text".
CString PrefixedText(const wchar_t* prefix, const CString& text) {
  // An id "12" under the prefix "V" becomes "V:12". An empty text still leaves the colon, so
  // callers that must not write a bare "V:" test the text first.
  CString result(prefix);
  result += L':';
  result += text;
  return result;
}

// The reference of a box pin: the prefix of the kind of object it names, a
// colon and its connection text ("C:" and the wire it is attached to), so
// that it reads back naming the same object; nothing when it is not
// connected or names a kind the reader has no prefix for (it reads back
// unconnected either way).
void SetBoxPinReference(CXMLElement& element, const CPlcFBDPin& pin) {
  // Both tests come before the prefix lookup: without a kind there is no prefix to look up, and
  // without a connection the reference would stop at its colon.
  if (pin.connection.IsEmpty() || pin.connectedKind == FBD_NONE) return;
  const CString reference = PrefixedText(pin.ObjTypeToRef(pin.connectedKind), pin.connection);
  // Asking the reader's own parser saves this side a second list of readable prefixes; a prefix
  // that the parser learns is accepted here without a change.
  if (CPlcXMLCode().ParseFindObjType(reference) == pin.connectedKind) element.SetText(reference);
}

// A pin that names an object of its connected kind: "prefix:connection".
CString KindReference(const CPlcFBDObject& writer, const CPlcFBDPin& pin) {
  // Makes no test of its own, unlike SetBoxPinReference, so callers decide first whether the pin
  // is connected at all.
  return PrefixedText(writer.ObjTypeToRef(pin.connectedKind), pin.connection);
}

// The child of a value box (variable, constant, expression) for its own pin.
void WriteValuePin(CXMLElement& element, const CPlcFBDPin& pin) {
  // The child is appended even for an unconnected pin and then stays without text.
  CXMLElement child = element.appendChild(L"pin");
  SetBoxPinReference(child, pin);
}

// "id" and "error".
void WriteHead(CXMLElement& element, const CPlcFBDObject& object, const wchar_t* prefix) {
  element.setAttribute(L"id", PrefixedText(prefix, object.id));
  // The attribute is the opposite of the flag: an object with ok set is written with error false.
  element.setAttribute(L"error", !object.ok);
}

// Shared by value boxes, comments, crosses, boxes, coils and contacts, so y directly follows x in
// all of them. Wires and power rails write their geometry in their own way.
void WritePosition(CXMLElement& element, const CPlcFBDObject& object) {
  element.setAttribute(L"x", object.x);
  element.setAttribute(L"y", object.y);
}

// The pin children of a box: inputs, then outputs, each with its name, its
// negation and its reference; EN and ENO under their own names.
void WriteBoxPins(CXMLElement& element, const CPlcFBDExeObject& box) {
  // The enable input is told by its id alone: "EN" gives inputPinEn, while "EN1" would give an
  // ordinary inputPin. Pins keep the order of the list.
  for (const CPlcFBDPin* pin : box.inputPins) {
    CXMLElement child = element.appendChild(pin->id == L"EN" ? L"inputPinEn" : L"inputPin");
    child.setAttribute(L"name", pin->id);
    child.setAttribute(L"negated", pin->negated);
    SetBoxPinReference(child, *pin);
  }
  for (const CPlcFBDPin* pin : box.outputPins) {
    CXMLElement child = element.appendChild(pin->id == L"ENO" ? L"outputPinEno" : L"outputPin");
    child.setAttribute(L"name", pin->id);
    child.setAttribute(L"negated", pin->negated);
    SetBoxPinReference(child, *pin);
  }
}

// The picture size of a function or block box, only when it has one.
void WriteImageSize(CXMLElement& element, const CPlcFBDExeObject& box) {
  // One missing dimension is enough to leave out both. A picture of 32 by 0 writes neither
  // attribute, so the two appear together or not at all.
  if (box.imageWidth == 0 || box.imageHeight == 0) return;
  element.setAttribute(L"imgwidth", box.imageWidth);
  element.setAttribute(L"imgheight", box.imageHeight);
}

// Jump and return differ just in element name and id prefix. The head is written here and not
// through WriteHead, because in these elements the name stands between id and error.
void WriteJumpOrReturn(CXMLElement& parent, const CPlcFBDOperator& box, const wchar_t* elementName,
                       const wchar_t* prefix) {
  CXMLElement element = parent.appendChild(elementName);
  element.setAttribute(L"id", PrefixedText(prefix, box.id));
  element.setAttribute(L"name", box.name);
  element.setAttribute(L"error", !box.ok);
  WritePosition(element, box);
  // Unlike in WriteBoxPins, the children carry no name, and output pins are not written.
  for (const CPlcFBDPin* pin : box.inputPins) {
    CXMLElement child = element.appendChild(L"pin");
    child.setAttribute(L"negated", pin->negated);
    SetBoxPinReference(child, *pin);
  }
}

// Kinds 0 to 4 have their own texts; 5 and any other value, negative ones included, end up as Set.
const wchar_t* LadderKindText(std::int32_t kind) {
  switch (kind) {
    case 0:
      return L"Normal";
    case 1:
      return L"Closed";
    case 2:
      return L"Positive";
    case 3:
      return L"Negative";
    case 4:
      return L"Reset";
    default:
      return L"Set";
  }
}

// The two pins of a contact or coil: "name", for a contact "negated", and
// the reference.
void WriteLadderPins(CXMLElement& element, const CPlcFBDPin& input, const CPlcFBDPin& output, bool withNegation) {
  // The list fixes the order, input before output, and holds pointers to the caller's pins, so no
  // pin is copied.
  for (const CPlcFBDPin* pin : {&input, &output}) {
    CXMLElement child = element.appendChild(L"pin");
    child.setAttribute(L"name", pin->id);
    // Coils pass false, and their pins then have no negated attribute at all rather than one that
    // says false.
    if (withNegation) child.setAttribute(L"negated", pin->negated);
    SetBoxPinReference(child, *pin);
  }
}

// Writes the objects in list order; an empty list adds nothing to the element. The type in the
// list has to provide XMLSerialize.
template <typename T>
void WriteAll(const CPlcFBDObjList<T>& list, CXMLElement& element) {
  for (T* object : list) object->XMLSerialize(element);
}

}  // namespace

// Writes nothing, so an object that does not replace this method leaves no element in the body.
void CPlcFBDObject::XMLSerialize(CXMLElement& /*parent*/) {}

void CPlcFBDVariable::XMLSerialize(CXMLElement& parent) {
  CXMLElement element = parent.appendChild(L"var");
  WriteHead(element, *this, L"V");
  // A direction of 1 is written as Input, any other value as Output.
  element.setAttribute(L"type", pin.direction == 1 ? L"Input" : L"Output");
  element.setAttribute(L"name", text);
  WritePosition(element, *this);
  WriteValuePin(element, pin);
}

void CPlcFBDConst::XMLSerialize(CXMLElement& parent) {
  CXMLElement element = parent.appendChild(L"const");
  WriteHead(element, *this, L"K");
  element.setAttribute(L"name", text);
  WritePosition(element, *this);
  WriteValuePin(element, pin);
}

void CPlcFBDExpression::XMLSerialize(CXMLElement& parent) {
  CXMLElement element = parent.appendChild(L"expr");
  WriteHead(element, *this, L"X");
  element.setAttribute(L"name", text);
  WritePosition(element, *this);
  WriteValuePin(element, pin);
}

void CPlcFBDComment::XMLSerialize(CXMLElement& parent) {
  CXMLElement element = parent.appendChild(L"comment");
  WriteHead(element, *this, L"CO");
  WritePosition(element, *this);
  // The quotation marks are taken out of the object's own text and not out of a copy, so the
  // comment in the model no longer has them after it was written.
  text.Remove(L'"');
  element.SetText(text);
}

void CPlcFBDConnection::XMLSerialize(CXMLElement& parent) {
  CXMLElement element = parent.appendChild(L"conn");
  WriteHead(element, *this, L"C");
  // A route of n points gives n - 1 segments, and the first alone has a start. Points A, B and C
  // are written as a segment from A to B and one with just the end C, which starts where the
  // previous one ended. An empty route writes no segment, but both pins still follow.
  if (!route.empty()) {
    // A route of one point is written as a segment from the point to itself.
    const FBDRoutePoint& first = route[0];
    const FBDRoutePoint& second = route.size() > 1 ? route[1] : route[0];
    CXMLElement segment = element.appendChild(L"segment");
    segment.setAttribute(L"xStart", static_cast<unsigned>(first.x));
    segment.setAttribute(L"yStart", static_cast<unsigned>(first.y));
    segment.setAttribute(L"xEnd", static_cast<unsigned>(second.x));
    segment.setAttribute(L"yEnd", static_cast<unsigned>(second.y));
    for (std::size_t i = 2; i < route.size(); ++i) {
      CXMLElement next = element.appendChild(L"segment");
      next.setAttribute(L"xEnd", static_cast<unsigned>(route[i].x));
      next.setAttribute(L"yEnd", static_cast<unsigned>(route[i].y));
    }
  }
  // An end is written when it names something before an in-out suffix.
  CXMLElement start = element.appendChild(L"startPin");
  // The element is there even for a loose end; the test decides just about its text. That text is
  // built from the whole connection, suffix included.
  if (!startPin.GetObjConn().IsEmpty()) start.SetText(KindReference(*this, startPin));
  CXMLElement end = element.appendChild(L"endPin");
  if (!endPin.GetObjConn().IsEmpty()) end.SetText(KindReference(*this, endPin));
}

void CPlcFBDCross::XMLSerialize(CXMLElement& parent) {
  CXMLElement element = parent.appendChild(L"cross");
  WriteHead(element, *this, L"I");
  WritePosition(element, *this);
  // Each name carries its own index into pins. The written order is top, bottom, right, left,
  // which is not the index order, so the table must not be sorted by index.
  static const struct {
    const wchar_t* name;
    int pin;
  } kSides[] = {{L"top", 0}, {L"bottom", 1}, {L"right", 3}, {L"left", 2}};
  for (const auto& side : kSides) {
    CXMLElement child = element.appendChild(side.name);
    const CPlcFBDPin& pin = pins[side.pin];
    // The link decides here, not the connection text. A side without a linked pin is written as an
    // empty element.
    if (pin.linkedPin != nullptr) child.SetText(KindReference(*this, pin));
  }
}

void CPlcFBDOperator::XMLSerialize(CXMLElement& parent) {
  CXMLElement element = parent.appendChild(L"op");
  WriteHead(element, *this, L"O");
  element.setAttribute(L"name", name);
  WritePosition(element, *this);
  element.setAttribute(L"width", static_cast<unsigned>(width));
  WriteBoxPins(element, *this);
}

void CPlcFBDJump::XMLSerialize(CXMLElement& parent) { WriteJumpOrReturn(parent, *this, L"jump", L"J"); }

void CPlcFBDReturn::XMLSerialize(CXMLElement& parent) { WriteJumpOrReturn(parent, *this, L"return", L"R"); }

void CPlcFBDFunction::XMLSerialize(CXMLElement& parent) {
  CXMLElement element = parent.appendChild(L"fun");
  // In this element and in the method element, void comes before the id and error that WriteHead
  // adds.
  element.setAttribute(L"void", isVoid);
  WriteHead(element, *this, L"F");
  element.setAttribute(L"name", name);
  WritePosition(element, *this);
  element.setAttribute(L"width", static_cast<unsigned>(width));
  WriteImageSize(element, *this);
  WriteBoxPins(element, *this);
}

void CPlcFBDBlock::XMLSerialize(CXMLElement& parent) {
  // The name is settled before anything is appended, so a block of unknown kind is reported and
  // the parent stays unchanged.
  const wchar_t* elementName = nullptr;
  if (blockKind == FBDBLOCK_FB)
    elementName = L"funBlock";
  else if (blockKind == FBDBLOCK_PROGRAM)
    elementName = L"program";
  if (elementName == nullptr) {
    ProgramError(kErrorSource, __LINE__, L"block of unknown kind");
    return;
  }
  CXMLElement element = parent.appendChild(elementName);
  WriteHead(element, *this, L"FB");
  element.setAttribute(L"name", name);
  WritePosition(element, *this);
  element.setAttribute(L"width", static_cast<unsigned>(width));
  WriteImageSize(element, *this);
  WriteBoxPins(element, *this);
}

void CPlcFBDMethod::XMLSerialize(CXMLElement& parent) {
  CXMLElement element = parent.appendChild(L"method");
  element.setAttribute(L"void", isVoid);
  WriteHead(element, *this, L"M");
  element.setAttribute(L"name", name);
  element.setAttribute(L"instance", instanceName);
  WritePosition(element, *this);
  element.setAttribute(L"width", static_cast<unsigned>(width));
  WriteBoxPins(element, *this);
}

void CPlcLDPowerRail::XMLSerialize(CXMLElement& parent) {
  CXMLElement element = parent.appendChild(L"powerRail");
  WriteHead(element, *this, L"PR");
  // A rail is placed by its x alone; the heights come from its pins.
  element.setAttribute(L"pos", x);
  element.setAttribute(L"type", railKind == 2 ? L"Input" : L"Output");
  for (const CPlcFBDPin* pin : pins) {
    // A pin gives two sibling elements, pinPos and then pin. Nothing but this sequence ties them
    // together, so no other element may be put between them.
    CXMLElement position = element.appendChild(L"pinPos");
    position.setAttribute(L"yPos", pin->y);
    CXMLElement child = element.appendChild(L"pin");
    child.setAttribute(L"name", pin->id);
    child.setAttribute(L"negated", pin->negated);
    SetBoxPinReference(child, *pin);
  }
}

void CPlcLDCoil::XMLSerialize(CXMLElement& parent) {
  CXMLElement element = parent.appendChild(L"coil");
  // Written by hand instead of through WriteHead because the name precedes error; the contact
  // element has the same order.
  element.setAttribute(L"id", PrefixedText(L"CL", id));
  element.setAttribute(L"name", name);
  element.setAttribute(L"error", !ok);
  WritePosition(element, *this);
  element.setAttribute(L"type", LadderKindText(coilKind));
  WriteLadderPins(element, inputPin, outputPin, false);
}

void CPlcLDContact::XMLSerialize(CXMLElement& parent) {
  CXMLElement element = parent.appendChild(L"contact");
  element.setAttribute(L"id", PrefixedText(L"CN", id));
  element.setAttribute(L"name", name);
  element.setAttribute(L"error", !ok);
  WritePosition(element, *this);
  element.setAttribute(L"type", LadderKindText(contactKind));
  WriteLadderPins(element, inputPin, outputPin, true);
}

// Adds no element of its own. Wires and then crosses go straight into the parent, so the grouping
// into connection networks cannot be seen in the written body.
void CPlcFBDConnectionNetwork::XMLSerialize(CXMLElement& parent) {
  WriteAll(connections, parent);
  WriteAll(crosses, parent);
}

// Attributes come first, then the object lists in a fixed sequence that starts with the wires. A
// new kind of object in the model needs its own line here, or its objects are lost on writing.
void CPlcFBDNetwork::XMLSerialize(CXMLElement& parent) {
  CXMLElement element = parent.appendChild(L"network");
  element.setAttribute(L"order", PrefixedText(L"N", id));
  element.setAttribute(L"disabled", m_disabled);
  element.setAttribute(L"disableCondition", GetDisableIfNotDefString());
  element.setAttribute(L"error", !ok);
  element.setAttribute(L"width", width);
  element.setAttribute(L"height", height);
  // An empty label leaves the attribute out instead of writing it empty.
  if (!label.IsEmpty()) element.setAttribute(L"label", label);
  WriteAll(connectionNetworks, element);
  WriteAll(comments, element);
  WriteAll(constants, element);
  WriteAll(variables, element);
  WriteAll(expressions, element);
  WriteAll(operators, element);
  WriteAll(functions, element);
  WriteAll(blocks, element);
  WriteAll(methods, element);
}

// Differs from the function block form in its attributes: error follows the sizes, and disabled
// and disableCondition are not written. Coils, power rails and contacts come after the lists that
// both forms share.
void CPlcLDNetwork::XMLSerialize(CXMLElement& parent) {
  CXMLElement element = parent.appendChild(L"network");
  element.setAttribute(L"order", PrefixedText(L"N", id));
  element.setAttribute(L"width", width);
  element.setAttribute(L"height", height);
  element.setAttribute(L"error", !ok);
  if (!label.IsEmpty()) element.setAttribute(L"label", label);
  WriteAll(connectionNetworks, element);
  WriteAll(comments, element);
  WriteAll(constants, element);
  WriteAll(variables, element);
  WriteAll(operators, element);
  WriteAll(functions, element);
  WriteAll(blocks, element);
  WriteAll(methods, element);
  WriteAll(coils, element);
  WriteAll(powerRails, element);
  WriteAll(contacts, element);
}
