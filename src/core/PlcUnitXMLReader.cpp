/*
 * Shared steps for filling program units and other objects from XML elements. The attribute and
 * title readers set only what the element carries, so a missing entry leaves the object's value
 * alone. Numbers are parsed by hand and held at the limits of their type when too large. Body
 * reading is the involved part: language, encoding and the caller's rule together decide whether
 * the source is stored as plain text or as markup. Problems are reported to an error list if there
 * is one.
 */
#include "core/PlcUnitXMLReader.h"

#include <algorithm>
#include <limits>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "core/RKPlcCmpApp.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "types/PlcIECDeclaration.h"

namespace unitxml {

bool Flag(const CString& text) { return ReadXMLFlag(text); }

// Reading stops at the first character that is not a digit, so "12abc" gives 12 and a text without
// digits gives 0. Values out of range end at the nearest limit.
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
    // Tests before multiplying whether the next digit still fits. The division truncates toward
    // zero, so the bound is exact: after 922337203685477580 a digit 8 is accepted and reaches the
    // lowest value, while a 9 saturates.
    if (value < (kMin + digit) / 10) {
      saturated = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (saturated) return negative ? kMin : std::numeric_limits<std::int64_t>::max();
  if (negative) return value;
  // The lowest value has no positive counterpart, so an unsigned or plus-signed
  // 9223372036854775808 becomes the maximum instead of overflowing in the negation.
  return value == kMin ? std::numeric_limits<std::int64_t>::max() : -value;
}

int DecimalPrefix(const CString& text) {
  const wchar_t* p = text.GetString();
  while (*p == L' ' || *p == L'\t') ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') {
    negative = *p == L'-';
    ++p;
  }
  long long value = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    // Once the value exceeds 2147483648 further digits are skipped, so it stays far below the
    // 64-bit limit however long the text is. "9999999999" is accumulated in full and then clamped
    // to 2147483647.
    if (value <= 2147483648LL) value = value * 10 + (*p - L'0');
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp(value, -2147483648LL, 2147483647LL));
}

void ReadVariables(const CXMLElement& element, const wchar_t* path, CLASSVAR cls, ATTVAR attr, CPlcObject* owner,
                   const CPlcModule* module, CPlcObjList& list) {
  for (const CXMLElement& varElement : element.selectNodes(path)) {
    auto* var = new CPlcVar();
    var->CreateFromXMLNode(varElement, cls, owner, attr, module);
    // A refused variable has no owner and would leak without the delete.
    if (!list.AddTail(var)) delete var;
  }
}

// False tells the caller not to go on reading. Without an error list the problem is raised as a
// program error instead, under the source and line the caller passed, so it does not go unnoticed.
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
  // The translated text is itself the format and may use up to two string arguments. Null
  // arguments become empty texts, because a null must not reach a string placeholder.
  text.Format(LoadTranslatedString(id).GetString(), p1 != nullptr ? p1 : L"", p2 != nullptr ? p2 : L"");
  if (object != nullptr) {
    errors->AddGenericMsg(text, &object->GetSourceRef());
  } else {
    errors->AddGenericMsg(text, nullptr);
  }
}

void ReadTitleAndDescription(const CXMLElement& element, CPlcObject& object) {
  const CXMLElement title = element.selectSingleNode(L"title");
  if (!title.empty()) object.SetTitle(title.GetText());
  const CXMLElement descr = element.selectSingleNode(L"descr");
  if (!descr.empty()) object.SetDescription(descr.GetText());
}

void ReadVersion(const CXMLElement& element, CPlcObject& object) {
  if (element.HasAttribute(L"version")) object.AccessVersion().SetVersion(element.getAttribute(L"version").GetString());
}

void ReadHidden(const CXMLElement& element, CPlcObject& object) {
  if (element.HasAttribute(L"hidden")) object.SetHidden(Flag(element.getAttribute(L"hidden")));
}

// Both attributes hold seconds as decimal text, and each is handled independently of the other.
void ReadDates(const CXMLElement& element, CPlcProgram& unit) {
  if (element.HasAttribute(L"creationDate"))
    unit.SetCreationDate(CTime(DateSeconds(element.getAttribute(L"creationDate"))));
  if (element.HasAttribute(L"lastModifiedDate"))
    unit.SetLastModifiedDate(CTime(DateSeconds(element.getAttribute(L"lastModifiedDate"))));
}

