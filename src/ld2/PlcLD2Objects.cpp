/*
 * Builds, edits, reads and writes the object tree of LD2 ladder code: networks hold assignments,
 * assignments hold an input and outputs, boxes hold pins, and a pin can carry one further object.
 * Reading runs down the tree through CreateChildFromXML, which makes the object an element name
 * asks for and lets it read its own children; writing walks the same way. Lists delete their
 * elements unless told to keep them, and parent pointers lead back up. Branches are not nested in
 * the tree: they lie beside the main assignment in the network and name a tmpVar output by id, so
 * finding them needs intact parent pointers. Unknown elements are thrown as a CLD2Exception
 * pointer, while inconsistent calls are reported through ProgramError.
 */
#include "ld2/PlcLD2Objects.h"

#include <limits>
#include <memory>
#include <unordered_map>

#include "build/PlcOperator.h"
#include "core/PlcFunction.h"
#include "core/PlcMethod.h"
#include "core/PlcObjList.h"
#include "core/PlcObject.h"
#include "platform/Dictionary.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "types/PlcVar.h"

namespace {

const char* const kErrorSource = "PlcLD2Objects";

// Names of LD2ContactType, by value.
const wchar_t* const kContactTypeNames[] = {L"Normal", L"Closed", L"Positive", L"Negative", L"Reset", L"Set"};

// A value outside the range from Normal to Reset, Set included, comes out as "Set", so the table
// is not indexed with a bad number.
const wchar_t* ContactTypeText(int type) {
  return type >= LD2_CONTACT_NORMAL && type <= LD2_CONTACT_RESET ? kContactTypeNames[type] : L"Set";
}

// Leaves type as it is for a text that names no contact type.
void ReadContactType(const CString& text, int& type) {
  for (int i = 0; i <= LD2_CONTACT_SET; ++i)
    if (text == kContactTypeNames[i]) {
      type = i;
      return;
    }
}

bool ReadBool(const CXMLElement& element, const wchar_t* name) {
  return IsTrueText(element.getAttribute(name).GetString());
}

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// Decimal text to int: leading blanks, an optional sign, digits; 0 without digits.
int ReadInt(const CXMLElement& element, const wchar_t* name) {
  const CString text = element.getAttribute(name);
  const std::wstring& s = text.str();
  std::size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  bool negative = false;
  // The increment skips the sign whichever it is, while the comparison notes a minus.
  if (i < s.size() && (s[i] == L'-' || s[i] == L'+')) negative = s[i++] == L'-';
  long long value = 0;
  for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) {
    value = value * 10 + (s[i] - L'0');
    // Stops before the 64-bit value could overflow on a long digit string. One above the int
    // maximum is let through, since "-2147483648" needs it.
    if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) break;
  }
  if (negative) value = -value;
  // Clamps instead of wrapping: "99999999999" gives 2147483647.
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// Unsigned decimal text: leading blanks, an optional "+", digits; values
// beyond the 32-bit range stay at its maximum; 0 without digits.
std::uint32_t ReadUnsigned(const CXMLElement& element, const wchar_t* name) {
  const CString text = element.getAttribute(name);
  const std::wstring& s = text.str();
  std::size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  // A minus is not accepted, so "-5" has no leading digits and gives 0.
  if (i < s.size() && s[i] == L'+') ++i;
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) {
    value = value * 10 + static_cast<std::uint64_t>(s[i] - L'0');
    // Returning here also keeps the 64-bit value small: "4294967296" yields 4294967295 at its last
    // digit.
    if (value >= kMax) return static_cast<std::uint32_t>(kMax);
  }
  return static_cast<std::uint32_t>(value);
}

// The text up to its first "$" (all of it without one).
CString UpToDollar(const CString& text) {
  // "SPEED$in" becomes "SPEED".
  const int at = text.Find(L'$');
  return at < 0 ? text : text.Left(at);
}

// These objects carry a value, not a flow of logic. When the enable pins are removed, one of them
// on EN needs no other pin to move to.
bool IsValueObject(const CPlcLD2Object* obj) {
  return obj != nullptr && (obj->objType == FBD_CONST || obj->objType == FBD_VARIABLE || obj->objType == FBD_EXPRESSION);
}

// An unchecked cast, valid for the inputs and outputs of a box, which hold pins. Null stays null.
CPlcLD2Pin* AsPin(CPlcLD2Object* obj) { return static_cast<CPlcLD2Pin*>(obj); }

// The child elements of an element (text, comments and instructions left out).
std::vector<CXMLElement> ElementChildren(const CXMLElement& element) {
  std::vector<CXMLElement> children;
  for (const CXMLNode& node : element.GetChildNodes())
    if (node.nodeType() == XMLNODE_ELEMENT) children.emplace_back(node);
  return children;
}

// Reads each element of the list into a new object under parent and appends it.
void ReadObjects(const CXMLElementList& elements, CPlcLD2Object* parent, LD2ObjectList& list) {
  // If an element throws, the objects appended before it stay in the list and go with its owner.
  for (const CXMLElement& element : elements) list.AddTail(CPlcLD2Object::CreateChildFromXML(element, parent));
}

// The order of the list becomes the order of the elements, which is how it is restored on reading.
void WriteObjects(const LD2ObjectList& list, CXMLElement& parent) {
  for (CPlcLD2Object* obj : list)
    if (obj != nullptr) obj->XMLSerialize(parent);
}

}  // namespace

// ---------------------------------------------------------------------------
// CLD2Exception

CLD2Exception::CLD2Exception(enuLD2ExceptionType type, const wchar_t* text) : type(type), text(text) {}
CLD2Exception::CLD2Exception(const CLD2Exception& other) = default;
CLD2Exception& CLD2Exception::operator=(const CLD2Exception& other) = default;
CLD2Exception::~CLD2Exception() = default;

// Depends on the type alone; the text given to the constructor is in the text member.
const char* CLD2Exception::what() const noexcept {
  return type == LD2EXC_INVALID_CHILD ? "Invalid child object in XML" : "unknown CLD2Exception";
}

// ---------------------------------------------------------------------------
// LD2ObjectList

LD2ObjectList::LD2ObjectList(const LD2ObjectList& other) : elements_(other.elements_), keepElements(true) {}

// Copies pointers, not objects. The list deletes what it owned, then marks itself as keeping its
// elements, so the source stays the one to delete them and must outlive the use of this copy.
LD2ObjectList& LD2ObjectList::operator=(const LD2ObjectList& other) {
  // Without this test a list assigned to itself would delete its elements and then go on using
  // them.
  if (this == &other) return *this;
  DeleteAll();
  elements_ = other.elements_;
  keepElements = true;
  ResetCursor();
  return *this;
}

LD2ObjectList::~LD2ObjectList() { DeleteAll(); }

// Null is dropped here and in InsertBefore. The list takes over the element and deletes it later
// unless keepElements is set.
void LD2ObjectList::AddTail(CPlcLD2Object* element) {
  if (element == nullptr) return;
  elements_.push_back(element);
  // Every change of the elements resets the cursor of GetAt, whose remembered node may be gone or
  // have another index afterwards.
  ResetCursor();
}

// An index below 0 means the front, one past the end means the tail.
void LD2ObjectList::InsertBefore(int index, CPlcLD2Object* element) {
  if (element == nullptr) return;
  if (index < 0) index = 0;
  if (index >= GetCount()) {
    AddTail(element);
    return;
  }
  auto it = elements_.begin();
  std::advance(it, index);
  elements_.insert(it, element);
  ResetCursor();
}

// Remembers the last node reached, so a loop over rising indices moves one step per call instead
// of walking from the front. Asking for index 3 after 4 starts over. The cursor changes although
// the method is const.
CPlcLD2Object* LD2ObjectList::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  if (cursorIndex_ < 0 || index < cursorIndex_) {
    cursorIndex_ = 0;
    cursorNode_ = elements_.begin();
  }
  while (cursorIndex_ < index) {
    ++cursorNode_;
    ++cursorIndex_;
  }
  return *cursorNode_;
}

// Compares addresses, not contents; -1 when the element is not in the list.
int LD2ObjectList::Find(const CPlcLD2Object* element) const {
  int index = 0;
  for (const CPlcLD2Object* e : elements_) {
    if (e == element) return index;
    ++index;
  }
  return -1;
}

// Takes out the first occurrence without deleting it, so the caller owns the element afterwards.
bool LD2ObjectList::Remove(const CPlcLD2Object* element) {
  for (auto it = elements_.begin(); it != elements_.end(); ++it) {
    if (*it != element) continue;
    elements_.erase(it);
    ResetCursor();
    return true;
  }
  return false;
}

// Hands the element over to the caller; null for an index outside the list.
CPlcLD2Object* LD2ObjectList::RemoveAt(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  auto it = elements_.begin();
  std::advance(it, index);
  CPlcLD2Object* element = *it;
  elements_.erase(it);
  ResetCursor();
  return element;
}

