/*
 * Reads the elements of a PLCopen ladder network into nodes and turns the reduced nodes into LD2
 * objects. The constructors keep wires as localIds, with 0 for the left rail, and PLCopenLookup
 * resolves them through the node map. The reduction joins nodes in AND and OR groups, which borrow
 * their operands and are owned by the context's group list. NormalizeOperands has to put a tree in
 * order before CreateLD2Input converts it from the top down; coils, returns and jumps are
 * converted by CreateLD2Output instead. A missing required child, an unknown reference or an
 * exceeded limit ends the work with CPLCopenLD2Error.
 */
#include "ld2/PLCopenLD2Object.h"

#include <algorithm>
#include <cwctype>

#include "platform/ProgramError.h"

namespace {

// Gives the char text for what(): each character from 128 up becomes one question mark, so the
// length is kept. The full text remains in reason.
std::string Narrow(const CString& text) {
  std::string out;
  for (const wchar_t* p = text.GetString(); *p; ++p) out.push_back(*p < 128 ? static_cast<char>(*p) : '?');
  return out;
}

// The format must hold exactly one %i, as Format cannot check its arguments; the overload below
// takes two.
CString Fmt(const wchar_t* format, int a) {
  CString text;
  text.Format(format, a);
  return text;
}

CString Fmt(const wchar_t* format, int a, int b) {
  CString text;
  text.Format(format, a, b);
  return text;
}

// Being noreturn, it lets callers such as PLCopenLookup go on without a return for the failed
// case.
[[noreturn]] void Fail(const CString& reason) { throw CPLCopenLD2Error(reason); }

}  // namespace

CPLCopenLD2Error::CPLCopenLD2Error(const CString& text) : reason(text), what_(Narrow(text)) {}

// Throws instead of returning null, so callers use the result unchecked. The referrer serves only
// to name the element that holds the reference. 0 gets its own message because it is a valid
// reference, but to the rail and not to a node.
CPLCopen_Object* PLCopenLookup(const PLCopenNodeMap& nodes, int ref, int referrer) {
  const auto found = nodes.find(ref);
  if (found == nodes.end()) {
    if (ref == 0) Fail(Fmt(L"element %i: the left rail where an element is expected", referrer));
    Fail(Fmt(L"element %i: refLocalId %i names no element of the network", referrer, ref));
  }
  return found->second;
}

// Counts through a pointer, so all copies of the context share one budget. The call that brings
// the count to kPLCopenMaxWork still passes and the next one throws; a null work means no limit.
void CPLCopen_Context::Step(int referrer) const {
  if (work != nullptr && ++*work > kPLCopenMaxWork) {
    Fail(Fmt(L"element %i: the rung is too complex to reduce", referrer));
  }
}

// The group list owns the new group and the caller gets a borrowed pointer, which stays valid when
// the list grows because only the owning pointers move. Any kind other than PLCOPEN_AND makes an
// OR.
CPLCopen_Operation* CPLCopen_Context::NewGroup(int groupKind) const {
  const int id = ++*idCounter;
  std::unique_ptr<CPLCopen_Object> group;
  if (groupKind == PLCOPEN_AND) group = std::make_unique<CPLCopen_AND>(id);
  else group = std::make_unique<CPLCopen_OR>(id);
  auto* result = static_cast<CPLCopen_Operation*>(group.get());
  groups->push_back(std::move(group));
  return result;
}

// ---- node base -------------------------------------------------------------

CPLCopen_Object::CPLCopen_Object(const CPLCopen_Object& other)
    : localId(other.localId),
      text(other.text),
      kind(other.kind),
      negated(other.negated),
      edge(other.edge),
      storage(other.storage),
      inputs(other.inputs),
      successors(other.successors),
      parentGroup(other.parentGroup),
      visitCount(other.visitCount),
      depth(other.depth),
      fedByLeftRail(other.fedByLeftRail),
      isOutput(other.isOutput),
      notOutputCandidate(other.notOutputCandidate),
      splitMark(other.splitMark),
      tmpVarNumber(other.tmpVarNumber) {}

// Leaves ownedNodes out, like the copy constructor: the destructor deletes those nodes, so a
// shared list would delete them twice. A new data field has to be added to both.
CPLCopen_Object& CPLCopen_Object::operator=(const CPLCopen_Object& other) {
  if (this == &other) return *this;
  localId = other.localId;
  text = other.text;
  kind = other.kind;
  negated = other.negated;
  edge = other.edge;
  storage = other.storage;
  inputs = other.inputs;
  successors = other.successors;
  parentGroup = other.parentGroup;
  visitCount = other.visitCount;
  depth = other.depth;
  fedByLeftRail = other.fedByLeftRail;
  isOutput = other.isOutput;
  notOutputCandidate = other.notOutputCandidate;
  splitMark = other.splitMark;
  tmpVarNumber = other.tmpVarNumber;
  return *this;
}

