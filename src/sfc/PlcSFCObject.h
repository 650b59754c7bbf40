#pragma once
// The objects of a sequential function chart: networks of steps, transitions,
// jumps and connections (wires), linked through pins.
//
// Copies are views: copying a block, connection or network copies its fields
// and gives reference lists over the same pins and objects, so that only the
// original deletes them. Assigning into an object first releases what it owned.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/CString.h"
#include "sfc/PlcSFCObjList.h"

class CXMLElement;
class CPlcSFCNetwork;

// Kind of a chart object.
enum SFCObjType : std::int32_t {
  SFC_NONE = 0,
  SFC_NETWORK = 100,
  SFC_CONNECTION = 101,
  SFC_PIN = 102,
  SFC_STEP = 103,
  SFC_TRANSITION = 104,
  SFC_JUMP = 105,
};

enum SFCPinDirection : std::int32_t {
  SFC_PIN_PASS = 0,
  SFC_PIN_OUT = 1,
  SFC_PIN_IN = 2,
};

enum SFCActionType : std::int32_t {
  SFC_ACT_NORMAL = 0,
  SFC_ACT_INIT = 1,
};

enum SFCTransType : std::int32_t {
  SFC_TR_NORMAL = 0,
  SFC_TR_DIV = 1,
  SFC_TR_SIMDIV = 2,
  SFC_TR_CONV = 3,
  SFC_TR_SIMCONV = 4,
};

class CPlcSFCObject {
 public:
  CPlcSFCObject();
  CPlcSFCObject(const CPlcSFCObject& other) = default;
  CPlcSFCObject& operator=(const CPlcSFCObject& other) = default;

  // Virtual operations, in table order.
  virtual ~CPlcSFCObject();
  // Writes the object into the SFC trace file: one line when not deep, else its fields.
  virtual void Dump(bool deep);
  // The object's network text.
  virtual CString Serialize() = 0;
  // Appends the object's element under parent.
  virtual void XMLSerialize(CXMLElement& parent) = 0;
  // Upper-cases the names for a build without case sensitivity.
  virtual void MakeUpper();
  virtual const wchar_t* GetTypeID() const = 0;

  bool IsValid() const { return m_bValid; }
  void SetValid(bool valid) { m_bValid = valid; }
  SFCObjType GetType() const { return m_type; }
  std::int32_t GetX() const { return m_x; }
  std::int32_t GetY() const { return m_y; }
  void SetX(std::int32_t x) { m_x = x; }
  void SetY(std::int32_t y) { m_y = y; }
  void SetPosition(std::int32_t x, std::int32_t y) {
    m_x = x;
    m_y = y;
  }
  std::int32_t GetOrder() const { return m_order; }
  void SetOrder(std::int32_t order) { m_order = order; }

  const CString& GetObjectName() const { return m_name; }
  void SetObjectName(const CString& name) { m_name = name; }
  CPlcSFCObject* GetParent() const { return m_pParent; }
  void SetParent(CPlcSFCObject* parent) { m_pParent = parent; }

  // Name equality: exact with case sensitivity on, else folding ASCII letters.
  bool CompareName(const wchar_t* text) const;
  // GetTypeID() ":" name, the object's identifier in the stored forms.
  CString GetObjectID() const;
  // A network's own identifier; for any other object the network's name, "$" and the identifier.
  CString GetFullObjectID(const CPlcSFCNetwork* network) const;

  // The text id of a kind: "null", "N", "C", "ACT", "TR", "J"; "undefined" for any other value.
  static CString GetObjectTypeID(int type);
  // "Network" for a network, "Unknown object type" for every other kind.
  static const wchar_t* DumpType(SFCObjType type);

 protected:
  explicit CPlcSFCObject(SFCObjType type);
  void SetType(SFCObjType type) { m_type = type; }
  // The object dump shared by blocks, connections and pins.
  void DumpObject(bool deep);

 private:
  bool m_bValid;
  SFCObjType m_type;
  std::int32_t m_x;
  std::int32_t m_y;
  std::int32_t m_order;
  CString m_name;
  CPlcSFCObject* m_pParent;
};

class CPlcSFCPin : public CPlcSFCObject {
 public:
  CPlcSFCPin();
  CPlcSFCPin(const CPlcSFCPin& other) = default;
  CPlcSFCPin& operator=(const CPlcSFCPin& other) = default;
  ~CPlcSFCPin() override;

  void Dump(bool deep) override;
  CString Serialize() override;  // pins are written by their block or connection
  void XMLSerialize(CXMLElement& parent) override;
  void MakeUpper() override;
  const wchar_t* GetTypeID() const override { return L"P"; }

