#pragma once
// The in-memory model of FBD and classic LD networks: boxes, variables,
// constants, expressions, comments, wires, wire crossings, jumps and
// returns, and for LD contacts, coils and power rails. Every graphic object
// is a CPlcFBDObject placed on the drawing area of its network
// (CPlcFBDNetwork, PlcFBDNetwork.h), which owns it in the list of its kind.
//
// Objects are not joined by pointers when they are read: every pin names the
// object it is attached to by a kind and an identifier text. The network's
// analysis later links the pins and groups the wires into connection
// networks (CPlcFBDConnectionNetwork).
//
// The fields are the classes' interface (readers, the LD conversion and the
// IL generator fill and read them directly).
//
// Copies: copying an object copies every field; its lists become reference
// lists over the same children, which stay owned by the object copied from.
// Assigning into an object first deletes what it owned. Moving hands the
// children (and their ownership) over. Pointer fields are copied as they are.

#include <cstdint>
#include <vector>

#include "fbd/PlcFBDObjList.h"
#include "platform/CString.h"
#include "platform/SourceRef.h"

// Kind of a graphic object (32-bit). 19 to 22 belong to the LD2 model.
enum FBDObjType : std::int32_t {
  FBD_NONE = 0,
  FBD_NETWORK = 1,
  FBD_BLOCK = 2,
  FBD_FUNCTION = 3,
  FBD_VARIABLE = 4,
  FBD_CONST = 5,
  FBD_CROSS = 6,
  FBD_CONNECTION = 7,
  FBD_CONNECTION_NETWORK = 8,
  FBD_PIN = 9,
  FBD_OPERATOR = 10,
  FBD_RETURN = 11,
  FBD_JUMP = 12,
  FBD_LABEL = 13,
  FBD_COMMENT = 14,
  FBD_LD_NETWORK = 15,
  FBD_POWER_RAIL = 16,
  FBD_CONTACT = 17,
  FBD_COIL = 18,
  FBD_EXPRESSION = 23,
  FBD_METHOD = 24,
};

// What a function-block box calls (32-bit).
enum FBDBlockType : std::int32_t {
  FBDBLOCK_FB = 0,       // an instance of a function block
  FBDBLOCK_PROGRAM = 1,  // a program call
};

class CPlcFBDNetwork;
class CPlcFBDConnectionNetwork;
class CPlcFBDPin;
class CXMLElement;

// The process-wide sink of the debug dump, with its nesting depth. Every
// line is cut to 2047 characters; a line with the depth prefix starts with
// the depth as "% 3d " and two blanks per level.
class CPlcFBDDump {
 public:
  // Creates the file anew (a file still open is closed first); false when it
  // cannot be opened. The depth becomes 0.
  static bool Open(const wchar_t* path);
  static void Close();
  static bool IsOpen();

  static int GetDepth();
  static void SetDepth(int depth);

  // Closes the file and puts the depth back to 0.
  static void Reset();

  // A line with the depth prefix.
  template <typename... A>
  static void Print(const wchar_t* fmt, const A&... args) {
    if (!IsOpen()) return;
    CString text;
    text.Format(fmt, args...);
    Emit(text, true);
  }
  // Text without the depth prefix (short forms).
  template <typename... A>
  static void PrintRaw(const wchar_t* fmt, const A&... args) {
    if (!IsOpen()) return;
    CString text;
    text.Format(fmt, args...);
    Emit(text, false);
  }

 private:
  static void Emit(const CString& text, bool withPrefix);
};

class CPlcFBDObject {
 public:
  CPlcFBDObject();
  CPlcFBDObject(const CPlcFBDObject&) = default;
  CPlcFBDObject(CPlcFBDObject&&) noexcept = default;
  CPlcFBDObject& operator=(const CPlcFBDObject&) = default;
  CPlcFBDObject& operator=(CPlcFBDObject&&) noexcept = default;
  virtual ~CPlcFBDObject();

  // Debug dump into the process-wide sink: the short form is one line with
  // the kind and the identifier, the full form adds the object's fields.
  virtual void Dump(bool full) const;
  // Upper-cases the object's names (for builds that ignore letter case).
  virtual void MakeUpper() = 0;
  // The short reference prefix of a kind ("FB", "V", ...; "undefined" for a
  // kind without one).
  virtual CString ObjTypeToRef(int kind) const;
  // Appends the object's element of the XML body form to parent and fills
  // it. Pins and edges write nothing (their owners write them). A comment
  // loses its double quotes on the way, in the object too.
  virtual void XMLSerialize(CXMLElement& parent);
  // The object's text in the legacy network form (empty for pins and edges,
  // which their owners write). A comment loses its double quotes here too.
  virtual CString Serialize();

