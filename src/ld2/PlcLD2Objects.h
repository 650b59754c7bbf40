#pragma once
// The in-memory model of LD2 ladder bodies. A body (CPlcLD2Code) is a list of
// networks; a network is a list of assignments, each with one input tree (the
// logic of a rung: contacts, AND and OR nodes, boxes, constants, variables,
// expressions) and a list of outputs (coils, boxes, jumps, returns and
// branch points). A branch point (CPlcLD2TmpVar) among the outputs of one
// assignment is where every assignment naming it in fromTmpVar continues.
//
// Ownership follows the tree: the body owns its networks, a network its
// assignments, an assignment its input root and its outputs, AND and OR
// their operands, a box its pins, and a pin the object wired to it. Every
// object's `parent` names its holder (null for a network, whose `code`
// names the body it was read into).
//
// A pin owns its connected object while that object's `parent` is the pin:
// an object moved elsewhere (its parent reset by whoever moved it) is no
// longer destroyed with the pin.
//
// Copies are views: copying an object copies its fields; its child lists
// become lists that keep their elements (they never delete them) over the
// same children, and a copied pin's `connected` is the same object, still
// owned by the original. A view must not outlive what it shows. Assigning
// into an object first destroys what it owned. A move is a copy.
//
// The body's XML form is written by XMLSerialize and read by XMLDeserialize
// of each class. An element that no class reads, where an object is
// expected, ends the read with a CLD2Exception thrown as a pointer to a new
// object; the catcher deletes it.
//
// The fields are the classes' interface: the editor, the layout, the
// translation and the importers fill and read them directly.

#include <cstdint>
#include <exception>
#include <list>
#include <string>
#include <vector>

#include "core/PlcIdent.h"
#include "fbd/PlcFBDObject.h"
#include "platform/CString.h"
#include "platform/XMLDocument.h"
#include "types/PlcType.h"

class CPlcObject;
class CPlcObjList;
class CPlcVar;
class CPlcFunction;
class CPlcMethod;
class CPlcOperator;
class CPlcLD2Object;
class CPlcLD2Code;
class CPlcLD2Pin;
class CPlcModuleSymbols;
class CPlcModule;
class CPlcErrors;
class CPlcLD2Assignment;
class CPlcLD2TmpVar;
class CLD2LayoutHelper;

// Type codes of the LD2 model beyond the FBD object kinds it shares.
enum LD2ObjType : std::int32_t {
  LD2_ASSIGNMENT = 19,
  LD2_AND = 20,
  LD2_OR = 21,
  LD2_TMPVAR = 22,
};

// What a contact tests or a coil does; the XML texts are the value names.
enum LD2ContactType : std::int32_t {
  LD2_CONTACT_NORMAL = 0,    // "Normal"
  LD2_CONTACT_CLOSED = 1,    // "Closed": negated
  LD2_CONTACT_POSITIVE = 2,  // "Positive": rising edge
  LD2_CONTACT_NEGATIVE = 3,  // "Negative": falling edge
  LD2_CONTACT_RESET = 4,     // "Reset"
  LD2_CONTACT_SET = 5,       // "Set"
};

// Where the in-out pins of a box stand.
enum InOutPinsPos : std::int32_t {
  INOUTPINS_NONE = 0,   // no in-out pins
  INOUTPINS_FIRST = 1,  // in-out pins only before the ordinary pins, on both sides
  INOUTPINS_MIXED = 2,  // an in-out pin follows an ordinary pin on one side
};

// Error while reading an LD2 body: an element where an object is expected
// that no class reads. `text` is the element's name.
class CLD2Exception : public std::exception {
 public:
  enum enuLD2ExceptionType : std::int32_t {
    LD2EXC_INVALID_CHILD = 0,
  };

  CLD2Exception(enuLD2ExceptionType type, const wchar_t* text);
  CLD2Exception(const CLD2Exception& other);
  CLD2Exception& operator=(const CLD2Exception& other);
  ~CLD2Exception() override;
  const char* what() const noexcept override;

  enuLD2ExceptionType type;
  CString text;
};

// Ordered list of LD2 objects. An owning list (keepElements false, as every
// list of the model builds it) deletes its elements when it is destroyed or
// emptied with DeleteAll; a list that keeps its elements only points at them.
// Indexed access walks from a cursor left after the element last returned,
// so ascending indexes cost one step each.
//
// Copying gives a list that keeps its elements over the same elements;
// assigning into a list first empties it the DeleteAll way.
class LD2ObjectList {
 public:
  using Elements = std::list<CPlcLD2Object*>;
  using const_iterator = Elements::const_iterator;

