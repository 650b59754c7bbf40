// Initial values written as PLCopen XML value elements: "simpleValue" for a
// single value, "arrayValue" with one "value" holder per array element
// (repetitions written out), "structValue" with one holder per member.

#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/PLCNumericValue.h"
#include "core/PlcTimeText.h"
#include "exchange/XMLHelpers.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/PlcInit.h"
#include "types/PlcInitElement.h"
#include "types/PlcType.h"
#include "types/PlcVar.h"

namespace {

const char kSource[] = "PlcInit";

CXMLElement NewElement(CXMLDocument& document, const wchar_t* name) {
  return CreateXMLElementNode(name, document, PLCOPEN_TC6_0201_NAMESPACE);
}

void Append(const CXMLElement& parent, const CXMLElement& child) {
  CXMLElement target = parent;
  target.appendChild(static_cast<const CXMLNode&>(child));
}

// The shortest decimal text that reads back to the same value, always with a
// decimal point so that it stays a real literal (2.0, 1.0e+20).
template <typename T>
CString ShortestRealText(T value) {
  if (std::isnan(value) || std::isinf(value)) {
    // No literal stands for these; the number text is the best there is.
    return CString(std::isnan(value) ? L"NaN" : (value < 0 ? L"-Inf" : L"Inf"));
  }
  char buffer[64];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  std::string text(buffer, result.ptr);
  const std::size_t exponent = text.find_first_of("eE");
  const std::string mantissa = text.substr(0, exponent);
  if (mantissa.find('.') == std::string::npos) text.insert(exponent == std::string::npos ? text.size() : exponent, ".0");
  return CString(text.c_str());
}

CString IntegerText(const CPLCNumericValue& number, bool unsigned64) {
  const __int64 v = static_cast<__int64>(number);
  CString text;
  // The 64-bit unsigned types keep their values in the bits of the signed
  // number (a real at or above 2^63 converts with bit 63 set).
  if (unsigned64)
    text.Format(L"%llu", static_cast<unsigned long long>(v));
  else
    text.Format(L"%lld", static_cast<long long>(v));
  return text;
}

// Proleptic Gregorian calendar date of a day count since 1970-01-01.
void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

// "2024-02-03", and with the time of day "2024-02-03-09:04:05" (a fraction
// of a second only when there is one).
CString CalendarText(std::int64_t seconds, std::int64_t nsFraction, bool withTime) {
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  std::int64_t year = 0;
  int month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  CString text;
  text.Format(L"%04lld-%02d-%02d", static_cast<long long>(year), month, day);
  if (withTime) {
    text.AppendFormat(L"-%02d:%02d:%02d", static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                      static_cast<int>(rest % 60));
    if (nsFraction != 0) {
      CString fraction;
      fraction.Format(L"%09lld", static_cast<long long>(nsFraction));
      fraction.TrimRight(L'0');
      text += L"." + fraction;
    }
  }
  return text;
}

CString DurationText(const wchar_t* prefix, std::int64_t ns, int type) {
  if (ns == 0) return CString(prefix) + L"0s";
  return CString(prefix) + CPlcTimeUtils::GetTimeStringFromNSValue(ns, type, TIME_UNIT_ANY, true);
}

// A number as the literal of the owner's type; without an owner type (the
// members of structures, nested arrays, user types) by what the number is.
CString NumberText(const CPLCNumericValue& number, int type) {
  const __int64 whole = static_cast<__int64>(number);
  switch (type) {
    case TYVAR_BOOL:
      return (number.IsReal() ? static_cast<double>(number) != 0.0 : whole != 0) ? CString(L"TRUE")
                                                                                  : CString(L"FALSE");
    case TYVAR_SINT: case TYVAR_USINT: case TYVAR_BYTE: case TYVAR_INT: case TYVAR_UINT: case TYVAR_WORD:
    case TYVAR_DINT: case TYVAR_UDINT: case TYVAR_DWORD: case TYVAR_LINT:
      return IntegerText(number, false);
    case TYVAR_ULINT: case TYVAR_LWORD:
      return IntegerText(number, true);
    case TYVAR_REAL:
      return number.IsReal() ? ShortestRealText(static_cast<float>(number)) : IntegerText(number, false);
    case TYVAR_LREAL:
      return number.IsReal() ? ShortestRealText(static_cast<double>(number)) : IntegerText(number, false);
    // Durations and times of day: TIME and TOD in milliseconds, the long forms in nanoseconds.
    case TYVAR_TIME:
      return DurationText(L"T#", whole * 1000000, CPlcTimeUtils::kTypeTime);
    case TYVAR_LTIME:
      return DurationText(L"LTIME#", whole, CPlcTimeUtils::kTypeLTime);
    case TYVAR_TIME_OF_DAY:
      if (whole < 0) break;
      return L"TOD#" + CPlcTimeUtils::GetTimeStringFromNSValue(whole * 1000000, CPlcTimeUtils::kTypeTimeOfDay,
                                                               TIME_UNIT_ANY, true);
    case TYVAR_LTIME_OF_DAY:
      if (whole < 0) break;
      return L"LTOD#" + CPlcTimeUtils::GetTimeStringFromNSValue(whole, CPlcTimeUtils::kTypeLTimeOfDay,
                                                                TIME_UNIT_ANY, true);
    // Dates: DATE and DT in seconds, the long forms in nanoseconds, since 1970.
    case TYVAR_DATE:
      return L"D#" + CalendarText(whole, 0, false);
    case TYVAR_DATE_AND_TIME:
      return L"DT#" + CalendarText(whole, 0, true);
    case TYVAR_LDATE:
      return L"LDATE#" + CalendarText(whole / 1000000000 - (whole % 1000000000 < 0 ? 1 : 0), 0, false);
    case TYVAR_LDATE_AND_TIME: {
      std::int64_t seconds = whole / 1000000000, fraction = whole % 1000000000;
      if (fraction < 0) {
        fraction += 1000000000;
        --seconds;
      }
      return L"LDT#" + CalendarText(seconds, fraction, true);
    }
    default:
      break;
  }
  return number.IsReal() ? ShortestRealText(static_cast<double>(number)) : IntegerText(number, false);
}

// A value that a holder can hold: anything but an empty or unknown value.
bool IsWritableKind(InitKType kind) {
  return kind == INITK_NUM || kind == INITK_STR || kind == INITK_SYM || kind == INITK_ADR || kind == INITK_ARITH;
}

// The element's repeat count is a name (N(0)), resolved by the build only.
bool HasNamedCount(const CPlcInitElement& element) {
  return element.GetMultiplicity().IsSymbolic() && !element.GetMultiplicity().GetSymbolicValue().IsEmpty();
}

// The element holds the named member values of one structure.
bool IsStructureElement(const CPlcInitElement& element) {
  return element.GetCount() > 0 && (!element.IsScalar() || !element.GetAt(0).Name().IsEmpty());
}

}  // namespace