  // The display text of a kind ("Function Block", ...).
  static const wchar_t* DumpType(FBDObjType kind);

  // The object's source reference: the network's identifier, the reference
  // prefix of the object's kind and its identifier (those of the contact or
  // coil it stands in for when it has a substitute kind). When ref is given
  // it receives the text as code reference. Empty without a network.
  CString CreateReference(const CPlcFBDNetwork* network, CSourceRef* ref) const;

  bool ok = false;
  FBDObjType kind = FBD_NONE;
  // Set by the LD conversion on objects and pins that stand in for a contact
  // or a coil: that contact's or coil's kind and identifier.
  FBDObjType substituteKind = FBD_NONE;
  CString substituteId;
  // Not owned: the network, the box of a pin, the connection of its ends, the
  // cross of its pins, the connection network of its wires and crosses.
  CPlcFBDObject* owner = nullptr;
  // Unique within the network; for a pin its name.
  CString id;
  std::int32_t x = 0;
  std::int32_t y = 0;
  // Execution order, -1 when not ordered.
  std::int32_t order = -1;
  // Why the last analysis step failed on this object (9 when none ran).
  std::int32_t errorKind = 9;

 protected:
  // False (after an internal error report) when the dump is nested too deep.
  static bool CanDump();
  // The short form: "kind - identifier", without the depth prefix.
  void DumpShort() const;
  // The full form's head: separator, kind, identifier, order and owner.
  void DumpHead() const;
  // Dumps another object one level deeper.
  static void DumpNested(const CPlcFBDObject* object, bool full);
  // An empty line, then the heading and every element of the list one level deeper.
  template <typename T>
  static void DumpSection(const wchar_t* heading, const CPlcFBDObjList<T>& list, bool full) {
    CPlcFBDDump::Print(L"\n");
    CPlcFBDDump::Print(heading);
    for (const T* element : list) DumpNested(element, full);
  }
  template <typename T>
  static void DumpCountedSection(const wchar_t* heading, const CPlcFBDObjList<T>& list) {
    CPlcFBDDump::Print(L"\n");
    CPlcFBDDump::Print(heading, list.GetCount());
    for (const T* element : list) DumpNested(element, true);
  }
};

// An edge memory of the LD conversion: its identifier names the variable
// whose rising (2) or falling (3) edge is detected.
class CPlcFBDEdge : public CPlcFBDObject {
 public:
  CPlcFBDEdge();
  CPlcFBDEdge(const CPlcFBDEdge&) = default;
  CPlcFBDEdge(CPlcFBDEdge&&) noexcept = default;
  CPlcFBDEdge& operator=(const CPlcFBDEdge&) = default;
  CPlcFBDEdge& operator=(CPlcFBDEdge&&) noexcept = default;
  ~CPlcFBDEdge() override;

  void MakeUpper() override {}

  std::int32_t edgeKind = 2;
};

// A pin of a box, rail, contact or coil, the own pin of a variable, constant
// or expression, an end of a wire or a side of a cross.
class CPlcFBDPin : public CPlcFBDObject {
 public:
  CPlcFBDPin();
  CPlcFBDPin(const CPlcFBDPin&) = default;
  CPlcFBDPin(CPlcFBDPin&&) noexcept = default;
  // Assignment copies every field except the substitute kind and identifier,
  // which keep their values.
  CPlcFBDPin& operator=(const CPlcFBDPin& other);
  CPlcFBDPin& operator=(CPlcFBDPin&& other) noexcept;
  ~CPlcFBDPin() override;

  void Dump(bool full) const override;
  // Upper-cases the connection text.
  void MakeUpper() override;

  // The connection text up to its first "$" (an in-out pin's suffix dropped).
  CString GetObjConn() const;
  // The pin is the input ("$in") or output ("$out") side of an in-out parameter.
  bool IsInOutPin_IN() const;
  bool IsInOutPin_OUT() const;

