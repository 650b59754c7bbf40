/*
 * Holds the description of one variable and derives its texts, sizes and type predicates from it.
 * Location, dimensions, dependencies and similar parts sit in a separate block that AccessExtra
 * supplies for writing, while Extra reads shared defaults when a variable has no such block.
 * Renaming runs through the owning list and then, by way of the installed declaration services,
 * into the text of the unit, structure or group that declares the variable. The services are plain
 * function pointers that are tested for null before each call.
 */
#include "types/PlcVar.h"

#include <regex>
#include <string>

#include "core/PlcObjList.h"
#include "core/PlcVisitor.h"
#include "core/RKPlcCmpApp.h"
#include "platform/FixedPool.h"
#include "platform/Parser.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "types/PlcInitElement.h"

namespace {

// Renames and links of variables reach their holder's declaration text
// through the declaration text manager, whose DefaultDeclarationServices is
// defined with it (types/IECTextVarManager.cpp).
CPlcVar::DeclarationServices& DeclarationServicesSlot() {
  // A function-local static is set up on first use, so the slot is ready even when a caller runs
  // during static initialization.
  static CPlcVar::DeclarationServices services = CPlcVar::DefaultDeclarationServices();
  return services;
}

bool IsUnitOrStructKind(enuPLCObjType kind) {
  // The owners whose declaration text can list variables; GetDeclarationHolder gives null for an
  // owner of another kind.
  return kind == PLCOBJ_PROGRAM || kind == PLCOBJ_FB || kind == PLCOBJ_FUNCTION || kind == PLCOBJ_METHOD ||
         kind == PLCOBJ_STRUCT;
}

bool IsFunctionOrMethod(const CPlcObject* owner) {
  return owner != nullptr && (owner->GetObjectType() == PLCOBJ_FUNCTION || owner->GetObjectType() == PLCOBJ_METHOD);
}

// A whole token read as a base-10 32-bit integer (leading blanks and a sign
// allowed, nothing after it); out-of-range values saturate.
bool ReadCount(const CString& token, int& value) {
  const wchar_t* p = token.GetString();
  while (IsAsciiSpace(*p)) ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') {
    negative = *p == L'-';
    ++p;
  }
  long long v = 0;
  const wchar_t* digits = p;
  while (IsAsciiDigit(*p)) {
    // Digits stop being added once v has passed 2147483648, so v cannot overflow 64 bits. For
    // 99999999999 it stops at 9999999999 and is then clamped to 2147483647.
    if (v <= 2147483648LL) v = v * 10 + (*p - L'0');
    ++p;
  }
  // Anything after the digits rejects the token, even a trailing blank, and value stays unchanged.
  if (*p != 0) return false;
  // A token without digits, such as an empty one or a lone sign, counts as 0 and is accepted.
  if (p == digits) {
    value = 0;
    return true;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) v = 2147483647LL;
  if (v < -2147483648LL) v = -2147483648LL;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

// Replaces the whole set of services, so a pointer left null in the argument turns that service
// off.
void CPlcVar::InstallDeclarationServices(const DeclarationServices& services) { DeclarationServicesSlot() = services; }

const CPlcVar::DeclarationServices& CPlcVar::GetDeclarationServices() { return DeclarationServicesSlot(); }

// ---------------------------------------------------------------------------
// Construction and copy

void* CPlcVar::operator new(std::size_t size) { return CFixedPool<sizeof(CPlcVar)>::New(size); }
void CPlcVar::operator delete(void* block, std::size_t size) noexcept { CFixedPool<sizeof(CPlcVar)>::Delete(block, size); }

// The initial value is bound to this variable, which is why the copy constructor also passes this
// and does not copy the other's binding.
CPlcVar::CPlcVar() : m_init(this) { SetObjectType(PLCOBJ_VAR); }

const CPlcVar::CExtraParts& CPlcVar::DefaultExtra() {
  // One shared read-only block stands in for variables without extra parts, so reading a location
  // or dimension needs no allocation.
  static const CExtraParts defaults;
  return defaults;
}

CPlcVar::CPlcVar(const CPlcVar& other) : CPlcObject(), m_init(this) {
  SetObjectType(PLCOBJ_VAR);
  *this = other;
}

CPlcVar::~CPlcVar() {
  // The dependency list is a raw pointer owned by the variable; the extra block does not free it.
  if (m_pExtra) delete m_pExtra->deps;
}

// Copies the description and makes a separate dependency list. The state of a running rename,
// m_bInRename, is not taken over.
CPlcVar& CPlcVar::operator=(const CPlcVar& other) {
  if (this == &other) return *this;
  CPlcObject::operator=(other);
  SetGroup(other.GetGroup());
  m_attr = other.m_attr;
  SetSourceTypeObject(other.GetSourceTypeObject());
  m_varType = other.m_varType;
  m_class = other.m_class;
  bTypePending_ = other.bTypePending_;
  m_bTemp = other.m_bTemp;
  m_bTypePromotion = other.m_bTypePromotion;
  bInferType = other.bInferType;
  SetBaseObject(other.GetBaseObject());
  m_bVarIO = other.m_bVarIO;
  m_bVarIORetain = other.m_bVarIORetain;
  m_init = other.m_init;
  m_bImageVar = other.m_bImageVar;
  m_bHasImageVar = other.m_bHasImageVar;
  m_bDirect = other.m_bDirect;
  m_bAccumulator = other.m_bAccumulator;
  // The old list is freed and its pointer cleared before the new one is stored. This also leaves
  // the target without a list when the source has none.
  if (m_pExtra) {
    delete m_pExtra->deps;
    m_pExtra->deps = nullptr;
  }
  if (const CStdVector<CPlcIdent>* deps = other.GetVarDeps()) AccessExtra().deps = new CStdVector<CPlcIdent>(*deps);
  // Everything of the extra parts but the parent group, which the copy leaves.
  if (m_pExtra || other.m_pExtra) {
    const CExtraParts& theirs = other.Extra();
    CExtraParts& mine = AccessExtra();
    mine.loc = theirs.loc;
    mine.dims = theirs.dims;
    mine.imageSource = theirs.imageSource;
    mine.imagePhase = theirs.imagePhase;
    mine.bitAccess = theirs.bitAccess;
    // Group membership belongs to the original; a copied link would make GetDeclarationHolder name
    // a group that does not list this copy.
    mine.parentGroup = nullptr;
    mine.parentGroupObject = nullptr;
  }
  return *this;
}

CPlcObject* CPlcVar::CreateCopy() const {
  CPlcVar* copy = new CPlcVar();
  *copy = *this;
  return copy;
}

void CPlcVar::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

// ---------------------------------------------------------------------------
// Compare

int CPlcVar::Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                     std::list<CCompareDiffItem>& items) const {
  int count = CPlcObject::Compare(other, type, fields, items);
  const CPlcVar* var = dynamic_cast<const CPlcVar*>(&other);
  // An object that is no variable can only be compared as a plain object, so the base count is the
  // result.
  if (var == nullptr) return count;
  count += m_varType.DoCompareType(var->m_varType, type, fields, 1048);
  if (m_attr != var->m_attr) {
    fields.emplace_back(CCompareValue(static_cast<int>(m_attr)), CCompareValue(static_cast<int>(var->m_attr)),
                        LoadTranslatedString(1056));
    ++count;
  }
  if (m_class != var->m_class) {
    fields.emplace_back(CCompareValue(static_cast<int>(m_class)), CCompareValue(static_cast<int>(var->m_class)),
                        LoadTranslatedString(1052));
    ++count;
  }
  if (m_bVarIO != var->m_bVarIO) {
    fields.emplace_back(CCompareValue(m_bVarIO), CCompareValue(var->m_bVarIO), LoadTranslatedString(1053));
    ++count;
  }
  if (m_bVarIORetain != var->m_bVarIORetain) {
    fields.emplace_back(CCompareValue(m_bVarIORetain), CCompareValue(var->m_bVarIORetain),
                        LoadTranslatedString(1054));
    ++count;
  }
  if (Extra().loc != var->Extra().loc) {
    fields.emplace_back(CCompareValue(Extra().loc.ToString()), CCompareValue(var->Extra().loc.ToString()),
                        LoadTranslatedString(1055));
    ++count;
  }
  count += Dims().Compare(var->Dims(), type, fields, items);
  count += m_init.Compare(var->m_init, type, fields, items, 1062);
  return count;
}

