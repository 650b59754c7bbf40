/*
 * Gives the objects of a network their kinds and pin directions, and writes them as dump text,
 * reference strings and signatures. One table keyed by kind supplies the names and prefixes. Dumps
 * share one output file and one depth counter: a full dump writes the object's head and then its
 * parts through DumpNested, one level deeper. Connection networks sort their wire ends into
 * sources and sinks and judge themselves by them. That judgement and the upper-casing of boxes
 * both follow linkedPin, so the pins must be linked beforehand.
 */
#include "fbd/PlcFBDObject.h"

#include <utility>

#include "fbd/PlcFBDNetwork.h"
#include "platform/ProgramError.h"
#include "platform/StdioFile.h"
#include "platform/Support.h"

namespace {

const char* const kErrorSource = "PlcFBDObject";

// Dumps deeper than this stop with an internal error report.
const int kMaxDumpDepth = 100;
// Longest dump line, in characters.
const int kMaxDumpLine = 2047;

struct ObjTypeInfo {
  FBDObjType kind;
  const wchar_t* displayText;
  const wchar_t* shortRef;
  const wchar_t* refPrefix;  // null: the reference is the network's identifier alone
};

// Searched from the top by kind, so the order of the rows is free. A kind without a row gets the
// fallback text of the caller. Both network kinds share the text "N".
const ObjTypeInfo kObjTypes[] = {
    {FBD_NONE, L"Unknown object type", L"null", nullptr},
    {FBD_NETWORK, L"Network", L"N", nullptr},
    {FBD_BLOCK, L"Function Block", L"FB", L"$FB:"},
    {FBD_FUNCTION, L"Function", L"F", L"$F:"},
    {FBD_VARIABLE, L"Variable", L"V", L"$V:"},
    {FBD_CONST, L"Constant", L"K", L"$K:"},
    {FBD_CROSS, L"Cross", L"I", L"$I:"},
    {FBD_CONNECTION, L"Connection", L"C", L"$C:"},
    {FBD_CONNECTION_NETWORK, L"Connection Network", L"undefined", nullptr},
    {FBD_PIN, L"Pin", L"undefined", nullptr},
    {FBD_OPERATOR, L"Operator", L"O", L"$O:"},
    {FBD_RETURN, L"Return", L"R", L"$R:"},
    {FBD_JUMP, L"Jump", L"J", L"$J:"},
    {FBD_LABEL, L"Label", L"undefined", nullptr},
    {FBD_COMMENT, L"Comment", L"CO", nullptr},
    {FBD_LD_NETWORK, L"Network", L"N", nullptr},
    {FBD_POWER_RAIL, L"Power Rail", L"PR", L"$PR:"},
    {FBD_CONTACT, L"Contact", L"CN", L"$CN:"},
    {FBD_COIL, L"Coil", L"CL", L"$CL:"},
    {FBD_EXPRESSION, L"Expression", L"X", L"$X:"},
    {FBD_METHOD, L"Method", L"M", L"$M:"},
};

// Takes a plain int because ObjTypeToRef passes one on; a value without a row yields null, which
// callers must handle.
const ObjTypeInfo* FindObjType(int kind) {
  for (const ObjTypeInfo& info : kObjTypes)
    if (info.kind == kind) return &info;
  return nullptr;
}

// Exact comparison: "x$in" ends with "$in", "x$IN" does not. Upper-casing a box leaves the
// identifiers of its own pins alone, so the suffix tests still work afterwards.
bool EndsWith(const CString& text, const wchar_t* suffix) {
  const CString end(suffix);
  return text.GetLength() >= end.GetLength() && text.Right(end.GetLength()) == end;
}

// The file is constructed on first use and shared by all dumps, so opening a second dump means
// giving up the first.
CStdioFile& DumpFile() {
  static CStdioFile file;
  return file;
}

// Serves both as the indentation level and as the recursion guard of CanDump. Code that raises it
// must lower it again.
int g_dumpDepth = 0;

}  // namespace