  bool negated = false;
  // 0 none (wire ends, cross sides), 1 output, 2 input.
  std::int32_t direction = 0;
  // The object (and pin) the pin is attached to, as its identifier text.
  CString connection;
  // Kind of the object named by the connection text; 0 when unattached.
  FBDObjType connectedKind = FBD_NONE;
  // Not owned: the pin on the other side of the reference, once resolved.
  CPlcFBDPin* linkedPin = nullptr;
  // Not owned: the connection network the pin belongs to.
  CPlcFBDConnectionNetwork* connectionNetwork = nullptr;
};

using CPlcFBDPinList = CPlcFBDObjList<CPlcFBDPin>;

// A box: function-block or program call, function, method, operator, jump
// or return.
class CPlcFBDExeObject : public CPlcFBDObject {
 public:
  CPlcFBDExeObject(const CPlcFBDExeObject&) = default;
  CPlcFBDExeObject(CPlcFBDExeObject&&) noexcept = default;
  CPlcFBDExeObject& operator=(const CPlcFBDExeObject&) = default;
  CPlcFBDExeObject& operator=(CPlcFBDExeObject&&) noexcept = default;
  ~CPlcFBDExeObject() override;

  void Dump(bool full) const override;
  // Name and identifier, then the connection texts of the linked pins of
  // every input and output pin.
  void MakeUpper() override;

  // The signature: a hash of the pin names in the order of the unit's
  // graphical signature (inputs, outputs, in-out parameters).
  void CalcAndLoadSignature();

  std::uint16_t width = 0;
  std::int32_t imageWidth = 0;
  std::int32_t imageHeight = 0;
  // The called unit, the operator, the jump target, or "instance type.method".
  CString name;
  CPlcFBDPinList inputPins;
  CPlcFBDPinList outputPins;
  // First and last object of an EN/ENO chain.
  bool chainStart = false;
  bool chainEnd = false;
  // Not owned: the linked EN input of the chain's first object.
  CPlcFBDPin* chainEnPin = nullptr;
  std::uint32_t signature = 0;

 protected:
  CPlcFBDExeObject();
  // Upper-cases the connection texts of the linked pins of the list's pins.
  static void MakeLinkedPinsUpper(CPlcFBDPinList& pins);
};

class CPlcFBDBlock : public CPlcFBDExeObject {
 public:
  explicit CPlcFBDBlock(FBDBlockType type = FBDBLOCK_FB);
  CPlcFBDBlock(const CPlcFBDBlock&) = default;
  CPlcFBDBlock(CPlcFBDBlock&&) noexcept = default;
  CPlcFBDBlock& operator=(const CPlcFBDBlock&) = default;
  CPlcFBDBlock& operator=(CPlcFBDBlock&&) noexcept = default;
  ~CPlcFBDBlock() override;
  void XMLSerialize(CXMLElement& parent) override;
  CString Serialize() override;

  bool IsProgram() const { return blockKind == FBDBLOCK_PROGRAM; }

  FBDBlockType blockKind = FBDBLOCK_FB;
};

class CPlcFBDFunction : public CPlcFBDExeObject {
 public:
  explicit CPlcFBDFunction(bool isVoidFunction = false);
  CPlcFBDFunction(const CPlcFBDFunction&) = default;
  CPlcFBDFunction(CPlcFBDFunction&&) noexcept = default;
  CPlcFBDFunction& operator=(const CPlcFBDFunction&) = default;
  CPlcFBDFunction& operator=(CPlcFBDFunction&&) noexcept = default;
  ~CPlcFBDFunction() override;
  void XMLSerialize(CXMLElement& parent) override;
  CString Serialize() override;

  bool IsVoid() const { return isVoid; }
  void SetVoid(bool value) { isVoid = value; }

  // The function returns nothing and has no value output.
  bool isVoid = false;
};

class CPlcFBDMethod : public CPlcFBDExeObject {
 public:
  explicit CPlcFBDMethod(bool isVoidMethod = false);
  CPlcFBDMethod(const CPlcFBDMethod&) = default;
  CPlcFBDMethod(CPlcFBDMethod&&) noexcept = default;
  CPlcFBDMethod& operator=(const CPlcFBDMethod&) = default;
  CPlcFBDMethod& operator=(CPlcFBDMethod&&) noexcept = default;
  ~CPlcFBDMethod() override;
  void XMLSerialize(CXMLElement& parent) override;
  CString Serialize() override;

  // As a box, then the instance name.
  void MakeUpper() override;