// The caller becomes the owner of the returned element; an empty list gives null.
CPlcLD2Object* LD2ObjectList::RemoveTail() {
  if (elements_.empty()) return nullptr;
  CPlcLD2Object* element = elements_.back();
  elements_.pop_back();
  ResetCursor();
  return element;
}

// Forgets the elements without deleting them, for callers that have put them elsewhere.
void LD2ObjectList::RemoveAll() {
  elements_.clear();
  ResetCursor();
}

void LD2ObjectList::DeleteAll() {
  Elements elements;
  // The list is already empty while the elements are destroyed, so a destructor that looks at it
  // finds no half-deleted content.
  elements.swap(elements_);
  ResetCursor();
  if (keepElements) return;
  for (CPlcLD2Object* element : elements) delete element;
}

// ---------------------------------------------------------------------------
// CPlcLD2Object

CPlcLD2Object::~CPlcLD2Object() = default;

// right and bottom name the last cell covered: x 3 with width 4 gives right 6. A width of 0 puts
// right one cell before x.
void CPlcLD2Object::SetPos(int newX, int newY, int newWidth, int newHeight) {
  x = newX;
  y = newY;
  width = newWidth;
  height = newHeight;
  right = x + width - 1;
  bottom = y + height - 1;
}

CString CPlcLD2Object::GetUniqueID() const {
  // A chain of parents that loops back (damage) holds no network: a second
  // pointer at half the speed meets the first one on a loop.
  const CPlcLD2Object* slow = this;
  bool moveSlow = false;
  for (const CPlcLD2Object* obj = this; obj != nullptr;) {
    // Object "17" in network "3" gets "3$17". Ids are handed out per network, so the network's
    // part is needed to tell objects of different networks apart.
    if (obj->objType == FBD_LD_NETWORK) return obj->id + L"$" + id;
    obj = obj->parent;
    // Runs on every second step over nodes the first pointer has already passed, so it cannot be
    // null here.
    if (moveSlow) slow = slow->parent;
    moveSlow = !moveSlow;
    if (obj != nullptr && obj == slow) break;
  }
  // Reached both when the chain ends without a network and when it loops; the caller gets an empty
  // text.
  ProgramError(kErrorSource, __LINE__, L"LD2 object outside a network");
  return CString();
}

// The caller owns the returned object. Networks and assignments are not among the known names, as
// their parents create them directly; an unknown name throws a CLD2Exception made with new, so a
// handler must catch the pointer. "funcBlock" and "program" give the same class with a different
// flag.
CPlcLD2Object* CPlcLD2Object::CreateChildFromXML(const CXMLElement& element, CPlcLD2Object* parent) {
  const CString name = element.GetNodeName();
  std::unique_ptr<CPlcLD2Object> obj;
  if (name == L"contact")
    obj = std::make_unique<CPlcLD2Contact>();
  else if (name == L"and")
    obj = std::make_unique<CPlcLD2And>();
  else if (name == L"coil")
    obj = std::make_unique<CPlcLD2Coil>();
  else if (name == L"or")
    obj = std::make_unique<CPlcLD2Or>();
  else if (name == L"funcBlock")
    obj = std::make_unique<CPlcLD2Block>(false);
  else if (name == L"program")
    obj = std::make_unique<CPlcLD2Block>(true);
  else if (name == L"function")
    obj = std::make_unique<CPlcLD2Function>();
  else if (name == L"operator")
    obj = std::make_unique<CPlcLD2Operator>();
  else if (name == L"pin")
    obj = std::make_unique<CPlcLD2Pin>();
  else if (name == L"const")
    obj = std::make_unique<CPlcLD2Const>();
  else if (name == L"var")
    obj = std::make_unique<CPlcLD2Variable>();
  else if (name == L"return")
    obj = std::make_unique<CPlcLD2Return>();
  else if (name == L"jump")
    obj = std::make_unique<CPlcLD2Jump>();
  else if (name == L"tmpVar")
    obj = std::make_unique<CPlcLD2TmpVar>();
  else if (name == L"expression")
    obj = std::make_unique<CPlcLD2Expression>();
  else if (name == L"method")
    obj = std::make_unique<CPlcLD2Method>();
  else
    throw new CLD2Exception(CLD2Exception::LD2EXC_INVALID_CHILD, name.GetString());
  obj->parent = parent;
  // An exception from below destroys what this object had read.
  obj->XMLDeserialize(element);
  // Ownership passes on only after reading has succeeded.
  return obj.release();
}

// Depth first, and the objects of the list count themselves; the holder of the list is not tested.
bool CPlcLD2Object::SearchInList(const LD2ObjectList& list, const CPlcLD2Object* obj) {
  for (CPlcLD2Object* child : list) {
    if (child == nullptr) continue;
    if (child == obj || child->SearchChildRecursive(obj)) return true;
  }
  return false;
}

// Lists an object before its descendants and keeps the order of the list. Entries are appended, so
// the caller can gather several lists in one vector.
void CPlcLD2Object::CollectFromList(const LD2ObjectList& list, std::vector<CPlcLD2Object*>& out) {
  for (CPlcLD2Object* child : list) {
    if (child == nullptr) continue;
    out.push_back(child);
    child->GetChildrenRecursive(out);
  }
}

void CPlcLD2Object::MakeUpperList(const LD2ObjectList& list) {
  for (CPlcLD2Object* child : list)
    if (child != nullptr) child->MakeUpper();
}

// ---------------------------------------------------------------------------
// CPlcLD2Network

CPlcLD2Network::CPlcLD2Network() {
  objType = FBD_LD_NETWORK;
  disableCondition = L"";
}

CPlcLD2Network::~CPlcLD2Network() = default;

void CPlcLD2Network::MakeUpper() { MakeUpperList(assignments); }

bool CPlcLD2Network::SearchChildRecursive(const CPlcLD2Object* obj) { return SearchInList(assignments, obj); }

void CPlcLD2Network::GetChildrenRecursive(std::vector<CPlcLD2Object*>& out) { CollectFromList(assignments, out); }

CXMLElement CPlcLD2Network::XMLSerialize(CXMLElement& parentElement) {
  CXMLElement element = parentElement.appendChild(L"network");
  element.setAttribute(L"label", label);
  element.setAttribute(L"id", id);
  // Saved so that ids handed out after loading do not repeat those already used in the body.
  element.setAttribute(L"nextID", nextID);
  element.setAttribute(L"comment", comment);
  element.setAttribute(L"disabled", disabled);
  element.setAttribute(L"disableCondition", disableCondition.Get());
  WriteObjects(assignments, element);
  return element;
}

void CPlcLD2Network::XMLDeserialize(const CXMLElement& element) {
  label = element.getAttribute(L"label");
  id = element.getAttribute(L"id");
  // A missing attribute reads as 0, from where GetNextID would then start.
  nextID = ReadUnsigned(element, L"nextID");
  comment = element.getAttribute(L"comment");
  disabled = ReadBool(element, L"disabled");
  disableCondition = element.getAttribute(L"disableCondition");
  for (const CXMLElement& child : element.selectNodes(L"assignment")) {
    // Held by the unique_ptr until it is read completely; an exception below destroys it and
    // leaves the assignments before it in the network.
    auto assignment = std::make_unique<CPlcLD2Assignment>();
    assignment->parent = this;
    assignment->XMLDeserialize(child);
    assignments.AddTail(assignment.release());
  }
}

// XMLSerialize needs a parent to append to, so a temporary root is made and the text of its first
// child, the network element, is returned without that root.
CString CPlcLD2Network::Serialize() {
  CXMLDocument document;
  CXMLElement root = document.appendChild(L"tmpRoot");
  XMLSerialize(root);
  return root.getFirstChild().GetXML(false);
}

// ---------------------------------------------------------------------------
// CPlcLD2Assignment

CPlcLD2Assignment::CPlcLD2Assignment() { objType = LD2_ASSIGNMENT; }

CPlcLD2Assignment::~CPlcLD2Assignment() = default;

void CPlcLD2Assignment::MakeUpper() {
  MakeUpperList(input);
  MakeUpperList(outputs);
}

bool CPlcLD2Assignment::SearchChildRecursive(const CPlcLD2Object* obj) {
  return SearchInList(input, obj) || SearchInList(outputs, obj);
}

void CPlcLD2Assignment::GetChildrenRecursive(std::vector<CPlcLD2Object*>& out) {
  // The input side comes before the outputs, here as in searching and writing.
  CollectFromList(input, out);
  CollectFromList(outputs, out);
}