// ---------------------------------------------------------------------------
// dump sink

bool CPlcFBDDump::Open(const wchar_t* path) {
  // A dump that stopped midway may have left a depth behind; starting from 0 keeps it out of the
  // new file.
  g_dumpDepth = 0;
  return DumpFile().Open(path, CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::typeText);
}

void CPlcFBDDump::Close() { DumpFile().Close(); }

bool CPlcFBDDump::IsOpen() { return DumpFile().IsOpen(); }

int CPlcFBDDump::GetDepth() { return g_dumpDepth; }

void CPlcFBDDump::SetDepth(int depth) { g_dumpDepth = depth; }

void CPlcFBDDump::Reset() {
  Close();
  g_dumpDepth = 0;
}

void CPlcFBDDump::Emit(const CString& text, bool withPrefix) {
  CString line;
  if (withPrefix) {
    // Depth 2 gives "  2 " followed by four spaces; depth 0 gives the number alone, without
    // indentation.
    line.Format(L"% 3d ", g_dumpDepth);
    if (g_dumpDepth > 0) line += CString(L' ', 2 * g_dumpDepth);
  }
  line += text;
  // The limit covers the whole line, so the depth number and the indentation use up part of it.
  if (line.GetLength() > kMaxDumpLine) line.Truncate(kMaxDumpLine);
  DumpFile().WriteString(line);
}

// ---------------------------------------------------------------------------
// CPlcFBDObject

CPlcFBDObject::CPlcFBDObject() = default;
CPlcFBDObject::~CPlcFBDObject() = default;

const wchar_t* CPlcFBDObject::DumpType(FBDObjType kind) {
  const ObjTypeInfo* info = FindObjType(kind);
  return info != nullptr ? info->displayText : L"Unknown object type";
}

CString CPlcFBDObject::ObjTypeToRef(int kind) const {
  const ObjTypeInfo* info = FindObjType(kind);
  return info != nullptr ? info->shortRef : L"undefined";
}

// Joins the network's identifier, the prefix of the kind and the object's identifier: block "5" in
// network "3" becomes "3$FB:5". A kind without a prefix, such as a comment, yields just "3". With
// no network, or an object that is not one, the result is empty and ref stays untouched.
CString CPlcFBDObject::CreateReference(const CPlcFBDNetwork* network, CSourceRef* ref) const {
  if (network == nullptr || (network->kind != FBD_NETWORK && network->kind != FBD_LD_NETWORK)) {
    ProgramError(kErrorSource, __LINE__, L"reference without network");
    return CString();
  }
  // Substitute kind and identifier are used together or not at all. If block "5" has the variable
  // "7" as its substitute, its reference reads "3$V:7".
  const bool substituted = substituteKind != FBD_NONE;
  const FBDObjType refKind = substituted ? substituteKind : kind;
  CString result = network->id;
  const ObjTypeInfo* info = FindObjType(refKind);
  if (info != nullptr && info->refPrefix != nullptr) {
    result += info->refPrefix;
    result += substituted ? substituteId : id;
  }
  if (ref != nullptr) ref->SetCodeRef(result);
  return result;
}

// Passes depths 0 to 99 and reports an error at 100. Dump methods call it before they print
// anything, so objects that refer to each other in a circle cannot recurse without end.
bool CPlcFBDObject::CanDump() {
  if (g_dumpDepth < kMaxDumpDepth) return true;
  ProgramError(kErrorSource, __LINE__, L"dump nested too deep");
  return false;
}

void CPlcFBDObject::DumpShort() const { CPlcFBDDump::PrintRaw(L"%s - %s\n", DumpType(kind), id); }

