/*
 * Holds and copies single initial values and the elements made of them. A value has a kind that
 * tells which of its fields counts: number, text, variable pointer or nested CPlcInit. The nested
 * one is owned, so copies are deep and a whole tree of structures is copied, compared, merged and
 * freed by recursion between values, elements and CPlcInit. An element is either scalar, with one
 * unnamed value at the front of its list, or a structure, whose values are found by name. Lookups
 * that find nothing return a shared empty value.
 */
#include "types/PlcInitElement.h"

#include "platform/ProgramError.h"
#include "types/PlcInit.h"
#include "types/PlcVar.h"

namespace {
const char kSource[] = "PlcInit";
}

// ---------------------------------------------------------------------------
// CPlcInitValue

CPlcInitValue::CPlcInitValue() : m_value(0.0) {}

CPlcInitValue::CPlcInitValue(const CPLCNumericValue& value) : m_type(INITK_NUM), m_value(value) {}

CPlcInitValue::CPlcInitValue(CPlcVar* var) : m_type(INITK_ADR), m_value(0.0), m_var(var) {}

CPlcInitValue::CPlcInitValue(const wchar_t* text, InitKType kind) : m_value(0.0) { SetValue(text, kind); }

CPlcInitValue::CPlcInitValue(const CPlcInitValue& other)
    : m_name(other.m_name),
      m_type(other.m_type),
      m_value(other.m_value),
      m_literalType(other.m_literalType),
      m_text(other.m_text),
      m_var(other.m_var) {
  // Each value deletes its own sub-init, so a copy needs a new one; sharing the pointer would
  // delete it twice. The kind is then set to match the pointer.
  if (other.m_subInit) {
    m_subInit = new CPlcInit(*other.m_subInit);
    m_type = INITK_SUBINIT;
  }
}

// Being noexcept, this lets containers such as std::vector move values when they grow instead of
// deep-copying nested initial values.
CPlcInitValue::CPlcInitValue(CPlcInitValue&& other) noexcept
    : m_name(std::move(other.m_name)),
      m_type(other.m_type),
      m_value(other.m_value),
      m_literalType(other.m_literalType),
      m_text(std::move(other.m_text)),
      m_var(other.m_var),
      m_subInit(other.m_subInit) {
  // The pointer has changed owner; left in place, the destructor of other would delete the
  // sub-init now held here.
  other.m_subInit = nullptr;
  if (m_subInit) m_type = INITK_SUBINIT;
}

CPlcInitValue& CPlcInitValue::operator=(CPlcInitValue&& other) noexcept {
  // On a self-move, nulling other.m_subInit would also null the pointer just taken, and the final
  // delete would destroy the sub-init.
  if (this == &other) return *this;
  // Everything of other is taken before the old sub-init goes: other may live inside it.
  CPlcInit* old = m_subInit;
  m_subInit = other.m_subInit;
  other.m_subInit = nullptr;
  m_name = std::move(other.m_name);
  m_type = other.m_type;
  m_value = other.m_value;
  m_literalType = other.m_literalType;
  m_text = std::move(other.m_text);
  m_var = other.m_var;
  if (m_subInit) m_type = INITK_SUBINIT;
  delete old;
  return *this;
}

CPlcInitValue& CPlcInitValue::operator=(const CPlcInitValue& other) {
  if (this == &other) return *this;
  // The copy is made before the old sub-init goes: other may live inside it.
  CPlcInit* sub = other.m_subInit ? new CPlcInit(*other.m_subInit) : nullptr;
  m_name = other.m_name;
  m_type = other.m_type;
  m_value = other.m_value;
  m_literalType = other.m_literalType;
  m_text = other.m_text;
  m_var = other.m_var;
  delete m_subInit;
  m_subInit = sub;
  if (m_subInit) m_type = INITK_SUBINIT;
  return *this;
}

CPlcInitValue::~CPlcInitValue() { delete m_subInit; }

// The name is left alone here and in the other setters, so a structure member can get a new value
// and still be found.
void CPlcInitValue::SetValue(const CPLCNumericValue& value) {
  m_type = INITK_NUM;
  m_value = value;
  m_literalType = 0;
  m_text.Empty();
  m_var = nullptr;
  // Done after the number is copied, because value may be a reference into the sub-init being
  // deleted.
  ResetSubInit();
}

// The variable is pointed to but not owned: copies share the pointer and the destructor leaves it
// alone. It must outlive the value, as Dump reads its name.
void CPlcInitValue::SetValue(CPlcVar* var) {
  m_type = INITK_ADR;
  m_value = 0.0;
  m_text.Empty();
  m_var = var;
  ResetSubInit();
}

