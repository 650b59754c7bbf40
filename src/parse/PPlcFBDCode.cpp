/*
 * Turns the text form of function block diagram and ladder networks into a CPlcFBDCode. Constant
 * tables describe the grammar, and the engine walks them over the tokens, calling the state
 * handler that GetStateParser picks by table name. Control passes from CPPlcFBDCode to the network
 * handler, on to one handler per object kind, and from there to the shared pin and index handlers.
 * InitState creates an item, StateElem and TokenCompareNotify fill it, and TabEnd hands it to its
 * parent, while TabFailure discards it. An item is owned by its handler until that handover, so
 * pointers are cleared as soon as ownership moves.
 */
#include "parse/PPlcFBDCode.h"

#include <climits>
#include <cwchar>

#include "core/PlcObject.h"
#include "platform/ProgramError.h"

namespace {

const char* const kSource = "PPlcFBDCode";

// Table names are compared by content, not by address, and a null name matches nothing.
bool IsTable(const wchar_t* table, const wchar_t* name) { return table != nullptr && std::wcscmp(table, name) == 0; }

// The integer at the start of the token (an optional sign, then digits); 0
// without digits. Beyond 32 bits it saturates.
std::int32_t Number(const wchar_t* text) {
  const wchar_t* p = text;
  bool negative = false;
  if (*p == L'+' || *p == L'-') {
    negative = *p == L'-';
    ++p;
  }
  long long value = 0;
  // The limit is tested before each step, so the sum stays far inside 64 bits however long the
  // digit run is. "99999999999" stops growing at 9999999999 and comes back as INT_MAX.
  // "-2147483648" reaches 2147483648 and negates to exactly INT_MIN. Reading ends at the first
  // other character, so "12ab" gives 12.
  for (; *p >= L'0' && *p <= L'9'; ++p)
    if (value <= 2147483648LL) value = value * 10 + (*p - L'0');
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<std::int32_t>(value);
}

// The reference kinds the text names by their letters; FBD_NONE for others.
FBDObjType KindOfLetters(const wchar_t* text) {
  // Apart from the dollar sign these are the tags that open the objects in the grammar tables. The
  // comment tag "$CO" has no entry, so a pin cannot refer to a comment. The whole text must match,
  // case included.
  static const struct {
    const wchar_t* letters;
    FBDObjType kind;
  } kKinds[] = {{L"FB", FBD_BLOCK},   {L"F", FBD_FUNCTION}, {L"V", FBD_VARIABLE},    {L"K", FBD_CONST},
                {L"I", FBD_CROSS},    {L"C", FBD_CONNECTION}, {L"O", FBD_OPERATOR},  {L"R", FBD_RETURN},
                {L"J", FBD_JUMP},     {L"PR", FBD_POWER_RAIL}, {L"CN", FBD_CONTACT}, {L"CL", FBD_COIL},
                {L"M", FBD_METHOD}};
  for (const auto& entry : kKinds)
    if (std::wcscmp(text, entry.letters) == 0) return entry.kind;
  return FBD_NONE;
}

}  // namespace

// ---------------------------------------------------------------------------
// grammar

#define ALT PRS_ELLOG_ALT
// These short forms serve the tables below and are undefined again after the root table.
#define ALT_LAST PRS_ELLOG_ALT_LAST
#define COMMIT PRS_ELLOG_COMMIT
#define OPTIONAL PRS_ELLOG_OPTIONAL
#define GROUP_START PRS_ELLOG_GROUP_START
#define GROUP_END PRS_ELLOG_GROUP_END

