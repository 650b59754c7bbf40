#include "core/PlcUnitXMLReader.h"

#include <limits>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "core/RKPlcCmpApp.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/PlcIECDeclaration.h"

namespace unitxml {

bool Flag(const CString& text) { return ReadXMLFlag(text); }

std::int64_t DateSeconds(const CString& text) {
  const wchar_t* p = text.GetString();
  while (*p == L' ' || *p == L'\t') ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') {
    negative = *p == L'-';
    ++p;
  }
  // Accumulated as a negative number, which has room for the lowest value.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  bool saturated = false;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    const int digit = *p - L'0';
    if (saturated) continue;
    if (value < (kMin + digit) / 10) {
      saturated = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (saturated) return negative ? kMin : std::numeric_limits<std::int64_t>::max();
  if (negative) return value;
  return value == kMin ? std::numeric_limits<std::int64_t>::max() : -value;
}

void ReadVariables(const CXMLElement& element, const wchar_t* path, CLASSVAR cls, ATTVAR attr, CPlcObject* owner,
                   const CPlcModule* module, CPlcObjList& list) {
  for (const CXMLElement& varElement : element.selectNodes(path)) {
    auto* var = new CPlcVar();
    var->CreateFromXMLNode(varElement, cls, owner, attr, module);
    if (!list.AddTail(var)) delete var;
  }
}

bool CheckModule(const CPlcModule* module, const CXMLElement& element, const wchar_t* kind, CPlcErrors* errors,
                 const char* source, int line) {
  if (module != nullptr) return true;
  const CString name = element.getAttribute(L"name");
  if (errors != nullptr) {
    Report(errors, kTextNoModule, nullptr, kind, name);
  } else {
    CString text;
    text.Format(L"%s \"%s\" read without a module", kind, name.GetString());
    ProgramError(source, line, text);
  }
  return false;
}

void Report(CPlcErrors* errors, int id, const CPlcObject* object, const wchar_t* p1, const wchar_t* p2) {
  if (errors == nullptr) return;
  CString text;
  text.Format(LoadTranslatedString(id).GetString(), p1 != nullptr ? p1 : L"", p2 != nullptr ? p2 : L"");
  if (object != nullptr) {
    errors->AddGenericMsg(text, &object->GetSourceRef());
  } else {
    errors->AddGenericMsg(text, nullptr);
  }
}

}  // namespace unitxml