CXMLElement CPlcLD2Assignment::XMLSerialize(CXMLElement& parentElement) {
  CXMLElement element = parentElement.appendChild(L"assignment");
  // Written for main assignments as well, where it is empty; a branch carries the id of the tmpVar
  // it continues from.
  element.setAttribute(L"fromTmpVar", fromTmpVar);
  CXMLElement inputElement = element.appendChild(L"input");
  WriteObjects(input, inputElement);
  CXMLElement outputsElement = element.appendChild(L"outputs");
  WriteObjects(outputs, outputsElement);
  return element;
}

void CPlcLD2Assignment::XMLDeserialize(const CXMLElement& element) {
  ReadObjects(element.selectNodes(L"input/*"), this, input);
  for (const CXMLElement& child : element.selectNodes(L"outputs/*")) {
    CPlcLD2Object* obj = CreateChildFromXML(child, this);
    outputs.AddTail(obj);
    // The direction is not part of the XML, so it follows from the place: a tmpVar among the
    // outputs is a branch point. Layout needs the 1 to follow its branches.
    if (obj->objType == LD2_TMPVAR) static_cast<CPlcLD2TmpVar*>(obj)->direction = 1;
  }
  fromTmpVar = element.getAttribute(L"fromTmpVar");
}

// ---------------------------------------------------------------------------
// Contacts and coils

namespace {

// Shared by contacts and coils, whose attributes are the same. A type text that is not known
// leaves the object's initial type.
template <typename T>
void ReadContactLike(T& obj, const CXMLElement& element) {
  obj.name = element.getAttribute(L"name");
  ReadContactType(element.getAttribute(L"type"), obj.type);
  obj.id = element.getAttribute(L"id");
  obj.comment = element.getAttribute(L"comment");
  // An empty comment counts as none, so the layout may show the host's comment for the name
  // instead.
  obj.hasComment = !obj.comment.IsEmpty();
}

// Counterpart of ReadContactLike; elementName is the one thing that differs between contact and
// coil.
template <typename T>
CXMLElement WriteContactLike(const T& obj, CXMLElement& parent, const wchar_t* elementName) {
  CXMLElement element = parent.appendChild(elementName);
  element.setAttribute(L"name", obj.name);
  element.setAttribute(L"type", ContactTypeText(obj.type));
  element.setAttribute(L"id", obj.id);
  // The comment member may hold a text the layout fetched from the host. hasComment keeps that
  // text out of the saved body.
  if (obj.hasComment) element.setAttribute(L"comment", obj.comment);
  return element;
}

// Setting an empty text removes the object's own comment.
template <typename T>
void SetCommentOf(T& obj, const wchar_t* text) {
  obj.comment = text;
  obj.hasComment = !obj.comment.IsEmpty();
}

}  // namespace

CPlcLD2Contact::CPlcLD2Contact() { objType = FBD_CONTACT; }
CPlcLD2Contact::~CPlcLD2Contact() = default;
void CPlcLD2Contact::XMLDeserialize(const CXMLElement& element) { ReadContactLike(*this, element); }
CXMLElement CPlcLD2Contact::XMLSerialize(CXMLElement& parentElement) {
  return WriteContactLike(*this, parentElement, L"contact");
}
// Changes the name alone; the comment and id keep their case.
void CPlcLD2Contact::MakeUpper() { name.MakeUpper(); }
void CPlcLD2Contact::SetComment(const wchar_t* text) { SetCommentOf(*this, text); }

CPlcLD2Coil::CPlcLD2Coil() { objType = FBD_COIL; }
CPlcLD2Coil::~CPlcLD2Coil() = default;
void CPlcLD2Coil::XMLDeserialize(const CXMLElement& element) { ReadContactLike(*this, element); }
CXMLElement CPlcLD2Coil::XMLSerialize(CXMLElement& parentElement) {
  return WriteContactLike(*this, parentElement, L"coil");
}
void CPlcLD2Coil::MakeUpper() { name.MakeUpper(); }
void CPlcLD2Coil::SetComment(const wchar_t* text) { SetCommentOf(*this, text); }

// ---------------------------------------------------------------------------
// AND and OR

namespace {

// Each child element becomes an operand with this node as its parent. The kinds are not restricted
// here beyond those CreateChildFromXML knows, so nodes can nest.
void ReadOperands(CPlcLD2Object& node, LD2ObjectList& operands, const CXMLElement& element) {
  node.id = element.getAttribute(L"id");
  for (const CXMLElement& child : ElementChildren(element))
    operands.AddTail(CPlcLD2Object::CreateChildFromXML(child, &node));
}

// The operands are direct children of the node's element, with no list element between, which is
// what ReadOperands expects.
CXMLElement WriteOperands(const CPlcLD2Object& node, const LD2ObjectList& operands, CXMLElement& parent,
                          const wchar_t* elementName) {
  CXMLElement element = parent.appendChild(elementName);
  element.setAttribute(L"id", node.id);
  WriteObjects(operands, element);
  return element;
}

}  // namespace

CPlcLD2And::CPlcLD2And() { objType = LD2_AND; }
CPlcLD2And::~CPlcLD2And() = default;
void CPlcLD2And::XMLDeserialize(const CXMLElement& element) { ReadOperands(*this, operands, element); }
CXMLElement CPlcLD2And::XMLSerialize(CXMLElement& parentElement) {
  return WriteOperands(*this, operands, parentElement, L"and");
}

CPlcLD2Or::CPlcLD2Or() { objType = LD2_OR; }
CPlcLD2Or::~CPlcLD2Or() = default;
void CPlcLD2Or::XMLDeserialize(const CXMLElement& element) { ReadOperands(*this, operands, element); }
CXMLElement CPlcLD2Or::XMLSerialize(CXMLElement& parentElement) {
  return WriteOperands(*this, operands, parentElement, L"or");
}

// ---------------------------------------------------------------------------
// CPlcLD2ExeObject

thread_local bool CPlcLD2ExeObject::s_isVarIOByRefOption = false;

CPlcLD2ExeObject::~CPlcLD2ExeObject() = default;

// The name and both pin lists are changed; what hangs on the pins follows through their own
// MakeUpper.
void CPlcLD2ExeObject::MakeUpper() {
  name.MakeUpper();
  MakeUpperList(inputs);
  MakeUpperList(outputs);
}

// Searches below the box, through the pins into the objects connected to them, and does not test
// the box itself.
bool CPlcLD2ExeObject::SearchChildRecursive(const CPlcLD2Object* obj) {
  return SearchInList(inputs, obj) || SearchInList(outputs, obj);
}

void CPlcLD2ExeObject::GetChildrenRecursive(std::vector<CPlcLD2Object*>& out) {
  CollectFromList(inputs, out);
  CollectFromList(outputs, out);
}

// GetXMLElemName supplies the element name, so the derived boxes share this body. The element is
// returned so that a caller can add further attributes, as CPlcLD2Block does.
CXMLElement CPlcLD2ExeObject::WriteBox(CXMLElement& parentElement) {
  CXMLElement element = parentElement.appendChild(GetXMLElemName());
  element.setAttribute(L"name", name);
  element.setAttribute(L"id", id);
  CXMLElement inputsElement = element.appendChild(L"inputs");
  WriteObjects(inputs, inputsElement);
  CXMLElement outputsElement = element.appendChild(L"outputs");
  WriteObjects(outputs, outputsElement);
  return element;
}

CXMLElement CPlcLD2ExeObject::XMLSerialize(CXMLElement& parentElement) { return WriteBox(parentElement); }

void CPlcLD2ExeObject::XMLDeserialize(const CXMLElement& element) {
  name = element.getAttribute(L"name");
  id = element.getAttribute(L"id");
  // Below "inputs" and "outputs" only pins are read.
  const auto readPin = [this](const CXMLElement& child, int direction) {
    const CString childName = child.GetNodeName();
    if (childName != L"pin") throw new CLD2Exception(CLD2Exception::LD2EXC_INVALID_CHILD, childName.GetString());
    // The cast holds because the name was checked just before and "pin" creates a CPlcLD2Pin.
    CPlcLD2Pin* pin = AsPin(CreateChildFromXML(child, this));
    // Pins store no direction in the XML; the list they stand in tells it, 2 for inputs and 1 for
    // outputs.
    pin->direction = direction;
    return pin;
  };
  for (const CXMLElement& child : element.selectNodes(L"inputs/*")) inputs.AddTail(readPin(child, 2));
  const CString resultName = ResultPinName();
  bool hasResult = false;
  for (const CXMLElement& child : element.selectNodes(L"outputs/*")) {
    CPlcLD2Pin* pin = readPin(child, 1);
    outputs.AddTail(pin);
    // Compared without regard to case, and through GetName, so a "$" suffix does not matter.
    if (pin->GetName().CompareNoCase(resultName) == 0) hasResult = true;
  }
  // A box without an output named like its result is taken as one that returns nothing.
  isVoid = !hasResult;
  // Last, because it reads the names and in-out marks of the finished pins.
  CalcAndLoadSignature();
}

