#pragma once
// The parse handlers of the legacy FBD and LD network text (grammar
// "fbdNetwork"):
//
//   $N : id ^ width , height [@N label] {object} $E
//
// where every object is a tag ("$F", "$FB", "$M", "$O", "$V", "$K", "$I",
// "$C", "$R", "$J", "$CO", "$PR", "$CN", "$CL"), ":", its identifier, its
// mark ("^" ok, "*" faulty), its numbers, its texts and pins, and "$E".
//
// CPPlcFBDCode owns one parse: the tokenizer, the grammar engine, the message
// sink and the body being filled. CPPlcFBDNetwork builds one network per
// "$N" ... "$E" and hands each object to it through one handler per tag.
//
// These handlers build the graphic objects of the network model (fbd/): the
// one include of this folder that points up the layers, since the handlers
// are the model's text reader.

#include <memory>

#include "fbd/PlcFBDCode.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/Parser.h"

// The root rows of the grammar: zero or more "fbdNetwork" tables.
extern const PRS_ELEM fbdNetworkRoot[];

// Element ids of the network grammar: the id StateElem receives for each
// number row. The header of an object reads identifier, x, y, a third value
// and its name at its first id plus FBD_FIELD_*; objects of the same shape
// (variable, jump, return and comment) share their ids.
enum : int {
  // pins and pin references
  FBD_ELEM_PIN_NAME = 1,
  FBD_ELEM_PIN_REF_KIND = 2,
  FBD_ELEM_PIN_REF_ID = 3,
  FBD_ELEM_RAIL_PIN_POS = 4,
  // boxes: identifier, x, y, width, name from the first id on
  FBD_ELEM_FUNCBLOCK_FIRST = 5,
  FBD_ELEM_FUNCTION_FIRST = 10,
  FBD_ELEM_OPERATOR_FIRST = 15,
  FBD_ELEM_METHOD_FIRST = 44,
  FBD_ELEM_METHOD_INSTANCE = 49,
  // variables, jumps, returns and comments
  FBD_ELEM_OBJ_ID = 20,
  FBD_ELEM_OBJ_X = 21,
  FBD_ELEM_OBJ_Y = 22,
  FBD_ELEM_VAR_DIRECTION = 23,
  FBD_ELEM_OBJ_NAME = 24,
  FBD_ELEM_COMMENT_TEXT = 39,
  // constants
  FBD_ELEM_CONST_ID = 25,
  FBD_ELEM_CONST_X = 26,
  FBD_ELEM_CONST_Y = 27,
  FBD_ELEM_CONST_TEXT = 28,
  // crosses
  FBD_ELEM_CROSS_ID = 29,
  FBD_ELEM_CROSS_X = 30,
  FBD_ELEM_CROSS_Y = 31,
  // connections: every x, y pair is a point of the route
  FBD_ELEM_CONN_X = 32,
  FBD_ELEM_CONN_Y = 33,
  FBD_ELEM_CONN_ID = 34,
  // the network header
  FBD_ELEM_NET_LABEL = 35,
  FBD_ELEM_NET_ID = 36,
  FBD_ELEM_NET_WIDTH = 37,
  FBD_ELEM_NET_HEIGHT = 38,
  // indexed names: name [ index , ... ] then members, plain or indexed
  FBD_ELEM_ARRAY_NAME = 40,
  FBD_ELEM_ARRAY_INDEX = 41,
  FBD_ELEM_ARRAY_MEMBER = 42,
  FBD_ELEM_ARRAY_INDEXED_MEMBER = 43,
  // power rails (pin positions: FBD_ELEM_RAIL_PIN_POS)
  FBD_ELEM_RAIL_X = 81,
  FBD_ELEM_RAIL_ID = 82,
  FBD_ELEM_RAIL_SIDE = 83,
  FBD_ELEM_RAIL_PIN_COUNT = 84,
  // contacts and coils: identifier, x, y, kind, name from the first id on
  FBD_ELEM_CONTACT_FIRST = 85,
  FBD_ELEM_COIL_FIRST = 90,
};

// The fields of an object header, counted from the object's first id.
inline constexpr int FBD_FIELD_ID = 0;
inline constexpr int FBD_FIELD_X = 1;
inline constexpr int FBD_FIELD_Y = 2;
inline constexpr int FBD_FIELD_WIDTH = 3;  // boxes
inline constexpr int FBD_FIELD_KIND = 3;   // contacts and coils
inline constexpr int FBD_FIELD_NAME = 4;

// Reads the names of the pins of one pin or pin reference (tables fbdPin and
// fbdPinConn) into a new pin of a list or into an existing pin.
class CPPlcFBDPin : public CStateParser {
 public:
  CPPlcFBDPin() = default;
  CPPlcFBDPin(const CPPlcFBDPin&) = delete;
  CPPlcFBDPin& operator=(const CPPlcFBDPin&) = delete;
  ~CPPlcFBDPin() override;