void ReadExcludeFromBuild(const CXMLElement& element, CPlcObject& object) {
  if (element.HasAttribute(L"excludeFromBuild"))
    object.SetExcludeFromBuild(Flag(element.getAttribute(L"excludeFromBuild")));
  if (element.HasAttribute(L"excludeFromBuildIfNotDef"))
    object.SetExcludeFromBuildIfNotDefString(element.getAttribute(L"excludeFromBuildIfNotDef").GetString());
}

namespace {

// The child element of parent named name (compared as written); the name
// comes from the file and is never used as a path expression.
CXMLElement ChildNamed(const CXMLElement& parent, const CString& name) {
  if (parent.empty() || name.IsEmpty()) return CXMLElement();
  for (CXMLNode node = parent.getFirstChild(); !node.empty(); node = node.getNextSibling()) {
    if (node.nodeType() == XMLNODE_ELEMENT && node.GetNodeName() == name) return CXMLElement(node);
  }
  return CXMLElement();
}

// Only direct children count; a CDATA section nested inside a markup body is not found.
bool HasCDATA(const CXMLElement& parent) {
  if (parent.empty()) return false;
  for (CXMLNode node = parent.getFirstChild(); !node.empty(); node = node.getNextSibling())
    if (node.nodeType() == XMLNODE_CDATA_SECTION) return true;
  return false;
}

// Programs exclude the two textual languages, so any other type counts as markup there. The
// remaining rules name the accepted languages instead: SFC is markup in a function block or
// function, but in a method its body is taken as CDATA text.
bool TakesMarkup(TYSOURCE type, BodyRule rule) {
  switch (rule) {
    case BODY_RULE_PROGRAM:
      return type != TYSOURCE_ST && type != TYSOURCE_IL;
    case BODY_RULE_FUNCTION_BLOCK:
    case BODY_RULE_FUNCTION:
      return type == TYSOURCE_FBD || type == TYSOURCE_LD || type == TYSOURCE_LD2 || type == TYSOURCE_SFC;
    case BODY_RULE_METHOD:
      return type == TYSOURCE_FBD || type == TYSOURCE_LD || type == TYSOURCE_LD2;
  }
  return false;
}

}  // namespace

void ReadSourceCode(const CXMLElement& sourceCode, CPlcProgram& unit, BodyRule rule) {
  const CString typeText = sourceCode.getAttribute(L"type");
  // Has to come first: the markup test below asks the unit for the source type that is set here.
  unit.SetSourceType(typeText);
  const CString encoded = sourceCode.getAttribute(L"encoded");
  // A missing attribute leaves the unit's encoded state as it was, which is why the next test asks
  // the unit and not the attribute. When the flag is off, algorithm and info are passed as empty
  // texts.
  if (!encoded.IsEmpty()) {
    const bool on = Flag(encoded);
    const CString alg = on ? sourceCode.getAttribute(L"encodeAlg") : CString();
    const CString info = on ? sourceCode.getAttribute(L"encodeInfo") : CString();
    unit.SetEncoded(on, alg.GetString(), info.GetString());
  }
  // Comes before the language test, so an encoded graphical body is stored as its CDATA text and
  // is not searched for markup.
  if (unit.IsEncoded()) {
    // The stored text is kept as read: nothing is deciphered.
    unit.SetEncodedSourceCode(sourceCode.GetCDATAText());
    return;
  }
  if (!TakesMarkup(unit.GetSrcType(), rule)) {
    unit.SetSourceCode(sourceCode.GetCDATAText());
    return;
  }
  // The expected element carries the type text as its name: type "FBD" looks for a child FBD. A
  // different spelling finds nothing and falls through to the cases below.
  CXMLElement body = ChildNamed(sourceCode, typeText);
  if (body.empty() && HasCDATA(sourceCode)) {
    // A graphical body held as network text is stored as its text.
    unit.SetSourceCode(sourceCode.GetCDATAText());
    return;
  }
  // Markup that is not of the body's language (save stores such a body as
  // it was read) is kept as that markup rather than lost.
  for (CXMLNode node = sourceCode.getFirstChild(); body.empty() && !node.empty(); node = node.getNextSibling())
    if (node.nodeType() == XMLNODE_ELEMENT) body = CXMLElement(node);
  // With no element found, a function block keeps the source it already has, while under the other
  // rules the source is set to an empty text.
  if (body.empty() && rule == BODY_RULE_FUNCTION_BLOCK) return;
  unit.SetSourceCode(body.empty() ? CString() : body.GetXML());
}

}  // namespace unitxml