// The == of the type covers only its two codes, so the string length is tested separately. Arrays
// are matched by number of dimensions and elements and not by bounds, so 0..9 and 1..10 count as
// equal.
bool CPlcVar::IsEqualDefinition(const CPlcVar& other) const {
  return m_name == other.m_name && m_varType == other.m_varType && m_varType.GetStrLenField() == other.m_varType.GetStrLenField() &&
         Dims().GetNumDims() == other.Dims().GetNumDims() && Dims().GetNumElems() == other.Dims().GetNumElems();
}

// ---------------------------------------------------------------------------
// Names and links

CPlcObject* CPlcVar::GetDeclarationHolder() const {
  // An ownerless variable is declared by its group and may have none, which gives null. The kind
  // is tested because a typedef is also a CPlcVar but looks after its own text.
  if (GetObjectType() == PLCOBJ_VAR && m_pOwner == nullptr) return Extra().parentGroupObject;
  if (m_pOwner != nullptr && IsUnitOrStructKind(m_pOwner->GetObjectType())) return m_pOwner;
  return nullptr;
}

void CPlcVar::SetName(const CPlcIdent& name) {
  if (m_bInRename) {
    // The owning list calls back here to store the new name.
    CPlcObject::SetName(name);
    return;
  }
  if (name == m_name) return;
  // Taken as a copy before the rename, because the text update needs the old name to find the
  // declaration.
  const CPlcIdent oldName = m_name;
  // A variable that is getting its first name cannot be in a text yet, so no holder is looked up.
  CPlcObject* holder = oldName.IsEmpty() ? nullptr : GetDeclarationHolder();
  // Must be set before Rename, since the list calls SetName again; without the flag that inner
  // call would start another rename.
  m_bInRename = true;
  if (m_pParentList != nullptr) {
    m_pParentList->Rename(this, name);
  } else {
    // Through the base, so that the reference lists holding the variable
    // (a standalone group's list) re-key it.
    CPlcObject::SetName(name);
  }
  m_bInRename = false;
  // Runs after the rename, so the service sees the new name in the variable and gets the old one
  // separately. Result variables are left out.
  if (m_class != CLASSVAR_RESULT && holder != nullptr && DeclarationServicesSlot().pfnUpdateVarIECDeclaration != nullptr)
    DeclarationServicesSlot().pfnUpdateVarIECDeclaration(*holder, *this, oldName);
}