  // Set by the owning handler before it hands the pin handler out.
  void PrepareNew(CPlcFBDPinList* list, CPlcFBDObject* owner);
  void PrepareExisting(CPlcFBDPin* pin, CPlcFBDObject* owner);

  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) override;
  bool StateElem(const wchar_t* text, int id) override;

 private:
  void Clear();

  CPlcFBDPinList* m_pList = nullptr;
  CPlcFBDPin* m_pExisting = nullptr;
  CPlcFBDObject* m_pOwner = nullptr;
  CPlcFBDPin* m_pPin = nullptr;
};

// Rebuilds an indexed name ("a [ 1 , 2 ] .b [ 3 ]" becomes a[1,2].b[3]);
// tables fbdArray and fbdArrNextDef, at most three indexes per brackets.
class CPPlcFBDIndexes : public CStateParser {
 public:
  CPPlcFBDIndexes() = default;

  const CString& GetText() const { return m_main; }

  void InitState(const wchar_t* table) override;
  void TabReturn(const wchar_t* table, bool ok) override;
  void TokenCompareNotify(const CString& text, bool matched) override;
  using CStateParser::TokenCompareNotify;
  bool StateElem(const wchar_t* text, int id) override;

 private:
  CString m_main;
  int m_nIndexes = 0;
  CString m_second;
  CString* m_pText = &m_main;
};

// The part every object handler shares: the object under construction, its
// mark and the sub-handlers of its pins and names.
class CPPlcFBDElement : public CStateParser {
 public:
  CPPlcFBDElement(const CPPlcFBDElement&) = delete;
  CPPlcFBDElement& operator=(const CPPlcFBDElement&) = delete;
  ~CPPlcFBDElement() override;

  void SetNetwork(CPlcFBDNetwork* network) { m_pNetwork = network; }

  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) override;
  void TabReturn(const wchar_t* table, bool ok) override;
  bool StateElem(const wchar_t* text, int id) override;

 protected:
  explicit CPPlcFBDElement(const wchar_t* table);

  bool IsOwnTable(const wchar_t* table) const;
  // The object of the table, new.
  virtual CPlcFBDObject* CreateObject() = 0;
  // Stores one element of the header or body; false refuses it.
  virtual bool Element(const wchar_t* text, int id) = 0;
  // A marker ("@PI", "@PO", "@P") was matched.
  virtual void Marker(const CString& /*text*/) {}
  // Prepares the pin handler for the next pin; false when there is none.
  virtual bool PreparePin() { return false; }
  // Directions and places of the pins, before the object goes to the network.
  virtual void FinishPins() {}
  // An indexed name was read.
  virtual void SetName(const CString& /*name*/) {}
  // Per-object state of the handler, reset when a table starts.
  virtual void ResetState() {}

  const wchar_t* m_pTable;
  CPlcFBDNetwork* m_pNetwork = nullptr;
  CPlcFBDObject* m_pObject = nullptr;
  CPlcFBDPinList* m_pCurrentList = nullptr;
  CPPlcFBDPin m_pin;
  CPPlcFBDIndexes m_indexes;
};

// Function, function block, method and operator boxes.
class CPPlcFBDBox : public CPPlcFBDElement {
 protected:
  CPPlcFBDBox(const wchar_t* table, int firstId) : CPPlcFBDElement(table), m_nFirstId(firstId) {}
  CPlcFBDExeObject* Box() const { return static_cast<CPlcFBDExeObject*>(m_pObject); }
  bool Element(const wchar_t* text, int id) override;
  void Marker(const CString& text) override;
  bool PreparePin() override;
  void FinishPins() override;

  // identifier, x, y, width, name: firstId + FBD_FIELD_*.
  int m_nFirstId;
};

class CPPlcFBDFunction : public CPPlcFBDBox {
 public:
  CPPlcFBDFunction() : CPPlcFBDBox(L"fbdFunction", FBD_ELEM_FUNCTION_FIRST) {}

 protected:
  CPlcFBDObject* CreateObject() override;
};

class CPPlcFBDFuncBlock : public CPPlcFBDBox {
 public:
  CPPlcFBDFuncBlock() : CPPlcFBDBox(L"fbdFuncBlock", FBD_ELEM_FUNCBLOCK_FIRST) {}

 protected:
  CPlcFBDObject* CreateObject() override;
};

class CPPlcFBDMethod : public CPPlcFBDBox {
 public:
  CPPlcFBDMethod() : CPPlcFBDBox(L"fbdMethod", FBD_ELEM_METHOD_FIRST) {}