  bool IsCode() const { return m_bCode; }
  bool IsExpression() const { return m_bExpression; }
  bool IsVariable() const { return m_bVariable; }
  bool IsHidden() const { return m_bHidden; }
  void SetCode(bool on) { m_bCode = on; }
  void SetExpression(bool on) { m_bExpression = on; }
  void SetVariable(bool on) { m_bVariable = on; }
  void SetHidden(bool on) { m_bHidden = on; }
  SFCPinDirection GetDirection() const { return m_direction; }
  void SetDirection(SFCPinDirection direction) { m_direction = direction; }
  const CString& GetConnection() const { return m_strConnection; }
  void SetConnection(const CString& reference) { m_strConnection = reference; }
  SFCObjType GetConnectedType() const { return m_connectedType; }
  void SetConnectedType(SFCObjType type) { m_connectedType = type; }
  // Sets the connection reference and the kind of the object it names.
  void SetConnection(const CString& reference, SFCObjType type) {
    m_strConnection = reference;
    m_connectedType = type;
  }
  CPlcSFCPin* GetConnectedPin() const { return m_pConnectedPin; }
  void SetConnectedPin(CPlcSFCPin* pin) { m_pConnectedPin = pin; }
  const CString& GetCondition() const { return m_strCondition; }
  void SetCondition(const CString& condition) { m_strCondition = condition; }
  std::int32_t GetXPos() const { return m_xPos; }
  void SetXPos(std::int32_t x) { m_xPos = x; }

 private:
  bool m_bCode = false;
  bool m_bExpression = false;
  bool m_bVariable = false;
  bool m_bHidden = false;
  SFCPinDirection m_direction = SFC_PIN_PASS;
  CString m_strConnection;
  SFCObjType m_connectedType = SFC_NONE;
  CPlcSFCPin* m_pConnectedPin = nullptr;
  CString m_strCondition;
  std::int32_t m_xPos = 0;
};

// A step, transition or jump: an object with input and output pins.
class CPlcSFCBlock : public CPlcSFCObject {
 public:
  CPlcSFCBlock(const CPlcSFCBlock& other);
  CPlcSFCBlock& operator=(const CPlcSFCBlock& other);
  ~CPlcSFCBlock() override;

  void MakeUpper() override;

  const CPlcSFCObjList& GetInputPins() const { return m_inputs; }
  CPlcSFCObjList& AccessInputPins() { return m_inputs; }
  const CPlcSFCObjList& GetOutputPins() const { return m_outputs; }
  CPlcSFCObjList& AccessOutputPins() { return m_outputs; }
  // Appends the pin to the input or output list, with this block as its parent.
  void AddInputPin(CPlcSFCPin* pin);
  void AddOutputPin(CPlcSFCPin* pin);

  const CString& GetReferencedObject() const { return m_strReferencedObject; }
  void SetReferencedObject(const CString& name) { m_strReferencedObject = name; }

  // Sorts the pins into the input and output lists by the first letter of
  // their names ('I' input, 'O' output, case counts); other pins are dropped.
  void UpdatePinList();

 protected:
  explicit CPlcSFCBlock(SFCObjType type);
  // The pins' XML: one "pin" element per input pin, then per output pin.
  void XMLSerializeStepPins(CXMLElement& element) const;
  // MakeUpper of the partner pin of every pin of the list that has one.
  static void MakeUpperPartners(CPlcSFCObjList& pins);

 private:
  CPlcSFCObjList m_inputs;
  CPlcSFCObjList m_outputs;
  CString m_strReferencedObject;
};

// A step.
class CPlcSFCAction : public CPlcSFCBlock {
 public:
  CPlcSFCAction();
  CPlcSFCAction(const CPlcSFCAction& other) = default;
  CPlcSFCAction& operator=(const CPlcSFCAction& other) = default;
  ~CPlcSFCAction() override;

  CString Serialize() override;
  void XMLSerialize(CXMLElement& parent) override;
  void MakeUpper() override;
  const wchar_t* GetTypeID() const override { return L"ACT"; }

  SFCActionType GetActionType() const { return m_actionType; }
  void SetActionType(SFCActionType type) { m_actionType = type; }
  bool IsInitType() const { return m_actionType == SFC_ACT_INIT; }
  const CString& GetComment() const { return m_strComment; }
  void SetComment(const CString& comment) { m_strComment = comment; }
  const CString& GetNAction() const { return m_strNAction; }
  void SetNAction(const CString& name) { m_strNAction = name; }
  const CString& GetPAction() const { return m_strPAction; }
  void SetPAction(const CString& name) { m_strPAction = name; }

 private:
  SFCActionType m_actionType = SFC_ACT_NORMAL;
  CString m_strComment;
  CString m_strNAction;
  CString m_strPAction;
};

class CPlcSFCTransition : public CPlcSFCBlock {
 public:
  CPlcSFCTransition();
  CPlcSFCTransition(const CPlcSFCTransition& other) = default;
  CPlcSFCTransition& operator=(const CPlcSFCTransition& other) = default;
  ~CPlcSFCTransition() override;

  CString Serialize() override;
  void XMLSerialize(CXMLElement& parent) override;
  void MakeUpper() override;
  const wchar_t* GetTypeID() const override { return L"TR"; }

  SFCTransType GetTransType() const { return m_transType; }
  void SetTransType(SFCTransType type) { m_transType = type; }
  // "Normal", "Div", "SimDiv", "Conv", "SimConv"; "Normal" for any other value.
  static const wchar_t* TransTypeText(SFCTransType type);