void CPlcInit::RecursiveSaveValueToPLCopenXML(CXMLDocument& document, const CXMLElement& parent) const {
  const int ownerType = m_owner ? static_cast<int>(m_owner->GetType().GetType()) : TYVAR_NONE;
  const std::vector<CPlcInitElement>& elements = m_elements;
  if (elements.empty()) {
    if (m_owner && m_owner->IsSimpleStringVar())
      SaveSimpleValueToPLCopenXML(document, CPlcInitValue(L"", INITK_STR), parent, ownerType);
    return;
  }
  const CPlcInitElement& first = elements.front();
  // A count by name is kept by the array form only.
  const bool single = elements.size() == 1 && !HasNamedCount(first) &&
                      (first.GetMultiplicity().IsSymbolic() || first.GetMultiplicity().GetNumericValue() <= 1);
  if (!single) {
    SaveArrayValueToPLCopenXML(document, elements, parent);
    return;
  }
  // One structure: its members.
  if (IsStructureElement(first)) {
    SaveStructValueToPLCopenXML(document, first, parent);
    return;
  }
  const CPlcInitValue& value = first.GetCount() > 0 ? first.GetAt(0) : CPlcInitValue::EmptyValue();
  switch (value.Type()) {
    case INITK_UNDEF:
      SaveStructValueToPLCopenXML(document, first, parent);
      break;
    case INITK_SUBINIT:
      ProgramError(kSource, __LINE__, L"nested initial value as the whole value");
      break;
    default:
      SaveSimpleValueToPLCopenXML(document, value, parent, ownerType);
      break;
  }
}

