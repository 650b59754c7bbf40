/*
 * Turns the XML text of a graphic body into a CPlcFBDCode model of networks, boxes, pins and
 * wires. ParseXMLGraphCode is the entry; it picks the FBD or the ladder reading by the root
 * element, and each reading goes through the networks one by one. The element readers file their
 * objects with the network and note for each pin only the id and kind of its partner, so
 * ResolveReferences must run after the last of them. Objects are held by a unique_ptr until a list
 * takes them, so an exception midway discards the unfinished model and the entry returns null.
 */
#include "fbd/PlcXMLCode.h"

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "core/PlcUnitXMLReader.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"

namespace {

// A route coordinate that is not an unsigned decimal number.
class RouteNumberError : public std::runtime_error {
 public:
  // The exception is caught only in ParseXMLGraphCode, so one bad segment end makes the whole body
  // unreadable, whereas a bad position or size elsewhere just reads as 0.
  RouteNumberError() : std::runtime_error("route coordinate is not a number") {}
};

// Folds the 26 ASCII letters only, so the result does not depend on the locale.
wchar_t FoldAscii(wchar_t ch) { return (ch >= L'A' && ch <= L'Z') ? static_cast<wchar_t>(ch - L'A' + L'a') : ch; }

bool EqualsNoCase(const CString& text, const wchar_t* lowerWord) {
  // Only the text is folded, so lowerWord must be given in lower case. Both strings must end
  // together: neither "tru" nor "truex" matches "true".
  const wchar_t* p = text.GetString();
  for (; *p != 0 && *lowerWord != 0; ++p, ++lowerWord)
    if (FoldAscii(*p) != *lowerWord) return false;
  return *p == 0 && *lowerWord == 0;
}

// "error", "disabled", "negated": "true", "yes" or "1" in any letter case.
bool IsTrueFlag(const CString& text) { return IsTrueText(text.GetString()); }

bool BoolAttribute(const CXMLElement& element, const wchar_t* name) {
  return IsTrueFlag(element.getAttribute(name));
}

// A position or size: the integer at the start of the text, 0 without one.
std::int32_t IntAttribute(const CXMLElement& element, const wchar_t* name) {
  return unitxml::DecimalPrefix(element.getAttribute(name));
}

// The end of a route segment: an unsigned decimal number of at most 32 bits
// after optional blanks and a sign (a minus sign negates it modulo 2^32).
std::uint32_t StrictUnsigned(const CString& text) {
  const wchar_t* p = text.GetString();
  while (*p == L' ' || *p == L'\t' || *p == L'\r' || *p == L'\n') ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') {
    negative = *p == L'-';
    ++p;
  }
  // At least one digit must follow the sign, so an empty text or a lone minus throws. Text after
  // the digits is ignored: "12px" gives 12.
  if (*p < L'0' || *p > L'9') throw RouteNumberError();
  std::uint64_t value = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    value = value * 10 + static_cast<std::uint64_t>(*p - L'0');
    // Checking after each digit keeps the 64-bit value from wrapping, however long the text is.
    // 4294967295 is accepted and 4294967296 throws.
    if (value > 0xFFFFFFFFull) throw RouteNumberError();
  }
  const auto result = static_cast<std::uint32_t>(value);
  // Unsigned subtraction wraps by definition, so "-1" gives 4294967295, which the route later
  // stores as 65535 in 16 bits.
  return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

// Everything after the first colon, or the whole text without one.
CString AfterColon(const CString& text) {
  // Only the first colon splits: "FB:12" gives "12" and "a:b:c" gives "b:c".
  const int colon = text.Find(L':');
  return colon < 0 ? text : text.Mid(colon + 1);
}

// The child elements named name, in document order.
CXMLElementList Children(const CXMLElement& element, const wchar_t* name) {
  // Only direct children count, and text or comment nodes between them are skipped. Elements
  // nested deeper must be asked for through their own parent.
  CXMLElementList result;
  for (CXMLNode node = element.getFirstChild(); !node.empty(); node = node.getNextSibling())
    if (node.nodeType() == XMLNODE_ELEMENT && node.GetNodeName() == name) result.emplace_back(node);
  return result;
}