  explicit LD2ObjectList(bool keepElements = false) : keepElements(keepElements) {}
  LD2ObjectList(const LD2ObjectList& other);
  LD2ObjectList& operator=(const LD2ObjectList& other);
  ~LD2ObjectList();

  bool GetKeepElements() const { return keepElements; }
  int GetCount() const { return static_cast<int>(elements_.size()); }
  int GetSize() const { return GetCount(); }
  bool IsEmpty() const { return elements_.empty(); }

  // Appends at the end (a null element is ignored).
  void AddTail(CPlcLD2Object* element);
  // Inserts before the element at index; at or past the end it appends
  // (a null element is ignored).
  void InsertBefore(int index, CPlcLD2Object* element);
  void AddHead(CPlcLD2Object* element) { InsertBefore(0, element); }

  // First, last and indexed element; null when there is none.
  CPlcLD2Object* GetHead() const { return elements_.empty() ? nullptr : elements_.front(); }
  CPlcLD2Object* GetTail() const { return elements_.empty() ? nullptr : elements_.back(); }
  CPlcLD2Object* GetAt(int index) const;
  // Index of the first occurrence, or -1.
  int Find(const CPlcLD2Object* element) const;

  // Unlinks the first occurrence of element without deleting it; false when
  // the list does not hold it.
  bool Remove(const CPlcLD2Object* element);
  // Unlinks the element at index and returns it (null past the end).
  CPlcLD2Object* RemoveAt(int index);
  // Unlinks the last element and returns it (null for an empty list).
  CPlcLD2Object* RemoveTail();
  // Unlinks every element without deleting any.
  void RemoveAll();
  // Empties the list; an owning list deletes its elements.
  void DeleteAll();

  const_iterator begin() const { return elements_.begin(); }
  const_iterator end() const { return elements_.end(); }

 private:
  void ResetCursor() const {
    cursorIndex_ = -1;
    cursorNode_ = elements_.end();
  }

  Elements elements_;
  bool keepElements;
  mutable int cursorIndex_ = -1;
  mutable const_iterator cursorNode_ = elements_.end();
};

// Base of every LD2 object.
class CPlcLD2Object {
 public:
  CPlcLD2Object() = default;
  CPlcLD2Object(const CPlcLD2Object& other) = default;
  CPlcLD2Object& operator=(const CPlcLD2Object& other) = default;
  virtual ~CPlcLD2Object();

  // Fills the object from its element.
  virtual void XMLDeserialize(const CXMLElement& element) = 0;
  // Places the object with its top-left cell at column x and row y of the
  // editor's grid, its children first, and stores its geometry.
  virtual void CalcPosAndSize(int x, int y, CLD2LayoutHelper* layout) = 0;
  // Appends the object's element to parent and returns it.
  virtual CXMLElement XMLSerialize(CXMLElement& parent) = 0;
  // Upper-cases the object's names (for builds that ignore letter case).
  virtual void MakeUpper() {}
  // Whether obj is one of the children or lies anywhere below one.
  virtual bool SearchChildRecursive(const CPlcLD2Object* obj) { return false; }
  // Appends every object below, in pre-order.
  virtual void GetChildrenRecursive(std::vector<CPlcLD2Object*>& out) {}
  virtual void SetComment(const wchar_t* text) {}

  // Stores the position and size, and the last column and row covered.
  void SetPos(int x, int y, int width, int height);
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  // The network's id, "$" and the object's own id; empty (and an internal
  // error) when no network holds the object.
  CString GetUniqueID() const;

  // The object an element stands for, filled from it; owned by the caller.
  static CPlcLD2Object* CreateChildFromXML(const CXMLElement& element, CPlcLD2Object* parent);

  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int right = 0;
  int bottom = 0;
  CString id;
  CPlcLD2Object* parent = nullptr;
  int objType = FBD_NONE;

 protected:
  // The walks over one list of children.
  static bool SearchInList(const LD2ObjectList& list, const CPlcLD2Object* obj);
  static void CollectFromList(const LD2ObjectList& list, std::vector<CPlcLD2Object*>& out);
  static void MakeUpperList(const LD2ObjectList& list);
};

