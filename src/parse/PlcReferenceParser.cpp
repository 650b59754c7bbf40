/*
 * Splits a reference text into elements and uses that walk to mark the variables of a unit.
 * ResolveReference keeps no state of its own: the caller passes the same position and attributes
 * to each call, and the index attribute carries the knowledge of being inside brackets.
 * SetVarDefinition runs this loop over an unmarked copy, collects the places of the unit's
 * variables and inserts the marks afterwards; GetInstancedVarDef then puts an instance path in
 * their place.
 */
#include "parse/PlcReferenceParser.h"

#include <cwchar>
#include <vector>

#include "core/PlcIdent.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "platform/ProgramError.h"

namespace {

constexpr const char* kSource = "PlcReferenceParser";

bool IsBlank(wchar_t ch) { return ch == L' ' || ch == L'\t'; }
bool IsDigit(wchar_t ch) { return ch >= L'0' && ch <= L'9'; }

void SkipBlanks(const wchar_t* text, int length, int& position) {
  while (position < length && IsBlank(text[position])) ++position;
}

// A "]" directly followed by "^" at or after from.
bool HasDereferencedClose(const wchar_t* text, int length, int from) {
  for (int i = from; i + 1 < length; ++i)
    if (text[i] == L']' && text[i + 1] == L'^') return true;
  return false;
}

// The name is in one of the lists GetVariableList gives with constants and
// generated variables but without externals. Looked up list by list, so that
// a reference costs no copy of the unit's variables.
bool IsUnitVariable(const CPlcProgram& unit, const CPlcIdent& name) {
  return unit.FindInVariableLists(name) != nullptr || unit.GetGeneratedVarsList().FindByName(name) != nullptr ||
         unit.GetTempVarsList().FindByName(name) != nullptr;
}

}  // namespace

bool CPlcReferenceParser::ResolveReference(const wchar_t* text, int& position, CString& element,
                                           CReferenceElementAttributes& attributes) {
  // Saved across Initialize, since a call that starts after a comma can learn only from the
  // previous call that it is still inside brackets.
  const bool index = attributes.IsIndex();
  attributes.Initialize();
  attributes.SetIndexAttribute(index);
  element.Empty();
  if (text == nullptr) return false;
  const int length = static_cast<int>(std::wcslen(text));
  // A position at the very end is allowed; it gives an empty element and so false, which ends a
  // caller's loop.
  if (position < 0 || position > length) return false;

  SkipBlanks(text, length, position);
  bool numeric = false;
  if (position < length) {
    const wchar_t ch = text[position];
    if (ch == L'[') {
      attributes.SetIndexAttribute(true);
      ++position;
      SkipBlanks(text, length, position);
    } else if (ch == L']') {
      // The closing bracket is consumed together with a following "^" and ".". For a[i,2]^.c the
      // calls give a, i, 2 and then c, which starts from this bracket and is marked as a member.
      attributes.SetIndexAttribute(false);
      ++position;
      if (position < length && text[position] == L'^') ++position;
      SkipBlanks(text, length, position);
      if (position < length && text[position] == L'.') {
        ++position;
        SkipBlanks(text, length, position);
      }
    } else if (ch == L'%' && position == 0) {
      // A direct address is one element, dots and all.
      element = text;
      position = length;
      return !element.IsEmpty();
    } else if (ch == L'@') {
      attributes.SetPointerAttribute(true);
      ++position;
    } else {
      // Remembered so that the dot in a number such as 1.5 does not end the element.
      numeric = IsDigit(ch) || (ch == L'-' && position + 1 < length && IsDigit(text[position + 1]));
    }
  }
  if (position < length && text[position] == L'@') {
    attributes.SetPointerAttribute(true);
    ++position;
  }
  // The previous call, or the bracket branch above, has stepped over the dot, so it is found just
  // before the element.
  if (position > 0 && position <= length && text[position - 1] == L'.') attributes.SetSubElement(true);

  bool quoted = false;
  while (position < length) {
    const wchar_t ch = text[position];
    // Between quotes, dots, commas and brackets are ordinary text; the quotes themselves stay in
    // the element.
    if (ch == L'\'') {
      quoted = !quoted;
      element.AppendChar(ch);
      ++position;
      continue;
    }
    if (quoted) {
      element.AppendChar(ch);
      ++position;
      continue;
    }
    if (ch == L'.') {
      // An index path stays whole: in a[i.x] the second element is i.x, marked complex.
      if (attributes.IsIndex()) {
        attributes.SetComplex(true);
      } else if (!numeric) {
        ++position;
        break;
      }
      element.AppendChar(ch);
      ++position;
    } else if (ch == L',') {
      ++position;
      // The comma is consumed, but the index attribute stays on for the next index.
      if (attributes.IsIndex()) break;
      element.AppendChar(ch);
    } else if (ch == L'[') {
      // The bracket is left unread, because the next call must meet it to turn the index attribute
      // on; the closing one is left below for the same reason.
      attributes.SetArrayAttribute(true);
      if (HasDereferencedClose(text, length, position + 1)) attributes.SetReferenceToArrayElementAttribute(true);
      break;
    } else if (ch == L']' || IsBlank(ch)) {
      break;
    } else if (ch == L'^') {
      // Noted as an attribute and left out of the element's text.
      attributes.SetReferenceAttribute(true);
      ++position;
    } else {
      element.AppendChar(ch);
      ++position;
    }
  }
  return !element.IsEmpty();
}