// The first child element named name, or an empty element.
CXMLElement FirstChild(const CXMLElement& element, const wchar_t* name) {
  for (CXMLNode node = element.getFirstChild(); !node.empty(); node = node.getNextSibling())
    if (node.nodeType() == XMLNODE_ELEMENT && node.GetNodeName() == name) return CXMLElement(node);
  return CXMLElement();
}

// Identifier, position and ok flag.
void ReadCommon(const CXMLElement& element, CPlcFBDObject& object) {
  object.id = AfterColon(element.getAttribute(L"id"));
  object.x = IntAttribute(element, L"x");
  object.y = IntAttribute(element, L"y");
  object.ok = !BoolAttribute(element, L"error");
}

// Hands the object to the network, which owns it from then on. Should filing
// fail before the network took it, the object is still deleted here.
template <typename T>
T* Hand(CPlcFBDNetwork* network, std::unique_ptr<T>& object) {
  // The unique_ptr is empty afterwards, so callers that still need the object go on with the
  // returned pointer, which the network owns.
  T* raw = object.get();
  network->AddNetworkObject(raw);
  object.release();
  return raw;
}

// "Normal" 0 ... "Set" 5, exactly; anything else 0.
std::int32_t LadderKind(const CString& text) {
  // The position in this table is the kind number that the ladder conversion tests: 1 negates, 2
  // and 3 are edges, 4 and 5 become R and S. Reordering the names would change what contacts and
  // coils do. The comparison respects case, so "closed" gives 0.
  static const wchar_t* const kNames[] = {L"Normal", L"Closed", L"Positive", L"Negative", L"Reset", L"Set"};
  for (std::int32_t i = 0; i < 6; ++i)
    if (text == kNames[i]) return i;
  return 0;
}

// The network's own attributes shared by both kinds.
void ReadNetworkHead(const CXMLElement& element, CPlcFBDNetwork& network) {
  // The network's id comes from its "order" attribute, not from "id" as with the boxes. The
  // conversion builds the names of edge coils from it.
  network.id = AfterColon(element.getAttribute(L"order"));
  network.width = IntAttribute(element, L"width");
  network.height = IntAttribute(element, L"height");
  network.ok = !BoolAttribute(element, L"error");
  if (element.HasAttribute(L"label")) network.label = element.getAttribute(L"label");
}

}  // namespace

// ---------------------------------------------------------------------------
// bodies and networks

CPlcFBDCode* CPlcXMLCode::ParseXMLGraphCode(const CString& text, bool flag) {
  // Returns a model that the caller owns, or null for text that is not XML, does not load, has no
  // root or fails while being read. The reason for a null is not passed on.
  if (!IsXMLString(text)) return nullptr;
  try {
    CXMLDocument document;
    if (!document.loadXML(text)) return nullptr;
    const CXMLElement root = document.getDocumentElement();
    if (root.empty()) return nullptr;
    // Only the root name "FBD" selects the FBD reading; any other root is read as ladder.
    if (root.GetNodeName() == L"FBD") return ParseFBDXMLObjects(flag, root);
    return ParseLDXMLObjects(flag, root);
  } catch (...) {
    // Whatever failed, the body is not readable; what was built is gone.
    return nullptr;
  }
}

CPlcFBDCode* CPlcXMLCode::ParseFBDXMLObjects(bool /*flag*/, const CXMLElement& root) {
  auto code = std::make_unique<CPlcFBDCode>();
  for (const CXMLElement& element : Children(root, L"network")) {
    // The network belongs to this pointer until the list has it, so a reader that throws does not
    // leak it or the objects already filed in it.
    std::unique_ptr<CPlcFBDNetwork> network(ParseXMLFBDNetworkCode(element));
    ParseXMLVars(element, network.get());
    ParseXMLExpressions(element, network.get());
    ParseXMLConstants(element, network.get());
    ParseXMLComments(element, network.get());
    ParseXMLConnections(element, network.get());
    ParseXMLJumps(element, network.get());
    ParseXMLReturns(element, network.get());
    ParseXMLOperators(element, network.get());
    ParseXMLFunctions(element, network.get());
    ParseXMLBlocks(element, network.get());
    ParseXMLMethods(element, network.get());
    ParseXMLCrosses(element, network.get());
    // A wire may name a box that is read later, so links can be resolved only when every object of
    // the network has been filed.
    network->ResolveReferences();
    code->networks.AddTail(network.get());
    network.release();
  }
  return code.release();
}