void CPlcFBDObject::DumpHead() const {
  CPlcFBDDump::Print(L"%s\n", CString(L'-', 63));
  CPlcFBDDump::Print(L"Object type: %s\n", DumpType(kind));
  CPlcFBDDump::Print(L"ID:          %s\n", id);
  CPlcFBDDump::Print(L"Order:       %d\n", order);
  if (owner != nullptr) {
    // No line end here: the owner's short text completes the line. A full dump of a box would list
    // its pins, whose heads name the box again, and so run in a circle.
    CPlcFBDDump::Print(L"Parent obj.: ");
    owner->Dump(false);
  }
}

// Raises the depth just for the nested call, so it is restored for the next sibling. Null is
// accepted and prints nothing.
void CPlcFBDObject::DumpNested(const CPlcFBDObject* object, bool full) {
  if (object == nullptr) return;
  ++g_dumpDepth;
  object->Dump(full);
  --g_dumpDepth;
}

void CPlcFBDObject::Dump(bool full) const {
  if (!CanDump()) return;
  if (!full) {
    DumpShort();
    return;
  }
  DumpHead();
}

// ---------------------------------------------------------------------------
// CPlcFBDEdge

CPlcFBDEdge::CPlcFBDEdge() = default;
CPlcFBDEdge::~CPlcFBDEdge() = default;

// ---------------------------------------------------------------------------
// CPlcFBDPin

CPlcFBDPin::CPlcFBDPin() { kind = FBD_PIN; }
CPlcFBDPin::~CPlcFBDPin() = default;

// Takes over everything but the substitute kind and identifier, which stay those of the target.
// The links are copied as plain pointers: the target then points at the same partner, but the
// partner's own linkedPin is not changed.
CPlcFBDPin& CPlcFBDPin::operator=(const CPlcFBDPin& other) {
  if (this == &other) return *this;
  const FBDObjType keptKind = substituteKind;
  CString keptId = substituteId;
  // Replaces the substitute fields as well, which is why they were saved above and are put back
  // below.
  CPlcFBDObject::operator=(other);
  substituteKind = keptKind;
  substituteId = std::move(keptId);
  negated = other.negated;
  direction = other.direction;
  connection = other.connection;
  connectedKind = other.connectedKind;
  linkedPin = other.linkedPin;
  connectionNetwork = other.connectionNetwork;
  return *this;
}

CPlcFBDPin& CPlcFBDPin::operator=(CPlcFBDPin&& other) noexcept {
  if (this == &other) return *this;
  const FBDObjType keptKind = substituteKind;
  CString keptId = std::move(substituteId);
  // Moves just the base part of other, so the pin fields read below are still intact. The two link
  // pointers are copied, not cleared, in the source.
  CPlcFBDObject::operator=(std::move(other));
  substituteKind = keptKind;
  substituteId = std::move(keptId);
  negated = other.negated;
  direction = other.direction;
  connection = std::move(other.connection);
  connectedKind = other.connectedKind;
  linkedPin = other.linkedPin;
  connectionNetwork = other.connectionNetwork;
  return *this;
}

void CPlcFBDPin::Dump(bool full) const {
  if (!CanDump()) return;
  if (!full) {
    CPlcFBDDump::PrintRaw(L"*Pin, obj.conn.: %s - %s\n", DumpType(connectedKind), connection);
    return;
  }
  DumpHead();
  CPlcFBDDump::Print(L"Negation:           %s\n", negated ? L"yes" : L"no");
  // Direction 1 is an output, which drives a wire, and 2 an input, which is fed by one. Any other
  // value is shown as PASS.
  CPlcFBDDump::Print(L"Direction:          %s\n", direction == 1 ? L"OUT" : direction == 2 ? L"IN" : L"PASS");
  CPlcFBDDump::Print(L"Object connected:   %s - %s\n", DumpType(connectedKind), connection);
  if (connectionNetwork != nullptr) CPlcFBDDump::Print(L"Connection network: %s\n", connectionNetwork->id);
}