namespace fbdgrammar {

// The objects whose ids are named one by one keep the header order that
// FBD_HEAD reads.
static_assert(FBD_ELEM_OBJ_ID + FBD_FIELD_X == FBD_ELEM_OBJ_X && FBD_ELEM_OBJ_ID + FBD_FIELD_Y == FBD_ELEM_OBJ_Y);
static_assert(FBD_ELEM_CONST_ID + FBD_FIELD_X == FBD_ELEM_CONST_X &&
              FBD_ELEM_CONST_ID + FBD_FIELD_Y == FBD_ELEM_CONST_Y);
static_assert(FBD_ELEM_CROSS_ID + FBD_FIELD_X == FBD_ELEM_CROSS_X &&
              FBD_ELEM_CROSS_ID + FBD_FIELD_Y == FBD_ELEM_CROSS_Y);

// The tables refer to one another before they are defined, so all are declared first. The extern
// is needed because a const object at namespace scope would otherwise have internal linkage and
// could not be declared ahead of its definition.
extern const PRS_ELEM fbdNetwork[];
extern const PRS_ELEM fbdNetLabel[];
extern const PRS_ELEM fbdNetElement[];
extern const PRS_ELEM fbdFunction[];
extern const PRS_ELEM fbdFuncBlock[];
extern const PRS_ELEM fbdMethod[];
extern const PRS_ELEM fbdOperator[];
extern const PRS_ELEM fbdVariable[];
extern const PRS_ELEM fbdConst[];
extern const PRS_ELEM fbdComment[];
extern const PRS_ELEM fbdJump[];
extern const PRS_ELEM fbdReturn[];
extern const PRS_ELEM fbdCross[];
extern const PRS_ELEM fbdConnection[];
extern const PRS_ELEM fbdSegCoord[];
extern const PRS_ELEM ldPowerRail[];
extern const PRS_ELEM fbdPinPos[];
extern const PRS_ELEM ldContact[];
extern const PRS_ELEM ldCoil[];
extern const PRS_ELEM fbdPin[];
extern const PRS_ELEM fbdPinConn[];
extern const PRS_ELEM fbdPinRef[];
extern const PRS_ELEM fbdArray[];
extern const PRS_ELEM fbdArrNext[];
extern const PRS_ELEM fbdArrNextDef[];

// The string given to PrsTable is the name that the handlers receive and compare. A table renamed
// here must be renamed in GetStateParser and in the IsTable tests too, or its events go to the
// wrong handler.
const PRS_ELEM fbdNetwork[] = {
    PrsToken(L"$N"),  PrsToken(L":", COMMIT), PrsElement(FBD_ELEM_NET_ID), PrsToken(L"*", ALT),
    PrsToken(L"^", ALT_LAST), PrsElement(FBD_ELEM_NET_WIDTH), PrsToken(L","), PrsElement(FBD_ELEM_NET_HEIGHT),
    PrsTable(L"fbdNetLabel", fbdNetLabel, OPTIONAL), PrsTable(L"fbdNetElement", fbdNetElement, GROUP_END),
    PrsToken(L"$E"),  PrsEnd()};

const PRS_ELEM fbdNetLabel[] = {PrsToken(L"@N"), PrsElement(FBD_ELEM_NET_LABEL), PrsEnd()};

const PRS_ELEM fbdNetElement[] = {
    PrsTable(L"fbdFunction", fbdFunction, ALT), PrsTable(L"fbdFuncBlock", fbdFuncBlock, ALT),
    PrsTable(L"fbdMethod", fbdMethod, ALT),     PrsTable(L"fbdVariable", fbdVariable, ALT),
    PrsTable(L"fbdConst", fbdConst, ALT),       PrsTable(L"fbdCross", fbdCross, ALT),
    PrsTable(L"fbdOperator", fbdOperator, ALT), PrsTable(L"fbdReturn", fbdReturn, ALT),
    PrsTable(L"fbdComment", fbdComment, ALT),   PrsTable(L"fbdJump", fbdJump, ALT),
    PrsTable(L"fbdConnection", fbdConnection, ALT), PrsTable(L"ldPowerRail", ldPowerRail, ALT),
    PrsTable(L"ldCoil", ldCoil, ALT),           PrsTable(L"ldContact", ldContact, ALT_LAST),
    PrsEnd()};

// tag ":" id mark x "," y "," width "@N" name
#define FBD_BOX_HEAD(tag, first)                                                                           \
  PrsToken(tag), PrsToken(L":", COMMIT), PrsElement((first) + FBD_FIELD_ID), PrsToken(L"*", ALT),             \
      PrsToken(L"^", ALT_LAST), PrsElement((first) + FBD_FIELD_X), PrsToken(L","),                            \
      PrsElement((first) + FBD_FIELD_Y), PrsToken(L","), PrsElement((first) + FBD_FIELD_WIDTH), PrsToken(L"@N"), \
      PrsElement((first) + FBD_FIELD_NAME)
// "@PI" and "@PO" do more than separate: CPPlcFBDBox::Marker uses them to choose the list that the
// following pins join, so each must stand before its pins.
#define FBD_BOX_PINS                                                                                    \
  PrsToken(L"@PI"), PrsTable(L"fbdPin", fbdPin, GROUP_END), PrsToken(L"@PO"),                          \
      PrsTable(L"fbdPin", fbdPin, GROUP_END), PrsToken(L"$E")

const PRS_ELEM fbdFunction[] = {FBD_BOX_HEAD(L"$F", FBD_ELEM_FUNCTION_FIRST), FBD_BOX_PINS, PrsEnd()};
const PRS_ELEM fbdFuncBlock[] = {FBD_BOX_HEAD(L"$FB", FBD_ELEM_FUNCBLOCK_FIRST), FBD_BOX_PINS, PrsEnd()};
// A method differs from the other boxes by the instance name after "@I", placed between the box
// head and the pins.
const PRS_ELEM fbdMethod[] = {FBD_BOX_HEAD(L"$M", FBD_ELEM_METHOD_FIRST), PrsToken(L"@I"),
                              PrsElement(FBD_ELEM_METHOD_INSTANCE), FBD_BOX_PINS, PrsEnd()};
const PRS_ELEM fbdOperator[] = {FBD_BOX_HEAD(L"$O", FBD_ELEM_OPERATOR_FIRST), FBD_BOX_PINS, PrsEnd()};

// tag ":" id mark x "," y
#define FBD_HEAD(tag, first)                                                                            \
  PrsToken(tag), PrsToken(L":", COMMIT), PrsElement((first) + FBD_FIELD_ID), PrsToken(L"*", ALT),          \
      PrsToken(L"^", ALT_LAST), PrsElement((first) + FBD_FIELD_X), PrsToken(L","),                         \
      PrsElement((first) + FBD_FIELD_Y)
// A name is either an array access or a single element. The first is joined into one text by
// CPPlcFBDIndexes and arrives through SetName, the second arrives through Element, so a handler
// using this macro has to serve both ways.
#define FBD_NAME(id) PrsToken(L"@N"), PrsTable(L"fbdArray", fbdArray, ALT), PrsElement(id, ALT_LAST)

// For example, "$V:5^100,40,I @N speed @P F:12 $E" gives a variable with id 5, ok set, position
// 100,40 and text "speed". Its pin gets direction 1, connected kind FBD_FUNCTION and connection
// "12".
const PRS_ELEM fbdVariable[] = {FBD_HEAD(L"$V", FBD_ELEM_OBJ_ID),
                                PrsToken(L","),
                                PrsElement(FBD_ELEM_VAR_DIRECTION),
                                FBD_NAME(FBD_ELEM_OBJ_NAME),
                                PrsToken(L"@P"),
                                PrsTable(L"fbdPinConn", fbdPinConn),
                                PrsToken(L"$E"),
                                PrsEnd()};
// The text element is listed twice because a constant may be split into several tokens.
// CPPlcFBDConst::Element appends them all.
const PRS_ELEM fbdConst[] = {FBD_HEAD(L"$K", FBD_ELEM_CONST_ID),
                             PrsToken(L"@N"),
                             PrsElement(FBD_ELEM_CONST_TEXT),
                             PrsElement(FBD_ELEM_CONST_TEXT, GROUP_END),
                             PrsToken(L"@P"),
                             PrsTable(L"fbdPinConn", fbdPinConn),
                             PrsToken(L"$E"),
                             PrsEnd()};
const PRS_ELEM fbdComment[] = {FBD_HEAD(L"$CO", FBD_ELEM_OBJ_ID), PrsToken(L"@N"), PrsElement(FBD_ELEM_COMMENT_TEXT),
                               PrsToken(L"$E"), PrsEnd()};
const PRS_ELEM fbdJump[] = {FBD_HEAD(L"$J", FBD_ELEM_OBJ_ID), FBD_NAME(FBD_ELEM_OBJ_NAME), PrsToken(L"@P"),
                            PrsTable(L"fbdPinConn", fbdPinConn), PrsToken(L"$E"), PrsEnd()};
const PRS_ELEM fbdReturn[] = {FBD_HEAD(L"$R", FBD_ELEM_OBJ_ID), FBD_NAME(FBD_ELEM_OBJ_NAME), PrsToken(L"@P"),
                              PrsTable(L"fbdPinConn", fbdPinConn), PrsToken(L"$E"), PrsEnd()};
// A cross has four unnamed pins in a fixed order, so the position of a pin in the text alone tells
// its side.
const PRS_ELEM fbdCross[] = {FBD_HEAD(L"$I", FBD_ELEM_CROSS_ID), PrsToken(L"@P"), PrsTable(L"fbdPinConn", fbdPinConn),
                             PrsTable(L"fbdPinConn", fbdPinConn), PrsTable(L"fbdPinConn", fbdPinConn),
                             PrsTable(L"fbdPinConn", fbdPinConn), PrsToken(L"$E"), PrsEnd()};
// The points in fbdSegCoord use the same element ids as the first point here, so one branch of
// CPPlcFBDConn::Element collects the whole route.
const PRS_ELEM fbdConnection[] = {
    PrsToken(L"$C"), PrsToken(L":", COMMIT), PrsElement(FBD_ELEM_CONN_ID), PrsToken(L"*", ALT),
    PrsToken(L"^", ALT_LAST), PrsElement(FBD_ELEM_CONN_X), PrsToken(L","), PrsElement(FBD_ELEM_CONN_Y),
    PrsTable(L"fbdSegCoord", fbdSegCoord, GROUP_END),
    PrsToken(L"@P"), PrsTable(L"fbdPinConn", fbdPinConn), PrsTable(L"fbdPinConn", fbdPinConn), PrsToken(L"$E"),
    PrsEnd()};
const PRS_ELEM fbdSegCoord[] = {PrsToken(L","), PrsElement(FBD_ELEM_CONN_X), PrsToken(L","),
                                PrsElement(FBD_ELEM_CONN_Y), PrsEnd()};
// A rail has no y of its own. The heights of its pins come as a list after "@PP", ahead of the
// pins themselves, and the two are matched by order in CPPlcLDPowerRail::FinishPins.
const PRS_ELEM ldPowerRail[] = {
    PrsToken(L"$PR"), PrsToken(L":", COMMIT), PrsElement(FBD_ELEM_RAIL_ID), PrsToken(L"*", ALT),
    PrsToken(L"^", ALT_LAST), PrsElement(FBD_ELEM_RAIL_X), PrsToken(L","), PrsElement(FBD_ELEM_RAIL_SIDE),
    PrsToken(L"@PP"), PrsElement(FBD_ELEM_RAIL_PIN_COUNT),
    PrsTable(L"fbdPinPos", fbdPinPos, GROUP_END), PrsToken(L"@P"), PrsTable(L"fbdPin", fbdPin, GROUP_END),
    PrsToken(L"$E"),  PrsEnd()};
const PRS_ELEM fbdPinPos[] = {PrsToken(L","), PrsElement(FBD_ELEM_RAIL_PIN_POS), PrsEnd()};
const PRS_ELEM ldContact[] = {FBD_HEAD(L"$CN", FBD_ELEM_CONTACT_FIRST),
                              PrsToken(L","),
                              PrsElement(FBD_ELEM_CONTACT_FIRST + FBD_FIELD_KIND),
                              FBD_NAME(FBD_ELEM_CONTACT_FIRST + FBD_FIELD_NAME),
                              PrsToken(L"@P"),
                              PrsTable(L"fbdPin", fbdPin, GROUP_END),
                              PrsToken(L"$E"),
                              PrsEnd()};
const PRS_ELEM ldCoil[] = {FBD_HEAD(L"$CL", FBD_ELEM_COIL_FIRST),
                           PrsToken(L","),
                           PrsElement(FBD_ELEM_COIL_FIRST + FBD_FIELD_KIND),
                           FBD_NAME(FBD_ELEM_COIL_FIRST + FBD_FIELD_NAME),
                           PrsToken(L"@P"),
                           PrsTable(L"fbdPin", fbdPin, GROUP_END),
                           PrsToken(L"$E"),
                           PrsEnd()};
// A pin of a list starts with its name, while fbdPinConn describes a pin already known by its
// place in the object. After that both read the same: an optional negation, then "*" for
// unconnected or a kind and an id.
const PRS_ELEM fbdPin[] = {PrsElement(FBD_ELEM_PIN_NAME), PrsToken(L"!", OPTIONAL), PrsToken(L"*", ALT),
                           PrsTable(L"fbdPinRef", fbdPinRef, ALT_LAST), PrsEnd()};
const PRS_ELEM fbdPinConn[] = {PrsToken(L"!", OPTIONAL), PrsToken(L"*", ALT),
                               PrsTable(L"fbdPinRef", fbdPinRef, ALT_LAST), PrsEnd()};
const PRS_ELEM fbdPinRef[] = {PrsElement(FBD_ELEM_PIN_REF_KIND), PrsToken(L":"), PrsElement(FBD_ELEM_PIN_REF_ID),
                              PrsEnd()};
// Covers accesses such as "a[1,2].b[3]": the name and first bracket are read here, and the members
// that follow come through fbdArrNext.
const PRS_ELEM fbdArray[] = {PrsElement(FBD_ELEM_ARRAY_NAME),
                             PrsToken(L"["),
                             PrsElement(FBD_ELEM_ARRAY_INDEX),
                             PrsToken(L",", GROUP_START),
                             PrsElement(FBD_ELEM_ARRAY_INDEX, GROUP_END),
                             PrsToken(L"]"),
                             PrsTable(L"fbdArrNext", fbdArrNext, GROUP_END),
                             PrsEnd()};
// The member with a bracket is listed before the plain one, since both begin with the same kind of
// token and differ only in what follows.
const PRS_ELEM fbdArrNext[] = {PrsTable(L"fbdArrNextDef", fbdArrNextDef, ALT),
                               PrsElement(FBD_ELEM_ARRAY_MEMBER, ALT_LAST), PrsEnd()};
const PRS_ELEM fbdArrNextDef[] = {PrsElement(FBD_ELEM_ARRAY_INDEXED_MEMBER),
                                  PrsToken(L"["),
                                  PrsElement(FBD_ELEM_ARRAY_INDEX),
                                  PrsToken(L",", GROUP_START),
                                  PrsElement(FBD_ELEM_ARRAY_INDEX, GROUP_END),
                                  PrsToken(L"]"),
                                  PrsEnd()};

}  // namespace fbdgrammar

