/*
 * Holds a macro's text, parameters and local variables, and copies, compares and loads them from
 * XML. Loading only stores the source text; ProcessMacro must then run the body parser, which is
 * bound to this macro, before a call can be expanded. The recorded reference positions are offsets
 * into the source text and indexes into the two lists, so text, lists and positions have to change
 * together.
 */
#include "build/PlcMacro.h"

#include "core/PlcUnitXMLReader.h"
#include "core/PlcVisitor.h"
#include "core/RKPlcCmpApp.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"

// ---------------------------------------------------------------------------
// Construction and copy

CPlcMacro::CPlcMacro() : m_parameters(false, false, L""), m_localVars(false, false, L"") {
  SetObjectType(PLCOBJ_MACRO);
  m_bodyParser.SetMacro(this);
}

// Goes through the default constructor first, so the object type is set and the body parser is
// bound to the new macro, not to the one copied from.
CPlcMacro::CPlcMacro(const CPlcMacro& other) : CPlcMacro() { *this = other; }

CPlcMacro::~CPlcMacro() {
  PosListReset();
  m_parameters.Reset();
  m_localVars.Reset();
}

CPlcMacro& CPlcMacro::operator=(const CPlcMacro& other) {
  // Without this check a self-assignment would empty the lists before copying from them.
  if (this == &other) return *this;
  CPlcObject::operator=(other);
  m_strSource = other.m_strSource;
  m_parameters.Reset();
  m_parameters.CopyIn(other.m_parameters, this, false);
  m_localVars.Reset();
  m_localVars.CopyIn(other.m_localVars, this, false);
  m_srcType = other.m_srcType;
  m_bodyStart = other.m_bodyStart;
  m_bodyEnd = other.m_bodyEnd;
  m_nDeclEnd = other.m_nDeclEnd;
  PosListReset();
  m_positions.reserve(other.m_positions.size());
  // Each record is duplicated because the list owns its records. With the text, the lists and the
  // declaration end copied too, the copy of a processed macro can be expanded without parsing it
  // again.
  for (const auto& pos : other.m_positions) m_positions.push_back(std::make_unique<MacroRefPosition>(*pos));
  // The body parser stays bound to this macro.
  return *this;
}

CPlcObject* CPlcMacro::CreateCopy() const { return new CPlcMacro(*this); }

void CPlcMacro::PosListReset() { m_positions.clear(); }

// ---------------------------------------------------------------------------
// Virtual operations

int CPlcMacro::Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                       std::list<CCompareDiffItem>& items) const {
  int n = CPlcObject::Compare(other, type, fields, items);
  const CPlcMacro* macro = other.GetAsMacro();
  // An object that is no macro has nothing more to compare; only the differences found by the base
  // class count.
  if (macro == nullptr) return n;
  n += m_parameters.CompareList(macro->m_parameters, type, true, DIFF_OBJECT, items);
  n += m_localVars.CompareList(macro->m_localVars, type, false, DIFF_OBJECT, items);
  // Reference positions and the declaration end are left out of the comparison: they follow from
  // the source text, which is compared below.
  if (m_srcType != macro->m_srcType) {
    fields.emplace_back(CCompareValue(static_cast<int>(m_srcType)), CCompareValue(static_cast<int>(macro->m_srcType)),
                        LoadTranslatedString(1036));
    ++n;
  }
  if (m_strSource.str() != macro->m_strSource.str()) {
    fields.emplace_back(CCompareValue(m_strSource), CCompareValue(macro->m_strSource), LoadTranslatedString(1037));
    ++n;
  }
  return n;
}

void CPlcMacro::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

void CPlcMacro::SetReadOnly(bool readOnly) {
  CPlcObject::SetReadOnly(readOnly);
  m_parameters.SetAllReadOnly(readOnly);
  m_localVars.SetAllReadOnly(readOnly);
}

// ---------------------------------------------------------------------------
// Body and texts

bool CPlcMacro::ProcessMacro() {
  // Old records hold offsets into the text as it was at the previous parse and must not mix with
  // the new ones.
  PosListReset();
  return m_bodyParser.ParseCode();
}

const wchar_t* CPlcMacro::GetSourceTypeString() const {
  switch (m_srcType) {
    case TYSOURCE_IL:
      return L"IL";
    case TYSOURCE_ST:
      return L"ST";
    default:
      return L"n/a";
  }
}

// ---------------------------------------------------------------------------
// XML reader

void CPlcMacro::CreateFromXMLNode(const CXMLElement& node, const wchar_t* moduleName) {
  SetName(node.getAttribute(L"name").GetString());

  const CXMLElement title = node.selectSingleNode(L"title");
  if (!title.empty()) SetTitle(title.GetText());

  if (node.HasAttribute(L"hidden")) SetHidden(IsTrueText(node.getAttribute(L"hidden").GetString()));

  const CXMLElement descr = node.selectSingleNode(L"descr");
  if (!descr.empty()) SetDescription(descr.GetText());

  // Document order matters: the position in this list is the index by which a reference picks the
  // actual parameter of a call.
  for (const CXMLElement& item : node.selectNodes(L"parameters/parameter")) {
    auto* param = new CPlcVar();
    param->SetOwner(this);
    param->SetName(item.getAttribute(L"name").GetString());
    const CXMLElement paramDescr = item.selectSingleNode(L"descr");
    if (!paramDescr.empty()) param->SetDescription(paramDescr.GetText());
    m_parameters.AddTail(param);
  }

  const CXMLElement source = node.selectSingleNode(L"sourceCode");
  if (!source.empty()) {
    // Another or missing type leaves the source type as it was. While it is unset, the macro
    // matches no IL or ST unit and is not offered for expansion.
    const CString type = source.getAttribute(L"type");
    if (type.str() == L"IL") {
      m_srcType = TYSOURCE_IL;
    } else if (type.str() == L"ST") {
      m_srcType = TYSOURCE_ST;
    }
    m_strSource = source.GetCDATAText();
  }

  // Comes after the parameters are read, since the mark is passed on to the entries that the lists
  // hold at this moment. Without the attribute the current state stays.
  if (node.HasAttribute(L"ro")) {
    const bool readOnly = IsTrueText(node.getAttribute(L"ro").GetString());
    CPlcObject::SetReadOnly(readOnly);
    m_parameters.SetAllReadOnly(readOnly);
    m_localVars.SetAllReadOnly(readOnly);
  }

  unitxml::ReadExcludeFromBuild(node, *this);

  if (moduleName != nullptr) m_sourceRef.SetSourceName(moduleName);
}
