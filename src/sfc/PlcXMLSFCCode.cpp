/*
 * Builds an SFC chart and its step and transition bodies from an XML document. ParseXMLGraphCode
 * loads the text, makes a new chart and hands the root element to ParseSFCXMLObjects, which reads
 * the networks first and then the two body sections. Within a network the elements become steps,
 * jumps, transitions and connections whose pins hold references by name, resolved once the network
 * is complete. A holder either owns the chart and both lists or shares another holder's pointers,
 * and m_bOwner tells Release whether to delete them.
 */
#include "sfc/PlcXMLSFCCode.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cwchar>

#include "core/PlcProgram.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"

namespace {

// The text read as a decimal integer the way _wtoi reads it: leading blanks,
// a sign and digits; 0 when there is no number, clamped to 32 bits.
std::int32_t ToInt(const CString& text) {
  errno = 0;
  long long value = std::wcstoll(text.GetString(), nullptr, 10);
  // wcstoll saturates at the limits of long long, so even a longer run of digits ends in one of
  // these clamps: "3000000000" gives 2147483647.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

std::int32_t IntAttribute(const CXMLElement& element, const wchar_t* name) {
  return ToInt(element.getAttribute(name));
}

// A coordinate cut to its low 16 bits.
std::uint16_t Coordinate(const CXMLElement& element, const wchar_t* name) {
  // The unsigned cast makes the cut well defined for negative values: -1 becomes 65535, and 70000
  // becomes 4464.
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(IntAttribute(element, name)) & 0xFFFFu);
}

bool FlagAttribute(const CXMLElement& element, const wchar_t* name) {
  return IsTrueText(element.getAttribute(name).GetString());
}

// Everything after the first ':', or the whole text when it holds none.
CString AfterColon(const CString& text) {
  int colon = text.Find(L':');
  return colon < 0 ? text : text.Mid(colon + 1);
}

// The "error" attribute is stored inverted, as validity. Connections pass position as false
// because they take theirs from their first segment.
void ReadCommon(CPlcSFCObject& object, const CXMLElement& element, bool position) {
  object.SetObjectName(AfterColon(element.getAttribute(L"id")));
  object.SetValid(!FlagAttribute(element, L"error"));
  if (position) object.SetPosition(IntAttribute(element, L"x"), IntAttribute(element, L"y"));
}

}  // namespace

CPlcXMLSFCCode::CPlcXMLSFCCode(CPlcProgram* owner)
    : m_pSFCCode(nullptr),
      m_pTransList(new CPlcObjList(false, false, nullptr)),
      m_pStepsList(new CPlcObjList(false, false, nullptr)),
      m_pOwner(owner),
      m_bOwner(true) {}

// The shared pointers hold only while the owning holder lives and does not parse again, since both
// delete the chart.
CPlcXMLSFCCode::CPlcXMLSFCCode(const CPlcXMLSFCCode& other)
    : m_pSFCCode(other.m_pSFCCode),
      m_pTransList(other.m_pTransList),
      m_pStepsList(other.m_pStepsList),
      m_pOwner(other.m_pOwner),
      m_bOwner(false) {}

CPlcXMLSFCCode& CPlcXMLSFCCode::operator=(const CPlcXMLSFCCode& other) {
  if (this == &other) return *this;
  // Assigning a view back to the holder that owns the same objects must change nothing: Release
  // would delete the chart and lists whose pointers are about to be copied.
  if (m_bOwner && m_pSFCCode == other.m_pSFCCode && m_pStepsList == other.m_pStepsList) return *this;
  Release();
  m_pSFCCode = other.m_pSFCCode;
  m_pTransList = other.m_pTransList;
  m_pStepsList = other.m_pStepsList;
  m_pOwner = other.m_pOwner;
  m_bOwner = false;
  return *this;
}

CPlcXMLSFCCode::~CPlcXMLSFCCode() { Release(); }