// Reduces the parameter names to one number by feeding each hash into the next, so the order of
// the pins counts. Types are left out, and so are EN and ENO: adding or removing the enable pins
// keeps the signature.
void CPlcLD2ExeObject::CalcAndLoadSignature() {
  const auto isEnable = [](const CString& pinId) { return pinId == L"EN" || pinId == L"ENO"; };
  std::uint32_t h = Hash(L"input", 0);
  for (CPlcLD2Object* obj : inputs) {
    const CPlcLD2Pin* pin = AsPin(obj);
    if (!pin->inOut && !isEnable(pin->id)) h = Hash(pin->GetName().GetString(), h);
  }
  // The words between the groups keep apart boxes whose names are the same but move from, say,
  // inputs to outputs.
  h = Hash(L"output", h);
  for (CPlcLD2Object* obj : outputs) {
    const CPlcLD2Pin* pin = AsPin(obj);
    if (!pin->inOut && !isEnable(pin->id)) h = Hash(pin->GetName().GetString(), h);
  }
  h = Hash(L"inout", h);
  // In-out pins exist on both sides under one name, so walking the inputs covers them once.
  for (CPlcLD2Object* obj : inputs) {
    const CPlcLD2Pin* pin = AsPin(obj);
    if (pin->inOut) h = Hash(pin->GetName().GetString(), h);
  }
  signature = h;
}

// Tells whether in-out pins are passed by reference. Such a pin cannot take or give up the logic
// connection when enable pins come and go.
bool CPlcLD2ExeObject::HasVarIOByReference() const {
  switch (objType) {
    // Blocks depend on an option that is kept per thread, so it must be set on the thread that
    // builds or edits the box.
    case FBD_BLOCK: return s_isVarIOByRefOption;
    case FBD_FUNCTION:
    case FBD_METHOD: return true;
    default: return false;
  }
}

CPlcLD2Pin* CPlcLD2ExeObject::EnoPin() const {
  // Only a first output named "ENO" is the enable output: a box that lost it
  // keeps its first ordinary output.
  CPlcLD2Object* first = outputs.GetHead();
  return first != nullptr && first->id == L"ENO" ? AsPin(first) : nullptr;
}

// Looks at the head of the inputs alone. EN therefore has to stay in first place, and an "EN"
// further down counts as an ordinary pin.
bool CPlcLD2ExeObject::HasEnablePins() const {
  const CPlcLD2Object* first = inputs.GetHead();
  return first != nullptr && first->id == L"EN";
}

// The list owns the new pin. It is returned so that the caller can set further marks such as inOut
// or outputLine.
CPlcLD2Pin* CPlcLD2ExeObject::AppendPin(LD2ObjectList& list, const CPlcVar& var, int direction) {
  auto* pin = new CPlcLD2Pin(&var);
  pin->direction = direction;
  pin->parent = this;
  list.AddTail(pin);
  return pin;
}

// For pins without a variable behind them, such as operator operands and the halves of an in-out
// pair.
CPlcLD2Pin* CPlcLD2ExeObject::AppendPin(LD2ObjectList& list, const CString& pinName, TYVAR type, int direction) {
  auto* pin = new CPlcLD2Pin();
  pin->id = pinName;
  pin->dataType = type;
  pin->direction = direction;
  pin->parent = this;
  list.AddTail(pin);
  return pin;
}

// Expects a box without enable pins, since it does not look for existing ones. Both go to the head
// of their lists, where HasEnablePins and EnoPin look for them.
void CPlcLD2ExeObject::InsertEnablePins() {
  auto* en = new CPlcLD2Pin();
  en->id = L"EN";
  en->dataType = TYVAR_BOOL;
  en->direction = 2;
  en->parent = this;
  inputs.AddHead(en);
  // ENO takes over the outgoing line, so the outputs marked while the pins were built have to lose
  // it.
  for (CPlcLD2Object* obj : outputs) AsPin(obj)->outputLine = false;
  auto* eno = new CPlcLD2Pin();
  eno->id = L"ENO";
  eno->dataType = TYVAR_BOOL;
  eno->direction = 1;
  eno->outputLine = true;
  eno->parent = this;
  outputs.AddHead(eno);
}

// Makes two pins for one parameter: "X$in" among the inputs and "X$out" among the outputs. GetName
// gives "X" for both, and reading the XML recognises the pair by these suffixes.
void CPlcLD2ExeObject::MakeInOutPins(const CPlcObjList& inOuts) {
  for (const CPlcObject* obj : inOuts) {
    const CPlcVar* var = CPlcObject::GetAsVar(obj);
    if (var == nullptr) {
      ProgramError(kErrorSource, 1968, L"in-out parameter that is not a variable");
      // Ends the whole run, so the pairs made before stay and later parameters get none.
      return;
    }
    const CString paramName = var->GetName().Get();
    const TYVAR type = var->GetType().GetType();
    AppendPin(inputs, paramName + L"$in", type, 2)->inOut = true;
    AppendPin(outputs, paramName + L"$out", type, 1)->inOut = true;
  }
}

// Builds the pins of functions and methods: the result, then inputs, then outputs, with the in-out
// pairs before or after them. The order matters, because layout and signature both follow it.
void CPlcLD2ExeObject::BuildFunctionPins(const CPlcFunction& function, bool withEnEno, bool inOutPinsLast) {
  bool boolInput = false;
  bool boolOutput = false;
  if (!inOutPinsLast) MakeInOutPins(function.GetInOutVars());
  isVoid = function.IsVoid();
  if (!isVoid) {
    CPlcLD2Pin* result = AppendPin(outputs, function.GetResultVar(), 1);
    // The result is the one output that can carry the line here; further BOOL outputs do not count
    // towards boolOutput.
    if (result->IsBool()) {
      result->outputLine = true;
      boolOutput = true;
    }
  }
  for (const CPlcObject* obj : function.GetInputVars()) {
    const CPlcVar* var = CPlcObject::GetAsVar(obj);
    if (var == nullptr) {
      ProgramError(kErrorSource, __LINE__, L"input parameter that is not a variable");
      continue;
    }
    if (AppendPin(inputs, *var, 2)->IsBool()) boolInput = true;
  }
  for (const CPlcObject* obj : function.GetOutputVars()) {
    const CPlcVar* var = CPlcObject::GetAsVar(obj);
    if (var == nullptr) {
      ProgramError(kErrorSource, __LINE__, L"output parameter that is not a variable");
      continue;
    }
    // Hidden outputs get no pin.
    if (!var->IsHidden()) AppendPin(outputs, *var, 1);
  }
  if (inOutPinsLast) MakeInOutPins(function.GetInOutVars());
  // Logic must be able to enter and leave the box. A function with an INT input and a BOOL result
  // has no BOOL input to enter by, so it gets EN and ENO even if they were not asked for.
  if (!(boolInput && boolOutput) || withEnEno) InsertEnablePins();
}

// Adds EN and ENO to an existing box and moves the logic to them: the object on the first
// connected BOOL input goes to EN and the first outgoing line to ENO. False means the box had them
// already and is unchanged.
bool CPlcLD2ExeObject::AddEnablePins() {
  if (HasEnablePins()) return false;
  const bool byRef = HasVarIOByReference();
  CPlcLD2Object* moved = nullptr;
  for (CPlcLD2Object* obj : inputs) {
    CPlcLD2Pin* pin = AsPin(obj);
    // In-out pins by reference keep what is connected to them, since their parameter needs it.
    if (!pin->IsBool() || !pin->IsConnected() || (pin->inOut && byRef)) continue;
    // Disconnecting hands the object over without deleting it, and it belongs to no pin until EN
    // takes it below.
    moved = pin->DisconnectObj();
    break;
  }
  for (CPlcLD2Object* obj : outputs) {
    CPlcLD2Pin* pin = AsPin(obj);
    if (!pin->IsBool() || !pin->outputLine || (pin->inOut && byRef)) continue;
    pin->outputLine = false;
    break;
  }
  auto* en = new CPlcLD2Pin();
  en->id = L"EN";
  en->dataType = TYVAR_BOOL;
  en->direction = 2;
  en->parent = this;
  inputs.AddHead(en);
  // With nothing to move this passes null and EN stays open.
  en->ConnectObj(moved);
  auto* eno = new CPlcLD2Pin();
  eno->id = L"ENO";
  eno->dataType = TYVAR_BOOL;
  eno->direction = 1;
  eno->outputLine = true;
  eno->parent = this;
  outputs.AddHead(eno);
  return true;
}