// Changes the text naming the partner, not the pin's own identifier.
void CPlcFBDPin::MakeUpper() { connection.MakeUpper(); }

// Cuts at the first "$", so "FB1.x$in" and "FB1.x$out" both give "FB1.x". Text without a "$" comes
// back unchanged.
CString CPlcFBDPin::GetObjConn() const {
  const int dollar = connection.Find(L'$');
  return dollar < 0 ? connection : connection.Left(dollar);
}

// An in-out parameter x stands in a box twice: as "x$in" among the inputs and as "x$out" among the
// outputs.
bool CPlcFBDPin::IsInOutPin_IN() const { return EndsWith(id, L"$in"); }

bool CPlcFBDPin::IsInOutPin_OUT() const { return EndsWith(id, L"$out"); }

// ---------------------------------------------------------------------------
// boxes

CPlcFBDExeObject::CPlcFBDExeObject() = default;
CPlcFBDExeObject::~CPlcFBDExeObject() = default;

void CPlcFBDExeObject::Dump(bool full) const {
  if (!CanDump()) return;
  if (!full) {
    DumpShort();
    return;
  }
  DumpHead();
  CPlcFBDDump::Print(L"Object ref.: %s", name);
  CPlcFBDDump::Print(L"EN/ENO ends: %d, %d", chainStart ? 1 : 0, chainEnd ? 1 : 0);
  DumpSection(L"INPUTS:\n", inputPins, true);
  DumpSection(L"OUTPUTS:\n", outputPins, true);
  if (chainEnPin != nullptr) {
    CPlcFBDDump::Print(L"ENO SOURCE:\n");
    DumpNested(chainEnPin, true);
  }
}

// Works on the partner's connection text, not on the box's own pins. Unlinked pins are skipped.
void CPlcFBDExeObject::MakeLinkedPinsUpper(CPlcFBDPinList& pins) {
  for (CPlcFBDPin* pin : pins)
    if (pin != nullptr && pin->linkedPin != nullptr) pin->linkedPin->MakeUpper();
}

// Partners name this box by its identifier and names are compared exactly, so their texts change
// along with it: for box "fb1", a partner's "fb1.Q" becomes "FB1.Q". Before the pins are linked,
// the partners would keep the old spelling.
void CPlcFBDExeObject::MakeUpper() {
  name.MakeUpper();
  id.MakeUpper();
  MakeLinkedPinsUpper(inputPins);
  MakeLinkedPinsUpper(outputPins);
}

// Each hash is the seed of the next, so the order of the pins counts. The words between the groups
// keep an input and an output of the same name apart. Inputs EN, A, x$in with outputs ENO, Q,
// x$out are hashed as input, A, output, Q, inout, x.
void CPlcFBDExeObject::CalcAndLoadSignature() {
  std::uint32_t h = Hash(L"input", 0);
  for (const CPlcFBDPin* pin : inputPins) {
    // EN and ENO are left out, so a box has the same signature with and without them. In-out pins
    // wait for their own group below.
    if (pin->IsInOutPin_IN() || pin->id == L"EN" || pin->id == L"ENO") continue;
    h = Hash(pin->id, h);
  }
  h = Hash(L"output", h);
  for (const CPlcFBDPin* pin : outputPins) {
    if (pin->IsInOutPin_OUT() || pin->id == L"EN" || pin->id == L"ENO") continue;
    h = Hash(pin->id, h);
  }
  h = Hash(L"inout", h);
  // The input list alone is read here, so each in-out parameter counts once although it has two
  // pins.
  for (const CPlcFBDPin* pin : inputPins) {
    if (!pin->IsInOutPin_IN()) continue;
    // Drops the three characters of "$in": "x$in" has length 4, which leaves "x".
    h = Hash(pin->id.Left(pin->id.GetLength() - 3), h);
  }
  signature = h;
}