// Works like the FBD reading, with rails, coils and contacts added. Expression boxes are not read
// for ladder networks, so "expr" elements are passed over. The conversion to FBD is not done here;
// the network is filed as drawn.
CPlcFBDCode* CPlcXMLCode::ParseLDXMLObjects(bool /*flag*/, const CXMLElement& root) {
  auto code = std::make_unique<CPlcFBDCode>();
  for (const CXMLElement& element : Children(root, L"network")) {
    std::unique_ptr<CPlcLDNetwork> network(ParseXMLLDNetworkCode(element));
    ParseXMLVars(element, network.get());
    ParseXMLConstants(element, network.get());
    ParseXMLComments(element, network.get());
    ParseXMLConnections(element, network.get());
    ParseXMLJumps(element, network.get());
    ParseXMLReturns(element, network.get());
    ParseXMLFunctions(element, network.get());
    ParseXMLBlocks(element, network.get());
    ParseXMLMethods(element, network.get());
    ParseXMLOperators(element, network.get());
    ParseXMLCrosses(element, network.get());
    ParseXMLPowerRails(element, network.get());
    ParseXMLCoils(element, network.get());
    ParseXMLContacts(element, network.get());
    network->ResolveReferences();
    code->networks.AddTail(network.get());
    network.release();
  }
  return code.release();
}

CPlcFBDNetwork* CPlcXMLCode::ParseXMLFBDNetworkCode(const CXMLElement& element) {
  auto network = std::make_unique<CPlcFBDNetwork>();
  ReadNetworkHead(element, *network);
  network->SetDisabled(BoolAttribute(element, L"disabled"));
  if (element.HasAttribute(L"disableCondition"))
    network->SetDisableIfNotDefString(element.getAttribute(L"disableCondition"));
  return network.release();
}

CPlcLDNetwork* CPlcXMLCode::ParseXMLLDNetworkCode(const CXMLElement& element) {
  // Unlike the FBD reader, this one takes neither "disabled" nor "disableCondition", so both keep
  // the defaults of the new network.
  auto network = std::make_unique<CPlcLDNetwork>();
  ReadNetworkHead(element, *network);
  return network.release();
}

// ---------------------------------------------------------------------------
// pins

FBDObjType CPlcXMLCode::ParseFindObjType(CString text) {
  // The whole text before the colon is compared, so "C", "CO", "CN" and "CL" cannot be mixed up
  // and the table's order does not matter. "CL:7" gives FBD_COIL; a text without a colon, or with
  // an unknown or lower-case prefix, gives FBD_NONE.
  const int colon = text.Find(L':');
  if (colon < 0) return FBD_NONE;
  const CString prefix = text.Left(colon);
  static const struct {
    const wchar_t* prefix;
    FBDObjType kind;
  } kPrefixes[] = {{L"FB", FBD_BLOCK},      {L"M", FBD_METHOD},        {L"F", FBD_FUNCTION},  {L"V", FBD_VARIABLE},
                   {L"X", FBD_EXPRESSION},  {L"K", FBD_CONST},         {L"I", FBD_CROSS},     {L"C", FBD_CONNECTION},
                   {L"O", FBD_OPERATOR},    {L"R", FBD_RETURN},        {L"J", FBD_JUMP},      {L"CO", FBD_COMMENT},
                   {L"PR", FBD_POWER_RAIL}, {L"CN", FBD_CONTACT},      {L"CL", FBD_COIL}};
  for (const auto& entry : kPrefixes)
    if (prefix == entry.prefix) return entry.kind;
  return FBD_NONE;
}