// Tests without changing the box whether EN and ENO can go. Logic on EN needs a free BOOL input
// and the line of ENO needs a free BOOL output; the pins found are returned through the pointers,
// which may be null. enTarget can be filled in even though the answer is false because of ENO.
bool CPlcLD2ExeObject::CanRemoveEnablePins(CPlcLD2Pin** enTarget, CPlcLD2Pin** enoTarget) const {
  const CPlcLD2Object* first = inputs.GetHead();
  if (first == nullptr || first->id != L"EN") return false;
  const bool byRef = HasVarIOByReference();
  const CPlcLD2Pin* en = static_cast<const CPlcLD2Pin*>(first);
  const auto findFree = [byRef](const LD2ObjectList& pins, const wchar_t* enableName) -> CPlcLD2Pin* {
    for (CPlcLD2Object* obj : pins) {
      CPlcLD2Pin* pin = AsPin(obj);
      // Free means BOOL, not connected, without the outgoing line and not an in-out by reference.
      if (pin->id == enableName || !pin->IsBool() || pin->connected != nullptr || pin->outputLine ||
          (pin->inOut && byRef))
        continue;
      return pin;
    }
    return nullptr;
  };
  bool enFine = true;
  // A constant, variable or expression on EN needs no new place, so it does not stand in the way.
  if (en->connected != nullptr && !IsValueObject(en->connected)) {
    CPlcLD2Pin* target = findFree(inputs, L"EN");
    enFine = target != nullptr;
    if (target != nullptr && enTarget != nullptr) *enTarget = target;
  }
  const CPlcLD2Pin* eno = EnoPin();
  // ENO may be missing or carry no line; then the input side alone decides.
  if (eno == nullptr || !eno->outputLine) return enFine;
  CPlcLD2Pin* target = findFree(outputs, L"ENO");
  if (target == nullptr) return false;
  if (enoTarget != nullptr) *enoTarget = target;
  return enFine;
}

// Undoes AddEnablePins, though the connections go to the first free BOOL pins, which need not be
// the ones they came from. On false the box is unchanged.
bool CPlcLD2ExeObject::RemoveEnablePins() {
  CPlcLD2Pin* enTarget = nullptr;
  CPlcLD2Pin* enoTarget = nullptr;
  if (!CanRemoveEnablePins(&enTarget, &enoTarget)) return false;
  CPlcLD2Pin* en = AsPin(inputs.GetHead());
  CPlcLD2Pin* eno = EnoPin();
  // The same conditions as in CanRemoveEnablePins; they decide what has to be moved before the
  // pins are deleted.
  const bool moveTree = en->connected != nullptr && !IsValueObject(en->connected);
  const bool moveLine = eno != nullptr && eno->outputLine;
  if ((moveTree && enTarget == nullptr) || (moveLine && enoTarget == nullptr)) {
    ProgramError(kErrorSource, __LINE__, L"no pin to take over an enable connection");
    return false;
  }
  // Remove does not delete, so the pin stays usable until its object has been moved.
  inputs.Remove(en);
  // The object has to leave EN before EN is deleted, or the pin's destructor could take it along.
  if (moveTree) enTarget->ConnectObj(en->DisconnectObj());
  delete en;
  if (eno != nullptr) {
    outputs.Remove(eno);
    if (moveLine) enoTarget->outputLine = true;
    delete eno;
  }
  return true;
}

bool CPlcLD2ExeObject::AddInputPin() {
  int n = inputs.GetCount();
  // The limit of 32 is tested before EN is subtracted, so a box with EN can have one ordinary pin
  // fewer.
  if (n >= 32) return false;
  // EN must not count in the pin's number. A MUX with EN and three other pins has n = 3 and gets
  // "I2"; another box with two inputs and no EN gets "#I2".
  if (HasEnablePins()) --n;
  CString pinName;
  if (name == L"MUX")
    pinName.Format(L"I%d", n - 1);
  else
    pinName.Format(L"#I%d", n);
  // The type is left undefined, as the new pin has no declared parameter to take it from.
  AppendPin(inputs, pinName, TYVAR_UNDEF, 2);
  return true;
}

// Removes the last input, but keeps at least three for a MUX and two for other boxes, EN not
// counted. False means the minimum is reached.
bool CPlcLD2ExeObject::DeleteInputPin() {
  int m = inputs.GetCount();
  if (HasEnablePins()) --m;
  if (m <= (name == L"MUX" ? 3 : 2)) return false;
  delete inputs.RemoveTail();
  return true;
}

// Walks from the head, so EN is looked at before the ordinary inputs. Null when no input is BOOL.
CPlcLD2Pin* CPlcLD2ExeObject::GetFirstBoolInputPin() const {
  for (CPlcLD2Object* obj : inputs)
    if (AsPin(obj)->IsBool()) return AsPin(obj);
  return nullptr;
}

// Tells the layout how in-out pins lie among the others. EN, A$in, B is INOUTPINS_FIRST, as an
// enable pin does not count as ordinary; B, A$in is INOUTPINS_MIXED. One side being mixed is
// enough.
InOutPinsPos CPlcLD2ExeObject::GetInOutPinsPos() const {
  bool inOutSeen = false;
  const auto walk = [&inOutSeen](const LD2ObjectList& pins, const wchar_t* enableName) {
    bool ordinarySeen = false;
    for (CPlcLD2Object* obj : pins) {
      const CPlcLD2Pin* pin = AsPin(obj);
      if (pin->inOut) {
        inOutSeen = true;
        // An in-out pin after an ordinary one settles the answer, so the walk ends.
        if (ordinarySeen) return true;
      } else if (pin->GetName() != enableName) {
        ordinarySeen = true;
      }
    }
    return false;
  };
  if (walk(inputs, L"EN") || walk(outputs, L"ENO")) return INOUTPINS_MIXED;
  return inOutSeen ? INOUTPINS_FIRST : INOUTPINS_NONE;
}

// ---------------------------------------------------------------------------
// CPlcLD2Block

CPlcLD2Block::CPlcLD2Block(bool isProgram) : isProgram(isProgram) { objType = FBD_BLOCK; }

// Builds the pins of a block from its parameter lists, which may be null. A program gets no
// parameter pins and so ends up with EN and ENO alone. The first BOOL output in pin order receives
// the outgoing line, so inOutPinsLast also influences which one that is.
CPlcLD2Block::CPlcLD2Block(const CPlcObject* unit, bool withEnEno, const CPlcObjList* inputVars,
                           const CPlcObjList* outputVars, const CPlcObjList* inOutVars, bool inOutPinsLast,
                           bool program)
    : isProgram(program) {
  // Must be set before the in-out pins are made, because HasVarIOByReference decides by objType.
  objType = FBD_BLOCK;
  if (unit != nullptr) name = unit->GetName().Get();
  bool boolInput = false;
  bool boolOutput = false;
  const auto eachVar = [](const CPlcObjList* list, auto&& action) {
    if (list == nullptr) return;
    for (const CPlcObject* obj : *list) {
      const CPlcVar* var = CPlcObject::GetAsVar(obj);
      if (var == nullptr) {
        ProgramError(kErrorSource, __LINE__, L"block parameter that is not a variable");
        continue;
      }
      // Hidden parameters are skipped in all three lists.
      if (!var->IsHidden()) action(*var);
    }
  };
  const auto makeInOuts = [&] {
    const bool byRef = HasVarIOByReference();
    eachVar(inOutVars, [&](const CPlcVar& var) {
      const CString paramName = var.GetName().Get();
      const TYVAR type = var.GetType().GetType();
      CPlcLD2Pin* in = AppendPin(inputs, paramName + L"$in", type, 2);
      CPlcLD2Pin* out = AppendPin(outputs, paramName + L"$out", type, 1);
      in->inOut = out->inOut = true;
      // Other in-outs cannot carry logic, so they do not spare the block its enable pins.
      if (byRef || type != TYVAR_BOOL) return;
      boolInput = true;
      // One outgoing line per box: later BOOL outputs find boolOutput set.
      if (!boolOutput) {
        out->outputLine = true;
        boolOutput = true;
      }
    });
  };
  if (!isProgram) {
    if (!inOutPinsLast) makeInOuts();
    eachVar(inputVars, [&](const CPlcVar& var) {
      if (AppendPin(inputs, var, 2)->IsBool()) boolInput = true;
    });
    eachVar(outputVars, [&](const CPlcVar& var) {
      CPlcLD2Pin* pin = AppendPin(outputs, var, 1);
      if (pin->IsBool() && !boolOutput) {
        pin->outputLine = true;
        boolOutput = true;
      }
    });
    if (inOutPinsLast) makeInOuts();
  }
  // InsertEnablePins also takes back the line given to an output above, when the enable pins were
  // asked for.
  if (!(boolInput && boolOutput) || withEnEno) InsertEnablePins();
}

CPlcLD2Block::~CPlcLD2Block() = default;

void CPlcLD2Block::MakeUpper() {
  CPlcLD2ExeObject::MakeUpper();
  instance.MakeUpper();
}

void CPlcLD2Block::SetComment(const wchar_t* text) { SetCommentOf(*this, text); }

CXMLElement CPlcLD2Block::XMLSerialize(CXMLElement& parentElement) {
  CXMLElement element = WriteBox(parentElement);
  // The element is complete with its pins by now; attributes can still be added to it.
  element.setAttribute(L"instance", instance);
  if (hasComment) element.setAttribute(L"comment", comment);
  return element;
}