// The kind must match the class, because the network files objects by kind and turns away those
// whose class differs.
CPlcFBDBlock::CPlcFBDBlock(FBDBlockType type) : blockKind(type) { kind = FBD_BLOCK; }
CPlcFBDBlock::~CPlcFBDBlock() = default;

CPlcFBDFunction::CPlcFBDFunction(bool isVoidFunction) : isVoid(isVoidFunction) { kind = FBD_FUNCTION; }
CPlcFBDFunction::~CPlcFBDFunction() = default;

CPlcFBDMethod::CPlcFBDMethod(bool isVoidMethod) : isVoid(isVoidMethod) { kind = FBD_METHOD; }
CPlcFBDMethod::~CPlcFBDMethod() = default;

void CPlcFBDMethod::MakeUpper() {
  CPlcFBDExeObject::MakeUpper();
  instanceName.MakeUpper();
}

// Replaces what stands before the first dot with the instance: name "Motor.Start" and instance
// "drive1" give "drive1.Start". The dot comes from name. A name without one is reported and yields
// an empty string.
CString CPlcFBDMethod::GetFullMethodName() const {
  const int dot = name.Find(L'.');
  if (dot < 0) {
    ProgramError(kErrorSource, __LINE__, L"method name without \".\"");
    return CString();
  }
  return instanceName + name.Mid(dot);
}

CPlcFBDOperator::CPlcFBDOperator() { kind = FBD_OPERATOR; }
CPlcFBDOperator::~CPlcFBDOperator() = default;

// Runs after the base constructor, so this kind replaces the one set there.
CPlcFBDReturn::CPlcFBDReturn() { kind = FBD_RETURN; }
CPlcFBDReturn::~CPlcFBDReturn() = default;

CPlcFBDJump::CPlcFBDJump() { kind = FBD_JUMP; }
CPlcFBDJump::~CPlcFBDJump() = default;

// Unlike the version for boxes, this one follows the input pins alone.
void CPlcFBDJump::MakeUpper() {
  name.MakeUpper();
  id.MakeUpper();
  MakeLinkedPinsUpper(inputPins);
}

// ---------------------------------------------------------------------------
// comments, variables, constants, expressions

CPlcFBDComment::CPlcFBDComment() { kind = FBD_COMMENT; }
CPlcFBDComment::~CPlcFBDComment() = default;

void CPlcFBDComment::Dump(bool full) const {
  if (!CanDump()) return;
  if (full)
    DumpHead();
  else
    DumpShort();
  // Printed in the short form too, where other objects show just their kind and identifier.
  CPlcFBDDump::Print(L"Comment: %s\n", text);
}

CPlcFBDVariable::CPlcFBDVariable() { kind = FBD_VARIABLE; }
CPlcFBDVariable::~CPlcFBDVariable() = default;

void CPlcFBDVariable::Dump(bool full) const {
  if (!CanDump()) return;
  if (!full) {
    DumpShort();
    return;
  }
  DumpHead();
  CPlcFBDDump::Print(L"Var. name: %s\n", text);
  CPlcFBDDump::Print(L"LINK:\n");
  DumpNested(&pin, true);
}

// Changes the variable's name alone; its identifier and the text of its pin keep their spelling.
void CPlcFBDVariable::MakeUpper() { text.MakeUpper(); }

CPlcFBDConst::CPlcFBDConst() {
  kind = FBD_CONST;
  // A constant can only drive a wire, so the wire's end at this pin is counted as a source. The
  // constructor of a variable sets no direction, since a variable can be read or written.
  pin.direction = 1;
}
CPlcFBDConst::~CPlcFBDConst() = default;

void CPlcFBDConst::Dump(bool full) const {
  if (!CanDump()) return;
  if (!full) {
    DumpShort();
    return;
  }
  DumpHead();
  CPlcFBDDump::Print(L"Const. value: %s\n", text);
  CPlcFBDDump::Print(L"LINK:\n");
  DumpNested(&pin, true);
}