void CPlcXMLCode::ReadPinReference(const CXMLElement& element, CPlcFBDPin& pin, CPlcFBDObject* owner,
                                   bool withNegation) {
  const CString text = element.GetText();
  // For "V:12" the pin gets connection "12" and kind FBD_VARIABLE. An empty text marks an
  // unconnected pin: connection keeps its value and the kind becomes FBD_NONE.
  if (!text.IsEmpty()) pin.connection = AfterColon(text);
  pin.connectedKind = ParseFindObjType(text);
  // Value boxes, wires, crosses and coils pass false, so their pins keep the default even if the
  // element has a "negated" attribute.
  if (withNegation) pin.negated = BoolAttribute(element, L"negated");
  pin.owner = owner;
}

// ---------------------------------------------------------------------------
// value boxes, comments, wires and crosses

void CPlcXMLCode::ParseXMLVars(const CXMLElement& element, CPlcFBDNetwork* network) {
  for (const CXMLElement& child : Children(element, L"var")) {
    auto variable = std::make_unique<CPlcFBDVariable>();
    ReadCommon(child, *variable);
    variable->text = child.getAttribute(L"name");
    // Direction is seen from the pin: 1 gives a value out and 2 takes one in. An "Input" variable
    // therefore has 1, because it feeds the network, and any other type has 2 and is written to.
    variable->pin.direction = child.getAttribute(L"type") == L"Input" ? 1 : 2;
    ReadPinReference(FirstChild(child, L"pin"), variable->pin, variable.get(), false);
    Hand(network, variable);
  }
}

void CPlcXMLCode::ParseXMLConstants(const CXMLElement& element, CPlcFBDNetwork* network) {
  for (const CXMLElement& child : Children(element, L"const")) {
    auto constant = std::make_unique<CPlcFBDConst>();
    ReadCommon(child, *constant);
    constant->text = child.getAttribute(L"name");
    // A constant can only supply a value, so the direction is fixed and no type is read.
    // Expressions are handled the same way.
    constant->pin.direction = 1;
    ReadPinReference(FirstChild(child, L"pin"), constant->pin, constant.get(), false);
    Hand(network, constant);
  }
}

void CPlcXMLCode::ParseXMLExpressions(const CXMLElement& element, CPlcFBDNetwork* network) {
  for (const CXMLElement& child : Children(element, L"expr")) {
    auto expression = std::make_unique<CPlcFBDExpression>();
    ReadCommon(child, *expression);
    expression->text = child.getAttribute(L"name");
    expression->pin.direction = 1;
    ReadPinReference(FirstChild(child, L"pin"), expression->pin, expression.get(), false);
    Hand(network, expression);
  }
}

void CPlcXMLCode::ParseXMLComments(const CXMLElement& element, CPlcFBDNetwork* network) {
  for (const CXMLElement& child : Children(element, L"comment")) {
    auto comment = std::make_unique<CPlcFBDComment>();
    ReadCommon(child, *comment);
    // A comment's words are the content of its element, not the "name" attribute that the value
    // boxes use.
    comment->text = child.GetText();
    Hand(network, comment);
  }
}