CString CPlcVar::GetPLCLink() const {
  CSourceRef ref;
  const CPlcObject* holder = GetDeclarationHolder();
  if (holder != nullptr && DeclarationServicesSlot().pfnGetSourceReference != nullptr) {
    // A separate object receives the position, so a failed or interrupted search leaves ref empty.
    CSourceRef found;
    try {
      if (DeclarationServicesSlot().pfnGetSourceReference(*holder, *this, found)) ref = found;
    } catch (...) {
      // An active declaration text that does not parse gives no position.
    }
  }
  return CPlcObject::GetPLCLink(ref);
}

// ---------------------------------------------------------------------------
// Texts

bool CPlcVar::ShowsLocation() const {
  // A location is shown only if it is specified and has a usable data block class; external
  // variables do not show one.
  const CLocVar& loc = Extra().loc;
  return !loc.IsUnspecified() && loc.GetDataBlockClass() != CLSVAR_NONE && loc.GetDataBlockClass() != CLSVAR_INVALID &&
         m_class != CLASSVAR_EXTERNAL;
}

// Builds a text such as "VAR_INPUT Motor.Speed : ARRAY[0..9] OF INT" for an input Speed of the
// unit Motor. An ownerless variable is shown as VAR_GLOBAL without a prefix.
CString CPlcVar::GetTooltipInfo() const {
  CString out;
  if (m_pOwner != nullptr) {
    switch (m_class) {
      case CLASSVAR_INPUT: out = L"VAR_INPUT"; break;
      case CLASSVAR_OUTPUT: out = L"VAR_OUTPUT"; break;
      case CLASSVAR_INOUT: out = L"VAR_INOUT"; break;
      case CLASSVAR_EXTERNAL: out = L"VAR_EXTERNAL"; break;
      case CLASSVAR_RESULT: out = L"VAR_RESULT"; break;
      default: out = L"VAR"; break;
    }
  } else {
    out = L"VAR_GLOBAL";
  }
  out += L" ";
  if (m_attr == ATTVAR_RETAIN) out += L"[RETAIN] ";
  else if (m_attr == ATTVAR_CONSTANT) out += L"[CONSTANT] ";
  if (m_pOwner != nullptr) out += m_pOwner->GetName().Get() + L".";
  out += m_name.Get() + L" ";
  if (ShowsLocation()) out.AppendFormat(L"AT %s", Extra().loc.ToString());
  out += L":";
  if (Dims().GetNumDims() > 0) out += L" ARRAY" + GetDimensionsString(true) + L" OF";
  // Strings are written with their length, so they are handled before the general case, which
  // prints only the type name.
  if (m_varType.GetType() == TYVAR_STRING) out.AppendFormat(L" STRING[ %s ]", m_varType.GetStrLen_Str());
  else if (m_varType.GetType() == TYVAR_WSTRING) out.AppendFormat(L" WSTRING[ %s ]", m_varType.GetStrLen_Str());
  else if (m_varType.GetName().IsEmpty()) out += L" Undefined";
  else out.AppendFormat(L" %s", m_varType.GetName().Get());
  if (!GetGroup().IsEmpty()) out += L"\nGroup: " + GetGroup();
  if (!GetDescription().IsEmpty()) {
    out += L"\n" + GetDescription().Left(50);
    if (GetDescription().GetLength() >= 50) out += L"...";
  }
  return out;
}