// ---------------------------------------------------------------------------

CPlcVarInstanceParser::CPlcVarInstanceParser(const wchar_t* reference, const CPlcProgram* unit) {
  SetVarDefinition(reference, unit);
}

bool CPlcVarInstanceParser::SetVarDefinition(const wchar_t* reference, const CPlcProgram* unit) {
  m_strVarDefinition = reference ? reference : L"";
  // For other kinds of unit, or none, the reference is kept without marks and this counts as
  // success.
  if (unit == nullptr || !(unit->IsFunctionBlock() || unit->IsProgram() || unit->IsMethod())) return true;
  if (unit->IsMethod()) {
    const CPlcObject* owner = unit->GetOwner();
    if (owner == nullptr || !owner->IsFunctionBlock()) {
      ProgramError(kSource, __LINE__, L"method without an owning function block");
      return false;
    }
    // From here on the lookup uses the function block's lists, not those of the method itself.
    unit = static_cast<const CPlcProgram*>(owner);
  }

  // Each element that is not a member is looked up among the unit's
  // variables; the search for its text starts where the walk stood before
  // it, so a member named like a variable is never taken for the variable.
  const CString definition = m_strVarDefinition;
  const wchar_t* text = definition.GetString();
  std::vector<int> marks;
  CReferenceElementAttributes attributes;
  CString element;
  int position = 0;
  for (;;) {
    const int before = position;
    if (!CPlcReferenceParser::ResolveReference(text, position, element, attributes)) break;
    if (position <= before) break;  // no progress: nothing more to read
    if (attributes.IsSubElement()) continue;
    CString name = element;
    // For an index path only the first part can be a variable of the unit: i.x is looked up as i.
    if (attributes.IsComplex()) {
      const int dot = name.Find(L'.');
      if (dot >= 0) name = name.Left(dot);
    }
    if (name.IsEmpty() || !IsUnitVariable(*unit, CPlcIdent(name))) continue;
    const int at = definition.Find(name.GetString(), before);
    if (at >= 0) marks.push_back(at);
  }
  // Inserted from the last to the first, so that the earlier positions stay valid. With a and i
  // both variables, a[i] has marks at 0 and 2 and becomes (%)a[(%)i].
  for (auto it = marks.rbegin(); it != marks.rend(); ++it) m_strVarDefinition.Insert(*it, kInstanceMark);
  return true;
}

CString CPlcVarInstanceParser::GetInstancedVarDef(const wchar_t* instance) const {
  // Works on a copy, so one template serves many instances: (%)a[(%)i] with the path P.f. gives
  // P.f.a[P.f.i]. A null path just removes the marks.
  CString result = m_strVarDefinition;
  result.Replace(kInstanceMark, instance ? instance : L"");
  return result;
}

bool CPlcVarInstanceParser::ContainsInstanceName() const { return m_strVarDefinition.Find(kInstanceMark) >= 0; }