// Deletes only the nodes in ownedNodes; successors and parentGroup are mere links.
CPLCopen_Object::~CPLCopen_Object() {
  for (CPLCopen_Object* node : ownedNodes) delete node;
}

// Works like the block's version, but over the node's own inputs. For contact 5 wired to 3 and 4,
// both on the left rail, and counter at 0: 5 makes it 1, 3 returns 2, 4 returns 3, so depth of 5
// is 3. Nodes 3 and 4 return before their depth is set.
int CPLCopen_Object::GetDepth(int& counter, PLCopenNodeMap& nodes) {
  ++counter;
  if (counter > kPLCopenMaxDepthCalls) Fail(Fmt(L"element %i: the rung is too complex to reduce", localId));
  bool any = false;
  int largest = 0;
  for (int ref : inputs) {
    if (ref == 0) return counter;
    CPLCopen_Object* node = PLCopenLookup(nodes, ref, localId);
    if (node->kind == PLCOPEN_BLOCK) return counter;
    const int result = node->GetDepth(counter, nodes);
    if (!any || result > largest) largest = result;
    any = true;
  }
  // A node without any input is reported and counts as depth 0.
  if (!any) {
    ProgramError("PLCopenLD2Object", 120);
    depth = 0;
    return 0;
  }
  depth = largest;
  return depth;
}

// Looks at direct references only, in any position of the list.
bool CPLCopen_Object::IsFedByLeftRail() const {
  return std::find(inputs.begin(), inputs.end(), 0) != inputs.end();
}

// The first match wins: negation before edge, edge before storage. A negated element with a rising
// edge gives LD2_CONTACT_CLOSED, and storage counts only if neither of the others is set.
int CPLCopen_Object::LD2Type(bool withStorage) const {
  if (negated) return LD2_CONTACT_CLOSED;
  if (edge == PLCOPEN_EDGE_RISING) return LD2_CONTACT_POSITIVE;
  if (edge == PLCOPEN_EDGE_FALLING) return LD2_CONTACT_NEGATIVE;
  if (!withStorage) return LD2_CONTACT_NORMAL;
  if (storage == PLCOPEN_STORAGE_SET) return LD2_CONTACT_SET;
  if (storage == PLCOPEN_STORAGE_RESET) return LD2_CONTACT_RESET;
  return LD2_CONTACT_NORMAL;
}

CString CPLCopen_Object::IdText() const { return Fmt(L"%i", localId); }

CString CPLCopen_Object::ReadAttribute(const CXMLElement& element, const wchar_t* name) {
  return element.getAttribute(name);
}

// Reads an optional sign and digits after leading blanks and stops at the first other character,
// so "12a" gives 12. Empty or non-numeric text gives 0, which in a refLocalId means the left rail.
int CPLCopen_Object::ReadNumber(const CXMLElement& element, const wchar_t* name) {
  const CString value = element.getAttribute(name);
  const wchar_t* p = value.GetString();
  while (*p == L' ' || *p == L'\t' || *p == L'\r' || *p == L'\n') ++p;
  bool minus = false;
  if (*p == L'+' || *p == L'-') minus = *p++ == L'-';
  long long number = 0;
  while (*p >= L'0' && *p <= L'9') {
    // Stops adding digits once the value has twelve, so a long string cannot overflow the long
    // long; the other digits are still skipped. "99999999999999" stops at 999999999999 and is then
    // limited to 2147483647.
    if (number < 100000000000LL) number = number * 10 + (*p - L'0');
    ++p;
  }
  if (minus) number = -number;
  if (number > 2147483647LL) number = 2147483647LL;
  if (number < -2147483647LL - 1) number = -2147483647LL - 1;
  return static_cast<int>(number);
}

// Accepts "true", "yes" and "1" in any letter case. Everything else is false, including a value
// with blanks around it.
bool CPLCopen_Object::ReadFlag(const CXMLElement& element, const wchar_t* name) {
  CString value = element.getAttribute(name);
  if (value.IsEmpty()) return false;
  value.MakeLower();
  return value == L"true" || value == L"yes" || value == L"1";
}