  bool IsVoid() const { return isVoid; }
  // The call path: the instance name and the part of the name from its
  // first "." on. Empty (after an internal error report) without a ".".
  CString GetFullMethodName() const;

  // The function-block instance whose method is called.
  CString instanceName;
  bool isVoid = false;
};

class CPlcFBDOperator : public CPlcFBDExeObject {
 public:
  CPlcFBDOperator();
  CPlcFBDOperator(const CPlcFBDOperator&) = default;
  CPlcFBDOperator(CPlcFBDOperator&&) noexcept = default;
  CPlcFBDOperator& operator=(const CPlcFBDOperator&) = default;
  CPlcFBDOperator& operator=(CPlcFBDOperator&&) noexcept = default;
  ~CPlcFBDOperator() override;
  void XMLSerialize(CXMLElement& parent) override;
  CString Serialize() override;
};

// A return: one input pin (the condition), no outputs.
class CPlcFBDReturn : public CPlcFBDOperator {
 public:
  CPlcFBDReturn();
  CPlcFBDReturn(const CPlcFBDReturn&) = default;
  CPlcFBDReturn(CPlcFBDReturn&&) noexcept = default;
  CPlcFBDReturn& operator=(const CPlcFBDReturn&) = default;
  CPlcFBDReturn& operator=(CPlcFBDReturn&&) noexcept = default;
  ~CPlcFBDReturn() override;
  void XMLSerialize(CXMLElement& parent) override;
  CString Serialize() override;
};

// A jump to the label in its name: one input pin (the condition), no outputs.
class CPlcFBDJump : public CPlcFBDOperator {
 public:
  CPlcFBDJump();
  CPlcFBDJump(const CPlcFBDJump&) = default;
  CPlcFBDJump(CPlcFBDJump&&) noexcept = default;
  CPlcFBDJump& operator=(const CPlcFBDJump&) = default;
  CPlcFBDJump& operator=(CPlcFBDJump&&) noexcept = default;
  ~CPlcFBDJump() override;
  void XMLSerialize(CXMLElement& parent) override;
  CString Serialize() override;

  // Name and identifier, then the linked pins of its input pins only.
  void MakeUpper() override;
};

class CPlcFBDComment : public CPlcFBDObject {
 public:
  CPlcFBDComment();
  CPlcFBDComment(const CPlcFBDComment&) = default;
  CPlcFBDComment(CPlcFBDComment&&) noexcept = default;
  CPlcFBDComment& operator=(const CPlcFBDComment&) = default;
  CPlcFBDComment& operator=(CPlcFBDComment&&) noexcept = default;
  ~CPlcFBDComment() override;
  void XMLSerialize(CXMLElement& parent) override;
  CString Serialize() override;

  void Dump(bool full) const override;
  void MakeUpper() override {}

  CString text;
};

// A variable box: its pin's direction 1 means the variable is read (an input
// box), anything else that it is written.
class CPlcFBDVariable : public CPlcFBDObject {
 public:
  CPlcFBDVariable();
  CPlcFBDVariable(const CPlcFBDVariable&) = default;
  CPlcFBDVariable(CPlcFBDVariable&&) noexcept = default;
  CPlcFBDVariable& operator=(const CPlcFBDVariable&) = default;
  CPlcFBDVariable& operator=(CPlcFBDVariable&&) noexcept = default;
  ~CPlcFBDVariable() override;
  void XMLSerialize(CXMLElement& parent) override;
  CString Serialize() override;

  void Dump(bool full) const override;
  // Upper-cases the variable's name.
  void MakeUpper() override;

  // The variable, possibly with subscripts and member selections.
  CString text;
  CPlcFBDPin pin;
};

class CPlcFBDConst : public CPlcFBDObject {
 public:
  CPlcFBDConst();
  CPlcFBDConst(const CPlcFBDConst&) = default;
  CPlcFBDConst(CPlcFBDConst&&) noexcept = default;
  CPlcFBDConst& operator=(const CPlcFBDConst&) = default;
  CPlcFBDConst& operator=(CPlcFBDConst&&) noexcept = default;
  ~CPlcFBDConst() override;
  void XMLSerialize(CXMLElement& parent) override;
  CString Serialize() override;

  void Dump(bool full) const override;
  void MakeUpper() override {}

  // The literal.
  CString text;
  CPlcFBDPin pin;
};

