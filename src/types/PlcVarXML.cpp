// The reader of variables from the project XML format.

#include <cwchar>

#include "core/PlcModule.h"
#include "core/PlcUnitXMLReader.h"
#include "platform/XMLDocument.h"
#include "types/PlcIECDeclaration.h"
#include "types/PlcVar.h"

namespace {

// Bit width of one value of the type code in an initial-value file; 0 for
// codes whose values cannot come from a file.
int InitFileBits(TYVAR code) {
  // The width is that of one stored unit: for the two string codes it is a single character, 8 or
  // 16 bits, not the whole text. Codes that fall to the default, such as TYVAR_DERIVED, give 0.
  switch (code) {
    case TYVAR_BOOL:
      return 1;
    case TYVAR_SINT: case TYVAR_USINT: case TYVAR_BYTE: case TYVAR_STRING:
      return 8;
    case TYVAR_INT: case TYVAR_UINT: case TYVAR_WORD: case TYVAR_WSTRING:
      return 16;
    case TYVAR_TIME: case TYVAR_DINT: case TYVAR_UDINT: case TYVAR_DWORD: case TYVAR_REAL:
    case TYVAR_POINTER: case TYVAR_REFERENCE: case TYVAR_PVOID: case TYVAR_DATE: case TYVAR_DT:
    case TYVAR_TOD:
      return 32;
    case TYVAR_LINT: case TYVAR_ULINT: case TYVAR_LWORD: case TYVAR_LREAL: case TYVAR_LTIME:
    case TYVAR_LDATE: case TYVAR_LDT: case TYVAR_LTOD:
      return 64;
    default:
      return 0;
  }
}

// The empty check comes first so that text[0] is not read from an empty string; callers then get
// the null character as the letter.
wchar_t FirstLetter(const CString& text) { return text.IsEmpty() ? L'\0' : text[0]; }

// The direct address of a variable from its "address" element.
CLocVar ReadAddress(const CXMLElement& address) {
  CLocVar loc;
  // An index of "*" is tested before the other forms and ends the reading: just the type letter is
  // kept, and any offsets or sub-index on the element are ignored.
  if (address.getAttribute(L"index") == L"*") {
    loc.SetUnspecAddr(FirstLetter(address.getAttribute(L"type")));
    return loc;
  }
  // Both attributes are needed for the relative form; with one alone the element is read as a data
  // block address below. A missing bitOffset is passed on as -1, which keeps it distinct from bit
  // 0.
  if (address.HasAttribute(L"relType") && address.HasAttribute(L"byteOffset")) {
    const int bit =
        address.HasAttribute(L"bitOffset") ? unitxml::DecimalPrefix(address.getAttribute(L"bitOffset")) : -1;
    loc.SetRelative(CLocVar::DetermineDataBlockDataType(FirstLetter(address.getAttribute(L"relType"))),
                    unitxml::DecimalPrefix(address.getAttribute(L"byteOffset")), bit);
    return loc;
  }
  loc.SetDataBlockClass(address.getAttribute(L"type"));
  // An alias takes the place of the number: when dbAlias is present, neither index nor typeVar is
  // read.
  if (address.HasAttribute(L"dbAlias")) {
    loc.SetDataBlockAlias(address.getAttribute(L"dbAlias"));
  } else {
    loc.SetDataBlockIndex(unitxml::DecimalPrefix(address.getAttribute(L"index")));
    loc.SetDataBlockDataType(FirstLetter(address.getAttribute(L"typeVar")));
  }
  loc.SetElementIndex(unitxml::DecimalPrefix(address.getAttribute(L"subIndex")));
  if (address.HasAttribute(L"bitIndex")) loc.SetBitIndex(unitxml::DecimalPrefix(address.getAttribute(L"bitIndex")));
  return loc;
}

}  // namespace