 private:
  // The condition part of a pin line of the network text.
  static CString WritePinCode(const CPlcSFCPin& pin);
  // Appends the lines of the pins of list to the condition section or the plain section.
  static void ReadPins(const CPlcSFCObjList& pins, CString& work, CString& codeSection, CString& plainSection);

  SFCTransType m_transType = SFC_TR_NORMAL;
};

class CPlcSFCJump : public CPlcSFCBlock {
 public:
  CPlcSFCJump();
  CPlcSFCJump(const CPlcSFCJump& other) = default;
  CPlcSFCJump& operator=(const CPlcSFCJump& other) = default;
  ~CPlcSFCJump() override;

  CString Serialize() override;
  void XMLSerialize(CXMLElement& parent) override;
  void MakeUpper() override;
  const wchar_t* GetTypeID() const override { return L"J"; }
};

// A wire: a polyline between a start pin and an end pin.
class CPlcSFCConnection : public CPlcSFCObject {
 public:
  // A point of the polyline.
  using Point = std::pair<std::uint16_t, std::uint16_t>;

  CPlcSFCConnection();
  CPlcSFCConnection(const CPlcSFCConnection& other);
  CPlcSFCConnection(CPlcSFCConnection&& other) noexcept;
  CPlcSFCConnection& operator=(const CPlcSFCConnection& other);
  CPlcSFCConnection& operator=(CPlcSFCConnection&& other) noexcept;
  ~CPlcSFCConnection() override;

  CString Serialize() override;
  void XMLSerialize(CXMLElement& parent) override;
  const wchar_t* GetTypeID() const override { return L"C"; }

  CPlcSFCPin& GetStartPin() { return m_startPin; }
  const CPlcSFCPin& GetStartPin() const { return m_startPin; }
  CPlcSFCPin& GetEndPin() { return m_endPin; }
  const CPlcSFCPin& GetEndPin() const { return m_endPin; }
  const std::vector<Point>& GetPoints() const { return m_points; }
  std::vector<Point>& AccessPoints() { return m_points; }
  void AddPoint(std::uint16_t x, std::uint16_t y) { m_points.emplace_back(x, y); }

 private:
  // The pins of a copy name the copy as their parent where they named the source.
  void AdoptPins(const CPlcSFCConnection& source);

  CPlcSFCPin m_startPin;
  CPlcSFCPin m_endPin;
  std::vector<Point> m_points;
};

class CPlcSFCNetwork : public CPlcSFCObject {
 public:
  CPlcSFCNetwork();
  CPlcSFCNetwork(const CPlcSFCNetwork& other);
  CPlcSFCNetwork& operator=(const CPlcSFCNetwork& other);
  ~CPlcSFCNetwork() override;

  void Dump(bool deep) override;
  CString Serialize() override;
  void XMLSerialize(CXMLElement& parent) override;
  void MakeUpper() override;
  const wchar_t* GetTypeID() const override { return L"N"; }

  // Files the object at the tail of the list of its kind and takes ownership;
  // an object of any other kind is ignored.
  virtual void AddNetworkObject(CPlcSFCObject* object);
  // Resolves the direct pin references of the steps, transitions and jumps;
  // false at the first pin that does not resolve.
  virtual bool ResolveReferences();

  // The network wrapped in a "tmpRoot" element, as XML text.
  CString XMLSerializeToString();

  const CPlcSFCObjList& GetObjects() const { return m_objects; }
  CPlcSFCObjList& AccessObjects() { return m_objects; }
  std::int32_t GetWidth() const { return m_width; }
  std::int32_t GetHeight() const { return m_height; }
  void SetWidth(std::int32_t width) { m_width = width; }
  void SetHeight(std::int32_t height) { m_height = height; }
  const CString& GetLabel() const { return m_strLabel; }
  void SetLabel(const CString& label) { m_strLabel = label; }
  const CPlcSFCObjList& GetSteps() const { return m_steps; }
  const CPlcSFCObjList& GetTransitions() const { return m_transitions; }
  const CPlcSFCObjList& GetJumps() const { return m_jumps; }
  const CPlcSFCObjList& GetConnections() const { return m_connections; }
  CPlcSFCObjList& AccessSteps() { return m_steps; }
  CPlcSFCObjList& AccessTransitions() { return m_transitions; }
  CPlcSFCObjList& AccessJumps() { return m_jumps; }
  CPlcSFCObjList& AccessConnections() { return m_connections; }

 protected:
  virtual void Validate();
  // Sets the pin's partner from its direct reference; false when it names no block pin.
  virtual bool ResolvePinConnection(CPlcSFCPin* pin);
  // The pin a direct reference "object.pin" names, or null.
  virtual CPlcSFCPin* FindBlockPin(CPlcSFCPin* pin);

 private:
  CPlcSFCObjList m_objects;
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  CString m_strLabel;
  CPlcSFCObjList m_steps;
  CPlcSFCObjList m_transitions;
  CPlcSFCObjList m_jumps;
  CPlcSFCObjList m_connections;
};