// An ST expression whose value feeds a pin.
class CPlcFBDExpression : public CPlcFBDObject {
 public:
  CPlcFBDExpression();
  CPlcFBDExpression(const CPlcFBDExpression&) = default;
  CPlcFBDExpression(CPlcFBDExpression&&) noexcept = default;
  CPlcFBDExpression& operator=(const CPlcFBDExpression&) = default;
  CPlcFBDExpression& operator=(CPlcFBDExpression&&) noexcept = default;
  ~CPlcFBDExpression() override;
  void XMLSerialize(CXMLElement& parent) override;
  CString Serialize() override;

  void Dump(bool full) const override;
  // Upper-cases the expression text.
  void MakeUpper() override;

  // The variable that holds the expression's value in the generated IL.
  CString GetResultVarName() const;

  CString text;
  CPlcFBDPin pin;
};

// A junction of the wires attached to its four sides.
class CPlcFBDCross : public CPlcFBDObject {
 public:
  CPlcFBDCross();
  CPlcFBDCross(const CPlcFBDCross&) = default;
  CPlcFBDCross(CPlcFBDCross&&) noexcept = default;
  CPlcFBDCross& operator=(const CPlcFBDCross&) = default;
  CPlcFBDCross& operator=(CPlcFBDCross&&) noexcept = default;
  ~CPlcFBDCross() override;
  void XMLSerialize(CXMLElement& parent) override;
  CString Serialize() override;

  void Dump(bool full) const override;
  void MakeUpper() override {}

  // Top, bottom, left and right, in this order.
  CPlcFBDPin pins[4];
};

// A point of a wire's route.
struct FBDRoutePoint {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
};

// A wire: its ends name the objects and pins it joins.
class CPlcFBDConnection : public CPlcFBDObject {
 public:
  CPlcFBDConnection();
  CPlcFBDConnection(const CPlcFBDConnection&) = default;
  // Moving takes the route over and leaves the source's route empty.
  CPlcFBDConnection(CPlcFBDConnection&& other) noexcept;
  CPlcFBDConnection& operator=(const CPlcFBDConnection&) = default;
  CPlcFBDConnection& operator=(CPlcFBDConnection&& other) noexcept;
  ~CPlcFBDConnection() override;
  void XMLSerialize(CXMLElement& parent) override;
  CString Serialize() override;

  void Dump(bool full) const override;
  void MakeUpper() override {}

  CPlcFBDPin startPin;
  CPlcFBDPin endPin;
  std::vector<FBDRoutePoint> route;
};

// An LD contact: reads the variable in its name.
class CPlcLDContact : public CPlcFBDObject {
 public:
  CPlcLDContact();
  CPlcLDContact(const CPlcLDContact&) = default;
  CPlcLDContact(CPlcLDContact&&) noexcept = default;
  CPlcLDContact& operator=(const CPlcLDContact&) = default;
  CPlcLDContact& operator=(CPlcLDContact&&) noexcept = default;
  ~CPlcLDContact() override;
  void XMLSerialize(CXMLElement& parent) override;
  CString Serialize() override;

  void Dump(bool full) const override;
  // Upper-cases the identifier and the name.
  void MakeUpper() override;

  CString name;
  CPlcFBDPin inputPin;   // "I", direction 2
  CPlcFBDPin outputPin;  // "O", direction 1
  std::uint8_t flag = 0;
  // 0 "Normal", 1 "Closed", 2 "Positive", 3 "Negative".
  std::int32_t contactKind = 0;
  CPlcFBDObjList<CPlcFBDObject> objects;
};

// An LD coil: writes the variable in its name.
class CPlcLDCoil : public CPlcFBDObject {
 public:
  CPlcLDCoil();
  CPlcLDCoil(const CPlcLDCoil&) = default;
  CPlcLDCoil(CPlcLDCoil&&) noexcept = default;
  CPlcLDCoil& operator=(const CPlcLDCoil&) = default;
  CPlcLDCoil& operator=(CPlcLDCoil&&) noexcept = default;
  ~CPlcLDCoil() override;
  void XMLSerialize(CXMLElement& parent) override;
  CString Serialize() override;

  void Dump(bool full) const override;
  // Upper-cases the identifier and the name.
  void MakeUpper() override;