void CPlcInit::SaveStructValueToPLCopenXML(CXMLDocument& document, const CPlcInitElement& element,
                                           const CXMLElement& parent) const {
  const CPlcInitValue& first = element.GetCount() > 0 ? element.GetAt(0) : CPlcInitValue::EmptyValue();
  if (first.Name().IsEmpty()) {
    ProgramError(kSource, __LINE__, L"structure value without member names");
    return;
  }
  CXMLElement structValue = NewElement(document, L"structValue");
  Append(parent, structValue);
  for (int k = 0; k < element.GetCount(); ++k) {
    const CPlcInitValue& value = element.GetAt(k);
    CXMLElement holder = NewElement(document, L"value");
    CreateXMLAttributeNode(L"member", PLCOPEN_TC6_0201_NAMESPACE, holder, value.Name().GetString());
    Append(structValue, holder);
    if (value.GetSubInit() != nullptr) {
      value.GetSubInit()->RecursiveSaveValueToPLCopenXML(document, holder);
    } else {
      // A member's number is written by what it is: its type is not known here.
      SaveSimpleValueToPLCopenXML(document, value, holder, TYVAR_NONE);
    }
  }
}

void CPlcInit::SaveArrayValueToPLCopenXML(CXMLDocument& document, const std::vector<CPlcInitElement>& elements,
                                          const CXMLElement& parent) const {
  const int ownerType = m_owner ? static_cast<int>(m_owner->GetType().GetType()) : TYVAR_NONE;
  CXMLElement arrayValue = NewElement(document, L"arrayValue");
  Append(parent, arrayValue);
  for (const CPlcInitElement& element : elements) {
    // A numeric count is written out element by element. A count by name
    // cannot be: the element is written once with the name as its
    // repetition, which reads back as N(value).
    const bool named = HasNamedCount(element);
    const unsigned count = named ? 1 : element.GetMultiplicity().GetNumericValue();
    for (unsigned n = 0; n < count; ++n) {
      CXMLElement holder = NewElement(document, L"value");
      if (named)
        CreateXMLAttributeNode(L"repetitionValue", PLCOPEN_TC6_0201_NAMESPACE, holder,
                               element.GetMultiplicity().GetSymbolicValue().GetString());
      Append(arrayValue, holder);
      if (IsStructureElement(element)) {
        SaveStructValueToPLCopenXML(document, element, holder);
        continue;
      }
      if (element.GetCount() > 1) ProgramError(kSource, __LINE__, L"array element with several unnamed values");
      const CPlcInitValue& value = element.GetCount() > 0 ? element.GetAt(0) : CPlcInitValue::EmptyValue();
      if (value.Type() == INITK_SUBINIT && value.GetSubInit() != nullptr) {
        value.GetSubInit()->RecursiveSaveValueToPLCopenXML(document, holder);
      } else if (IsWritableKind(value.Type())) {
        SaveSimpleValueToPLCopenXML(document, value, holder, ownerType);
      } else {
        ProgramError(kSource, __LINE__, L"array element without value");
      }
    }
  }
}

void CPlcInit::SaveSimpleValueToPLCopenXML(CXMLDocument& document, const CPlcInitValue& value,
                                           const CXMLElement& parent, int type) const {
  CString text;
  switch (value.Type()) {
    case INITK_NUM: {
      // Without the variable's elementary type (a derived type, a member of
      // a structure) the number keeps the form of the literal it was read
      // from: T#1s stays T#1s, not 1000.
      const bool known = type != TYVAR_NONE && type != TYVAR_DERIVED && type != TYVAR_UNDEF;
      text = NumberText(value.Value(), known || value.LiteralType() == 0 ? type : value.LiteralType());
      break;
    }
    case INITK_STR: {
      const wchar_t quote = type == TYVAR_WSTRING ? L'"' : L'\'';
      text = quote + value.String() + quote;
      break;
    }
    case INITK_SYM:
    case INITK_ADR:
    case INITK_ARITH:
      text = value.String();
      break;
    default:
      ProgramError(kSource, __LINE__, L"value of an unknown kind");
      break;
  }
  CXMLElement simpleValue = NewElement(document, L"simpleValue");
  CreateXMLAttributeNode(L"value", PLCOPEN_TC6_0201_NAMESPACE, simpleValue, text.GetString());
  Append(parent, simpleValue);
}