CString CPlcVar::GetDimensionsString(bool brackets) const {
  const int numDims = Dims().GetNumDims();
  // Strings pass this test even without dimensions, because their length is then given in place of
  // the bounds.
  if (numDims == 0 && !m_varType.IsStringType()) return CString();
  CString out;
  if (brackets) out = L"[";
  if (numDims > 0) {
    // The first dimension is written outside the loop so that the comma precedes only the later
    // ones, as in "[0..9, 1..3]".
    out.AppendFormat(L"%s..%s", Dims()[0].GetMinIndexString(), Dims()[0].GetMaxIndexString());
    for (int i = 1; i < CVarDims::MAX_DIMS; ++i)
      if (Dims()[i].IsInUse()) out.AppendFormat(L", %s..%s", Dims()[i].GetMinIndexString(), Dims()[i].GetMaxIndexString());
  } else {
    out += m_varType.GetStrLen_Str();
  }
  if (brackets) out += L"]";
  return out;
}

CString CPlcVar::GetAddressString(bool withType) const {
  CString out = m_name.Get();
  if (ShowsLocation()) out.AppendFormat(L" AT %s", Extra().loc.ToString());
  if (withType && DeclarationServicesSlot().pfnCreateIECArrayDeclarationString != nullptr)
    out += L" : " + DeclarationServicesSlot().pfnCreateIECArrayDeclarationString(*this);
  return out;
}