void CPlcXMLCode::ParseXMLConnections(const CXMLElement& element, CPlcFBDNetwork* network) {
  for (const CXMLElement& child : Children(element, L"conn")) {
    auto connection = std::make_unique<CPlcFBDConnection>();
    // ReadCommon is not used because a wire has no position attributes of its own; x and y come
    // from the start of its first segment.
    connection->id = AfterColon(child.getAttribute(L"id"));
    connection->ok = !BoolAttribute(child, L"error");
    ReadPinReference(FirstChild(child, L"startPin"), connection->startPin, connection.get(), false);
    ReadPinReference(FirstChild(child, L"endPin"), connection->endPin, connection.get(), false);
    bool first = true;
    for (const CXMLElement& segment : Children(child, L"segment")) {
      // Only the first segment's start is stored, since each later one is taken to begin where the
      // last ended. Two segments from (10,20) to (50,20) and on to (50,80) give three route
      // points. A wire without segments keeps an empty route.
      if (first) {
        connection->x = IntAttribute(segment, L"xStart");
        connection->y = IntAttribute(segment, L"yStart");
        connection->route.push_back(
            {static_cast<std::uint16_t>(connection->x), static_cast<std::uint16_t>(connection->y)});
        first = false;
      }
      // The ends must be proper numbers, or the whole body is refused, while the start above falls
      // back to 0. Storing them keeps the low 16 bits, so 65537 becomes 1.
      const std::uint32_t xEnd = StrictUnsigned(segment.getAttribute(L"xEnd"));
      const std::uint32_t yEnd = StrictUnsigned(segment.getAttribute(L"yEnd"));
      connection->route.push_back({static_cast<std::uint16_t>(xEnd), static_cast<std::uint16_t>(yEnd)});
    }
    Hand(network, connection);
  }
}

void CPlcXMLCode::ParseXMLCrosses(const CXMLElement& element, CPlcFBDNetwork* network) {
  // The numbers are fixed slots in the cross's pin array: top 0, bottom 1, left 2, right 3. The
  // order of the rows only sets the order of reading.
  static const struct {
    const wchar_t* name;
    int pin;
  } kSides[] = {{L"left", 2}, {L"top", 0}, {L"right", 3}, {L"bottom", 1}};
  for (const CXMLElement& child : Children(element, L"cross")) {
    auto cross = std::make_unique<CPlcFBDCross>();
    ReadCommon(child, *cross);
    for (const auto& side : kSides)
      ReadPinReference(FirstChild(child, side.name), cross->pins[side.pin], cross.get(), false);
    Hand(network, cross);
  }
}

// ---------------------------------------------------------------------------
// boxes

namespace {

// Name, width and the pins of a box: every "inputPin", every "inputPinEn"
// (named "EN"), every "outputPin", every "outputPinEno" (named "ENO").
template <typename Reader>
void ReadBox(const CXMLElement& element, CPlcFBDExeObject& box, Reader&& readPin) {
  ReadCommon(element, box);
  box.name = element.getAttribute(L"name");
  box.width = static_cast<std::uint16_t>(IntAttribute(element, L"width"));
  static const struct {
    const wchar_t* element;
    const wchar_t* fixedName;  // null: the pin's "name"
    bool input;
  } kPinKinds[] = {{L"inputPin", nullptr, true},
                   {L"inputPinEn", L"EN", true},
                   {L"outputPin", nullptr, false},
                   {L"outputPinEno", L"ENO", false}};
  // The outer loop goes by pin kind, so a box's input list holds the plain inputs first and EN
  // after them, wherever EN stands in the XML. The same goes for ENO among the outputs.
  for (const auto& pinKind : kPinKinds) {
    for (const CXMLElement& child : Children(element, pinKind.element)) {
      auto pin = std::make_unique<CPlcFBDPin>();
      pin->id = pinKind.fixedName != nullptr ? CString(pinKind.fixedName) : child.getAttribute(L"name");
      pin->direction = pinKind.input ? 2 : 1;
      // This is a free function without a parser object, so the caller hands in the pin reader and
      // thereby also decides whether "negated" is read.
      readPin(child, *pin, &box);
      (pinKind.input ? box.inputPins : box.outputPins).AddTail(pin.get());
      pin.release();
    }
  }
}

void ReadImageSize(const CXMLElement& element, CPlcFBDExeObject& box) {
  // Set only when the attribute is there, so a box without an image size keeps its defaults and
  // does not get 0.
  if (element.HasAttribute(L"imgwidth")) box.imageWidth = IntAttribute(element, L"imgwidth");
  if (element.HasAttribute(L"imgheight")) box.imageHeight = IntAttribute(element, L"imgheight");
}

// "void": only "true", in any letter case.
bool VoidAttribute(const CXMLElement& element) { return EqualsNoCase(element.getAttribute(L"void"), L"true"); }

}  // namespace