const PRS_ELEM fbdNetworkRoot[] = {PrsTable(L"fbdNetwork", fbdgrammar::fbdNetwork, GROUP_END), PrsEnd()};

#undef FBD_BOX_HEAD
#undef FBD_BOX_PINS
#undef FBD_HEAD
#undef FBD_NAME
#undef ALT
#undef ALT_LAST
#undef COMMIT
#undef OPTIONAL
#undef GROUP_START
#undef GROUP_END

// ---------------------------------------------------------------------------
// CPPlcFBDPin

CPPlcFBDPin::~CPPlcFBDPin() {
  // A pin made by InitState belongs to this handler until TabEnd hands it on. One given by
  // PrepareExisting is part of a diagram object and must not be deleted here.
  if (m_pPin != nullptr && m_pPin != m_pExisting) delete m_pPin;
}

// Announces a pin that InitState will allocate and TabEnd will append to the list. It has to be
// called before the pin table opens.
void CPPlcFBDPin::PrepareNew(CPlcFBDPinList* list, CPlcFBDObject* owner) {
  m_pList = list;
  m_pExisting = nullptr;
  m_pOwner = owner;
}

// Announces a pin that is a member of its object, which is then filled in place. The null list
// keeps TabEnd from appending it anywhere.
void CPPlcFBDPin::PrepareExisting(CPlcFBDPin* pin, CPlcFBDObject* owner) {
  m_pList = nullptr;
  m_pExisting = pin;
  m_pOwner = owner;
}