void CPlcInitValue::SetValue(const wchar_t* text, InitKType kind) {
  // Checked before the first assignment, so a wrong kind is reported and the old value stays
  // whole.
  if (kind != INITK_STR && kind != INITK_SYM && kind != INITK_ARITH) {
    ProgramError(kSource, __LINE__, L"text value of a kind without text");
    return;
  }
  m_type = kind;
  m_text.Set(text);
  m_value = 0.0;
  m_var = nullptr;
  ResetSubInit();
}

void CPlcInitValue::SetSubInit(const CPlcInit& init) {
  CPlcInit* sub = new CPlcInit();
  *sub = init;
  // Deleted only after the copy is complete, since init may be this very sub-init or lie inside
  // it.
  delete m_subInit;
  m_subInit = sub;
  m_type = INITK_SUBINIT;
}

void CPlcInitValue::ResetSubInit() {
  delete m_subInit;
  m_subInit = nullptr;
}

void CPlcInitValue::Clean() {
  m_name.Empty();
  m_type = INITK_UNDEF;
  m_value = 0.0;
  m_literalType = 0;
  m_text.Empty();
  m_var = nullptr;
  ResetSubInit();
}

// Text is not evaluated: an INITK_ARITH value with the text "1-1" is not zero here, only an empty
// text is. A structure is zero when its sub-init is, and an undefined value counts as zero.
bool CPlcInitValue::IsZero() const {
  switch (m_type) {
    case INITK_NUM:
      return m_value == 0;
    case INITK_STR:
    case INITK_SYM:
    case INITK_ARITH:
      return m_text.IsEmpty();
    case INITK_ADR:
      return m_var == nullptr;
    case INITK_SUBINIT:
      return m_subInit == nullptr || m_subInit->IsZero();
    default:
      return true;
  }
}

// Compares kind first, so the number 5 and the expression text "5" differ. Names and literal types
// are not compared; CompareValues pairs members by name beforehand. Variables are equal only if
// they are the same object.
bool CPlcInitValue::operator==(const CPlcInitValue& other) const {
  if (m_type != other.m_type) return false;
  switch (m_type) {
    case INITK_UNDEF:
      return true;
    case INITK_NUM:
      return m_value == other.m_value;
    case INITK_STR:
    case INITK_SYM:
    case INITK_ARITH:
      return m_text.Get() == other.m_text.Get();
    case INITK_ADR:
      return m_var == other.m_var;
    case INITK_SUBINIT:
      if (!m_subInit || !other.m_subInit) {
        ProgramError(kSource, __LINE__, L"sub-init value without sub-init");
        return false;
      }
      return m_subInit->CompareElements(*other.m_subInit);
  }
  ProgramError(kSource, __LINE__, L"unknown initial value kind");
  return false;
}

void CPlcInitValue::Dump(CString& out, int indent) const {
  out.AppendFormat(L"%s: ", m_name.IsEmpty() ? L"-" : m_name.GetString());
  const CString varName = m_var ? m_var->GetName().Get() : CString();
  switch (m_type) {
    case INITK_UNDEF:
      out += L"UNDEF";
      break;
    case INITK_NUM:
      out.AppendFormat(L"%s %s", m_value.IsReal() ? L"REAL" : L"INT", m_value.ToString());
      break;
    case INITK_STR:
      out.AppendFormat(L"STR %s", m_text.Get());
      break;
    case INITK_SYM:
      out.AppendFormat(L"SYM %s", m_text.Get());
      break;
    case INITK_ARITH:
      out.AppendFormat(L"ARITH %s", m_text.Get());
      break;
    case INITK_ADR:
      out.AppendFormat(L"ADR %s", varName);
      break;
    case INITK_SUBINIT:
      if (m_subInit) {
        // The nested dump starts on a line of its own, below the member name written above.
        out += L"\n";
        m_subInit->Dump(out, indent);
      } else {
        out.AppendFormat(L"EMPTY SUB-INIT %s", varName);
      }
      break;
    default:
      ProgramError(kSource, __LINE__, L"unknown initial value kind");
      break;
  }
}

const CPlcInitValue& CPlcInitValue::EmptyValue() {
  static const CPlcInitValue empty;
  return empty;
}

// ---------------------------------------------------------------------------
// CPlcInitElement

CPlcInitElement::CPlcInitElement(const CPlcInitValue& value) : m_values(value) { m_values.front().ClearName(); }

const CPlcInitValue& CPlcInitElement::Get() const {
  if (!m_scalar) ProgramError(kSource, __LINE__, L"scalar access to a structure element");
  return m_values.empty() ? CPlcInitValue::EmptyValue() : m_values.front();
}

void CPlcInitElement::Set(CPlcInitValue value) {
  if (!m_scalar) ProgramError(kSource, __LINE__, L"scalar value set on a structure element");
  value.ClearName();
  if (m_values.empty())
    m_values.push_back(std::move(value));
  else
    m_values.front() = std::move(value);
}