class CPlcLD2Network : public CPlcLD2Object {
 public:
  CPlcLD2Network();
  CPlcLD2Network(const CPlcLD2Network& other) = default;
  CPlcLD2Network& operator=(const CPlcLD2Network& other) = default;
  ~CPlcLD2Network() override;

  void XMLDeserialize(const CXMLElement& element) override;
  CXMLElement XMLSerialize(CXMLElement& parent) override;
  void MakeUpper() override;
  bool SearchChildRecursive(const CPlcLD2Object* obj) override;
  void GetChildrenRecursive(std::vector<CPlcLD2Object*>& out) override;
  void SetComment(const wchar_t* text) override { comment = text; }

  // The markup of the network's element, to compare two networks as text.
  CString Serialize();
  // Fills the assignments from the PLCopen ladder elements that follow the
  // network title marker up to the next one; returns the marker's localId
  // text. Throws CPLCopenLD2Error or CXMLException when they cannot be converted.
  CString PLCopenXMLNetworkBuild(const CXMLElement& body, const CXMLElement& marker, CPlcModuleSymbols* symbols,
                                 CPlcModule* module, CPlcErrors* errors);
  void CalcPosAndSize(int x, int y, CLD2LayoutHelper* layout) override;

  // The next object id as decimal text; counts up.
  CString GetNextID();
  // Deletes a branch. True when the branch was deleted and its branch point
  // is still used; false when nothing changed (a main assignment) or the
  // branch point, which no branch names any more, was deleted as well.
  bool DeleteBranchedAssignment(CPlcLD2Assignment* assignment);
  // Puts the main assignment first and every branch directly after the
  // assignment it continues from, depth first. Further main assignments
  // follow in their old order, each with its branches; branches that no
  // chain reaches come last in their old order. Nothing is dropped.
  void ReorderAssignments();

  bool GetDisabled() const { return disabled; }
  void SetDisabled(bool on) { disabled = on; }
  const CPlcIdent* GetDisableCondition() const { return &disableCondition; }
  CString GetDisableIfNotDefString() const { return disableCondition.Get(); }
  void SetDisableIfNotDefString(const CString& text) { disableCondition = text; }

  CPlcLD2Code* code = nullptr;  // not owned
  LD2ObjectList assignments;
  CString label;
  CString comment;
  std::uint32_t nextID = 0;
  bool disabled = false;
  CPlcIdent disableCondition;
};

class CPlcLD2Assignment : public CPlcLD2Object {
 public:
  CPlcLD2Assignment();
  CPlcLD2Assignment(const CPlcLD2Assignment& other) = default;
  CPlcLD2Assignment& operator=(const CPlcLD2Assignment& other) = default;
  ~CPlcLD2Assignment() override;

  void XMLDeserialize(const CXMLElement& element) override;
  CXMLElement XMLSerialize(CXMLElement& parent) override;
  void MakeUpper() override;
  bool SearchChildRecursive(const CPlcLD2Object* obj) override;
  void GetChildrenRecursive(std::vector<CPlcLD2Object*>& out) override;

  bool IsMainAssignment() const { return fromTmpVar.IsEmpty(); }
  void CalcPosAndSize(int x, int y, CLD2LayoutHelper* layout) override;

  // Makes obj the input root; the previous root stays with the caller.
  void SetInput(CPlcLD2Object* obj);
  // Adds an output; branch points stay behind every other output.
  void AddOutput(CPlcLD2Object* obj);
  // The branch point this branch continues from, or null.
  CPlcLD2TmpVar* FindTmpVar() const;
  bool IsEmpty() const;

  LD2ObjectList input;  // at most one element: the root of the input tree
  LD2ObjectList outputs;
  CString fromTmpVar;
};

class CPlcLD2Contact : public CPlcLD2Object {
 public:
  CPlcLD2Contact();
  CPlcLD2Contact(const CPlcLD2Contact& other) = default;
  CPlcLD2Contact& operator=(const CPlcLD2Contact& other) = default;
  ~CPlcLD2Contact() override;

  void XMLDeserialize(const CXMLElement& element) override;
  void CalcPosAndSize(int x, int y, CLD2LayoutHelper* layout) override;
  CXMLElement XMLSerialize(CXMLElement& parent) override;
  void MakeUpper() override;
  void SetComment(const wchar_t* text) override;

