/*
 * Implements the chart objects: how they are written as network text, upper-cased, dumped and
 * linked to each other. A network owns its steps, transitions, jumps and connections in one list
 * per type, and a block owns its pins. Pins first know their partners as text such as S1.O1;
 * ResolveReferences turns that text into pointers, which the upper-casing of the blocks then
 * follows. Serialize goes from the network down to the blocks, which write their pins themselves.
 * Copies of blocks and networks are views, so the object copied from must outlive them.
 */
#include "sfc/PlcSFCObject.h"

#include <cwchar>
#include <utility>

#include "core/PlcIdent.h"
#include "parse/PPlcSFCCode.h"
#include "platform/ProgramError.h"
#include "sfc/PlcSFCTrace.h"

namespace {

constexpr const char* kSource = "PlcSFCObject";

// The mark follows the name in the header of each object: S1^ for a valid step, S1* for one that
// is not. In the pin lines a star means something else, a pin without a connection.
wchar_t ValidMark(const CPlcSFCObject& object) { return object.IsValid() ? L'^' : L'*'; }

// Upper-cases the ASCII letters of the text in place.
void Upper(CString& text) { text.MakeUpper(); }

// The setting is global and is read anew at each call. Where it is on, the MakeUpper methods of
// blocks and networks return without touching anything.
bool CaseSensitive() { return CPlcIdent::GetCaseSensitivity(); }

// Whether a text would not read back from the network text as one token:
// it holds white space, a character that is a token of its own, a quote or a
// comment opening, or it is a keyword.
bool NeedsQuotes(const CString& text) {
  // An empty text needs no quotes by this test; the network leaves out an empty label before it
  // asks.
  if (text.Find(L"(*") >= 0 || SFCIsKeyword(text)) return true;
  for (int i = 0; i < text.GetLength(); ++i)
    if (std::wcschr(L" \t\r\n,^*!}:[]'\"", text[i])) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// CPlcSFCObject

CPlcSFCObject::CPlcSFCObject() : CPlcSFCObject(SFC_NONE) {}

// A new object counts as not valid, so it is written with the star mark until its validity is set.
CPlcSFCObject::CPlcSFCObject(SFCObjType type)
    : m_bValid(false), m_type(type), m_x(0), m_y(0), m_order(-1), m_pParent(nullptr) {}

CPlcSFCObject::~CPlcSFCObject() = default;

void CPlcSFCObject::Dump(bool deep) { DumpObject(deep); }

void CPlcSFCObject::DumpObject(bool deep) {
  // The level grows with the nesting of network dumps. At 100 the dump reports an error and stops,
  // which bounds the recursion.
  if (SFCTrace_GetLevel() >= 100) {
    ProgramError(kSource, __LINE__, L"SFC dump nested too deep");
    return;
  }
  if (!deep) {
    SFCTrace_Print(L"%s - %s\n", DumpType(m_type), m_name.GetString());
    return;
  }
  SFCTrace_PrintIndent();
  SFCTrace_Print(L"%s\n", CString(L'-', 63).GetString());
  SFCTrace_PrintIndent();
  SFCTrace_Print(L"Object type: %s\n", DumpType(m_type));
  SFCTrace_PrintIndent();
  SFCTrace_Print(L"ID:          %s\n", m_name.GetString());
  SFCTrace_PrintIndent();
  SFCTrace_Print(L"Order:       %d\n", m_order);
  if (m_pParent) {
    SFCTrace_PrintIndent();
    SFCTrace_Print(L"Parent obj.: ");
    // The parent prints its short form. A deep dump here would run back down into this object and
    // never end.
    m_pParent->Dump(false);
  }
}

void CPlcSFCObject::MakeUpper() {
  if (CaseSensitive()) return;
  Upper(m_name);
}

// Null is taken as the empty text and so matches an object without a name. FindEl relies on this
// comparison, so references between objects follow the same case rule as names.
bool CPlcSFCObject::CompareName(const wchar_t* text) const {
  if (!text) text = L"";
  return CaseSensitive() ? m_name.Compare(text) == 0 : m_name.CompareNoCase(text) == 0;
}

CString CPlcSFCObject::GetObjectID() const { return CString(GetTypeID()) + L":" + m_name; }

// Puts the network name in front, as in Net1$ACT:S1 for a step, so that equal names in two
// networks stay distinct. A network needs no prefix. Without a network the error is reported and
// the short identifier is returned.
CString CPlcSFCObject::GetFullObjectID(const CPlcSFCNetwork* network) const {
  if (m_type == SFC_NETWORK) return GetObjectID();
  if (!network) {
    ProgramError(kSource, __LINE__, L"object identifier without network");
    return GetObjectID();
  }
  return network->GetObjectName() + L"$" + GetObjectID();
}

// These tags are more than labels: steps and connections write them in front of the partner in the
// network text, as in TR:T1.I1. Changing one changes the text that is written. A pin has no tag of
// its own and gives "undefined".
CString CPlcSFCObject::GetObjectTypeID(int type) {
  switch (type) {
    case SFC_NONE: return L"null";
    case SFC_NETWORK: return L"N";
    case SFC_CONNECTION: return L"C";
    case SFC_STEP: return L"ACT";
    case SFC_TRANSITION: return L"TR";
    case SFC_JUMP: return L"J";
    default: return L"undefined";
  }
}

const wchar_t* CPlcSFCObject::DumpType(SFCObjType type) {
  return type == SFC_NETWORK ? L"Network" : L"Unknown object type";
}

// ---------------------------------------------------------------------------
// CPlcSFCPin

CPlcSFCPin::CPlcSFCPin() : CPlcSFCObject(SFC_PIN) {}

CPlcSFCPin::~CPlcSFCPin() = default;

void CPlcSFCPin::Dump(bool deep) {
  if (!deep) {
    SFCTrace_PrintIndent();
    SFCTrace_Print(L"*Pin, obj.conn.: %s - %s\n", DumpType(m_connectedType), m_strConnection.GetString());
    return;
  }
  DumpObject(true);
  // DumpObject has already reported the excessive depth, so the pin adds no lines of its own.
  if (SFCTrace_GetLevel() >= 100) return;
  SFCTrace_PrintIndent();
  SFCTrace_Print(L"Code:               %s\n", m_bCode ? L"yes" : L"no");
  SFCTrace_PrintIndent();
  SFCTrace_Print(L"Expr:               %s\n", m_bExpression ? L"yes" : L"no");
  SFCTrace_PrintIndent();
  SFCTrace_Print(L"Var:                %s\n", m_bVariable ? L"yes" : L"no");
  SFCTrace_PrintIndent();
  SFCTrace_Print(L"Direction:          %s\n",
                 m_direction == SFC_PIN_OUT ? L"OUT" : (m_direction == SFC_PIN_IN ? L"IN" : L"PASS"));
  SFCTrace_PrintIndent();
  SFCTrace_Print(L"Object connected:   %s - %s\n", DumpType(m_connectedType), m_strConnection.GetString());
}

// Empty because the layout of a pin depends on its owner: steps, transitions, jumps and
// connections each write the pin lines in their own Serialize.
CString CPlcSFCPin::Serialize() { return CString(); }

void CPlcSFCPin::XMLSerialize(CXMLElement&) {}

void CPlcSFCPin::MakeUpper() {
  if (!CaseSensitive()) CPlcSFCObject::MakeUpper();
  Upper(m_strConnection);
}

// ---------------------------------------------------------------------------
// CPlcSFCBlock

CPlcSFCBlock::CPlcSFCBlock(SFCObjType type) : CPlcSFCObject(type), m_inputs(false), m_outputs(false) {}

// The copied pin lists are reference lists over the same pins, and those pins keep the original
// block as their parent.
CPlcSFCBlock::CPlcSFCBlock(const CPlcSFCBlock& other) = default;

// The pins this block owned are deleted when its lists are assigned, and the lists then become
// views of the other block's pins. Pointers to the old pins, such as partners resolved earlier,
// must not be used afterwards.
CPlcSFCBlock& CPlcSFCBlock::operator=(const CPlcSFCBlock& other) {
  if (this == &other) return *this;
  CPlcSFCObject::operator=(other);
  m_inputs = other.m_inputs;
  m_outputs = other.m_outputs;
  m_strReferencedObject = other.m_strReferencedObject;
  return *this;
}

CPlcSFCBlock::~CPlcSFCBlock() = default;

void CPlcSFCBlock::AddInputPin(CPlcSFCPin* pin) {
  if (!pin) return;
  // The parent must be set for the connection to be resolved later: ResolvePinConnection rejects a
  // pin without one.
  pin->SetParent(this);
  m_inputs.AddTail(pin);
}

void CPlcSFCBlock::AddOutputPin(CPlcSFCPin* pin) {
  if (!pin) return;
  pin->SetParent(this);
  m_outputs.AddTail(pin);
}

void CPlcSFCBlock::UpdatePinList() {
  struct Taken {
    CPlcSFCObject* object;
    bool owned;
  };
  std::vector<Taken> pins;
  pins.reserve(m_inputs.size() + m_outputs.size());
  // Ownership is noted per pin before the lists are emptied, since a rejected pin may be deleted
  // only if its former list owned it.
  for (CPlcSFCObject* object : m_inputs) pins.push_back({object, !m_inputs.IsReferenceList()});
  for (CPlcSFCObject* object : m_outputs) pins.push_back({object, !m_outputs.IsReferenceList()});
  // RemoveAll rather than Reset: the pins are about to be added again and must survive the
  // emptying.
  m_inputs.RemoveAll();
  m_outputs.RemoveAll();
  for (const Taken& taken : pins) {
    auto* pin = static_cast<CPlcSFCPin*>(taken.object);
    const CString& name = pin ? pin->GetObjectName() : CString();
    wchar_t first = name.IsEmpty() ? L'\0' : name[0];
    if (pin && first == L'O') {
      pin->SetDirection(SFC_PIN_OUT);
      m_outputs.AddTail(pin);
    } else if (pin && first == L'I') {
      pin->SetDirection(SFC_PIN_IN);
      m_inputs.AddTail(pin);
    } else {
      ProgramError(kSource, __LINE__, name.IsEmpty() ? L"SFC pin without name" : L"SFC pin of unknown direction");
      if (taken.owned) delete pin;
    }
  }
}

void CPlcSFCBlock::MakeUpper() {
  if (CaseSensitive()) return;
  CPlcSFCObject::MakeUpper();
  Upper(m_strReferencedObject);
}

// Upper-cases the pins at the other end of the given pins. It works on the pointers set by
// ResolveReferences, so a pin that has no partner yet is passed over.
void CPlcSFCBlock::MakeUpperPartners(CPlcSFCObjList& pins) {
  for (CPlcSFCObject* object : pins) {
    auto* pin = static_cast<CPlcSFCPin*>(object);
    if (pin && pin->GetConnectedPin()) pin->GetConnectedPin()->MakeUpper();
  }
}

// ---------------------------------------------------------------------------
// CPlcSFCAction

CPlcSFCAction::CPlcSFCAction() : CPlcSFCBlock(SFC_STEP) {}

CPlcSFCAction::~CPlcSFCAction() = default;

void CPlcSFCAction::MakeUpper() {
  if (CaseSensitive()) return;
  CPlcSFCBlock::MakeUpper();
  Upper(m_strPAction);
  Upper(m_strNAction);
  MakeUpperPartners(AccessInputPins());
}

// Writes a header, the pin lines and the optional texts. A valid initial step S1 at 10,20 starts
// with $ACT:S1^ 10,20,1. Since the compare of two units works on this text, a step that was merely
// moved counts as a difference.
CString CPlcSFCAction::Serialize() {
  CString text;
  text.Format(L"\t%s:%s%c %d,%d,%d\n", L"$ACT", GetObjectName().GetString(), ValidMark(*this), GetX(), GetY(),
              IsInitType() ? 1 : 0);
  text.AppendFormat(L"\t\t%s\n", L"@P");
  auto pinLines = [&text](const CPlcSFCObjList& pins) {
    for (CPlcSFCObject* object : pins) {
      const auto* pin = static_cast<const CPlcSFCPin*>(object);
      text.AppendFormat(L"\t\t%s ", pin->GetObjectName().GetString());
      // An open pin gives a star; a connected one gives the type tag and the partner, for example
      // I1 TR:T1.O1.
      if (pin->GetConnection().IsEmpty())
        text.AppendFormat(L"%c\n", L'*');
      else
        text.AppendFormat(L"%s:%s\n", GetObjectTypeID(pin->GetConnectedType()).GetString(),
                          pin->GetConnection().GetString());
    }
  };
  pinLines(GetInputPins());
  pinLines(GetOutputPins());
  // The comment is free text and is quoted so that its words are not taken for tokens. The action
  // names below are written bare. Empty texts leave out their line altogether.
  if (!m_strComment.IsEmpty()) text.AppendFormat(L"\t\t%s %s\n", L"@C", SFCQuoteText(m_strComment).GetString());
  if (!m_strNAction.IsEmpty()) text.AppendFormat(L"\t\t%s %s\n", L"@CD", m_strNAction.GetString());
  if (!m_strPAction.IsEmpty()) text.AppendFormat(L"\t\t%s %s\n", L"@CDP", m_strPAction.GetString());
  text += L"\t $E\n ";
  return text;
}

// ---------------------------------------------------------------------------
// CPlcSFCTransition

CPlcSFCTransition::CPlcSFCTransition() : CPlcSFCBlock(SFC_TRANSITION) {}

CPlcSFCTransition::~CPlcSFCTransition() = default;

const wchar_t* CPlcSFCTransition::TransTypeText(SFCTransType type) {
  switch (type) {
    case SFC_TR_DIV: return L"Div";
    case SFC_TR_SIMDIV: return L"SimDiv";
    case SFC_TR_CONV: return L"Conv";
    case SFC_TR_SIMCONV: return L"SimConv";
    default: return L"Normal";
  }
}

// Covers the conditions and the partner pins on both sides, where steps and jumps handle the
// partners of their input pins alone.
void CPlcSFCTransition::MakeUpper() {
  if (CaseSensitive()) return;
  CPlcSFCBlock::MakeUpper();
  auto conditions = [](CPlcSFCObjList& pins) {
    for (CPlcSFCObject* object : pins) {
      auto* pin = static_cast<CPlcSFCPin*>(object);
      if (!pin) continue;
      // An expression keeps its text: upper-casing would change its string literals.
      if (!pin->IsExpression()) {
        CString condition = pin->GetCondition();
        Upper(condition);
        pin->SetCondition(condition);
      }
      if (pin->GetConnectedPin()) pin->GetConnectedPin()->MakeUpper();
    }
  };
  conditions(AccessInputPins());
  conditions(AccessOutputPins());
}

// Gives the condition one of three forms: code Go becomes Go! with the mark attached, an
// expression is quoted, and a plain condition stays bare. Code is tested first and wins if both
// flags are set. The closing space separates the condition from the connection that follows.
CString CPlcSFCTransition::WritePinCode(const CPlcSFCPin& pin) {
  CString text;
  if (pin.IsCode())
    text.Format(L"%s! ", pin.GetCondition().GetString());
  else if (pin.IsExpression())
    text = SFCQuoteText(pin.GetCondition()) + L" ";
  else
    text.Format(L"%s ", pin.GetCondition().GetString());
  return text;
}

// Despite its name this writes: one line per pin, appended to codeSection when the pin has a
// condition and to plainSection when it has none. A pin I1 with condition Go, connection C1 and x
// position 30 gives I1 Go C:C1 30. The work text is a scratch buffer that Format overwrites for
// each pin.
void CPlcSFCTransition::ReadPins(const CPlcSFCObjList& pins, CString& work, CString& codeSection,
                                 CString& plainSection) {
  for (CPlcSFCObject* object : pins) {
    const auto* pin = static_cast<const CPlcSFCPin*>(object);
    work.Format(L"\t\t%s ", pin->GetObjectName().GetString());
    bool hasCondition = !pin->GetCondition().IsEmpty();
    if (hasCondition) work += WritePinCode(*pin);
    if (pin->GetConnection().IsEmpty())
      work.AppendFormat(L"%c ", L'*');
    else
      work.AppendFormat(L"C:%s ", pin->GetConnection().GetString());
    work.AppendFormat(L"%d ", pin->GetXPos());
    if (pin->IsHidden()) work += L"@PH";
    work += L"\n";
    (hasCondition ? codeSection : plainSection) += work;
  }
}

CString CPlcSFCTransition::Serialize() {
  CString text;
  // The transition type is written as its number, so the enumerator values are part of the text
  // form and cannot be renumbered freely.
  text.Format(L"\t%s:%s%c %d,%d,%d\n", L"$TR", GetObjectName().GetString(), ValidMark(*this), GetX(), GetY(),
              static_cast<int>(m_transType));
  CString work, codeSection, plainSection;
  // Both calls append to the same two sections, so inputs come before outputs in each. The
  // headings @PCD and @P are written even when their section is empty.
  ReadPins(GetInputPins(), work, codeSection, plainSection);
  ReadPins(GetOutputPins(), work, codeSection, plainSection);
  text.AppendFormat(L"\t\t%s\n", L"@PCD");
  text += codeSection;
  text.AppendFormat(L"\t\t%s\n", L"@P");
  text += plainSection;
  text += L"\t $E\n ";
  return text;
}

// ---------------------------------------------------------------------------
// CPlcSFCJump

CPlcSFCJump::CPlcSFCJump() : CPlcSFCBlock(SFC_JUMP) {}

CPlcSFCJump::~CPlcSFCJump() = default;

void CPlcSFCJump::MakeUpper() {
  if (CaseSensitive()) return;
  CPlcSFCBlock::MakeUpper();
  MakeUpperPartners(AccessInputPins());
}

// Writes the target after @N, then a separate @P block for each input pin. Output pins do not
// appear in the text.
CString CPlcSFCJump::Serialize() {
  CString text;
  text.Format(L"\t%s:%s%c %d,%d\n", L"$J", GetObjectName().GetString(), ValidMark(*this), GetX(), GetY());
  text.AppendFormat(L"\t\t%s %s\n", L"@N", GetReferencedObject().GetString());
  for (CPlcSFCObject* object : GetInputPins()) {
    const auto* pin = static_cast<const CPlcSFCPin*>(object);
    CString reference = pin->GetConnection().IsEmpty() ? CString(L"*") : L"C:" + pin->GetConnection();
    text.AppendFormat(L"\t\t%s \n\t\t %s\n\n", L"@P", reference.GetString());
  }
  text += L"\t$E\n";
  return text;
}

// ---------------------------------------------------------------------------
// CPlcSFCConnection

CPlcSFCConnection::CPlcSFCConnection() : CPlcSFCObject(SFC_CONNECTION) {
  // The end pins are members, not list elements, so no AddInputPin sets their parent; it is done
  // here.
  m_startPin.SetParent(this);
  m_endPin.SetParent(this);
}

CPlcSFCConnection::CPlcSFCConnection(const CPlcSFCConnection& other)
    : CPlcSFCObject(other), m_startPin(other.m_startPin), m_endPin(other.m_endPin), m_points(other.m_points) {
  // The copied pins still name the source as their parent. Without this step they would point at
  // an object that may be gone before this one.
  AdoptPins(other);
}

CPlcSFCConnection::CPlcSFCConnection(CPlcSFCConnection&& other) noexcept
    : CPlcSFCObject(other), m_startPin(other.m_startPin), m_endPin(other.m_endPin),
      m_points(std::move(other.m_points)) {
  // A moved-from vector has no guaranteed content; clearing it leaves the source with a defined,
  // empty line.
  other.m_points.clear();
  AdoptPins(other);
}

CPlcSFCConnection& CPlcSFCConnection::operator=(const CPlcSFCConnection& other) {
  if (this == &other) return *this;
  CPlcSFCObject::operator=(other);
  m_startPin = other.m_startPin;
  m_endPin = other.m_endPin;
  m_points = other.m_points;
  AdoptPins(other);
  return *this;
}

CPlcSFCConnection& CPlcSFCConnection::operator=(CPlcSFCConnection&& other) noexcept {
  if (this == &other) return *this;
  CPlcSFCObject::operator=(other);
  m_startPin = other.m_startPin;
  m_endPin = other.m_endPin;
  m_points = std::move(other.m_points);
  other.m_points.clear();
  AdoptPins(other);
  return *this;
}

CPlcSFCConnection::~CPlcSFCConnection() = default;

// Redirects just those pins whose parent was the source itself. A pin that was given another
// parent keeps it. It must run after the pins are copied, as it inspects this object's pins.
void CPlcSFCConnection::AdoptPins(const CPlcSFCConnection& source) {
  if (m_startPin.GetParent() == &source) m_startPin.SetParent(this);
  if (m_endPin.GetParent() == &source) m_endPin.SetParent(this);
}

CString CPlcSFCConnection::Serialize() {
  CString text;
  text.Format(L"\t%s:%s%c ", L"$C", GetObjectName().GetString(), ValidMark(*this));
  // The points share the header line as one run of numbers: (1,2) and (3,4) give 1,2,3,4.
  // Coordinates are cut to whole numbers.
  for (std::size_t i = 0; i < m_points.size(); ++i)
    text.AppendFormat(i == 0 ? L"%d,%d" : L",%d,%d", static_cast<int>(m_points[i].first),
                      static_cast<int>(m_points[i].second));
  text += L"\n\t\t@P\n\t\t";
  auto pinText = [](const CPlcSFCPin& pin) {
    return pin.GetConnection().IsEmpty() ? CString(L"*")
                                         : GetObjectTypeID(pin.GetConnectedType()) + L":" + pin.GetConnection();
  };
  // The two ends carry no label; the start pin comes first and the end pin second, and that order
  // is what tells them apart.
  text += pinText(m_startPin);
  text += L"\n\t\t";
  text += pinText(m_endPin);
  text += L"\n\t$E\n";
  return text;
}

// ---------------------------------------------------------------------------
// CPlcSFCNetwork

CPlcSFCNetwork::CPlcSFCNetwork()
    : CPlcSFCObject(SFC_NETWORK), m_objects(true), m_steps(false), m_transitions(false), m_jumps(false),
      m_connections(false) {}

// The lists of the copy own nothing, so the copy is usable as long as the source network keeps its
// objects.
CPlcSFCNetwork::CPlcSFCNetwork(const CPlcSFCNetwork& other) = default;

CPlcSFCNetwork& CPlcSFCNetwork::operator=(const CPlcSFCNetwork& other) {
  if (this == &other) return *this;
  CPlcSFCObject::operator=(other);
  m_objects = other.m_objects;
  m_width = other.m_width;
  m_height = other.m_height;
  m_strLabel = other.m_strLabel;
  m_steps = other.m_steps;
  m_transitions = other.m_transitions;
  m_jumps = other.m_jumps;
  m_connections = other.m_connections;
  return *this;
}

CPlcSFCNetwork::~CPlcSFCNetwork() = default;

void CPlcSFCNetwork::Dump(bool deep) {
  DumpObject(deep);
  if (!deep || SFCTrace_GetLevel() >= 100) return;
  // Raised after the depth test and lowered again at the end, so the two stay balanced. A return
  // added between them would leave later dumps at the wrong level.
  SFCTrace_SetLevel(SFCTrace_GetLevel() + 1);
  struct Section {
    const wchar_t* heading;
    const CPlcSFCObjList* list;
  };
  const Section sections[] = {{L"ACTIONS (%d):\n", &m_steps},
                              {L"TRANSITIONS (%d):\n", &m_transitions},
                              {L"JUMPS (%d):\n", &m_jumps},
                              {L"CONNECTION (%d):\n", &m_connections}};
  for (const Section& section : sections) {
    SFCTrace_PrintIndent();
    SFCTrace_Print(L"\n");
    SFCTrace_PrintIndent();
    SFCTrace_Print(section.heading, section.list->GetCount());
    section.list->Dump(true);
  }
  SFCTrace_SetLevel(SFCTrace_GetLevel() - 1);
}

// Writes steps, transitions, jumps and connections in that fixed order, whatever order they were
// added in across the types. The loops expect lists without null elements, which AddNetworkObject
// ensures for what it adds.
CString CPlcSFCNetwork::Serialize() {
  CString text;
  text.Format(L"%s:%s%c %d,%d\n", L"$N", GetObjectName().GetString(), ValidMark(*this), m_width, m_height);
  if (!m_strLabel.IsEmpty())
    text.AppendFormat(L"\t%s %s\n\n", L"@N",
                      (NeedsQuotes(m_strLabel) ? SFCQuoteText(m_strLabel) : m_strLabel).GetString());
  for (const CPlcSFCObjList* list : {&m_steps, &m_transitions, &m_jumps, &m_connections})
    for (CPlcSFCObject* object : *list) text += object->Serialize();
  text += L"$E\n";
  return text;
}

// Connections are not visited. Lookups by their references still succeed, because CompareName
// ignores case in the mode in which this method acts.
void CPlcSFCNetwork::MakeUpper() {
  if (CaseSensitive()) return;
  CPlcSFCObject::MakeUpper();
  Upper(m_strLabel);
  for (CPlcSFCObjList* list : {&m_steps, &m_transitions, &m_jumps})
    for (CPlcSFCObject* object : *list) object->MakeUpper();
}

// Files the object in the list of its type, which then owns it. An object of another type, such as
// a pin, is not taken and stays with the caller.
void CPlcSFCNetwork::AddNetworkObject(CPlcSFCObject* object) {
  if (!object) {
    ProgramError(kSource, __LINE__, L"null SFC object added to a network");
    return;
  }
  switch (object->GetType()) {
    case SFC_CONNECTION: m_connections.AddTail(object); break;
    case SFC_STEP: m_steps.AddTail(object); break;
    case SFC_TRANSITION: m_transitions.AddTail(object); break;
    case SFC_JUMP: m_jumps.AddTail(object); break;
    default: break;
  }
}

// Links the pins of all blocks to their partners. Every block and its pins must have been added
// before, since a reference may name a later one. The first pin that cannot be linked ends the run
// with false, and the pins after it keep the partner they had.
bool CPlcSFCNetwork::ResolveReferences() {
  for (CPlcSFCObjList* list : {&m_steps, &m_transitions, &m_jumps}) {
    for (CPlcSFCObject* object : *list) {
      auto* block = static_cast<CPlcSFCBlock*>(object);
      for (CPlcSFCObjList* pins : {&block->AccessInputPins(), &block->AccessOutputPins()})
        for (CPlcSFCObject* pin : *pins)
          if (!ResolvePinConnection(static_cast<CPlcSFCPin*>(pin))) return false;
    }
  }
  return true;
}

void CPlcSFCNetwork::Validate() {}

bool CPlcSFCNetwork::ResolvePinConnection(CPlcSFCPin* pin) {
  if (!pin || !pin->GetParent()) {
    ProgramError(kSource, __LINE__, L"SFC pin without parent");
    return false;
  }
  SFCObjType kind = pin->GetConnectedType();
  if (kind != SFC_STEP && kind != SFC_TRANSITION && kind != SFC_JUMP) {
    // Only steps, transitions and jumps have pin lists to search. For another kind the old partner
    // is cleared, so that no outdated pointer remains.
    pin->SetConnectedPin(nullptr);
    return false;
  }
  pin->SetConnectedPin(FindBlockPin(pin));
  return pin->GetConnectedPin() != nullptr;
}

// Splits the reference at its first dot: S1.O1 with type step looks for step S1 and then its pin
// O1. A reference without a dot, an unknown block or an unknown pin gives null.
CPlcSFCPin* CPlcSFCNetwork::FindBlockPin(CPlcSFCPin* pin) {
  if (!pin) return nullptr;
  const CString& reference = pin->GetConnection();
  int dot = reference.Find(L'.');
  if (dot < 0) return nullptr;
  CString objectName = reference.Left(dot);
  CString pinName = reference.Mid(dot + 1);
  const CPlcSFCObjList* list = pin->GetConnectedType() == SFC_STEP         ? &m_steps
                               : pin->GetConnectedType() == SFC_TRANSITION ? &m_transitions
                                                                           : &m_jumps;
  auto* block = static_cast<CPlcSFCBlock*>(list->FindEl(objectName));
  if (!block) return nullptr;
  // Input pins are searched first, so an input wins over an output of the same name.
  if (CPlcSFCObject* found = block->GetInputPins().FindEl(pinName)) return static_cast<CPlcSFCPin*>(found);
  return static_cast<CPlcSFCPin*>(block->GetOutputPins().FindEl(pinName));
}