void CPlcXMLCode::ParseXMLJumps(const CXMLElement& element, CPlcFBDNetwork* network) {
  for (const CXMLElement& child : Children(element, L"jump")) {
    auto jump = std::make_unique<CPlcFBDJump>();
    ReadCommon(child, *jump);
    jump->name = child.getAttribute(L"name");
    auto pin = std::make_unique<CPlcFBDPin>();
    // A jump has this one input for its condition. Its negation is read, so a jump can be taken on
    // a false condition.
    ReadPinReference(FirstChild(child, L"pin"), *pin, jump.get(), true);
    pin->direction = 2;
    jump->inputPins.AddTail(pin.get());
    pin.release();
    Hand(network, jump);
  }
}

void CPlcXMLCode::ParseXMLReturns(const CXMLElement& element, CPlcFBDNetwork* network) {
  for (const CXMLElement& child : Children(element, L"return")) {
    auto box = std::make_unique<CPlcFBDReturn>();
    ReadCommon(child, *box);
    box->name = child.getAttribute(L"name");
    auto pin = std::make_unique<CPlcFBDPin>();
    ReadPinReference(FirstChild(child, L"pin"), *pin, box.get(), true);
    pin->direction = 2;
    box->inputPins.AddTail(pin.get());
    pin.release();
    Hand(network, box);
  }
}

void CPlcXMLCode::ParseXMLOperators(const CXMLElement& element, CPlcFBDNetwork* network) {
  auto readPin = [this](const CXMLElement& e, CPlcFBDPin& pin, CPlcFBDObject* owner) {
    ReadPinReference(e, pin, owner, true);
  };
  for (const CXMLElement& child : Children(element, L"op")) {
    // Operators have no signature to load, so reading ends with the filing, unlike functions,
    // blocks and methods.
    auto op = std::make_unique<CPlcFBDOperator>();
    ReadBox(child, *op, readPin);
    Hand(network, op);
  }
}

void CPlcXMLCode::ParseXMLFunctions(const CXMLElement& element, CPlcFBDNetwork* network) {
  auto readPin = [this](const CXMLElement& e, CPlcFBDPin& pin, CPlcFBDObject* owner) {
    ReadPinReference(e, pin, owner, true);
  };
  for (const CXMLElement& child : Children(element, L"fun")) {
    auto function = std::make_unique<CPlcFBDFunction>(VoidAttribute(child));
    ReadBox(child, *function, readPin);
    ReadImageSize(child, *function);
    // The signature comes last, after the name and all pins have been read and the network has
    // taken the function.
    Hand(network, function)->CalcAndLoadSignature();
  }
}

void CPlcXMLCode::ParseXMLBlocks(const CXMLElement& element, CPlcFBDNetwork* network) {
  // Function blocks and programs share one reader and one class; the element name decides the
  // block type. All function blocks are filed before the first program.
  ParseXMLBlockElements(element, network, L"funBlock");
  ParseXMLBlockElements(element, network, L"program");
}

void CPlcXMLCode::ParseXMLBlockElements(const CXMLElement& element, CPlcFBDNetwork* network,
                                        const wchar_t* elementName) {
  auto readPin = [this](const CXMLElement& e, CPlcFBDPin& pin, CPlcFBDObject* owner) {
    ReadPinReference(e, pin, owner, true);
  };
  const FBDBlockType blockKind = CString(elementName) == L"program" ? FBDBLOCK_PROGRAM : FBDBLOCK_FB;
  for (const CXMLElement& child : Children(element, elementName)) {
    auto block = std::make_unique<CPlcFBDBlock>(blockKind);
    ReadBox(child, *block, readPin);
    ReadImageSize(child, *block);
    Hand(network, block)->CalcAndLoadSignature();
  }
}