  CString name;  // the BOOL variable
  int type = LD2_CONTACT_NORMAL;
  CString comment;
  bool hasComment = false;
};

// Same layout as the contact.
class CPlcLD2Coil : public CPlcLD2Object {
 public:
  CPlcLD2Coil();
  CPlcLD2Coil(const CPlcLD2Coil& other) = default;
  CPlcLD2Coil& operator=(const CPlcLD2Coil& other) = default;
  ~CPlcLD2Coil() override;

  void XMLDeserialize(const CXMLElement& element) override;
  void CalcPosAndSize(int x, int y, CLD2LayoutHelper* layout) override;
  CXMLElement XMLSerialize(CXMLElement& parent) override;
  void MakeUpper() override;
  void SetComment(const wchar_t* text) override;

  CString name;
  int type = LD2_CONTACT_NORMAL;
  CString comment;
  bool hasComment = false;
};

// Series connection of its operands.
class CPlcLD2And : public CPlcLD2Object {
 public:
  CPlcLD2And();
  CPlcLD2And(const CPlcLD2And& other) = default;
  CPlcLD2And& operator=(const CPlcLD2And& other) = default;
  ~CPlcLD2And() override;

  void XMLDeserialize(const CXMLElement& element) override;
  void CalcPosAndSize(int x, int y, CLD2LayoutHelper* layout) override;
  // Inserts obj before the operand at index `before` (appends for -1 or past
  // the end). A node of the same kind gives its operands instead and is
  // deleted: false then, since obj no longer exists.
  bool AddOperand(CPlcLD2Object* obj, int before = -1);
  CXMLElement XMLSerialize(CXMLElement& parent) override;
  void MakeUpper() override { MakeUpperList(operands); }
  bool SearchChildRecursive(const CPlcLD2Object* obj) override { return SearchInList(operands, obj); }
  void GetChildrenRecursive(std::vector<CPlcLD2Object*>& out) override { CollectFromList(operands, out); }

  LD2ObjectList operands;
};

// Parallel connection of its operands, the branches from top to bottom.
class CPlcLD2Or : public CPlcLD2Object {
 public:
  CPlcLD2Or();
  CPlcLD2Or(const CPlcLD2Or& other) = default;
  CPlcLD2Or& operator=(const CPlcLD2Or& other) = default;
  ~CPlcLD2Or() override;

  void XMLDeserialize(const CXMLElement& element) override;
  void CalcPosAndSize(int x, int y, CLD2LayoutHelper* layout) override;
  // Inserts obj before the operand at index `before` (appends for -1 or past
  // the end). A node of the same kind gives its operands instead and is
  // deleted: false then, since obj no longer exists.
  bool AddOperand(CPlcLD2Object* obj, int before = -1);
  CXMLElement XMLSerialize(CXMLElement& parent) override;
  void MakeUpper() override { MakeUpperList(operands); }
  bool SearchChildRecursive(const CPlcLD2Object* obj) override { return SearchInList(operands, obj); }
  void GetChildrenRecursive(std::vector<CPlcLD2Object*>& out) override { CollectFromList(operands, out); }

  LD2ObjectList operands;
};

// Anything with input and output pins.
class CPlcLD2ExeObject : public CPlcLD2Object {
 public:
  CPlcLD2ExeObject() = default;
  CPlcLD2ExeObject(const CPlcLD2ExeObject& other) = default;
  CPlcLD2ExeObject& operator=(const CPlcLD2ExeObject& other) = default;
  ~CPlcLD2ExeObject() override;

  void XMLDeserialize(const CXMLElement& element) override;
  CXMLElement XMLSerialize(CXMLElement& parent) override;
  void MakeUpper() override;
  bool SearchChildRecursive(const CPlcLD2Object* obj) override;
  void GetChildrenRecursive(std::vector<CPlcLD2Object*>& out) override;
  void CalcPosAndSize(int x, int y, CLD2LayoutHelper* layout) override;
  // "funcBlock", "program", "method", "function" or "operator".
  virtual const wchar_t* GetXMLElemName() const = 0;
  // Widens the box for what a block shows beside its title.
  virtual void AdjustBlockWidth(CLD2LayoutHelper* layout) {}
  // The pixel size of the called unit's icon; 0 and 0 for none.
  virtual void GetBlockIconDimension(CLD2LayoutHelper* layout, int& iconWidth, int& iconHeight);