// Fills this variable from its XML element and returns 0, or 4110 when the initial-value file
// fails to load. The type must be set before the file and the dimensions are read, because
// InitFileBits and SetVarDimensions both depend on m_varType.
int CPlcVar::CreateFromXMLNode(const CXMLElement& element, CLASSVAR cls, CPlcObject* owner, ATTVAR attr,
                               const CPlcModule* module) {
  const CXMLElement descr = element.selectSingleNode(L"descr");
  if (!descr.empty()) {
    CString text = descr.GetText();
    text.Trim();
    SetDescription(text);
  }
  if (element.HasAttribute(L"IO")) SetAsVarIO(ReadXMLFlag(element.getAttribute(L"IO")));
  CPlcObject::SetName(element.getAttribute(L"name").GetString());
  m_varType.SetType(element.getAttribute(L"type").GetString());
  SetOwner(owner);
  SetClass(cls);

  const CXMLElement parent = element.getParentNode();
  if (!parent.empty() && parent.GetNodeName() == L"group" && cls != CLASSVAR_EXTERNAL)
    SetGroup(parent.getAttribute(L"name"));

  // A file that cannot be loaded is reported to the caller through the
  // result; the rest of the element is still read so that the variable keeps
  // its shape, address and flags.
  int result = 0;
  const bool hasInitFile = element.HasAttribute(L"initFile");
  if (hasInitFile) {
    const CString spec = element.getAttribute(L"initFile");
    // The first plus sign separates path and offset: "values.bin+128" gives the path "values.bin"
    // and offset 128, while "values.bin" alone gives offset 0.
    const int plus = spec.Find(L'+');
    CInitFileInfo info;
    info.path = plus >= 0 ? spec.Left(plus) : spec;
    const unsigned long offset = plus >= 0 ? std::wcstoul(spec.Mid(plus + 1).GetString(), nullptr, 10) : 0;
    // An offset beyond the int range becomes -1 instead of wrapping in the cast: 2147483647 is
    // kept, 2147483648 is not. On overflow wcstoul returns its largest value, which ends up here
    // too.
    info.offset = offset > 0x7FFFFFFFul ? -1 : static_cast<int>(offset);
    if (!m_init.LoadInitFile(info, InitFileBits(m_varType.GetType()))) result = 4110;
  }

  SetVarDimensions(element);

  const CXMLElement address = element.selectSingleNode(L"address");
  if (!address.empty()) SetLocation(ReadAddress(address));

  // The initFile attribute wins over an initValue element, even if loading the file failed.
  if (!hasInitFile) {
    const CXMLElement initValue = element.selectSingleNode(L"initValue");
    if (!initValue.empty()) {
      m_init.SetInitString(initValue.GetText().GetString());
      m_init.NormalizeInitString();
    }
  }

  // A recognised text, in any letter case, replaces the caller's attr; any other text leaves it as
  // passed.
  if (element.HasAttribute(L"attribute")) {
    const CString text = element.getAttribute(L"attribute");
    if (text.CompareNoCase(L"retain") == 0) attr = ATTVAR_RETAIN;
    else if (text.CompareNoCase(L"constant") == 0) attr = ATTVAR_CONSTANT;
  }
  if (element.HasAttribute(L"hidden")) SetHidden(ReadXMLFlag(element.getAttribute(L"hidden")));
  m_attr = attr;
  if (module != nullptr) m_sourceRef.SetSourceName(module->GetName().GetString());
  return result;
}

// Expects the type to be set already, since the string length is handled just for string types. A
// string without a length attribute gets 32.
void CPlcVar::SetVarDimensions(const CXMLElement& element) {
  const bool isString = m_varType.IsStringType();
  if (isString) {
    if (element.HasAttribute(L"length")) m_varType.SetStrLen(element.getAttribute(L"length"));
    else m_varType.SetStrLen(32);
  }
  static const wchar_t* const kCounts[] = {L"dim0", L"dim1", L"dim2"};
  static const wchar_t* const kLower[] = {L"idxMin0", L"idxMin1", L"idxMin2"};
  static const wchar_t* const kUpper[] = {L"idx0", L"idx1", L"idx2"};
  // Counts, lower bounds and upper bounds go in as three separate passes, so each bound is set
  // after all the counts. An absent attribute leaves that part of its dimension untouched.
  for (int i = 0; i < CVarDims::MAX_DIMS; ++i)
    if (element.HasAttribute(kCounts[i])) AccessDims()[i].SetDimensionString(element.getAttribute(kCounts[i]));
  for (int i = 0; i < CVarDims::MAX_DIMS; ++i)
    if (element.HasAttribute(kLower[i])) AccessDims()[i].SetMinIndexString(element.getAttribute(kLower[i]), true);
  for (int i = 0; i < CVarDims::MAX_DIMS; ++i)
    if (element.HasAttribute(kUpper[i])) AccessDims()[i].SetMaxIndexString(element.getAttribute(kUpper[i]), true);
  PackDims();
  // The number of dimensions is asked for after PackDims, once all the texts are in.
  if (isString && Dims().GetNumDims() == 0) ClearDims();
}