// Forgets the pin without deleting it, so callers must have handed it over or deleted it first.
// The cleared owner and targets also mean that each pin has to be prepared anew.
void CPPlcFBDPin::Clear() {
  m_pList = nullptr;
  m_pExisting = nullptr;
  m_pOwner = nullptr;
  m_pPin = nullptr;
}

void CPPlcFBDPin::InitState(const wchar_t* table) {
  if (!IsTable(table, L"fbdPin") && !IsTable(table, L"fbdPinConn")) return;
  if (m_pOwner == nullptr || (m_pList == nullptr && m_pExisting == nullptr) || m_pPin != nullptr)
    ProgramError(kSource, __LINE__, L"pin table without owner or inside another pin");
  if (m_pPin != nullptr && m_pPin != m_pExisting) delete m_pPin;
  // An existing pin is written to directly, so its fields change while the text is still being
  // read. A new one stays private until its table ends.
  m_pPin = m_pExisting != nullptr ? m_pExisting : new CPlcFBDPin();
}

bool CPPlcFBDPin::TabEnd(const wchar_t* table) {
  if (!IsTable(table, L"fbdPin") && !IsTable(table, L"fbdPinConn")) return true;
  if (m_pPin != nullptr) {
    m_pPin->owner = m_pOwner;
    // A list takes over only a pin allocated here; a pin inside an object already has its place.
    if (m_pList != nullptr && m_pPin != m_pExisting) m_pList->AddTail(m_pPin);
  }
  Clear();
  return true;
}

void CPPlcFBDPin::TabFailure(const wchar_t* table) {
  if (!IsTable(table, L"fbdPin") && !IsTable(table, L"fbdPinConn")) return;
  // The half-read new pin goes, while an existing one remains with its object.
  if (m_pPin != nullptr && m_pPin != m_pExisting) delete m_pPin;
  Clear();
}

void CPPlcFBDPin::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG /*flag*/) {
  if (!matched || m_pPin == nullptr) return;
  if (text == L"!") {
    m_pPin->negated = true;
  } else if (text == L"*") {
    // Inside a pin "*" means unconnected. The same token in an object or network head clears the
    // ok flag, and only the handler in charge tells the two apart.
    m_pPin->connection.Empty();
    m_pPin->connectedKind = FBD_NONE;
  }
}