  // Enable pins: EN first among the inputs, ENO first among the outputs.
  bool HasEnablePins() const;
  bool AddEnablePins();
  bool CanRemoveEnablePins(CPlcLD2Pin** enTarget, CPlcLD2Pin** enoTarget) const;
  bool RemoveEnablePins();
  // Extensible boxes: at most 32 inputs; at least 2 (3 for "MUX").
  bool AddInputPin();
  bool DeleteInputPin();
  // The first BOOL input (EN included), or null.
  CPlcLD2Pin* GetFirstBoolInputPin() const;
  InOutPinsPos GetInOutPinsPos() const;

  // Whether the in-out parameters of function blocks are passed by reference.
  static void SetVarIOByRefOption(bool on) { s_isVarIOByRefOption = on; }
  bool HasVarIOByReference() const;

  bool IsVoid() const { return isVoid; }
  std::uint32_t GetSignature() const { return signature; }
  void SetSignature(unsigned long value) { signature = static_cast<std::uint32_t>(value); }

  // Per thread: set before each unit is translated, on the unit's thread.
  static thread_local bool s_isVarIOByRefOption;

  int boxWidth = 0;
  int boxHeight = 0;
  CString name;
  LD2ObjectList inputs;
  LD2ObjectList outputs;
  bool isVoid = false;
  std::uint32_t signature = 0;

 protected:
  // Writes "name", "id" and the pins; blocks and methods add their own
  // attributes after the pins.
  CXMLElement WriteBox(CXMLElement& parent);
  // The pins of a function or method: in-outs (first or last), inputs, the
  // result, outputs, and the enable pins when asked or needed.
  void BuildFunctionPins(const CPlcFunction& function, bool withEnEno, bool inOutPinsLast);
  // The "$in" and "$out" pins of every entry of the list; stops at an entry
  // that is not a variable.
  void MakeInOutPins(const CPlcObjList& inOuts);
  // Inserts EN and ENO in front and moves the rung line to ENO.
  void InsertEnablePins();
  // Appends a new pin made from var, or named name with type type.
  CPlcLD2Pin* AppendPin(LD2ObjectList& list, const CPlcVar& var, int direction);
  CPlcLD2Pin* AppendPin(LD2ObjectList& list, const CString& pinName, TYVAR type, int direction);
  // The name a result pin bears.
  virtual CString ResultPinName() const { return name; }

 private:
  void CalcAndLoadSignature();
  // The first output when it is named "ENO", else null.
  CPlcLD2Pin* EnoPin() const;
};

// A function block instance or a program call.
class CPlcLD2Block : public CPlcLD2ExeObject {
 public:
  explicit CPlcLD2Block(bool isProgram = false);
  CPlcLD2Block(const CPlcObject* unit, bool withEnEno, const CPlcObjList* inputs, const CPlcObjList* outputs,
               const CPlcObjList* inOuts, bool inOutPinsLast, bool isProgram);
  CPlcLD2Block(const CPlcLD2Block& other) = default;
  CPlcLD2Block& operator=(const CPlcLD2Block& other) = default;
  ~CPlcLD2Block() override;

  void XMLDeserialize(const CXMLElement& element) override;
  CXMLElement XMLSerialize(CXMLElement& parent) override;
  void MakeUpper() override;
  void SetComment(const wchar_t* text) override;
  const wchar_t* GetXMLElemName() const override { return isProgram ? L"program" : L"funcBlock"; }
  void AdjustBlockWidth(CLD2LayoutHelper* layout) override;
  void GetBlockIconDimension(CLD2LayoutHelper* layout, int& iconWidth, int& iconHeight) override;

  CString instance;
  CString comment;
  bool hasComment = false;
  bool isProgram = false;
};

// A method call on a function block instance; `name` is the owner's name,
// "." and the method's name.
class CPlcLD2Method : public CPlcLD2Block {
 public:
  CPlcLD2Method();
  CPlcLD2Method(const CPlcMethod* method, const CPlcObject* owner, bool withEnEno, bool inOutPinsLast);
  CPlcLD2Method(const CPlcLD2Method& other) = default;
  CPlcLD2Method& operator=(const CPlcLD2Method& other) = default;
  ~CPlcLD2Method() override;

  const wchar_t* GetXMLElemName() const override { return L"method"; }
  // The call text: the instance, "." and the method's name.
  CString GetFullMethodName() const;