void CPlcXMLCode::ParseXMLMethods(const CXMLElement& element, CPlcFBDNetwork* network) {
  auto readPin = [this](const CXMLElement& e, CPlcFBDPin& pin, CPlcFBDObject* owner) {
    ReadPinReference(e, pin, owner, true);
  };
  for (const CXMLElement& child : Children(element, L"method")) {
    auto method = std::make_unique<CPlcFBDMethod>(VoidAttribute(child));
    ReadBox(child, *method, readPin);
    // Besides its name, a method call carries the instance it is called on, which ReadBox does not
    // know about.
    method->instanceName = child.getAttribute(L"instance");
    Hand(network, method)->CalcAndLoadSignature();
  }
}

// ---------------------------------------------------------------------------
// ladder objects

void CPlcXMLCode::ParseXMLPowerRails(const CXMLElement& element, CPlcLDNetwork* network) {
  for (const CXMLElement& child : Children(element, L"powerRail")) {
    auto rail = std::make_unique<CPlcLDPowerRail>();
    rail->id = AfterColon(child.getAttribute(L"id"));
    rail->x = IntAttribute(child, L"pos");
    rail->ok = !BoolAttribute(child, L"error");
    auto pin = std::make_unique<CPlcFBDPin>();
    pin->x = 0;
    pin->y = IntAttribute(FirstChild(child, L"pinPos"), L"yPos");
    // A rail of type "Input" is the left one: it feeds power into the network, so its pin has
    // direction 1 like an output. Any other type makes a right rail, whose pin takes power in.
    // Each rail gets exactly one pin here, which ConvertPowerRails insists on.
    const bool left = child.getAttribute(L"type") == L"Input";
    rail->railKind = left ? 2 : 1;
    pin->direction = left ? 1 : 2;
    const CXMLElement pinElement = FirstChild(child, L"pin");
    pin->id = pinElement.getAttribute(L"name");
    ReadPinReference(pinElement, *pin, rail.get(), true);
    rail->pins.AddTail(pin.get());
    pin.release();
    Hand(network, rail);
  }
}

namespace {

// The pins of a contact or coil: a "pin" named exactly "I" fills the input
// pin, any other the output pin (a later one overwriting an earlier one).
template <typename T, typename Reader>
void ReadLadderObject(const CXMLElement& element, T& object, std::int32_t& ladderKind, Reader&& readPin) {
  // ladderKind refers to the object's own coilKind or contactKind; passing it in lets one template
  // serve both classes.
  ReadCommon(element, object);
  object.name = element.getAttribute(L"name");
  ladderKind = LadderKind(element.getAttribute(L"type"));
  // Both owners are set before the loop, so a pin without an element of its own still leads back
  // to its contact or coil.
  object.inputPin.owner = &object;
  object.outputPin.owner = &object;
  for (const CXMLElement& child : Children(element, L"pin")) {
    const CString pinName = child.getAttribute(L"name");
    CPlcFBDPin& pin = pinName == L"I" ? object.inputPin : object.outputPin;
    pin.id = pinName;
    readPin(child, pin, &object);
  }
}

}  // namespace

void CPlcXMLCode::ParseXMLCoils(const CXMLElement& element, CPlcLDNetwork* network) {
  auto readPin = [this](const CXMLElement& e, CPlcFBDPin& pin, CPlcFBDObject* owner) {
    // A coil's pins are read without negation, since its "type" already says whether the value is
    // stored inverted.
    ReadPinReference(e, pin, owner, false);
  };
  for (const CXMLElement& child : Children(element, L"coil")) {
    auto coil = std::make_unique<CPlcLDCoil>();
    ReadLadderObject(child, *coil, coil->coilKind, readPin);
    Hand(network, coil);
  }
}

void CPlcXMLCode::ParseXMLContacts(const CXMLElement& element, CPlcLDNetwork* network) {
  auto readPin = [this](const CXMLElement& e, CPlcFBDPin& pin, CPlcFBDObject* owner) {
    // Contacts do read the flag on their pins, in addition to the Closed type, which is kept apart
    // in contactKind.
    ReadPinReference(e, pin, owner, true);
  };
  for (const CXMLElement& child : Children(element, L"contact")) {
    auto contact = std::make_unique<CPlcLDContact>();
    ReadLadderObject(child, *contact, contact->contactKind, readPin);
    Hand(network, contact);
  }
}