bool CPPlcFBDPin::StateElem(const wchar_t* text, int id) {
  if (m_pPin == nullptr) return false;
  switch (id) {
    case FBD_ELEM_PIN_NAME:
      m_pPin->id = text;
      return true;
    case FBD_ELEM_PIN_REF_KIND: {
      const FBDObjType kind = KindOfLetters(text);
      // Letters that name no known kind refuse the element, so a pin is not left with a reference
      // of unknown kind.
      if (kind == FBD_NONE) return false;
      m_pPin->connectedKind = kind;
      return true;
    }
    case FBD_ELEM_PIN_REF_ID:
      m_pPin->connection = text;
      return true;
    case FBD_ELEM_RAIL_PIN_POS:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// CPPlcFBDIndexes

void CPPlcFBDIndexes::InitState(const wchar_t* table) {
  // The access is built in two buffers. The main one holds what is settled, the second holds a
  // member with its bracket until that has been read completely. The index count starts again for
  // every bracket, so "a[1,2].b[3]" counts two and then one.
  if (IsTable(table, L"fbdArray"))
    m_pText = &m_main;
  else if (IsTable(table, L"fbdArrNextDef"))
    m_pText = &m_second;
  else
    return;
  m_nIndexes = 0;
  m_pText->Empty();
}

void CPPlcFBDIndexes::TabReturn(const wchar_t* table, bool ok) {
  if (!IsTable(table, L"fbdArrNextDef")) return;
  // Joins the second part only when it was read in full. For "a[1,2].b[3]" the main text "a[1,2]"
  // gains ".b[3]". If the attempt fails, the main text is untouched and a plain member can still
  // be appended to it.
  if (ok) m_main += m_second;
  m_pText = &m_main;
}

void CPPlcFBDIndexes::TokenCompareNotify(const CString& text, bool matched) {
  // Brackets and commas reach this handler as grammar tokens, not as elements, so they are put
  // back into the text here. The result contains no blanks from the source.
  if (matched && (text == L"[" || text == L"]" || text == L",")) *m_pText += text;
}

bool CPPlcFBDIndexes::StateElem(const wchar_t* text, int id) {
  switch (id) {
    case FBD_ELEM_ARRAY_NAME:
      *m_pText = text;
      return true;
    case FBD_ELEM_ARRAY_INDEX:
      // A bracket holds at most three indexes; a fourth refuses the element.
      if (m_nIndexes >= 3) return false;
      ++m_nIndexes;
      *m_pText += text;
      return true;
    case FBD_ELEM_ARRAY_MEMBER:
    case FBD_ELEM_ARRAY_INDEXED_MEMBER:
      // A member is added with the dot that leads its token. A token without one is accepted but
      // adds nothing to the text.
      if (text[0] == L'.') *m_pText += text;
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// CPPlcFBDElement

CPPlcFBDElement::CPPlcFBDElement(const wchar_t* table) : m_pTable(table) {}

// Non-null only when an object was begun and neither finished nor failed.
CPPlcFBDElement::~CPPlcFBDElement() { delete m_pObject; }

// A handler also receives the events of inner tables such as fbdSegCoord and fbdPinPos. This test
// keeps those from creating or finishing the object.
bool CPPlcFBDElement::IsOwnTable(const wchar_t* table) const { return IsTable(table, m_pTable); }

// The pin handler must know its target before its table opens, so PreparePin runs first, and null
// is returned when the object has no place for a pin yet. Inner tables without a handler of their
// own stay with this one.
CStateParser* CPPlcFBDElement::GetStateParser(const wchar_t* table) {
  if (IsTable(table, L"fbdPin") || IsTable(table, L"fbdPinConn")) {
    if (!PreparePin()) return nullptr;
    return &m_pin;
  }
  if (IsTable(table, L"fbdArray")) return &m_indexes;
  return this;
}

void CPPlcFBDElement::InitState(const wchar_t* table) {
  if (!IsOwnTable(table)) return;
  if (m_pNetwork == nullptr || m_pObject != nullptr)
    ProgramError(kSource, __LINE__, L"object table without network or inside another object");
  delete m_pObject;
  m_pObject = CreateObject();
  // One handler serves all objects of its kind in turn, so the list chosen by the previous object
  // and any state of the derived class must not carry over.
  m_pCurrentList = nullptr;
  ResetState();
}

bool CPPlcFBDElement::TabEnd(const wchar_t* table) {
  if (!IsOwnTable(table)) return true;
  if (m_pObject == nullptr) return false;
  // Directions and positions are set once all pins are known, and while m_pObject still points to
  // the object.
  FinishPins();
  CPlcFBDObject* object = m_pObject;
  // Cleared before the handover, because from then on the network owns the object and neither the
  // destructor nor a later failure may delete it.
  m_pObject = nullptr;
  m_pCurrentList = nullptr;
  if (m_pNetwork != nullptr)
    m_pNetwork->AddNetworkObject(object);
  else
    delete object;
  return true;
}

void CPPlcFBDElement::TabFailure(const wchar_t* table) {
  if (!IsOwnTable(table)) return;
  // An object joins its network only at the end of its table, so dropping a failed one leaves no
  // trace in the network.
  delete m_pObject;
  m_pObject = nullptr;
  m_pCurrentList = nullptr;
}

void CPPlcFBDElement::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG /*flag*/) {
  if (!matched || m_pObject == nullptr) return;
  // The mark after the id sets the ok flag. Other matched tokens go to Marker, where derived
  // classes pick the pin list.
  if (text == L"^")
    m_pObject->ok = true;
  else if (text == L"*")
    m_pObject->ok = false;
  else
    Marker(text);
}

void CPPlcFBDElement::TabReturn(const wchar_t* table, bool ok) {
  // The index handler only collects text. The name is taken here, once the whole array access was
  // read successfully.
  if (ok && IsTable(table, L"fbdArray") && m_pObject != nullptr) SetName(m_indexes.GetText());
}

bool CPPlcFBDElement::StateElem(const wchar_t* text, int id) {
  if (m_pObject == nullptr) return false;
  return Element(text, id);
}

// ---------------------------------------------------------------------------
// boxes

bool CPPlcFBDBox::Element(const wchar_t* text, int id) {
  CPlcFBDExeObject* box = Box();
  // Functions, blocks, methods and operators have separate id ranges with the same layout.
  // Subtracting the first id of the range lets one switch serve them all: the id m_nFirstId +
  // FBD_FIELD_X becomes FBD_FIELD_X for each of them.
  const int field = id - m_nFirstId;
  switch (field) {
    case FBD_FIELD_ID:
      box->id = text;
      return true;
    case FBD_FIELD_X:
      box->x = Number(text);
      return true;
    case FBD_FIELD_Y:
      box->y = Number(text);
      return true;
    case FBD_FIELD_WIDTH:
      box->width = static_cast<std::uint16_t>(Number(text));
      return true;
    case FBD_FIELD_NAME:
      box->name = text;
      return true;
    default:
      return false;
  }
}

void CPPlcFBDBox::Marker(const CString& text) {
  if (text == L"@PI")
    m_pCurrentList = &Box()->inputPins;
  else if (text == L"@PO")
    m_pCurrentList = &Box()->outputPins;
}

bool CPPlcFBDBox::PreparePin() {
  // No list is chosen before "@PI" or "@PO" was matched, and a pin without a list is refused.
  if (m_pCurrentList == nullptr) return false;
  m_pin.PrepareNew(m_pCurrentList, m_pObject);
  return true;
}

void CPPlcFBDBox::FinishPins() {
  // Direction 2 marks a pin that takes a value, direction 1 one that delivers it.
  for (CPlcFBDPin* pin : Box()->inputPins) pin->direction = 2;
  for (CPlcFBDPin* pin : Box()->outputPins) pin->direction = 1;
}

CPlcFBDObject* CPPlcFBDFunction::CreateObject() { return new CPlcFBDFunction(false); }
CPlcFBDObject* CPPlcFBDFuncBlock::CreateObject() { return new CPlcFBDBlock(FBDBLOCK_FB); }
CPlcFBDObject* CPPlcFBDMethod::CreateObject() { return new CPlcFBDMethod(false); }
CPlcFBDObject* CPPlcFBDOperator::CreateObject() { return new CPlcFBDOperator(); }

bool CPPlcFBDMethod::Element(const wchar_t* text, int id) {
  // The instance name lies outside the box fields and is handled before the id is passed to the
  // base class.
  if (id == FBD_ELEM_METHOD_INSTANCE) {
    static_cast<CPlcFBDMethod*>(m_pObject)->instanceName = text;
    return true;
  }
  return CPPlcFBDBox::Element(text, id);
}

// ---------------------------------------------------------------------------
// jumps and returns

bool CPPlcFBDJumpOrReturn::Element(const wchar_t* text, int id) {
  switch (id) {
    case FBD_ELEM_OBJ_ID:
      m_pObject->id = text;
      return true;
    case FBD_ELEM_OBJ_X:
      m_pObject->x = Number(text);
      return true;
    case FBD_ELEM_OBJ_Y:
      m_pObject->y = Number(text);
      return true;
    case FBD_ELEM_OBJ_NAME:
      Box()->name = text;
      return true;
    default:
      return false;
  }
}

void CPPlcFBDJumpOrReturn::Marker(const CString& text) {
  // Jumps and returns only take a value, so their pins all go to the input list.
  if (text == L"@P") m_pCurrentList = &Box()->inputPins;
}

bool CPPlcFBDJumpOrReturn::PreparePin() {
  if (m_pCurrentList == nullptr) return false;
  m_pin.PrepareNew(m_pCurrentList, m_pObject);
  return true;
}

void CPPlcFBDJumpOrReturn::FinishPins() {
  for (CPlcFBDPin* pin : Box()->inputPins) pin->direction = 2;
}

void CPPlcFBDJumpOrReturn::SetName(const CString& name) { Box()->name = name; }

CPlcFBDObject* CPPlcFBDReturn::CreateObject() { return new CPlcFBDReturn(); }
CPlcFBDObject* CPPlcFBDJump::CreateObject() { return new CPlcFBDJump(); }

// ---------------------------------------------------------------------------
// value boxes and comments

CPlcFBDObject* CPPlcFBDVariable::CreateObject() { return new CPlcFBDVariable(); }

bool CPPlcFBDVariable::Element(const wchar_t* text, int id) {
  CPlcFBDVariable* variable = Variable();
  switch (id) {
    case FBD_ELEM_OBJ_ID:
      variable->id = text;
      return true;
    case FBD_ELEM_OBJ_X:
      variable->x = Number(text);
      return true;
    case FBD_ELEM_OBJ_Y:
      variable->y = Number(text);
      return true;
    case FBD_ELEM_VAR_DIRECTION:
      if (std::wcscmp(text, L"I") == 0) {
        // The direction is seen from the pin, not from the diagram: a variable that feeds the
        // network delivers a value and so gets 1, like the output pin of a box. "O" gives 2, and
        // other letters refuse the element.
        variable->pin.direction = 1;
        return true;
      }
      if (std::wcscmp(text, L"O") == 0) {
        variable->pin.direction = 2;
        return true;
      }
      return false;
    case FBD_ELEM_OBJ_NAME:
      variable->text = text;
      return true;
    default:
      return false;
  }
}

bool CPPlcFBDVariable::PreparePin() {
  // A variable has exactly one pin, held as a member, so no list and no "@P" marker are involved.
  m_pin.PrepareExisting(&Variable()->pin, m_pObject);
  return true;
}

void CPPlcFBDVariable::SetName(const CString& name) { Variable()->text = name; }

CPlcFBDObject* CPPlcFBDConst::CreateObject() { return new CPlcFBDConst(); }

bool CPPlcFBDConst::Element(const wchar_t* text, int id) {
  CPlcFBDConst* constant = Constant();
  switch (id) {
    case FBD_ELEM_CONST_ID:
      constant->id = text;
      return true;
    case FBD_ELEM_CONST_X:
      constant->x = Number(text);
      return true;
    case FBD_ELEM_CONST_Y:
      constant->y = Number(text);
      return true;
    case FBD_ELEM_CONST_TEXT:
      // Appended, not assigned, because a constant can arrive in several tokens. They are joined
      // without blanks between them.
      constant->text += text;
      return true;
    default:
      return false;
  }
}

bool CPPlcFBDConst::PreparePin() {
  m_pin.PrepareExisting(&Constant()->pin, m_pObject);
  return true;
}

CPlcFBDObject* CPPlcFBDComment::CreateObject() { return new CPlcFBDComment(); }

bool CPPlcFBDComment::Element(const wchar_t* text, int id) {
  auto* comment = static_cast<CPlcFBDComment*>(m_pObject);
  switch (id) {
    case FBD_ELEM_OBJ_ID:
      comment->id = text;
      return true;
    case FBD_ELEM_OBJ_X:
      comment->x = Number(text);
      return true;
    case FBD_ELEM_OBJ_Y:
      comment->y = Number(text);
      return true;
    case FBD_ELEM_COMMENT_TEXT: {
      CString body(text);
      const int length = body.GetLength();
      // The quotes go only when both are there. The length test keeps a lone quote character from
      // counting as its own partner, and an empty pair of quotes gives an empty text.
      if (length >= 2 && body[0] == L'"' && body[length - 1] == L'"') body = body.Mid(1, length - 2);
      comment->text = body;
      return true;
    }
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// crosses and connections

CPlcFBDObject* CPPlcFBDCross::CreateObject() { return new CPlcFBDCross(); }

bool CPPlcFBDCross::Element(const wchar_t* text, int id) {
  switch (id) {
    case FBD_ELEM_CROSS_ID:
      m_pObject->id = text;
      return true;
    case FBD_ELEM_CROSS_X:
      m_pObject->x = Number(text);
      return true;
    case FBD_ELEM_CROSS_Y:
      m_pObject->y = Number(text);
      return true;
    default:
      return false;
  }
}

// The text lists the pins by side, but the object stores them in the order top, bottom, left,
// right. The first pin therefore goes to index 2, the second to 0, the third to 3 and the fourth
// to 1. The counter must be 0 when a cross begins.
bool CPPlcFBDCross::PreparePin() {
  // Left, top, right, bottom.
  static const int kSides[] = {2, 0, 3, 1};
  if (m_nPins >= 4) {
    ProgramError(kSource, __LINE__, L"cross with a fifth pin");
    return false;
  }
  m_pin.PrepareExisting(&static_cast<CPlcFBDCross*>(m_pObject)->pins[kSides[m_nPins]], m_pObject);
  ++m_nPins;
  return true;
}

CPlcFBDObject* CPPlcFBDConn::CreateObject() { return new CPlcFBDConnection(); }

bool CPPlcFBDConn::Element(const wchar_t* text, int id) {
  CPlcFBDConnection* connection = Connection();
  switch (id) {
    case FBD_ELEM_CONN_ID:
      connection->id = text;
      return true;
    case FBD_ELEM_CONN_X:
      m_x = static_cast<std::uint16_t>(Number(text));
      return true;
    case FBD_ELEM_CONN_Y:
      m_y = static_cast<std::uint16_t>(Number(text));
      // The first point is both the position of the connection and the start of its route.
      // "10,20,10,50" gives position 10,20 and the route (10,20), (10,50). An x is held in m_x
      // until its y arrives, and only the y completes a point.
      if (m_bFirstPoint) {
        connection->x = m_x;
        connection->y = m_y;
        m_bFirstPoint = false;
      }
      connection->route.push_back({m_x, m_y});
      return true;
    default:
      return false;
  }
}

bool CPPlcFBDConn::PreparePin() {
  CPlcFBDConnection* connection = Connection();
  // The order in the text decides: the first pin is the start of the connection, the next one its
  // end.
  m_pin.PrepareExisting(m_nPins == 0 ? &connection->startPin : &connection->endPin, m_pObject);
  ++m_nPins;
  return true;
}

// ---------------------------------------------------------------------------
// ladder objects

CPlcFBDObject* CPPlcLDPowerRail::CreateObject() { return new CPlcLDPowerRail(); }

bool CPPlcLDPowerRail::Element(const wchar_t* text, int id) {
  CPlcLDPowerRail* rail = Rail();
  switch (id) {
    case FBD_ELEM_RAIL_ID:
      rail->id = text;
      return true;
    case FBD_ELEM_RAIL_X:
      rail->x = Number(text);
      return true;
    case FBD_ELEM_RAIL_SIDE:
      // Side 1 is kept, and any other number counts as 2.
      rail->railKind = Number(text) == 1 ? 1 : 2;
      return true;
    case FBD_ELEM_RAIL_PIN_COUNT:
      // The count itself is not kept, since the positions are counted as they arrive. It serves as
      // the point where the positions of the previous rail are dropped.
      m_positions.clear();
      return true;
    case FBD_ELEM_RAIL_PIN_POS:
      m_positions.push_back(Number(text));
      return true;
    default:
      return false;
  }
}

void CPPlcLDPowerRail::Marker(const CString& text) {
  // "@PP" is a different token and does not select the list, so the positions can be read before
  // any pin is allowed.
  if (text == L"@P") m_pCurrentList = &Rail()->pins;
}

bool CPPlcLDPowerRail::PreparePin() {
  if (m_pCurrentList == nullptr) return false;
  m_pin.PrepareNew(m_pCurrentList, m_pObject);
  return true;
}

void CPPlcLDPowerRail::FinishPins() {
  CPlcLDPowerRail* rail = Rail();
  std::size_t i = 0;
  for (CPlcFBDPin* pin : rail->pins) {
    // The side of the rail decides the direction of all its pins: 2 on a rail of kind 1, otherwise
    // 1.
    pin->direction = rail->railKind == 1 ? 2 : 1;
    pin->x = 0;
    // Positions and pins are paired by order. With positions 20 and 60 and three pins, the pins
    // get y 20, 60 and 0; surplus positions are ignored.
    pin->y = i < m_positions.size() ? m_positions[i] : 0;
    ++i;
  }
}

CPPlcLDLadderElement::~CPPlcLDLadderElement() = default;

bool CPPlcLDLadderElement::Element(const wchar_t* text, int id) {
  const int field = id - m_nFirstId;
  switch (field) {
    case FBD_FIELD_ID:
      m_pObject->id = text;
      return true;
    case FBD_FIELD_X:
      m_pObject->x = Number(text);
      return true;
    case FBD_FIELD_Y:
      m_pObject->y = Number(text);
      return true;
    case FBD_FIELD_KIND: {
      const std::int32_t kind = Number(text);
      // m_nMaxKind is the highest kind the element allows. A number outside 1 to that limit is
      // stored as 0 and does not fail the parse.
      Kind() = kind >= 1 && kind <= m_nMaxKind ? kind : 0;
      return true;
    }
    case FBD_FIELD_NAME:
      Name() = text;
      return true;
    default:
      return false;
  }
}

void CPPlcLDLadderElement::Marker(const CString& text) {
  // A contact or coil has two fixed pins, but the text names them in a list. They are gathered
  // here first and sorted out in FinishPins.
  if (text == L"@P") m_pCurrentList = &m_parsedPins;
}

bool CPPlcLDLadderElement::PreparePin() {
  if (m_pCurrentList == nullptr) return false;
  m_pin.PrepareNew(m_pCurrentList, m_pObject);
  return true;
}

void CPPlcLDLadderElement::FinishPins() {
  // The parsed pins are copied into the object's two pins and go.
  for (CPlcFBDPin* parsed : m_parsedPins) {
    // A pin named "I" is the input, and every other name counts as the output. If a side is named
    // twice, the later pin replaces the earlier one.
    const bool input = parsed->id == L"I";
    CPlcFBDPin& pin = input ? InputPin() : OutputPin();
    pin = *parsed;
    // Direction and owner are set after the copy, which has just overwritten both.
    pin.direction = input ? 2 : 1;
    pin.owner = m_pObject;
  }
  m_parsedPins.RemoveAll();
}

void CPPlcLDLadderElement::SetName(const CString& name) { Name() = name; }

void CPPlcLDLadderElement::TabFailure(const wchar_t* table) {
  // Pins collected before the failure must not turn up in the next element that this handler
  // reads. The base class then deletes the object itself.
  if (IsOwnTable(table)) m_parsedPins.RemoveAll();
  CPPlcFBDElement::TabFailure(table);
}

CPlcFBDObject* CPPlcLDContact::CreateObject() {
  auto* contact = new CPlcLDContact();
  // The pins get their owner at once, so it is set even when the text lists fewer than two pins.
  contact->inputPin.owner = contact;
  contact->outputPin.owner = contact;
  return contact;
}

CPlcFBDObject* CPPlcLDCoil::CreateObject() {
  auto* coil = new CPlcLDCoil();
  coil->inputPin.owner = coil;
  coil->outputPin.owner = coil;
  return coil;
}

// ---------------------------------------------------------------------------
// CPPlcFBDNetwork

CPPlcFBDNetwork::CPPlcFBDNetwork(CPlcFBDCode* code) : m_pCode(code) {}

CPPlcFBDNetwork::~CPPlcFBDNetwork() { delete m_pNetwork; }

// Picks the handler by the name of the object table. The label and element tables stay with this
// handler, which is also the fallback for other names. A new object kind needs a line here and an
// entry in the handler list of InitState.
CStateParser* CPPlcFBDNetwork::GetStateParser(const wchar_t* table) {
  if (table == nullptr) return this;
  if (IsTable(table, L"fbdFunction")) return &m_function;
  if (IsTable(table, L"fbdFuncBlock")) return &m_funcBlock;
  if (IsTable(table, L"fbdMethod")) return &m_method;
  if (IsTable(table, L"fbdVariable")) return &m_variable;
  if (IsTable(table, L"fbdConst")) return &m_const;
  if (IsTable(table, L"fbdCross")) return &m_cross;
  if (IsTable(table, L"fbdConnection")) return &m_conn;
  if (IsTable(table, L"fbdOperator")) return &m_operator;
  if (IsTable(table, L"fbdComment")) return &m_comment;
  if (IsTable(table, L"fbdReturn")) return &m_return;
  if (IsTable(table, L"fbdJump")) return &m_jump;
  if (IsTable(table, L"ldPowerRail")) return &m_powerRail;
  if (IsTable(table, L"ldContact")) return &m_contact;
  if (IsTable(table, L"ldCoil")) return &m_coil;
  return this;
}

void CPPlcFBDNetwork::InitState(const wchar_t* table) {
  if (!IsTable(table, L"fbdNetwork")) return;
  if (m_pNetwork != nullptr) {
    ProgramError(kSource, __LINE__, L"network table inside another network");
    delete m_pNetwork;
  }
  // Type 1 makes a ladder network, any other a function block network. The grammar is the same for
  // both.
  m_pNetwork = m_nNetType == 1 ? new CPlcLDNetwork() : new CPlcFBDNetwork();
  // The object handlers outlive a single network, so each is pointed at the new one before an
  // object table can open. InitState of an object handler reports a program error without a
  // network.
  for (CPPlcFBDElement* handler :
       std::initializer_list<CPPlcFBDElement*>{&m_function, &m_funcBlock, &m_method, &m_variable, &m_const, &m_cross,
                                               &m_conn, &m_operator, &m_comment, &m_return, &m_jump, &m_powerRail,
                                               &m_contact, &m_coil})
    handler->SetNetwork(m_pNetwork);
}

bool CPPlcFBDNetwork::TabEnd(const wchar_t* table) {
  if (!IsTable(table, L"fbdNetwork") || m_pNetwork == nullptr) return true;
  CPlcFBDNetwork* network = m_pNetwork;
  m_pNetwork = nullptr;
  // A pin stores just the kind and id text of its partner, and that partner may stand further down
  // in the text. The references are therefore resolved only when all objects have been added.
  network->ResolveReferences();
  // From here the code body owns the network, which is why the member was cleared above.
  m_pCode->networks.AddTail(network);
  return true;
}

void CPPlcFBDNetwork::TabFailure(const wchar_t* table) {
  if (!IsTable(table, L"fbdNetwork")) return;
  // Takes the objects added so far with it, since they have already passed to the network.
  delete m_pNetwork;
  m_pNetwork = nullptr;
}

void CPPlcFBDNetwork::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG /*flag*/) {
  if (!matched || m_pNetwork == nullptr) return;
  // Sets the ok flag of the network itself. The marks of objects go to the object handlers.
  if (text == L"^")
    m_pNetwork->ok = true;
  else if (text == L"*")
    m_pNetwork->ok = false;
}

bool CPPlcFBDNetwork::StateElem(const wchar_t* text, int id) {
  if (m_pNetwork == nullptr) return false;
  switch (id) {
    case FBD_ELEM_NET_LABEL:
      m_pNetwork->label = text;
      return true;
    case FBD_ELEM_NET_ID:
      m_pNetwork->id = text;
      return true;
    case FBD_ELEM_NET_WIDTH:
      m_pNetwork->width = Number(text);
      return true;
    case FBD_ELEM_NET_HEIGHT:
      m_pNetwork->height = Number(text);
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// CPPlcFBDCode

CPPlcFBDCode::CPPlcFBDCode(int netType)
    : m_pCode(std::make_unique<CPlcFBDCode>()),
      m_engine(nullptr, fbdNetworkRoot, L"fbdNetwork"),
      m_tokenizer(L"\n\r \t", 0, L'\'', L'\\'),
      m_pNetworkParser(std::make_unique<CPPlcFBDNetwork>(m_pCode.get())) {
  // Must be set before parsing, because the network handler reads it when it creates a network.
  m_pNetworkParser->m_nNetType = netType;
  m_tokenizer.SetOptions(3);
  // These characters end a token and are tokens themselves, so "5^100,40" splits without blanks.
  // The dot is not among them, which lets a member such as ".b" arrive as one token with its dot.
  for (const wchar_t* separator : {L",", L"^", L"*", L":", L"[", L"]"}) m_tokenizer.AddTokSep(separator);
  m_tokenizer.AddComm(L"(*", L"*)");
  // A comment's text stands in double quotes and is one token.
  m_tokenizer.AddQuote(L'"');
  m_tokenizer.SetEscapeMode(CParser::ESC_IEC);
  m_engine.SetParser(&m_tokenizer);
  // The engine starts with this object, whose GetStateParser passes the network table on to the
  // network handler.
  m_engine.SetStateParser(this);
  m_engine.SetMsgParser(&m_msg);
  m_engine.SetKeywords(CPlcObject::GetKeywords(TYKEYWD_FBD));
  // Matches the exact comparisons in KindOfLetters and in the handlers.
  m_engine.SetCaseSensitive(true);
}

CPPlcFBDCode::~CPPlcFBDCode() {
  // The network handler goes first: what it still holds belongs to no body.
  m_pNetworkParser.reset();
}

bool CPPlcFBDCode::Parse(const wchar_t* text) {
  // Clears the error of an earlier call, so the error getters speak of the latest text.
  m_msg.Reset();
  const bool ok = m_engine.ParseLine(text != nullptr ? text : L"");
  // The result is all or nothing: networks that were read completely before the error are removed
  // as well. A null text is parsed as an empty one.
  if (!ok) m_pCode->networks.RemoveAll();
  return ok;
}

// The caller becomes the owner. Call it after the last Parse, because the network handler keeps a
// plain pointer to the released body and Parse itself goes through the emptied m_pCode.
CPlcFBDCode* CPPlcFBDCode::TakeCode() { return m_pCode.release(); }

// The recorded line counts from 0, the returned one from 1.
int CPPlcFBDCode::GetErrorLine() const { return m_msg.GetSourceRef().m_nLine + 1; }

CString CPPlcFBDCode::GetErrorToken() const { return m_msg.GetToken(); }

CStateParser* CPPlcFBDCode::GetStateParser(const wchar_t* table) {
  if (table == nullptr) return this;
  if (IsTable(table, L"fbdNetwork")) return m_pNetworkParser.get();
  // At this level a network is the only table with a handler; the tables inside it are resolved by
  // the network handler.
  return nullptr;
}