CPlcFBDExpression::CPlcFBDExpression() {
  kind = FBD_EXPRESSION;
  // An expression is read, never written, so its pin is an output like that of a constant.
  pin.direction = 1;
}
CPlcFBDExpression::~CPlcFBDExpression() = default;

void CPlcFBDExpression::Dump(bool full) const {
  if (!CanDump()) return;
  if (!full) {
    DumpShort();
    return;
  }
  DumpHead();
  CPlcFBDDump::Print(L"Expression: %s\n", text);
  CPlcFBDDump::Print(L"LINK:\n");
  DumpNested(&pin, true);
}

void CPlcFBDExpression::MakeUpper() { text.MakeUpper(); }

// Expression "12" gives "$EXPR$12", so the name is as unique as the identifier within the network.
CString CPlcFBDExpression::GetResultVarName() const { return CString(L"$EXPR$") + id; }

// ---------------------------------------------------------------------------
// crosses and connections

CPlcFBDCross::CPlcFBDCross() { kind = FBD_CROSS; }
CPlcFBDCross::~CPlcFBDCross() = default;

void CPlcFBDCross::Dump(bool full) const {
  if (!CanDump()) return;
  if (!full) {
    DumpShort();
    return;
  }
  DumpHead();
  // The order is that of the pins array: 0 top, 1 bottom, 2 left, 3 right.
  const wchar_t* const sides[4] = {L"TOP:\n", L"BOTTOM:\n", L"LEFT:\n", L"RIGHT:\n"};
  for (int i = 0; i < 4; ++i) {
    CPlcFBDDump::Print(sides[i]);
    DumpNested(&pins[i], false);
  }
}

CPlcFBDConnection::CPlcFBDConnection() { kind = FBD_CONNECTION; }
CPlcFBDConnection::~CPlcFBDConnection() = default;

// The two ends are members of the wire, so they get new addresses here. A linkedPin elsewhere that
// points at an end of the old wire still does so afterwards and has to be linked again.
CPlcFBDConnection::CPlcFBDConnection(CPlcFBDConnection&& other) noexcept
    : CPlcFBDObject(std::move(other)),
      startPin(std::move(other.startPin)),
      endPin(std::move(other.endPin)),
      route(std::move(other.route)) {
  // Leaves the source with an empty route, whatever the move itself left in it.
  other.route.clear();
}

CPlcFBDConnection& CPlcFBDConnection::operator=(CPlcFBDConnection&& other) noexcept {
  if (this == &other) return *this;
  CPlcFBDObject::operator=(std::move(other));
  // Goes through the pin's own assignment, so both ends keep the substitute kind and identifier
  // they had in this wire.
  startPin = std::move(other.startPin);
  endPin = std::move(other.endPin);
  route = std::move(other.route);
  other.route.clear();
  return *this;
}

void CPlcFBDConnection::Dump(bool full) const {
  if (!CanDump()) return;
  if (!full) {
    DumpShort();
    return;
  }
  DumpHead();
  CPlcFBDDump::Print(L"START:\n");
  DumpNested(&startPin, false);
  CPlcFBDDump::Print(L"END:\n");
  DumpNested(&endPin, false);
}

// ---------------------------------------------------------------------------
// LD contacts, coils and power rails

CPlcLDContact::CPlcLDContact() {
  kind = FBD_CONTACT;
  // The pins of a contact have fixed names and directions: a wire at "O" has a source there, a
  // wire at "I" a sink.
  inputPin.id = L"I";
  inputPin.direction = 2;
  outputPin.id = L"O";
  outputPin.direction = 1;
}
CPlcLDContact::~CPlcLDContact() = default;