int CPlcInitElement::FindByName(const CPlcIdent& name) const {
  for (std::size_t i = 0; i < m_values.size(); ++i)
    if (m_values[i].Name() == name) return static_cast<int>(i);
  return -1;
}

// Replaces the member of that name in place, keeping its position, or appends a new one; names set
// this way therefore stay unique.
void CPlcInitElement::SetAt(const CPlcIdent& name, const CPlcInitValue& value) {
  if (name.IsEmpty()) {
    ProgramError(kSource, __LINE__, L"member value without member name");
    return;
  }
  m_scalar = false;
  // Working on a copy allows value to be a reference into this element's own list, which push_back
  // may relocate.
  CPlcInitValue named(value);
  named.SetName(name);
  const int at = FindByName(name);
  if (at >= 0)
    m_values[at] = std::move(named);
  else
    m_values.push_back(std::move(named));
}

void CPlcInitElement::SetAt(int index, const CPlcInitValue& value) {
  if (value.Name().IsEmpty()) ProgramError(kSource, __LINE__, L"unnamed value set by member index");
  if (index < 0) {
    ProgramError(kSource, __LINE__, L"negative member index");
    return;
  }
  // Past the end the position is not kept: with two members, index 5 appends a third at index 2,
  // or overwrites the member that already has this name.
  if (index >= GetCount()) {
    Add(value);
    return;
  }
  m_values[index] = value;
}

void CPlcInitElement::Add(const CPlcInitValue& value) {
  if (value.Name().IsEmpty())
    Set(value);
  else
    SetAt(value.Name(), value);
}

const CPlcInitValue& CPlcInitElement::GetAt(const wchar_t* name) const {
  if (m_scalar) ProgramError(kSource, __LINE__, L"member access to a scalar element");
  const int at = FindByName(CPlcIdent(name));
  return at >= 0 ? m_values[at] : CPlcInitValue::EmptyValue();
}

const CPlcInitValue& CPlcInitElement::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return CPlcInitValue::EmptyValue();
  return m_values[index];
}

// Gives null outside the range instead of the shared empty value, which must not be written to.
CPlcInitValue* CPlcInitElement::AccessAt(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  return &m_values[index];
}

bool CPlcInitElement::IsZero() const {
  for (const CPlcInitValue& v : m_values)
    if (!v.IsZero()) return false;
  return true;
}

// Leaves one default value in the list rather than none.
void CPlcInitElement::Clean() {
  m_values.clear();
  m_values.emplace_back();
}

// Member order does not matter: a:=1, b:=2 equals b:=2, a:=1. The size check comes first because
// the loop looks up only this element's members and would miss extra ones in other.
bool CPlcInitElement::CompareValues(const CPlcInitElement& other) const {
  if (m_scalar != other.m_scalar || m_values.size() != other.m_values.size()) return false;
  if (m_scalar) {
    const CPlcInitValue& a = m_values.empty() ? CPlcInitValue::EmptyValue() : m_values.front();
    const CPlcInitValue& b = other.m_values.empty() ? CPlcInitValue::EmptyValue() : other.m_values.front();
    return a == b;
  }
  for (const CPlcInitValue& v : m_values) {
    const int at = other.FindByName(v.Name());
    const CPlcInitValue& o = at >= 0 ? other.m_values[at] : CPlcInitValue::EmptyValue();
    if (v != o) return false;
  }
  return true;
}

// Values already here win and only gaps are filled: a:=1 merged with a:=5, b:=2 gives a:=1, b:=2.
// When both sides hold a sub-init under the same name, the merge goes on inside it.
void CPlcInitElement::Merge(const CPlcInitElement& other) {
  for (const CPlcInitValue& v : other.m_values) {
    const int at = FindByName(v.Name());
    if (at >= 0) {
      CPlcInitValue& mine = m_values[at];
      if (mine.GetSubInit() && v.GetSubInit()) mine.GetSubInit()->Merge(*v.GetSubInit());
      continue;
    }
    if (v.Name().IsEmpty())
      Set(v);
    else
      SetAt(v.Name(), v);
  }
}

void CPlcInitElement::Dump(CString& out, int indent) const {
  bool first = true;
  for (const CPlcInitValue& v : m_values) {
    CString text;
    v.Dump(text, indent);
    // The width comes from the argument: with indent 4 the first value continues the current line
    // and later ones follow four spaces.
    out.AppendFormat(L"%*s%s", first ? 0 : indent, L"", text);
    out += L"\n";
    first = false;
  }
}

// The function-local static is built on first use, so it does not depend on the initialisation
// order of globals.
const CPlcInitElement& CPlcInitElement::EmptyElement() {
  static const CPlcInitElement empty;
  return empty;
}