// Only a missing child is an error; one with empty text gives an empty string. The path must start
// with "plcopen:", since the message skips those eight characters: for contact 4 it reads: element
// 4: contact without "variable".
CString CPLCopen_Object::ReadChildText(const CXMLElement& element, const wchar_t* path, int id, const wchar_t* what) {
  const CXMLElement child = element.selectSingleNode(path);
  if (child.empty()) {
    CString reason;
    reason.Format(L"element %i: %s without \"%s\"", id, what, path + 8);  // the name after "plcopen:"
    Fail(reason);
  }
  return child.GetText();
}

// Keeps document order and duplicates. The order matters, because the reduction takes the first
// reference to tell whether a pin starts at the left rail.
std::vector<int> CPLCopen_Object::ReadConnections(const CXMLElement& element) {
  std::vector<int> refs;
  for (const CXMLElement& connection : element.selectNodes(L"plcopen:connectionPointIn/plcopen:connection")) {
    if (connection.nodeType() != XMLNODE_ELEMENT) break;
    refs.push_back(ReadNumber(connection, L"refLocalId"));
  }
  return refs;
}

// Unlike ReadFlag, compares with exact letter case: "Rising" counts as no edge.
void CPLCopen_Object::ReadEdgeAttribute(const CXMLElement& element) {
  const CString value = ReadAttribute(element, L"edge");
  edge = value == L"rising" ? PLCOPEN_EDGE_RISING : value == L"falling" ? PLCOPEN_EDGE_FALLING : PLCOPEN_EDGE_NONE;
}

// Also called for the pins of a block. As with the edge, an unknown value counts as none.
void CPLCopen_Object::ReadStorageAttribute(const CXMLElement& element) {
  const CString value = ReadAttribute(element, L"storage");
  storage = value == L"set" ? PLCOPEN_STORAGE_SET : value == L"reset" ? PLCOPEN_STORAGE_RESET : PLCOPEN_STORAGE_NONE;
}

// ---- element nodes -----------------------------------------------------------

CPLCopen_Contact::CPLCopen_Contact(const CXMLElement& element) {
  kind = PLCOPEN_CONTACT;
  // Read before the variable, because the error message of ReadChildText names the element by this
  // number.
  localId = ReadNumber(element, L"localId");
  text = ReadChildText(element, L"plcopen:variable", localId, L"contact");
  negated = ReadFlag(element, L"negated");
  ReadEdgeAttribute(element);
  ReadStorageAttribute(element);
  inputs = ReadConnections(element);
}

// Does not follow the contact's own inputs: what lies before it in the rung is expressed by the
// groups around it.
CPlcLD2Object* CPLCopen_Contact::CreateLD2Input(CPlcLD2Object* parent, CPlcModuleSymbols*, CPlcModule*,
                                                CPlcErrors*) {
  auto* contact = new CPlcLD2Contact();
  if (parent != nullptr) contact->parent = parent;
  contact->id = IdText();
  contact->name = text;
  // Storage is a coil attribute: a contact only tests its variable.
  contact->type = LD2Type(false);
  return contact;
}

CPLCopen_Coil::CPLCopen_Coil(const CXMLElement& element) {
  kind = PLCOPEN_COIL;
  // Marks the node as an end of the rung; ReduceInputs compares this flag when it decides whether
  // a diverging output must be split.
  isOutput = true;
  localId = ReadNumber(element, L"localId");
  text = ReadChildText(element, L"plcopen:variable", localId, L"coil");
  negated = ReadFlag(element, L"negated");
  ReadEdgeAttribute(element);
  ReadStorageAttribute(element);
  inputs = ReadConnections(element);
}

CPlcLD2Object* CPLCopen_Coil::CreateLD2Output() {
  auto* coil = new CPlcLD2Coil();
  coil->name = text;
  coil->id = IdText();
  // Coils share the LD2_CONTACT_ constants with contacts.
  coil->type = LD2Type();
  return coil;
}

CPLCopen_Return::CPLCopen_Return(const CXMLElement& element) {
  kind = PLCOPEN_RETURN;
  isOutput = true;
  localId = ReadNumber(element, L"localId");
  // A negated return returns when its rung is false.
  negated = ReadFlag(element, L"negated");
  inputs = ReadConnections(element);
}

CPlcLD2Object* CPLCopen_Return::CreateLD2Output() {
  auto* ret = new CPlcLD2Return();
  ret->id = IdText();
  ret->neg = negated;
  return ret;
}

CPLCopen_Jump::CPLCopen_Jump(const CXMLElement& element) {
  kind = PLCOPEN_JUMP;
  isOutput = true;
  localId = ReadNumber(element, L"localId");
  // A missing label is no error here, unlike the variable of a coil.
  text = ReadAttribute(element, L"label");
  inputs = ReadConnections(element);
}