void CPlcLDContact::Dump(bool full) const {
  if (!CanDump()) return;
  if (!full) {
    DumpShort();
    return;
  }
  DumpHead();
  CPlcFBDDump::Print(L"Var. name: %s\n", name);
  CPlcFBDDump::Print(L"LINK IN:\n");
  DumpNested(&inputPin, true);
  CPlcFBDDump::Print(L"LINK OUT:\n");
  DumpNested(&outputPin, true);
}

void CPlcLDContact::MakeUpper() {
  id.MakeUpper();
  name.MakeUpper();
}

CPlcLDCoil::CPlcLDCoil() {
  kind = FBD_COIL;
  inputPin.id = L"I";
  inputPin.direction = 2;
  // A coil passes its input on, so its output can drive a net, also together with other sources in
  // a wired OR.
  outputPin.id = L"O";
  outputPin.direction = 1;
}
CPlcLDCoil::~CPlcLDCoil() = default;

void CPlcLDCoil::Dump(bool full) const {
  if (!CanDump()) return;
  if (!full) {
    DumpShort();
    return;
  }
  DumpHead();
  CPlcFBDDump::Print(L"Var. name: %s\n", name);
  CPlcFBDDump::Print(L"LINK IN:\n");
  DumpNested(&inputPin, true);
  CPlcFBDDump::Print(L"LINK OUT:\n");
  DumpNested(&outputPin, true);
}

void CPlcLDCoil::MakeUpper() {
  id.MakeUpper();
  name.MakeUpper();
}

CPlcLDPowerRail::CPlcLDPowerRail() { kind = FBD_POWER_RAIL; }
CPlcLDPowerRail::~CPlcLDPowerRail() = default;

void CPlcLDPowerRail::Dump(bool full) const {
  if (!CanDump()) return;
  if (!full) {
    DumpShort();
    return;
  }
  DumpHead();
  DumpSection(L"PINS:\n", pins, true);
}

// ---------------------------------------------------------------------------
// connection networks

CPlcFBDConnectionNetwork::CPlcFBDConnectionNetwork(bool keep) : sinks(keep), sources(keep) {
  kind = FBD_CONNECTION_NETWORK;
}
CPlcFBDConnectionNetwork::~CPlcFBDConnectionNetwork() = default;

void CPlcFBDConnectionNetwork::Dump(bool full) const {
  if (!CanDump()) return;
  if (!full) {
    DumpShort();
    return;
  }
  DumpHead();
  CPlcFBDDump::Print(L"Output variable: %s\n", outputVariable);
  CPlcFBDDump::Print(L"SOURCE OBJECT\n");
  if (sourceObject != nullptr) DumpNested(sourceObject, false);
  // Pins, objects and neighbouring nets appear in short form, because nets in a feedback loop
  // refer to each other and full dumps would go round in it. The net's own wires and crosses
  // follow in full.
  DumpSection(L"INPUTS:\n", sinks, false);
  DumpSection(L"OUTPUTS:\n", sources, false);
  DumpSection(L"DEST OBJECTS:\n", sinkObjects, false);
  DumpSection(L"SOURCE NETS:\n", inputNets, false);
  DumpSection(L"DEST NETS:\n", outputNets, false);
  DumpSection(L"CONNECTIONS:\n", connections, true);
  DumpSection(L"CROSSES:\n", crosses, true);
}

void CPlcFBDConnectionNetwork::MakeUpper() {
  for (CPlcFBDConnection* connection : connections) connection->MakeUpper();
  for (CPlcFBDCross* cross : crosses) cross->MakeUpper();
}

// Takes over the wires and crosses of other, which stays behind as a net without any. Sinks,
// sources and owner pointers are not adjusted here; the next CollectEnds derives them from the
// joined lists. Null and the net itself are ignored.
void CPlcFBDConnectionNetwork::Join(CPlcFBDConnectionNetwork* other) {
  if (other == nullptr || other == this) return;
  other->connections.TransferTo(connections);
  other->crosses.TransferTo(crosses);
}