 protected:
  CPlcFBDObject* CreateObject() override;
  bool Element(const wchar_t* text, int id) override;
};

class CPPlcFBDOperator : public CPPlcFBDBox {
 public:
  CPPlcFBDOperator() : CPPlcFBDBox(L"fbdOperator", FBD_ELEM_OPERATOR_FIRST) {}

 protected:
  CPlcFBDObject* CreateObject() override;
};

// Jumps and returns: one condition pin.
class CPPlcFBDJumpOrReturn : public CPPlcFBDElement {
 protected:
  using CPPlcFBDElement::CPPlcFBDElement;
  CPlcFBDOperator* Box() const { return static_cast<CPlcFBDOperator*>(m_pObject); }
  bool Element(const wchar_t* text, int id) override;
  void Marker(const CString& text) override;
  bool PreparePin() override;
  void FinishPins() override;
  void SetName(const CString& name) override;
};

class CPPlcFBDReturn : public CPPlcFBDJumpOrReturn {
 public:
  CPPlcFBDReturn() : CPPlcFBDJumpOrReturn(L"fbdReturn") {}

 protected:
  CPlcFBDObject* CreateObject() override;
};

class CPPlcFBDJump : public CPPlcFBDJumpOrReturn {
 public:
  CPPlcFBDJump() : CPPlcFBDJumpOrReturn(L"fbdJump") {}

 protected:
  CPlcFBDObject* CreateObject() override;
};

class CPPlcFBDVariable : public CPPlcFBDElement {
 public:
  CPPlcFBDVariable() : CPPlcFBDElement(L"fbdVariable") {}

 protected:
  CPlcFBDVariable* Variable() const { return static_cast<CPlcFBDVariable*>(m_pObject); }
  CPlcFBDObject* CreateObject() override;
  bool Element(const wchar_t* text, int id) override;
  bool PreparePin() override;
  void SetName(const CString& name) override;
};

// A constant's text is every token between "@N" and "@P", joined: a literal
// that the tokenizer cuts at its colons (TOD#12:00:00) reads back whole.
class CPPlcFBDConst : public CPPlcFBDElement {
 public:
  CPPlcFBDConst() : CPPlcFBDElement(L"fbdConst") {}

 protected:
  CPlcFBDConst* Constant() const { return static_cast<CPlcFBDConst*>(m_pObject); }
  CPlcFBDObject* CreateObject() override;
  bool Element(const wchar_t* text, int id) override;
  bool PreparePin() override;
};

// A comment's text is one token in double quotes, stored without them.
class CPPlcFBDComment : public CPPlcFBDElement {
 public:
  CPPlcFBDComment() : CPPlcFBDElement(L"fbdComment") {}

 protected:
  CPlcFBDObject* CreateObject() override;
  bool Element(const wchar_t* text, int id) override;
};

class CPPlcFBDCross : public CPPlcFBDElement {
 public:
  CPPlcFBDCross() : CPPlcFBDElement(L"fbdCross") {}

 protected:
  CPlcFBDObject* CreateObject() override;
  bool Element(const wchar_t* text, int id) override;
  bool PreparePin() override;
  void ResetState() override { m_nPins = 0; }

  int m_nPins = 0;
};

class CPPlcFBDConn : public CPPlcFBDElement {
 public:
  CPPlcFBDConn() : CPPlcFBDElement(L"fbdConnection") {}

 protected:
  CPlcFBDConnection* Connection() const { return static_cast<CPlcFBDConnection*>(m_pObject); }
  CPlcFBDObject* CreateObject() override;
  bool Element(const wchar_t* text, int id) override;
  bool PreparePin() override;
  void ResetState() override {
    m_bFirstPoint = true;
    m_nPins = 0;
  }

  std::uint16_t m_x = 0;
  std::uint16_t m_y = 0;
  bool m_bFirstPoint = true;
  int m_nPins = 0;
};

class CPPlcLDPowerRail : public CPPlcFBDElement {
 public:
  CPPlcLDPowerRail() : CPPlcFBDElement(L"ldPowerRail") {}

 protected:
  CPlcLDPowerRail* Rail() const { return static_cast<CPlcLDPowerRail*>(m_pObject); }
  CPlcFBDObject* CreateObject() override;
  bool Element(const wchar_t* text, int id) override;
  void Marker(const CString& text) override;
  bool PreparePin() override;
  void FinishPins() override;
  void ResetState() override { m_positions.clear(); }

  std::vector<std::int32_t> m_positions;
};

// Contacts and coils: a pin named exactly "I" fills the input pin, any other
// the output pin (a later one overwriting an earlier one).
class CPPlcLDLadderElement : public CPPlcFBDElement {
 public:
  ~CPPlcLDLadderElement() override;