void CPlcXMLSFCCode::Release() {
  if (m_bOwner) {
    delete m_pSFCCode;
    delete m_pTransList;
    delete m_pStepsList;
  }
  m_pSFCCode = nullptr;
  m_pTransList = nullptr;
  m_pStepsList = nullptr;
}

CString CPlcXMLSFCCode::Serialize(bool) { return CString(); }

bool CPlcXMLSFCCode::ParseXMLGraphCode(const wchar_t* text, CPlcProgram* owner) {
  // Both refusals come before any member is touched, so after false the earlier chart and lists
  // are still in place.
  if (!text || !IsXMLString(text)) return false;
  CXMLDocument document;
  if (!document.loadXML(text)) return false;
  if (!m_bOwner) {
    // A view reads into a chart and lists of its own.
    m_pSFCCode = nullptr;
    m_pTransList = new CPlcObjList(false, false, nullptr);
    m_pStepsList = new CPlcObjList(false, false, nullptr);
    m_bOwner = true;
  }
  // For a view the pointer was nulled above, so this cannot delete the other holder's chart. The
  // new chart has to exist before ParseSFCXMLObjects adds networks to it.
  delete m_pSFCCode;
  m_pSFCCode = new CPlcSFCCode();
  m_pOwner = owner;
  ParseSFCXMLObjects(document.getDocumentElement(), owner);
  return true;
}

void CPlcXMLSFCCode::ParseSFCXMLObjects(const CXMLElement& root, CPlcProgram* owner) {
  for (const CXMLElement& element : root.selectNodes(L"network"))
    m_pSFCCode->AddNetwork(ParseXMLSFCNetworkCode(element));
  CXMLElement steps = root.selectSingleNode(L"steps");
  if (!steps.empty()) ParseXMLBodies(steps, L"step", true, *m_pStepsList, owner);
  CXMLElement transitions = root.selectSingleNode(L"transitions");
  if (!transitions.empty()) ParseXMLBodies(transitions, L"transition", false, *m_pTransList, owner);
}

CPlcSFCNetwork* CPlcXMLSFCCode::ParseXMLSFCNetworkCode(const CXMLElement& element) {
  auto* network = new CPlcSFCNetwork();
  network->SetObjectName(AfterColon(element.getAttribute(L"order")));
  network->SetValid(!FlagAttribute(element, L"error"));
  if (element.HasAttribute(L"label")) network->SetLabel(element.getAttribute(L"label"));
  network->SetWidth(IntAttribute(element, L"width"));
  network->SetHeight(IntAttribute(element, L"height"));
  // Objects enter the network grouped by kind, in this order, however the elements are mixed in
  // the document.
  for (const CXMLElement& item : element.selectNodes(L"step")) network->AddNetworkObject(ParseXMLActions(item));
  for (const CXMLElement& item : element.selectNodes(L"jump")) network->AddNetworkObject(ParseXMLSFCJumps(item));
  for (const CXMLElement& item : element.selectNodes(L"transition")) network->AddNetworkObject(ParseXMLTrans(item));
  for (const CXMLElement& item : element.selectNodes(L"conn"))
    network->AddNetworkObject(ParseXMLSFCConnections(item));
  // A step's pin may name a connection, which is added last, so references can be resolved only
  // after all four loops.
  network->ResolveReferences();
  return network;
}