void CPlcLD2Block::XMLDeserialize(const CXMLElement& element) {
  // The base reads name, id and pins and computes the signature, which does not depend on the
  // instance or comment read after it.
  CPlcLD2ExeObject::XMLDeserialize(element);
  instance = element.getAttribute(L"instance");
  comment = element.getAttribute(L"comment");
  hasComment = !comment.IsEmpty();
}

// ---------------------------------------------------------------------------
// CPlcLD2Method

CPlcLD2Method::CPlcLD2Method() : CPlcLD2Block(false) { objType = FBD_METHOD; }

// The base constructor marks the object as a block, so objType has to be set again before the pins
// are built. The name becomes the owner's and the method's joined by a dot; without a method the
// box stays without name and pins.
CPlcLD2Method::CPlcLD2Method(const CPlcMethod* method, const CPlcObject* owner, bool withEnEno, bool inOutPinsLast)
    : CPlcLD2Block(false) {
  objType = FBD_METHOD;
  if (method == nullptr) {
    ProgramError(kErrorSource, __LINE__, L"method box without a method");
    return;
  }
  if (owner != nullptr) name = owner->GetName().Get();
  name += L".";
  name += method->GetName().Get();
  BuildFunctionPins(*method, withEnEno, inOutPinsLast);
}

CPlcLD2Method::~CPlcLD2Method() = default;

CString CPlcLD2Method::ResultPinName() const {
  // The result bears the method's own name, the part after the owner's.
  const int dot = name.ReverseFind(L'.');
  // "Motor.Start" gives "Start", the output name XMLDeserialize looks for to tell whether the
  // method returns a value.
  return dot < 0 ? name : name.Mid(dot + 1);
}

// Replaces the owner's type name by the instance: name "Motor.Start" with instance "M1" gives
// "M1.Start". A name without a dot is reported and gives an empty text.
CString CPlcLD2Method::GetFullMethodName() const {
  const int dot = name.Find(L'.');
  if (dot < 0) {
    ProgramError(kErrorSource, 2022, L"method box name without the owner's");
    return CString();
  }
  return instance + name.Mid(dot);
}

// ---------------------------------------------------------------------------
// CPlcLD2Function

CPlcLD2Function::CPlcLD2Function() { objType = FBD_FUNCTION; }

CPlcLD2Function::CPlcLD2Function(const CPlcFunction* function, bool withEnEno, bool inOutPinsLast) {
  objType = FBD_FUNCTION;
  if (function == nullptr) {
    ProgramError(kErrorSource, __LINE__, L"function box without a function");
    // Leaves a box without name and pins.
    return;
  }
  name = function->GetName().Get();
  BuildFunctionPins(*function, withEnEno, inOutPinsLast);
}

CPlcLD2Function::~CPlcLD2Function() = default;

// ---------------------------------------------------------------------------
// CPlcLD2Operator

CPlcLD2Operator::CPlcLD2Operator() { objType = FBD_OPERATOR; }

// Pins of an operator have numbers for names: inputs "0" and "1", then the output "2". With a
// single operand the output is "1".
CPlcLD2Operator::CPlcLD2Operator(const CPlcOperator* op, bool withEnEno) {
  objType = FBD_OPERATOR;
  if (op == nullptr) {
    ProgramError(kErrorSource, __LINE__, L"operator box without an operator");
    return;
  }
  name = op->GetName().Get();
  bool boolInput = false;
  bool boolOutput = false;
  for (int i = 0; i < op->GetNumOprGraphic(); ++i) {
    // Ends the constructor at a third operand, leaving the two inputs made so far and neither
    // output nor enable pins.
    if (i == 2) {
      ProgramError(kErrorSource, 2191, L"operator with more than two graphical operands");
      return;
    }
    CString pinName;
    pinName.Format(L"%d", i);
    if (AppendPin(inputs, pinName, op->GetInpType(i), 2)->IsBool()) boolInput = true;
  }
  CString outName;
  // Takes the number from the inputs present, so it has to come before InsertEnablePins puts EN
  // among them.
  outName.Format(L"%d", inputs.GetCount());
  CPlcLD2Pin* out = AppendPin(outputs, outName, op->GetOutType(), 1);
  if (out->IsBool()) {
    out->outputLine = true;
    boolOutput = true;
  }
  // A comparison of two INT operands has a BOOL output but no BOOL input, so it gets the enable
  // pins.
  if (!(boolInput && boolOutput) || withEnEno) InsertEnablePins();
}

CPlcLD2Operator::~CPlcLD2Operator() = default;

// ---------------------------------------------------------------------------
// CPlcLD2Pin

CPlcLD2Pin::CPlcLD2Pin() { objType = FBD_PIN; }

// Takes name and type from the variable and keeps no pointer to it. Null leaves a pin without a
// name.
CPlcLD2Pin::CPlcLD2Pin(const CPlcVar* var) {
  objType = FBD_PIN;
  if (var == nullptr) return;
  id = var->GetName().Get();
  dataType = var->GetType().GetType();
}

// Copies the pointer to the connected object, not the object, and leaves that object's parent as
// it is. OwnsConnected, not the mere pointer, decides which pin deletes it.
CPlcLD2Pin& CPlcLD2Pin::operator=(const CPlcLD2Pin& other) {
  if (this == &other) return *this;
  // Has to run before the members are overwritten, and spares an object that both pins point to.
  if (OwnsConnected() && connected != other.connected) delete connected;
  CPlcLD2Object::operator=(other);
  connected = other.connected;
  outputLine = other.outputLine;
  dataType = other.dataType;
  inOut = other.inOut;
  direction = other.direction;
  neg = other.neg;
  return *this;
}

CPlcLD2Pin::~CPlcLD2Pin() {
  // An object that is connected but not owned survives the pin.
  if (OwnsConnected()) delete connected;
}

// The parameter name without the in-out mark: "X$in" and "X$out" both give "X". Use id where the
// two halves must be told apart.
CString CPlcLD2Pin::GetName() const { return UpToDollar(id); }

// The pin takes over obj and drops what it held before. An object still attached elsewhere must be
// released there first, since this sets the new parent without telling the old holder.
void CPlcLD2Pin::ConnectObj(CPlcLD2Object* obj) {
  // Connecting the same object again must stop here, or it would be deleted and then stored.
  if (obj == connected) return;
  if (OwnsConnected()) delete connected;
  connected = obj;
  if (obj != nullptr) obj->parent = this;
}

// Releases the object without deleting it; the caller owns it and gets null from an open pin.
CPlcLD2Object* CPlcLD2Pin::DisconnectObj() {
  CPlcLD2Object* obj = connected;
  connected = nullptr;
  if (obj != nullptr) obj->parent = nullptr;
  return obj;
}

void CPlcLD2Pin::MakeUpper() {
  // The parameter name; the "$in" and "$out" that mark an in-out pair stay
  // as they are, so that an upper-cased body still reads back the same.
  const int dollar = id.Find(L'$');
  if (dollar < 0) {
    id.MakeUpper();
  } else {
    // "speed$in" becomes "SPEED$in"; with "$IN" the test for in-out pins in XMLDeserialize would
    // fail.
    CString head = id.Left(dollar);
    id = head.MakeUpper() + id.Mid(dollar);
  }
  if (connected != nullptr) connected->MakeUpper();
}

bool CPlcLD2Pin::SearchChildRecursive(const CPlcLD2Object* obj) {
  if (connected == nullptr) return false;
  return connected == obj || connected->SearchChildRecursive(obj);
}

// Adds the connected object before its descendants; the pin itself is added by its holder.
void CPlcLD2Pin::GetChildrenRecursive(std::vector<CPlcLD2Object*>& out) {
  if (connected == nullptr) return;
  out.push_back(connected);
  connected->GetChildrenRecursive(out);
}

CXMLElement CPlcLD2Pin::XMLSerialize(CXMLElement& parentElement) {
  CXMLElement element = parentElement.appendChild(L"pin");
  element.setAttribute(L"name", id);
  element.setAttribute(L"neg", neg);
  element.setAttribute(L"type", CPlcType::GetTypeName(dataType));
  // The line takes precedence: a pin marked with outputLine does not write an object connected to
  // it.
  if (outputLine)
    element.appendChild(L"outputLine");
  else if (connected != nullptr)
    connected->XMLSerialize(element);
  return element;
}

void CPlcLD2Pin::XMLDeserialize(const CXMLElement& element) {
  id = element.getAttribute(L"name");
  neg = ReadBool(element, L"neg");
  dataType = CPlcType::GetTypeFromName(element.getAttribute(L"type"));
  // The in-out mark is not an attribute of its own but is derived from the end of the name.
  inOut = id.Right(3) == L"$in" || id.Right(4) == L"$out";
  for (const CXMLElement& child : ElementChildren(element)) {
    if (child.GetNodeName() == L"outputLine") {
      outputLine = true;
      continue;
    }
    // Of several objects the last one stays.
    ConnectObj(CreateChildFromXML(child, this));
  }
}