CPlcLD2Object* CPLCopen_Jump::CreateLD2Output() {
  auto* jump = new CPlcLD2Jump();
  jump->name = text;
  jump->id = IdText();
  return jump;
}

// Used for the expression of a block's output pin. There is no element behind it, so localId keeps
// its initial value.
CPLCopen_Variable::CPLCopen_Variable(const CString& expression) {
  kind = PLCOPEN_VARIABLE;
  text = expression;
}

// Reads no connections: its empty inputs are what lets ReduceInputs take it as a plain value.
CPLCopen_Variable::CPLCopen_Variable(const CXMLElement& element) {
  kind = PLCOPEN_VARIABLE;
  const int id = ReadNumber(element, L"localId");
  text = ReadChildText(element, L"plcopen:expression", id, L"inVariable");
  localId = id;
}

CPlcLD2Object* CPLCopen_Variable::CreateLD2Input(CPlcLD2Object* parent, CPlcModuleSymbols*, CPlcModule*,
                                                 CPlcErrors*) {
  auto* variable = new CPlcLD2Variable();
  if (parent != nullptr) variable->parent = parent;
  variable->id = IdText();
  variable->name = text;
  return variable;
}

// ---- groups ----------------------------------------------------------------

void CPLCopen_Operation::AddOperand(CPLCopen_Object* node) {
  // A wrong kind is only reported here; the operand is appended all the same if ProgramError
  // returns.
  if (kind != PLCOPEN_OR && kind != PLCOPEN_AND) ProgramError("PLCopenLD2Object", 310);
  operands.push_back(node);
}

// Leaves the order of this group as it is and only descends into operands that are groups
// themselves.
void CPLCopen_Operation::NormalizeOperands() {
  for (CPLCopen_Object* operand : operands) {
    if (operand->IsGroup()) operand->NormalizeOperands();
  }
}

// Reverses the series, so {9, 5, 3} becomes {3, 5, 9}, then handles the groups inside it. A second
// call would restore the old order, so it must run once per tree.
void CPLCopen_AND::NormalizeOperands() {
  std::reverse(operands.begin(), operands.end());
  CPLCopen_Operation::NormalizeOperands();
}

void CPLCopen_Operation::FillLD2Operands(CPlcLD2Object* target, LD2ObjectList& list, int ld2Kind,
                                         CPlcModuleSymbols* symbols, CPlcModule* module, CPlcErrors* errors) {
  // Keeps operand order and merges a nested group of the same kind: AND(a, AND(b, c)) becomes
  // AND(a, b, c). One level is enough, since the nested group has already merged its own operands
  // when it is returned.
  for (CPLCopen_Object* operand : operands) {
    CPlcLD2Object* made = operand->CreateLD2Input(target, symbols, module, errors);
    if (made == nullptr) continue;
    if (made->objType == ld2Kind) {
      // Same kind: its operands take its place.
      LD2ObjectList& inner = ld2Kind == LD2_AND ? static_cast<CPlcLD2And*>(made)->operands
                                                : static_cast<CPlcLD2Or*>(made)->operands;
      // The children are copied out and the inner list emptied before the group is deleted, so
      // that it no longer refers to objects now held by the target.
      std::vector<CPlcLD2Object*> moved(inner.begin(), inner.end());
      inner.RemoveAll();
      for (CPlcLD2Object* child : moved) {
        // Without this the child would still point to the group deleted below.
        child->parent = target;
        list.AddTail(child);
      }
      delete made;
    } else {
      list.AddTail(made);
    }
  }
}

// The kind passed on must match the class of the node, as FillLD2Operands casts by it. A group
// with one operand or none still becomes a node.
CPlcLD2Object* CPLCopen_AND::CreateLD2Input(CPlcLD2Object* parent, CPlcModuleSymbols* symbols, CPlcModule* module,
                                            CPlcErrors* errors) {
  auto* node = new CPlcLD2And();
  if (parent != nullptr) node->parent = parent;
  node->id = IdText();
  FillLD2Operands(node, node->operands, LD2_AND, symbols, module, errors);
  return node;
}

// Merges only ORs directly inside it; an AND among the operands stays a nested node.
CPlcLD2Object* CPLCopen_OR::CreateLD2Input(CPlcLD2Object* parent, CPlcModuleSymbols* symbols, CPlcModule* module,
                                           CPlcErrors* errors) {
  auto* node = new CPlcLD2Or();
  if (parent != nullptr) node->parent = parent;
  node->id = IdText();
  FillLD2Operands(node, node->operands, LD2_OR, symbols, module, errors);
  return node;
}