CPlcSFCAction* CPlcXMLSFCCode::ParseXMLActions(const CXMLElement& element) {
  auto* step = new CPlcSFCAction();
  ReadCommon(*step, element, true);
  // Any type other than the exact text "Normal", a missing one included, gives SFC_ACT_INIT.
  step->SetActionType(element.getAttribute(L"type") == L"Normal" ? SFC_ACT_NORMAL : SFC_ACT_INIT);
  for (const CXMLElement& item : element.selectNodes(L"pin")) {
    auto* pin = new CPlcSFCPin();
    pin->SetObjectName(item.getAttribute(L"name"));
    CString text = item.GetText();
    if (!text.IsEmpty()) {
      CString reference;
      SFCObjType kind = ParseFindSFCObjType(text, reference);
      pin->SetConnection(reference, kind);
    }
    // Whatever is not "Input" counts as an output pin; the transition reader does the same.
    if (item.getAttribute(L"type") == L"Input")
      step->AddInputPin(pin);
    else
      step->AddOutputPin(pin);
  }
  for (const CXMLElement& item : element.selectNodes(L"action")) {
    // Just "N" selects the N action; every other type text goes to the P action.
    if (item.getAttribute(L"type") == L"N")
      step->SetNAction(item.getAttribute(L"name"));
    else
      step->SetPAction(item.getAttribute(L"name"));
  }
  CXMLElement comment = element.selectSingleNode(L"comment");
  if (!comment.empty()) step->SetComment(comment.GetText());
  return step;
}

CPlcSFCJump* CPlcXMLSFCCode::ParseXMLSFCJumps(const CXMLElement& element) {
  auto* jump = new CPlcSFCJump();
  ReadCommon(*jump, element, true);
  jump->SetReferencedObject(element.getAttribute(L"name"));
  // The jump gets its one input pin even when the element has no pin text; the pin then stays
  // unconnected.
  auto* pin = new CPlcSFCPin();
  CXMLElement item = element.selectSingleNode(L"pin");
  CString text = item.GetText();
  if (!text.IsEmpty()) {
    CString reference;
    SFCObjType kind = ParseFindSFCObjType(text, reference);
    pin->SetConnection(reference, kind);
  }
  jump->AddInputPin(pin);
  return jump;
}

CPlcSFCTransition* CPlcXMLSFCCode::ParseXMLTrans(const CXMLElement& element) {
  auto* transition = new CPlcSFCTransition();
  ReadCommon(*transition, element, true);
  CString type = element.getAttribute(L"type");
  transition->SetTransType(type == L"Div"       ? SFC_TR_DIV
                           : type == L"SimDiv"  ? SFC_TR_SIMDIV
                           : type == L"Conv"    ? SFC_TR_CONV
                           : type == L"SimConv" ? SFC_TR_SIMCONV
                                                : SFC_TR_NORMAL);
  for (const CXMLElement& item : element.selectNodes(L"pin")) {
    auto* pin = new CPlcSFCPin();
    pin->SetObjectName(item.getAttribute(L"name"));
    pin->SetXPos(IntAttribute(item, L"xPos"));
    CXMLElement condition = item.selectSingleNode(L"condition");
    CString text;
    if (!condition.empty()) {
      pin->SetCondition(condition.getAttribute(L"name"));
      pin->SetCode(FlagAttribute(condition, L"code"));
      pin->SetExpression(FlagAttribute(condition, L"expr"));
      pin->SetVariable(FlagAttribute(condition, L"var"));
      pin->SetHidden(FlagAttribute(condition, L"hidden"));
      // With none of the three flags set, a name other than the constants TRUE and FALSE is taken
      // as a variable: "bStart" gets the variable flag, "TRUE" stays without it.
      if (!pin->IsCode() && !pin->IsExpression() && !pin->IsVariable() && pin->GetCondition() != L"TRUE" &&
          pin->GetCondition() != L"FALSE")
        pin->SetVariable(true);
      text = condition.GetText();
    }
    // The writer puts the reference on the pin itself, after its "condition".
    if (text.IsEmpty()) text = item.GetText();
    // Unlike for step and jump pins, the kind prefix is dropped and no kind is passed on: "C:5"
    // connects to "5".
    if (!text.IsEmpty()) pin->SetConnection(AfterColon(text));
    if (item.getAttribute(L"type") == L"Input")
      transition->AddInputPin(pin);
    else
      transition->AddOutputPin(pin);
  }
  return transition;
}