 protected:
  CPPlcLDLadderElement(const wchar_t* table, int firstId, int maxKind)
      : CPPlcFBDElement(table), m_nFirstId(firstId), m_nMaxKind(maxKind) {}
  bool Element(const wchar_t* text, int id) override;
  void Marker(const CString& text) override;
  bool PreparePin() override;
  void FinishPins() override;
  void SetName(const CString& name) override;
  void TabFailure(const wchar_t* table) override;
  // The object's fields.
  virtual CString& Name() = 0;
  virtual std::int32_t& Kind() = 0;
  virtual CPlcFBDPin& InputPin() = 0;
  virtual CPlcFBDPin& OutputPin() = 0;

  // identifier, x, y, kind, name: firstId + FBD_FIELD_*.
  int m_nFirstId;
  // Kinds above this read as 0 (Normal).
  int m_nMaxKind;
  CPlcFBDPinList m_parsedPins;
};

class CPPlcLDContact : public CPPlcLDLadderElement {
 public:
  CPPlcLDContact() : CPPlcLDLadderElement(L"ldContact", FBD_ELEM_CONTACT_FIRST, 3) {}

 protected:
  CPlcLDContact* Contact() const { return static_cast<CPlcLDContact*>(m_pObject); }
  CPlcFBDObject* CreateObject() override;
  CString& Name() override { return Contact()->name; }
  std::int32_t& Kind() override { return Contact()->contactKind; }
  CPlcFBDPin& InputPin() override { return Contact()->inputPin; }
  CPlcFBDPin& OutputPin() override { return Contact()->outputPin; }
};

class CPPlcLDCoil : public CPPlcLDLadderElement {
 public:
  CPPlcLDCoil() : CPPlcLDLadderElement(L"ldCoil", FBD_ELEM_COIL_FIRST, 5) {}

 protected:
  CPlcLDCoil* Coil() const { return static_cast<CPlcLDCoil*>(m_pObject); }
  CPlcFBDObject* CreateObject() override;
  CString& Name() override { return Coil()->name; }
  std::int32_t& Kind() override { return Coil()->coilKind; }
  CPlcFBDPin& InputPin() override { return Coil()->inputPin; }
  CPlcFBDPin& OutputPin() override { return Coil()->outputPin; }
};

// One network per "$N" ... "$E": a CPlcFBDNetwork (net type 0) or a
// CPlcLDNetwork (1), resolved and appended to the body at its "$E".
class CPPlcFBDNetwork : public CStateParser {
 public:
  explicit CPPlcFBDNetwork(CPlcFBDCode* code);
  CPPlcFBDNetwork(const CPPlcFBDNetwork&) = delete;
  CPPlcFBDNetwork& operator=(const CPPlcFBDNetwork&) = delete;
  ~CPPlcFBDNetwork() override;

  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) override;
  bool StateElem(const wchar_t* text, int id) override;

  // 0 FBD, 1 LD; set after construction.
  int m_nNetType = 0;

 private:
  CPlcFBDCode* m_pCode;
  CPlcFBDNetwork* m_pNetwork = nullptr;
  CPPlcFBDFunction m_function;
  CPPlcFBDFuncBlock m_funcBlock;
  CPPlcFBDMethod m_method;
  CPPlcFBDVariable m_variable;
  CPPlcFBDConst m_const;
  CPPlcFBDCross m_cross;
  CPPlcFBDConn m_conn;
  CPPlcFBDOperator m_operator;
  CPPlcFBDComment m_comment;
  CPPlcFBDReturn m_return;
  CPPlcFBDJump m_jump;
  CPPlcLDPowerRail m_powerRail;
  CPPlcLDContact m_contact;
  CPPlcLDCoil m_coil;
};

// The root handler of one parse of a legacy body.
class CPPlcFBDCode : public CStateParser {
 public:
  // netType: 0 FBD networks, 1 LD networks.
  explicit CPPlcFBDCode(int netType);
  CPPlcFBDCode(const CPPlcFBDCode&) = delete;
  CPPlcFBDCode& operator=(const CPPlcFBDCode&) = delete;
  ~CPPlcFBDCode() override;

  // Reads the whole text; false at a syntax error (nothing of the text is
  // kept then).
  bool Parse(const wchar_t* text);
  // The body read; the caller owns it from now on.
  CPlcFBDCode* TakeCode();
  // Where the grammar failed: the line (from 1) and the token.
  int GetErrorLine() const;
  CString GetErrorToken() const;

  CStateParser* GetStateParser(const wchar_t* table) override;

 private:
  std::unique_ptr<CPlcFBDCode> m_pCode;
  CMsgParser m_msg;
  CCodeParser m_engine;
  CParser m_tokenizer;
  std::unique_ptr<CPPlcFBDNetwork> m_pNetworkParser;
};