// Sorts the wire ends by the direction of the pin they are linked to: an end at a box output (1)
// becomes a source, one at a box input (2) a sink. An end at a pin with any other direction joins
// neither list. The lists hold the ends of the wires, not the box pins, so an end's connectedKind
// tells what it is attached to.
void CPlcFBDConnectionNetwork::CollectEnds(bool checkEnds) {
  ok = true;
  // The ends are collected anew, so a net judged twice lists each end once.
  sinks.RemoveAll();
  sources.RemoveAll();
  for (CPlcFBDConnection* connection : connections) {
    connection->ok = true;
    connection->owner = this;
    for (CPlcFBDPin* end : {&connection->startPin, &connection->endPin}) {
      const CPlcFBDPin* linked = end->linkedPin;
      // With checkEnds the link must hold both ways: if wire "7" is linked to a pin whose text
      // names "8", the wire fails. Without it, a missing link alone is a fault.
      if (linked == nullptr ||
          (checkEnds && (linked->connection != connection->id || linked->connectedKind != connection->kind))) {
        connection->ok = false;
        // A faulty end is not collected, but the wire's other end still is.
        continue;
      }
      if (linked->direction == 2)
        sinks.AddTail(end);
      else if (linked->direction == 1)
        sources.AddTail(end);
    }
    // One faulty wire spoils the net, yet the loop goes on so that each wire gets its own flag and
    // owner.
    if (!connection->ok) ok = false;
  }
  for (CPlcFBDCross* cross : crosses) cross->owner = this;
}

namespace {

// The boxes that merely hold a value and have no inputs and outputs to compute with.
bool IsValueBoxKind(FBDObjType kind) { return kind == FBD_VARIABLE || kind == FBD_CONST || kind == FBD_EXPRESSION; }

// The sources that may drive one net together (a wired OR) in LD.
bool IsWiredOrSourceKind(FBDObjType kind) {
  // Variables, constants and expressions are absent, so none of them can share a net with a second
  // source.
  switch (kind) {
    case FBD_POWER_RAIL:
    case FBD_COIL:
    case FBD_CONTACT:
    case FBD_OPERATOR:
    case FBD_FUNCTION:
    case FBD_BLOCK:
    case FBD_METHOD:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The verdict is in ok; the return value is true either way. A net needs exactly one source, so
// both an undriven net and one with two drivers are rejected.
bool CPlcFBDConnectionNetwork::Validate() {
  CollectEnds(true);
  if (!ok || sources.GetCount() != 1) {
    ok = false;
    return true;
  }
  // A value box may not drive another value box directly.
  if (IsValueBoxKind(sources.GetHead()->connectedKind)) {
    // One such sink is enough: a constant feeding a block and a variable on the same net makes the
    // whole net not ok. Past the check above there is exactly one source, so reading the head is
    // valid.
    for (const CPlcFBDPin* sink : sinks)
      if (IsValueBoxKind(sink->connectedKind)) {
        ok = false;
        break;
      }
  }
  return true;
}

// Looser than Validate: wire ends need a link but not a matching name, and several sources are
// allowed if each may take part in a wired OR. Two contacts pass, a contact and a variable do not.
// A single source may be of any kind. As there, the result is in ok, not in the return value.
bool CPlcFBDConnectionNetwork::ValidateLD() {
  CollectEnds(false);
  const int count = sources.GetCount();
  if (count == 0) {
    ok = false;
  } else if (count > 1) {
    for (const CPlcFBDPin* source : sources)
      if (!IsWiredOrSourceKind(source->connectedKind)) {
        ok = false;
        break;
      }
  }
  return true;
}

// True makes sinks and sources reference lists. Their elements are members of the wires, so
// deleting them through these lists would free memory that belongs to a wire.
CPlcLDConnectionNetwork::CPlcLDConnectionNetwork() : CPlcFBDConnectionNetwork(true) {}
CPlcLDConnectionNetwork::~CPlcLDConnectionNetwork() = default;