CPlcSFCConnection* CPlcXMLSFCCode::ParseXMLSFCConnections(const CXMLElement& element) {
  auto* connection = new CPlcSFCConnection();
  ReadCommon(*connection, element, false);
  bool first = true;
  for (const CXMLElement& segment : element.selectNodes(L"segment")) {
    // Segments after the first add just their end, as their start is taken to be the previous end.
    // (10,20)-(10,40) and (10,40)-(30,40) give the three points (10,20), (10,40), (30,40). The
    // first start is also the object's position; without segments neither points nor a position
    // are set.
    if (first) {
      std::uint16_t x = Coordinate(segment, L"xStart");
      std::uint16_t y = Coordinate(segment, L"yStart");
      connection->AddPoint(x, y);
      connection->SetPosition(x, y);
      first = false;
    }
    connection->AddPoint(Coordinate(segment, L"xEnd"), Coordinate(segment, L"yEnd"));
  }
  // The pins are part of the connection, so they are filled in place; the parent is set even
  // without a reference text.
  auto readPin = [&element, connection](const wchar_t* name, CPlcSFCPin& pin) {
    CString text = element.selectSingleNode(name).GetText();
    pin.SetParent(connection);
    if (text.IsEmpty()) return;
    CString reference;
    SFCObjType kind = ParseFindSFCObjType(text, reference);
    pin.SetConnection(reference, kind);
  };
  readPin(L"startPin", connection->GetStartPin());
  readPin(L"endPin", connection->GetEndPin());
  return connection;
}

void CPlcXMLSFCCode::ParseXMLBodies(const CXMLElement& section, const wchar_t* itemName, bool steps,
                                    CPlcObjList& list, CPlcProgram* owner) {
  for (const CXMLElement& item : section.selectNodes(itemName)) {
    auto* body = new CPlcProgram();
    body->SetOwner(owner);
    body->SetName(item.getAttribute(L"name").GetString());
    CXMLElement source = item.selectSingleNode(L"sourceCode");
    CString type = source.getAttribute(L"type");
    static const struct {
      const wchar_t* text;
      TYSOURCE language;
    } kLanguages[] = {{L"FBD", TYSOURCE_FBD}, {L"SFC", TYSOURCE_SFC}, {L"LD", TYSOURCE_LD},
                      {L"IL", TYSOURCE_IL},   {L"ST", TYSOURCE_ST},   {L"LD2", TYSOURCE_LD2}};
    // A transition body cannot be SFC: for it, as for an unknown type, SetSourceType is not called
    // and the new body keeps its initial type.
    for (const auto& entry : kLanguages)
      if (type == entry.text && (steps || entry.language != TYSOURCE_SFC)) body->SetSourceType(entry.language);
    // Graphic languages are stored as a child element named after the type, and that element's XML
    // becomes the source; the text languages come from CDATA.
    if (type == L"FBD" || type == L"SFC" || type == L"LD" || type == L"LD2") {
      CXMLElement content = source.selectSingleNode(type.GetString());
      // A body kept in its stored text form sits in the CDATA section instead.
      body->SetSourceCode(content.empty() ? source.GetCDATAText() : content.GetXML(false));
    } else {
      body->SetSourceCode(source.GetCDATAText());
    }
    list.AddTail(body);
  }
}

SFCObjType CPlcXMLSFCCode::ParseFindSFCObjType(const CString& text, CString& reference) {
  // The reference loses its prefix even when the kind is unknown: "ACT:Init" gives "Init" and
  // SFC_STEP, "X:7" gives "7" and SFC_NONE, and a plain "7" stays "7" with SFC_NONE.
  int colon = text.Find(L':');
  if (colon < 0) {
    reference = text;
    return SFC_NONE;
  }
  reference = text.Mid(colon + 1);
  CString prefix = text.Left(colon);
  if (prefix == L"C") return SFC_CONNECTION;
  if (prefix == L"ACT") return SFC_STEP;
  if (prefix == L"TR") return SFC_TRANSITION;
  if (prefix == L"J") return SFC_JUMP;
  return SFC_NONE;
}