 protected:
  void CreateInOutPins(const CPlcObjList& inOuts) { MakeInOutPins(inOuts); }
  CString ResultPinName() const override;
};

class CPlcLD2Function : public CPlcLD2ExeObject {
 public:
  CPlcLD2Function();
  CPlcLD2Function(const CPlcFunction* function, bool withEnEno, bool inOutPinsLast);
  CPlcLD2Function(const CPlcLD2Function& other) = default;
  CPlcLD2Function& operator=(const CPlcLD2Function& other) = default;
  ~CPlcLD2Function() override;

  const wchar_t* GetXMLElemName() const override { return L"function"; }
  void GetBlockIconDimension(CLD2LayoutHelper* layout, int& iconWidth, int& iconHeight) override;

 protected:
  void CreateInOutPins(const CPlcObjList& inOuts) { MakeInOutPins(inOuts); }
};

// An IL operator used as a box: inputs "0" and "1", the output numbered after them.
class CPlcLD2Operator : public CPlcLD2ExeObject {
 public:
  CPlcLD2Operator();
  CPlcLD2Operator(const CPlcOperator* op, bool withEnEno);
  CPlcLD2Operator(const CPlcLD2Operator& other) = default;
  CPlcLD2Operator& operator=(const CPlcLD2Operator& other) = default;
  ~CPlcLD2Operator() override;

  const wchar_t* GetXMLElemName() const override { return L"operator"; }
  void GetBlockIconDimension(CLD2LayoutHelper* layout, int& iconWidth, int& iconHeight) override;
};

// One formal parameter of a box; `id` is the parameter's name ("$in" and
// "$out" added for the two pins of an in-out parameter).
class CPlcLD2Pin : public CPlcLD2Object {
 public:
  CPlcLD2Pin();
  // Named and typed after the variable; the caller sets the direction.
  explicit CPlcLD2Pin(const CPlcVar* var);
  CPlcLD2Pin(const CPlcLD2Pin& other) = default;
  // Destroys the connected object it owns, then copies.
  CPlcLD2Pin& operator=(const CPlcLD2Pin& other);
  ~CPlcLD2Pin() override;

  void XMLDeserialize(const CXMLElement& element) override;
  void CalcPosAndSize(int x, int y, CLD2LayoutHelper* layout) override;
  CXMLElement XMLSerialize(CXMLElement& parent) override;
  void MakeUpper() override;
  bool SearchChildRecursive(const CPlcLD2Object* obj) override;
  void GetChildrenRecursive(std::vector<CPlcLD2Object*>& out) override;

  bool IsBool() const { return dataType == TYVAR_BOOL; }
  bool IsConnected() const { return connected != nullptr || outputLine; }
  // The parameter name: `id` up to its first "$".
  CString GetName() const;
  // Wires obj to the pin. An object held before is destroyed when the pin
  // still owns it (its parent is the pin); connecting it again changes nothing.
  void ConnectObj(CPlcLD2Object* obj);
  // Unwires the connected object and hands it to the caller (null when none).
  CPlcLD2Object* DisconnectObj();

  CPlcLD2Object* connected = nullptr;
  bool outputLine = false;
  TYVAR dataType = TYVAR_UNDEF;
  bool inOut = false;
  int direction = 0;
  bool neg = false;

 private:
  bool OwnsConnected() const { return connected != nullptr && connected->parent == this; }
};

class CPlcLD2Const : public CPlcLD2Object {
 public:
  CPlcLD2Const();
  CPlcLD2Const(const CPlcLD2Const& other) = default;
  CPlcLD2Const& operator=(const CPlcLD2Const& other) = default;
  ~CPlcLD2Const() override;

  void XMLDeserialize(const CXMLElement& element) override;
  void CalcPosAndSize(int x, int y, CLD2LayoutHelper* layout) override;
  CXMLElement XMLSerialize(CXMLElement& parent) override;
  // A string literal keeps its letters.
  void MakeUpper() override;

  CString name;
};

class CPlcLD2Variable : public CPlcLD2Object {
 public:
  CPlcLD2Variable();
  CPlcLD2Variable(const CPlcLD2Variable& other) = default;
  CPlcLD2Variable& operator=(const CPlcLD2Variable& other) = default;
  ~CPlcLD2Variable() override;