  CString name;
  CPlcFBDPin inputPin;   // "I", direction 2
  CPlcFBDPin outputPin;  // "O", direction 1
  std::uint8_t flag = 0;
  std::uint8_t flag2 = 0;
  // 0 "Normal", 1 "Closed", 2 "Positive", 3 "Negative", 4 "Reset", 5 "Set".
  std::int32_t coilKind = 0;
  CPlcFBDObjList<CPlcFBDObject> objects;
};

// An LD power rail: the left rail (2, "Input") has output pins, the right
// rail (1) input pins; each pin's y is its place on the rail.
class CPlcLDPowerRail : public CPlcFBDObject {
 public:
  CPlcLDPowerRail();
  CPlcLDPowerRail(const CPlcLDPowerRail&) = default;
  CPlcLDPowerRail(CPlcLDPowerRail&&) noexcept = default;
  CPlcLDPowerRail& operator=(const CPlcLDPowerRail&) = default;
  CPlcLDPowerRail& operator=(CPlcLDPowerRail&&) noexcept = default;
  ~CPlcLDPowerRail() override;
  void XMLSerialize(CXMLElement& parent) override;
  CString Serialize() override;

  void Dump(bool full) const override;
  void MakeUpper() override {}

  std::int32_t railKind = 0;
  CPlcFBDPinList pins;
};

// One electrical net: the wires and crosses that touch one another, with the
// wire ends that feed inputs (sinks) and those driven by outputs (sources).
class CPlcFBDConnectionNetwork : public CPlcFBDObject {
 public:
  // keep: whether the sinks and sources are reference lists.
  explicit CPlcFBDConnectionNetwork(bool keep = true);
  CPlcFBDConnectionNetwork(const CPlcFBDConnectionNetwork&) = default;
  CPlcFBDConnectionNetwork(CPlcFBDConnectionNetwork&&) noexcept = default;
  CPlcFBDConnectionNetwork& operator=(const CPlcFBDConnectionNetwork&) = default;
  CPlcFBDConnectionNetwork& operator=(CPlcFBDConnectionNetwork&&) noexcept = default;
  ~CPlcFBDConnectionNetwork() override;
  void XMLSerialize(CXMLElement& parent) override;
  CString Serialize() override;

  void Dump(bool full) const override;
  // Calls MakeUpper of its connections and crosses.
  void MakeUpper() override;

  // Moves the other net's connections, then its crosses, to the end of this
  // net's lists in their order; the other net's lists are left empty.
  void Join(CPlcFBDConnectionNetwork* other);

  // Judges the net by the FBD rules: fills the sinks and sources, makes its
  // connections and crosses its own, and sets the ok flags. Always true.
  bool Validate();
  // The same by the LD rules (several sources form a wired OR).
  bool ValidateLD();

  // The net lies on a cycle.
  bool feedback = false;
  CPlcFBDPinList sinks;
  CPlcFBDPinList sources;
  // Not owned: the object that drives the net.
  CPlcFBDObject* sourceObject = nullptr;
  // The variable and the generated temporary that carry the net's value.
  CString outputVariable;
  CString tempVariable;
  // Set by the IL generator when the temporary is stored or read by name.
  bool used = false;
  CPlcFBDObjList<CPlcFBDObject> sinkObjects{true};
  CPlcFBDObjList<CPlcFBDConnectionNetwork> inputNets{true};
  CPlcFBDObjList<CPlcFBDConnectionNetwork> outputNets{true};
  CPlcFBDObjList<CPlcFBDConnection> connections;
  CPlcFBDObjList<CPlcFBDCross> crosses;

 private:
  // Steps shared by both rules: ok flags, owners and the sinks and sources.
  // checkEnds: an end's linked pin must name this wire as a wire.
  void CollectEnds(bool checkEnds);
};

class CPlcLDConnectionNetwork : public CPlcFBDConnectionNetwork {
 public:
  CPlcLDConnectionNetwork();
  CPlcLDConnectionNetwork(const CPlcLDConnectionNetwork&) = default;
  CPlcLDConnectionNetwork(CPlcLDConnectionNetwork&&) noexcept = default;
  CPlcLDConnectionNetwork& operator=(const CPlcLDConnectionNetwork&) = default;
  CPlcLDConnectionNetwork& operator=(CPlcLDConnectionNetwork&&) noexcept = default;
  ~CPlcLDConnectionNetwork() override;

  // The LD rules (not virtual: an LD network judges every net by them,
  // whichever class built it).
  bool Validate() { return ValidateLD(); }
};