// ---------------------------------------------------------------------------
// Leaves

CPlcLD2Const::CPlcLD2Const() { objType = FBD_CONST; }
CPlcLD2Const::~CPlcLD2Const() = default;

void CPlcLD2Const::MakeUpper() {
  // A quote marks a text constant, whose case is part of its value; "t#5s" can become "T#5S",
  // 'abc' stays.
  if (name.FindOneOf(L"'\"") < 0) name.MakeUpper();
}

CXMLElement CPlcLD2Const::XMLSerialize(CXMLElement& parentElement) {
  CXMLElement element = parentElement.appendChild(L"const");
  element.setAttribute(L"name", name);
  element.setAttribute(L"id", id);
  return element;
}

void CPlcLD2Const::XMLDeserialize(const CXMLElement& element) {
  id = element.getAttribute(L"id");
  name = element.getAttribute(L"name");
}

CPlcLD2Variable::CPlcLD2Variable() { objType = FBD_VARIABLE; }
CPlcLD2Variable::~CPlcLD2Variable() = default;
void CPlcLD2Variable::MakeUpper() { name.MakeUpper(); }
void CPlcLD2Variable::SetComment(const wchar_t* text) { SetCommentOf(*this, text); }

CXMLElement CPlcLD2Variable::XMLSerialize(CXMLElement& parentElement) {
  CXMLElement element = parentElement.appendChild(L"var");
  element.setAttribute(L"name", name);
  element.setAttribute(L"id", id);
  // As with contacts, a comment taken from the host for display is not written.
  if (hasComment) element.setAttribute(L"comment", comment);
  return element;
}

void CPlcLD2Variable::XMLDeserialize(const CXMLElement& element) {
  name = element.getAttribute(L"name");
  id = element.getAttribute(L"id");
  comment = element.getAttribute(L"comment");
  hasComment = !comment.IsEmpty();
}

CPlcLD2Return::CPlcLD2Return() { objType = FBD_RETURN; }
CPlcLD2Return::~CPlcLD2Return() = default;

CXMLElement CPlcLD2Return::XMLSerialize(CXMLElement& parentElement) {
  CXMLElement element = parentElement.appendChild(L"return");
  element.setAttribute(L"id", id);
  // A return has no name; the negation is its one property besides the id.
  element.setAttribute(L"neg", neg);
  return element;
}

void CPlcLD2Return::XMLDeserialize(const CXMLElement& element) {
  id = element.getAttribute(L"id");
  neg = ReadBool(element, L"neg");
}

CPlcLD2Jump::CPlcLD2Jump() { objType = FBD_JUMP; }
CPlcLD2Jump::~CPlcLD2Jump() = default;
void CPlcLD2Jump::MakeUpper() { name.MakeUpper(); }

CXMLElement CPlcLD2Jump::XMLSerialize(CXMLElement& parentElement) {
  CXMLElement element = parentElement.appendChild(L"jump");
  element.setAttribute(L"name", name);
  element.setAttribute(L"id", id);
  element.setAttribute(L"neg", neg);
  return element;
}

// The name is read as it stands; whether a label of that name exists is not checked here.
void CPlcLD2Jump::XMLDeserialize(const CXMLElement& element) {
  id = element.getAttribute(L"id");
  neg = ReadBool(element, L"neg");
  name = element.getAttribute(L"name");
}

CPlcLD2TmpVar::CPlcLD2TmpVar() { objType = LD2_TMPVAR; }
CPlcLD2TmpVar::~CPlcLD2TmpVar() = default;

// The direction is left out, as the place in the assignment determines it on reading.
CXMLElement CPlcLD2TmpVar::XMLSerialize(CXMLElement& parentElement) {
  CXMLElement element = parentElement.appendChild(L"tmpVar");
  element.setAttribute(L"id", id);
  return element;
}

// The id is the whole link to the branches, which repeat it in fromTmpVar, so changing it here
// alone would cut them off.
void CPlcLD2TmpVar::XMLDeserialize(const CXMLElement& element) { id = element.getAttribute(L"id"); }

CPlcLD2Expression::CPlcLD2Expression() { objType = FBD_EXPRESSION; }
CPlcLD2Expression::~CPlcLD2Expression() = default;

// Expression "17" in network "3" gives "$EXPR3$17". Outside a network GetUniqueID reports and the
// prefix is all that remains.
CString CPlcLD2Expression::GetResultName() const { return L"$EXPR" + GetUniqueID(); }

CXMLElement CPlcLD2Expression::XMLSerialize(CXMLElement& parentElement) {
  CXMLElement element = parentElement.appendChild(L"expression");
  element.setAttribute(L"name", name);
  element.setAttribute(L"id", id);
  return element;
}

void CPlcLD2Expression::XMLDeserialize(const CXMLElement& element) {
  id = element.getAttribute(L"id");
  name = element.getAttribute(L"name");
}

// ---------------------------------------------------------------------------
// CPlcLD2Code

CPlcLD2Code::~CPlcLD2Code() = default;

void CPlcLD2Code::MakeUpper() {
  for (CPlcLD2Object* network : networks)
    if (network != nullptr) network->MakeUpper();
}

// Writes the networks below a root with the version number that XMLDeserialize checks.
CString CPlcLD2Code::XMLSerialize() {
  CXMLDocument document;
  CXMLElement root = document.appendChild(L"LD2");
  root.setAttribute(L"version", 1);
  WriteObjects(networks, root);
  return root.GetXML(false);
}

// Appends the networks read to those already held, so a caller wanting a fresh body has to empty
// the list first. False means null or text that is not XML; a CLD2Exception from a child passes
// through to the caller.
bool CPlcLD2Code::XMLDeserialize(const wchar_t* text) {
  CXMLDocument document;
  if (text == nullptr || !document.loadXML(text)) return false;
  const CXMLElement root = document.getDocumentElement();
  // A missing version reads as 0 and passes silently. A newer one gives a warning, after which
  // reading goes on.
  if (ReadInt(root, L"version") > 1)
    ShowMessageBox(
        L"WARNING: this LD schema has been saved with a newer version of the IDE.\n\nYou may expect some errors.",
        nullptr, MB_ICONEXCLAMATION | MB_OK);
  for (const CXMLElement& child : root.selectNodes(L"network")) {
    // A network stopped by an exception is destroyed; the ones before stay.
    auto network = std::make_unique<CPlcLD2Network>();
    network->XMLDeserialize(child);
    // A network has the code as its holder through this member, not through parent, so walks up
    // the parents end at the network.
    network->code = this;
    networks.AddTail(network.release());
  }
  return true;
}

// ---------------------------------------------------------------------------
// Editing

void CPlcLD2Code::RenumerateNetworks() {
  int number = 1;
  for (CPlcLD2Object* network : networks) {
    if (network == nullptr) continue;
    // Ids follow the list from "1" on. GetUniqueID contains the network id, so names formed from
    // it earlier no longer match after renumbering.
    network->id.Format(L"%i", number++);
  }
}

// Returns the current number and moves on: with nextID 7 the result is "7" and 8 is kept for the
// next call.
CString CPlcLD2Network::GetNextID() {
  CString text;
  text.Format(L"%u", static_cast<unsigned>(nextID));
  ++nextID;
  return text;
}

// Deletes a branch, and its branch point too once no other branch continues from it. True means
// the branch went and no branch point was deleted; false means either that nothing was done, for
// null or a main assignment, or that the branch point went as well.
bool CPlcLD2Network::DeleteBranchedAssignment(CPlcLD2Assignment* assignment) {
  if (assignment == nullptr || assignment->IsMainAssignment()) return false;
  // Looked up first, because the search needs the id and parent of the assignment about to be
  // deleted.
  CPlcLD2TmpVar* branchPoint = assignment->FindTmpVar();
  // A branch point held by the branch itself (a loop of an XML body) goes
  // with it.
  if (branchPoint != nullptr && assignment->SearchChildRecursive(branchPoint)) branchPoint = nullptr;
  bool held = false;
  while (assignments.Remove(assignment)) held = true;
  // Deleted only if this network held it; the loop above takes out repeated entries, so no pointer
  // to it stays in the list.
  if (held) delete assignment;
  if (branchPoint == nullptr) return true;
  // Counts after the removal, so the deleted branch is no longer included.
  if (branchPoint->GetConnectedAssignments() != 0) return true;
  auto* holder = static_cast<CPlcLD2Assignment*>(branchPoint->parent);
  // Out of the list before the delete, or the holder would later delete it a second time.
  holder->outputs.Remove(branchPoint);
  delete branchPoint;
  return false;
}