  void XMLDeserialize(const CXMLElement& element) override;
  void CalcPosAndSize(int x, int y, CLD2LayoutHelper* layout) override;
  CXMLElement XMLSerialize(CXMLElement& parent) override;
  void MakeUpper() override;
  void SetComment(const wchar_t* text) override;

  CString name;
  CString comment;
  bool hasComment = false;
};

class CPlcLD2Return : public CPlcLD2Object {
 public:
  CPlcLD2Return();
  CPlcLD2Return(const CPlcLD2Return& other) = default;
  CPlcLD2Return& operator=(const CPlcLD2Return& other) = default;
  ~CPlcLD2Return() override;

  void XMLDeserialize(const CXMLElement& element) override;
  void CalcPosAndSize(int x, int y, CLD2LayoutHelper* layout) override;
  CXMLElement XMLSerialize(CXMLElement& parent) override;

  bool IsNegated() const { return neg; }
  void SetNegated(bool on) { neg = on; }

  bool neg = false;
};

class CPlcLD2Jump : public CPlcLD2Object {
 public:
  CPlcLD2Jump();
  CPlcLD2Jump(const CPlcLD2Jump& other) = default;
  CPlcLD2Jump& operator=(const CPlcLD2Jump& other) = default;
  ~CPlcLD2Jump() override;

  void XMLDeserialize(const CXMLElement& element) override;
  void CalcPosAndSize(int x, int y, CLD2LayoutHelper* layout) override;
  CXMLElement XMLSerialize(CXMLElement& parent) override;
  void MakeUpper() override;

  bool IsNegated() const { return neg; }
  void SetNegated(bool on) { neg = on; }

  CString name;  // the target network's label
  bool neg = false;
};

class CPlcLD2TmpVar : public CPlcLD2Object {
 public:
  CPlcLD2TmpVar();
  CPlcLD2TmpVar(const CPlcLD2TmpVar& other) = default;
  CPlcLD2TmpVar& operator=(const CPlcLD2TmpVar& other) = default;
  ~CPlcLD2TmpVar() override;

  void XMLDeserialize(const CXMLElement& element) override;
  void CalcPosAndSize(int x, int y, CLD2LayoutHelper* layout) override;
  CXMLElement XMLSerialize(CXMLElement& parent) override;

  // The assignments of the tmpVar's network that continue from it, in
  // network order (appended to out when given); 0 outside a network.
  int GetConnectedAssignments(std::vector<CPlcLD2Assignment*>* out = nullptr) const;

  int direction = 2;  // 1 a branch point among outputs, 2 the start of a branched input
};

class CPlcLD2Expression : public CPlcLD2Object {
 public:
  CPlcLD2Expression();
  CPlcLD2Expression(const CPlcLD2Expression& other) = default;
  CPlcLD2Expression& operator=(const CPlcLD2Expression& other) = default;
  ~CPlcLD2Expression() override;

  void XMLDeserialize(const CXMLElement& element) override;
  void CalcPosAndSize(int x, int y, CLD2LayoutHelper* layout) override;
  CXMLElement XMLSerialize(CXMLElement& parent) override;
  // The expression's text is ST and keeps its letters.
  void MakeUpper() override {}

  // The name of the expression's result variable.
  CString GetResultName() const;

  CString name;  // the ST expression
};

// An LD2 body: its networks in order.
class CPlcLD2Code {
 public:
  CPlcLD2Code() = default;
  CPlcLD2Code(const CPlcLD2Code& other) = default;
  CPlcLD2Code& operator=(const CPlcLD2Code& other) = default;
  virtual ~CPlcLD2Code();

  virtual void MakeUpper();

  // The body as an XML document text.
  CString XMLSerialize();
  // Appends the networks of an XML text. False, with the body unchanged,
  // when the text is not XML. A CLD2Exception (a pointer) ends the read; the
  // networks read before it stay.
  bool XMLDeserialize(const wchar_t* text);
  // Appends one network per network title marker of a PLCopen ladder body.
  // False, with the body unchanged and L1173 reported, when the body cannot
  // be converted.
  bool PLCopenXMLDeserialize(const CXMLElement& body, CPlcModuleSymbols* symbols, CPlcModule* module,
                             CPlcErrors* errors);
  // Numbers the networks 1, 2, 3 ... in list order.
  void RenumerateNetworks();

  LD2ObjectList networks;
};