// Turns a flat element index into zero-based subscripts with the last one running fastest; the
// declared lower bounds are not added. Strings and single elements give an empty text.
CString CPlcVar::GetSubscriptString(unsigned long index) const {
  const int elems = Dims().GetNumElems();
  if (m_varType.IsStringType() || elems <= 1) return CString();
  // An index past the end gives a visible marker instead of subscripts that do not exist.
  if (index >= static_cast<unsigned long>(elems)) return CString(L"###");
  const unsigned long d0 = static_cast<unsigned long>(Dims()[0].GetDimension() > 0 ? Dims()[0].GetDimension() : 0);
  const unsigned long d1 = static_cast<unsigned long>(Dims()[1].GetDimension() > 0 ? Dims()[1].GetDimension() : 0);
  const unsigned long d2 = static_cast<unsigned long>(Dims()[2].GetDimension() > 0 ? Dims()[2].GetDimension() : 0);
  CString out;
  if (d0 && d1 && d2) {
    // With dimensions 2, 3 and 4, index 23 gives 23 / 12 = 1, (23 / 4) % 3 = 2 and 23 % 4 = 3, so
    // the text is "1,2,3".
    out.Format(L"%d,%d,%d", static_cast<int>(index / (d1 * d2)), static_cast<int>((index / d2) % d1),
               static_cast<int>(index % d2));
  } else if (d0 && d1) {
    out.Format(L"%d,%d", static_cast<int>(index / d1), static_cast<int>(index % d1));
  } else if (d0 && !d1 && !d2) {
    out.Format(L"%d", static_cast<int>(index));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Shape

bool CPlcVar::IsArrayByReference() const {
  // Only in-out and output arrays of functions and methods qualify; the same array in a function
  // block does not.
  return Dims().GetNumDims() > 0 && IsFunctionOrMethod(m_pOwner) &&
         (m_class == CLASSVAR_INOUT || m_class == CLASSVAR_OUTPUT);
}

// The order of the tests matters: a single string and an array passed by reference are ruled out
// before the type and element count are looked at.
bool CPlcVar::IsComplex() const {
  const bool hasDims = Dims().GetNumDims() > 0;
  if (m_varType.IsStringType() && !hasDims) return false;
  if (hasDims && IsFunctionOrMethod(m_pOwner) && (m_class == CLASSVAR_INOUT || m_class == CLASSVAR_OUTPUT))
    return false;
  if (m_varType.GetType() == TYVAR_DERIVED) return true;
  return Dims().GetNumElems() != 1;
}

// Sets all three dimensions, so a count of 0 clears what an earlier, larger array left there.
void CPlcVar::SetNumberOfElements(int n0, int n1, int n2) {
  CVarDimsHolder& dims = AccessDims();
  dims[0].SetDimension(n0);
  dims[1].SetDimension(n1);
  dims[2].SetDimension(n2);
}

// Takes "10,20" as two dimensions, or the text as the length if the type is a string. The checks
// come before the first change, so a false result leaves the variable as it was.
bool CPlcVar::SetSize(const wchar_t* text) {
  if (text == nullptr) return false;
  const CTokString tokens(text, L",");
  const bool isString = m_varType.IsStringType();
  if (isString && tokens.NumToks() > 1) return false;
  if (tokens.NumToks() >= 4) return false;
  // Dimensions missing from the text stay 0: "10,20" gives 10, 20 and 0.
  int counts[3] = {0, 0, 0};
  if (isString) {
    m_varType.AccessStrLenField().SetDimensionString(CString(text));
  } else {
    for (int i = 0; i < tokens.NumToks(); ++i)
      if (!ReadCount(tokens[i], counts[i])) return false;
  }
  // For a string the counts are still all 0 here, so giving it a length also removes its array
  // dimensions.
  SetNumberOfElements(counts[0], counts[1], counts[2]);
  return true;
}

bool CPlcVar::ParseAndSetStringLength(const CString& textIn) {
  CString text = textIn;
  text.MakeUpper();
  // The old type is kept because the default length and the handling of the initial value depend
  // on it after SetType has overwritten it.
  const CPlcType oldType(m_varType);
  TYVAR code = TYVAR_NONE;
  if (text.Left(7) == L"STRING[" || text == L"STRING") {
    text.Replace(L"STRING", L"");
    code = TYVAR_STRING;
  } else if (text.Left(8) == L"WSTRING[" || text == L"WSTRING") {
    text.Replace(L"WSTRING", L"");
    code = TYVAR_WSTRING;
  } else {
    // Nothing has been changed yet when the text names no string type.
    return false;
  }
  m_varType.AccessStrLenField().SetDimension(0);
  m_varType.SetType(code, TYVAR_NONE, 0);
  int defaultLength = 32;
  // Runs only on a change between STRING and WSTRING. The initial value is dropped, and the old
  // length becomes the default: a STRING of 80 given "WSTRING" keeps 80, but given "STRING" it
  // gets 32.
  if (oldType.IsStringType() && oldType != m_varType) {
    m_init.Empty();
    defaultLength = oldType.GetStrLen();
  }
  text.Trim();
  if (text.IsEmpty()) {
    m_varType.AccessStrLenField().SetDimension(defaultLength);
    return true;
  }
  // Compiled once and reused. It accepts a bracketed number without leading zeros, so "[80]"
  // becomes "80".
  static const std::wregex kPositiveCount(L"^\\[[1-9][0-9]*\\]$");
  if (std::regex_match(text.str(), kPositiveCount)) {
    text = text.Mid(1, text.GetLength() - 2);
  } else {
    // Other contents, such as the name of a constant, lose their brackets and are passed on as
    // text.
    text.TrimLeft(L'[');
    text.TrimRight(L']');
  }
  m_varType.AccessStrLenField().SetDimensionString(text);
  return true;
}

// ---------------------------------------------------------------------------
// Counts and sizes

int CPlcVar::GetNumberOfElements() const {
  // For strings the elements are characters: an array of 5 strings of length 10 has 50, a single
  // one has 10.
  if (!m_varType.IsStringType()) return Dims().GetNumElems();
  const int length = m_varType.GetStrLen();
  return Dims().GetNumDims() > 0 ? length * Dims().GetNumElems() : length;
}

int CPlcVar::GetNumberOfAllocationElements() const {
  if (!m_varType.IsStringType()) return GetNumberOfElements();
  // Adds one element for each string: 10 becomes 11 for a single string, and 5 strings of length
  // 10 need 50 + 5 = 55.
  if (Dims().GetNumDims() == 0) return GetNumberOfElements() + 1;
  return GetNumberOfElements() + Dims().GetNumElems();
}

int CPlcVar::GetStringSizeInBytes() const {
  if (m_varType.GetType() == TYVAR_STRING) return GetNumberOfAllocationElements();
  // A WSTRING element takes two bytes, so the 55 elements of the array of 5 strings take 110
  // bytes.
  if (m_varType.GetType() == TYVAR_WSTRING) return GetNumberOfAllocationElements() * 2;
  return 0;
}

int CPlcVar::GetStringSimpleVarAllocElems() const {
  // Leaves the dimensions out, so for an array this is the size of one string: length 10 gives 11.
  return m_varType.IsStringType() ? m_varType.GetStrLen() + 1 : 0;
}

int CPlcVar::GetStringSimpleVarAllocBytes() const {
  if (m_varType.GetType() == TYVAR_STRING) return m_varType.GetStrLen() + 1;
  // The extra element is added before doubling, so a WSTRING of length 10 takes 22 bytes.
  if (m_varType.GetType() == TYVAR_WSTRING) return (m_varType.GetStrLen() + 1) * 2;
  return 0;
}

// ---------------------------------------------------------------------------
// Initial values

bool CPlcVar::IsScalarArithmeticExpression() const {
  if (m_init.GetNumElems() != 1) return false;
  const CPlcInitElement& element = m_init[0];
  // An element without values is read through the shared empty element, so there is a value to
  // test in either case.
  const CPlcInitValue& value = element.GetCount() > 0 ? element.GetAt(0) : CPlcInitElement::EmptyElement().GetAt(0);
  return value.Type() == INITK_ARITH;
}

CString CPlcVar::GetFunctionParamInitValue() const {
  // Decided before the test for complex types, so an array output of a function also gets NULL.
  // Outputs of other owners go on to the normal rules.
  if (m_class == CLASSVAR_OUTPUT) {
    if (m_pOwner == nullptr) {
      ProgramError("PlcVar", 1312, L"output parameter without owner");
      return CString();
    }
    const enuPLCObjType kind = m_pOwner->GetObjectType();
    if (kind == PLCOBJ_FUNCTION || kind == PLCOBJ_METHOD || kind == PLCOBJ_METHODPROTOTYPE) return CString(L"NULL");
  }
  // An empty text means that no single literal can stand for the value.
  if (IsComplex()) return CString();
  if (!m_init.IsEmpty()) return m_init.GetInitString();
  // Reached only without an initial value of its own; types not named here, pointers and times
  // among them, get "0".
  switch (m_varType.GetType()) {
    case TYVAR_REAL: case TYVAR_LREAL: return CString(L"0.0");
    case TYVAR_STRING: return CString(L"''");
    case TYVAR_WSTRING: return CString(L"\"\"");
    case TYVAR_BOOL: return CString(L"FALSE");
    default: return CString(L"0");
  }
}

// ---------------------------------------------------------------------------
// Type predicates

bool CPlcVar::IsAnyBit() const {
  const TYVAR t = m_varType.GetType();
  return t == TYVAR_BOOL || t == TYVAR_BYTE || t == TYVAR_WORD || t == TYVAR_DWORD || t == TYVAR_LWORD;
}

bool CPlcVar::IsAnyElementary() const {
  const TYVAR t = m_varType.GetType();
  // Relies on the numeric order of TYVAR. The ranges 1 to 17, 22 and 23 to 29 leave out derived,
  // undefined, pointer and reference types, PVOID and the generic ANY codes.
  return (t >= TYVAR_BOOL && t <= TYVAR_STRING) || t == TYVAR_WSTRING || (t >= TYVAR_LTIME && t <= TYVAR_LTIME_OF_DAY);
}

// With deref, a pointer or reference is judged by the type it addresses. BYTE, WORD, DWORD and
// LWORD are bit strings and do not count as integers.
bool CPlcVar::IsAnyInt(bool deref) const {
  TYVAR t = m_varType.GetType();
  if (deref && (t == TYVAR_POINTER || t == TYVAR_REFERENCE)) t = m_varType.GetAddressedType();
  switch (t) {
    case TYVAR_SINT: case TYVAR_INT: case TYVAR_DINT: case TYVAR_LINT: case TYVAR_USINT: case TYVAR_UINT:
    case TYVAR_UDINT: case TYVAR_ULINT:
      return true;
    default:
      return false;
  }
}

bool CPlcVar::IsAnyNum(bool deref) const {
  TYVAR t = m_varType.GetType();
  if (deref && (t == TYVAR_POINTER || t == TYVAR_REFERENCE)) t = m_varType.GetAddressedType();
  return IsAnyInt(deref) || t == TYVAR_REAL || t == TYVAR_LREAL;
}

// ---------------------------------------------------------------------------
// Bit access

int CPlcVar::GetBitAccessDataSize() const {
  // The result is the width in bits of the value being accessed, or -1 if there is no bit access
  // or the type does not allow it.
  if (GetBitAccessIndex() == BITACCESS_NONE) return -1;
  switch (m_varType.GetType()) {
    case TYVAR_BYTE: case TYVAR_USINT: return 8;
    case TYVAR_WORD: case TYVAR_UINT: return 16;
    case TYVAR_DWORD: case TYVAR_UDINT: return 32;
    case TYVAR_LWORD: case TYVAR_ULINT: return 64;
    // A BOOL has no width of its own to pick a bit from, so the size comes from its data block
    // location.
    case TYVAR_BOOL: return Extra().loc.IsDataBlock() ? Extra().loc.GetBitDataSize() : -1;
    default: return -1;
  }
}

// ---------------------------------------------------------------------------
// Location

void CPlcVar::SetLocation(CLSVAR cls, BTYVAR size, int block, int element, int bit) {
  AccessExtra().loc.Set(cls, size, block, element, bit);
}

bool CPlcVar::SetLocation(const CString& text) {
  std::string narrow;
  narrow.reserve(static_cast<std::size_t>(text.GetLength()));
  // Characters outside ASCII become '?', so each character still yields exactly one byte.
  for (int i = 0; i < text.GetLength(); ++i) narrow.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
  if (IsAutoMapping(narrow)) {
    // Automatic mapping means no fixed location. A variable without extra parts has none already,
    // so no block is created for it.
    if (m_pExtra) m_pExtra->loc.Reset();
    return true;
  }
  // Parsed into a local object so that a text that fails leaves the present location in place.
  CLocVar loc;
  if (!loc.Parse(CString(narrow.c_str()))) return false;
  SetLocation(loc);
  return true;
}

bool CPlcVar::SetLocationAlias(const CString& text) {
  std::vector<CString> parts;
  SplitString(text, L".", parts);
  // The form is alias.element or alias.element.bit and is checked before Reset, so a wrong text
  // keeps the old location.
  if (parts.size() < 2 || parts.size() > 3) {
    ProgramError("PlcVar", 1590, L"alias location of the wrong form");
    return false;
  }
  CLocVar& loc = AccessExtra().loc;
  // Cleared first, so that a text without a bit part does not keep the bit index of the earlier
  // location. "DB.12.3" sets alias DB, element 12 and bit 3.
  loc.Reset();
  loc.SetDataBlockAlias(parts[0]);
  loc.SetElementIndex(static_cast<int>(std::wcstol(parts[1], nullptr, 10)));
  if (parts.size() == 3) loc.SetBitIndex(static_cast<int>(std::wcstol(parts[2], nullptr, 10)));
  return true;
}

// The address kind counts only once an address is allocated, so these three are false for a
// variable still waiting for one.
bool CPlcVar::HasRegisterAddress() const { return GetAddr().IsAlloc() && GetAddr().IsRegisterAddress(); }
bool CPlcVar::HasRelativeAddress() const { return GetAddr().IsAlloc() && GetAddr().IsRelativeAddress(); }
bool CPlcVar::HasStackAddress() const { return GetAddr().IsAlloc() && GetAddr().IsStackAddress(); }

// The variable must have a register address. Unlike HasRegisterAddress, this does not ask whether
// the address is allocated.
int CPlcVar::GetRegNum(const CPlcVar* var) {
  if (var == nullptr) {
    ProgramError("PlcVar", 1640, L"no variable");
    return 0;
  }
  if (!var->GetAddr().IsRegisterAddress()) ProgramError("PlcVar", 1644, L"no register address");
  return static_cast<int>(var->GetAddr().GetRegisterNumber());
}

int CPlcVar::GetRelAdr(const CPlcVar* var) {
  if (var == nullptr) {
    ProgramError("PlcVar", 1652, L"no variable");
    return 0;
  }
  if (!var->GetAddr().IsRelativeAddress()) ProgramError("PlcVar", 1656, L"no relative address");
  return var->GetAddr().GetOffset();
}

// ---------------------------------------------------------------------------
// Flags and group

void CPlcVar::SetAsAccumulator() {
  // Calls the base directly, which passes by both the rename in the parent list and the update of
  // the declaration text.
  CPlcObject::SetName(L"$$Accumulator$$");
  m_bAccumulator = true;
}

// ---------------------------------------------------------------------------
// Dependencies

const CPlcIdent& CPlcVar::GetDependency(int i) const {
  // Shared result for a missing list or an index out of range. A valid result refers into the list
  // itself and must not be kept across changes to it.
  static const CPlcIdent kEmpty;
  const CStdVector<CPlcIdent>* deps = GetVarDeps();
  if (deps == nullptr || i < 0 || i >= static_cast<int>(deps->size())) return kEmpty;
  return (*deps)[static_cast<std::size_t>(i)];
}

CStdVector<CPlcIdent>& CPlcVar::AccessDependencies() {
  CExtraParts& extra = AccessExtra();
  // The list is created on first access, so afterwards GetVarDeps gives an empty list where it
  // gave null before.
  if (extra.deps == nullptr) extra.deps = new CStdVector<CPlcIdent>();
  return *extra.deps;
}

void CPlcVar::AddDependency(const CPlcIdent& name) {
  CStdVector<CPlcIdent>& deps = AccessDependencies();
  CParser parser(nullptr, 0, L'\'', L'\\', nullptr);
  parser.SetEscapeMode(CParser::ESC_CHAR);
  // A name that needs escaping and parses to exactly one token is stored as that token; otherwise
  // it is stored as given. Duplicates are not filtered out.
  if (parser.StringNeedsEscaping(name.Get()) && parser.Parse(name.GetString()) && parser.GetTokenCount() == 1) {
    deps.push_back(CPlcIdent(parser.GetToken(0)));
    return;
  }
  deps.push_back(name);
}

void CPlcVar::AddDependency(const CPlcVar* other) {
  if (other == nullptr || other->GetNumDependencies() == 0) return;
  const CStdVector<CPlcIdent>& theirs = *other->GetVarDeps();
  CStdVector<CPlcIdent>& deps = AccessDependencies();
  // Copied first: the other may be this variable.
  const CStdVector<CPlcIdent> added(theirs);
  deps.insert(deps.end(), added.begin(), added.end());
}

// The name is taken by value, so an entry of this same list can be passed. An index out of range
// is ignored.
void CPlcVar::ReplaceDependency(int i, CPlcIdent name) {
  CStdVector<CPlcIdent>* deps = GetVarDeps();
  if (deps == nullptr || i < 0 || i >= static_cast<int>(deps->size())) return;
  (*deps)[static_cast<std::size_t>(i)] = name;
}

void CPlcVar::RemoveDependency(int i) {
  CStdVector<CPlcIdent>* deps = GetVarDeps();
  if (deps == nullptr || i < 0 || i >= static_cast<int>(deps->size())) return;
  // Later entries move down by one, so a loop that removes several should run from the highest
  // index. The list object stays even when it becomes empty.
  deps->erase(deps->begin() + i);
}