// Sorts the list so that a main assignment is followed by its branches, depth first in the order
// of its outputs. With M having outputs t1 and t2, B2 from t2, B1 from t1 and B3 from a tmpVar of
// B1, the order M, B2, B1, B3 becomes M, B1, B3, B2.
void CPlcLD2Network::ReorderAssignments() {
  if (assignments.IsEmpty()) return;
  const CPlcLD2Object* first = assignments.GetHead();
  if (first == nullptr || first->objType != LD2_ASSIGNMENT ||
      !static_cast<const CPlcLD2Assignment*>(first)->IsMainAssignment()) {
    // The layout starts from the head of the list, so a list that begins with a branch is reported
    // and left as it is.
    ProgramError(kErrorSource, __LINE__, L"the first assignment of an LD2 network is a branch");
    return;
  }

  std::vector<CPlcLD2Assignment*> pending;
  pending.reserve(static_cast<std::size_t>(assignments.GetCount()));
  for (CPlcLD2Object* obj : assignments) pending.push_back(static_cast<CPlcLD2Assignment*>(obj));
  // The branches hanging off each tmpVar id, in pending order.
  std::unordered_map<std::wstring, std::vector<std::size_t>> branches;
  // Filled completely before the walk; the frames below keep pointers to these vectors, so the map
  // may not change later.
  for (std::size_t i = 0; i < pending.size(); ++i)
    if (pending[i] != nullptr && !pending[i]->IsMainAssignment()) branches[pending[i]->fromTmpVar.str()].push_back(i);

  std::vector<bool> placed(pending.size(), false);
  std::vector<CPlcLD2Assignment*> order;
  order.reserve(pending.size());

  // Depth first without recursion: each frame walks the outputs of one
  // placed assignment and, for a tmpVar, the branches naming it.
  struct Frame {
    CPlcLD2Assignment* assignment;
    LD2ObjectList::const_iterator output;
    const std::vector<std::size_t>* candidates;
    std::size_t next;
  };
  std::vector<Frame> stack;
  // Marks an assignment as placed before its outputs are walked, so a loop of branches comes back
  // to a placed one and ends.
  auto place = [&](std::size_t index) {
    placed[index] = true;
    order.push_back(pending[index]);
    stack.push_back(Frame{pending[index], pending[index]->outputs.begin(), nullptr, 0});
  };
  auto run = [&]() {
    while (!stack.empty()) {
      Frame& frame = stack.back();
      // Candidates of the current tmpVar come before the next output. As place puts a new frame on
      // top, a branch's own branches are finished before its sibling is taken.
      if (frame.candidates != nullptr && frame.next < frame.candidates->size()) {
        const std::size_t index = (*frame.candidates)[frame.next++];
        if (!placed[index]) place(index);  // invalidates frame
        continue;
      }
      frame.candidates = nullptr;
      if (frame.output == frame.assignment->outputs.end()) {
        stack.pop_back();
        continue;
      }
      // The iterator moves on before the branches are visited, so the frame resumes at the
      // following output.
      const CPlcLD2Object* output = *frame.output++;
      if (output == nullptr || output->objType != LD2_TMPVAR) continue;
      const auto found = branches.find(output->id.str());
      if (found != branches.end()) {
        frame.candidates = &found->second;
        frame.next = 0;
      }
    }
  };

  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (pending[i] == nullptr || placed[i] || !pending[i]->IsMainAssignment()) continue;
    place(i);
    run();
  }
  // Branches whose tmpVar was not reached, for example those that form a loop of their own, go to
  // the end in their old order rather than being lost.
  for (std::size_t i = 0; i < pending.size(); ++i)
    if (!placed[i]) order.push_back(pending[i]);

  // RemoveAll and not DeleteAll: the same objects are put back in the next line.
  assignments.RemoveAll();
  for (CPlcLD2Assignment* assignment : order) assignments.AddTail(assignment);
}

// An assignment has one input tree. The former one is taken out without being deleted, so a caller
// has to hold it already if it is still to be used or deleted.
void CPlcLD2Assignment::SetInput(CPlcLD2Object* obj) {
  input.RemoveAll();
  if (obj == nullptr) return;
  input.AddTail(obj);
  obj->parent = this;
}

// Keeps the branch points behind the other outputs: adding a coil to coil, tmpVar gives coil,
// coil, tmpVar. A tmpVar goes to the very end.
void CPlcLD2Assignment::AddOutput(CPlcLD2Object* obj) {
  if (obj == nullptr) return;
  obj->parent = this;
  if (obj->objType == LD2_TMPVAR) {
    outputs.AddTail(obj);
    return;
  }
  int index = 0;
  for (const CPlcLD2Object* output : outputs) {
    if (output != nullptr && output->objType == LD2_TMPVAR) break;
    ++index;
  }
  // Without a tmpVar in the list, index equals the count and InsertBefore appends.
  outputs.InsertBefore(index, obj);
}

// Finds the branch point this assignment continues from, the reverse of GetConnectedAssignments.
// Null for a main assignment, outside a network or when no other assignment has a tmpVar with that
// id; of several the first in list order counts.
CPlcLD2TmpVar* CPlcLD2Assignment::FindTmpVar() const {
  if (fromTmpVar.IsEmpty() || parent == nullptr || parent->objType != FBD_LD_NETWORK) return nullptr;
  for (CPlcLD2Object* other : static_cast<const CPlcLD2Network*>(parent)->assignments) {
    // Its own outputs are left out, so an assignment is not taken as its own origin.
    if (other == this || other == nullptr) continue;
    for (CPlcLD2Object* output : static_cast<const CPlcLD2Assignment*>(other)->outputs)
      if (output != nullptr && output->objType == LD2_TMPVAR && output->id == fromTmpVar)
        return static_cast<CPlcLD2TmpVar*>(output);
  }
  return nullptr;
}

// A main assignment is empty without input and outputs. A branch still counts as empty when its
// input is just the tmpVar it starts from.
bool CPlcLD2Assignment::IsEmpty() const {
  if (IsMainAssignment()) return input.IsEmpty() && outputs.IsEmpty();
  if (!outputs.IsEmpty()) return false;
  const CPlcLD2Object* root = input.GetHead();
  return root == nullptr || root->objType == LD2_TMPVAR;
}

namespace {

// AddOperand of AND and OR: a node of the node's own kind is dissolved into it.
bool AddOperandTo(CPlcLD2Object& node, LD2ObjectList& operands, CPlcLD2Object* obj, int before) {
  // The result tells whether obj itself is now an operand. False after dissolving means obj has
  // been deleted and the caller must not touch it again; for null there was nothing to add.
  if (obj == nullptr) return false;
  // A negative position means the end.
  const int at = before < 0 ? operands.GetCount() : before;
  if (obj->objType != node.objType) {
    operands.InsertBefore(at, obj);
    obj->parent = &node;
    return true;
  }
  LD2ObjectList& inner = node.objType == LD2_AND ? static_cast<CPlcLD2And*>(obj)->operands
                                                 : static_cast<CPlcLD2Or*>(obj)->operands;
  // Adding AND(B, C) at position 1 to AND(A, D) gives A, B, C, D; the rising index keeps the inner
  // order.
  int index = at;
  for (CPlcLD2Object* operand : inner) {
    if (operand == nullptr) continue;
    operands.InsertBefore(index++, operand);
    operand->parent = &node;
  }
  // Emptied first, because deleting obj would otherwise delete the operands just moved.
  inner.RemoveAll();
  delete obj;
  return false;
}

}  // namespace

bool CPlcLD2And::AddOperand(CPlcLD2Object* obj, int before) { return AddOperandTo(*this, operands, obj, before); }

bool CPlcLD2Or::AddOperand(CPlcLD2Object* obj, int before) { return AddOperandTo(*this, operands, obj, before); }

// Counts the assignments of the network that continue from this tmpVar. It needs the chain from
// tmpVar to assignment to network and gives 0 if a link is missing. Matches are appended to out,
// which is not cleared, and out may be null when the number is enough.
int CPlcLD2TmpVar::GetConnectedAssignments(std::vector<CPlcLD2Assignment*>* out) const {
  if (parent == nullptr || parent->parent == nullptr || parent->parent->objType != FBD_LD_NETWORK) return 0;
  int count = 0;
  for (CPlcLD2Object* obj : static_cast<const CPlcLD2Network*>(parent->parent)->assignments) {
    if (obj == nullptr || obj->objType != LD2_ASSIGNMENT) continue;
    auto* assignment = static_cast<CPlcLD2Assignment*>(obj);
    // An empty fromTmpVar is skipped explicitly, or a tmpVar without an id would match assignments
    // that are no branches.
    if (assignment->fromTmpVar.IsEmpty() || assignment->fromTmpVar != id) continue;
    ++count;
    if (out != nullptr) out->push_back(assignment);
  }
  return count;
}
