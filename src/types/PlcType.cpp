/*
 * Keeps a PLC data type as a code, an addressed code for pointers and references, a string length
 * and a name, and converts between text and these parts. Text goes through SetType, which splits
 * off the marks "@", "^" and "REF_TO " and looks the rest up in one table of names; codes go
 * through SetTypeCore, which builds the name back from the same table. The code, name and length
 * must agree, so the setters change them together, and the length has to be in place before
 * SetTypeCore runs because it can become part of the name. The families, conversions, bit sizes
 * and limits further down are read from the code alone.
 */
#include "types/PlcType.h"

#include <cstdint>
#include <cwchar>
#include <regex>

#include "core/PLCNumericValue.h"
#include "core/PlcIdent.h"
#include "core/PlcVisitor.h"
#include "core/RKPlcCmpApp.h"
#include "platform/ProgramError.h"

namespace {

struct TypeRow {
  TYVAR code;
  const wchar_t* name;
};

// The order of rows matters where a code occurs twice: the first row gives the name used for
// output, the later one is only another accepted spelling. TYVAR_DATE_AND_TIME is therefore
// written as DATE_AND_TIME, while DT is still understood on input. References and derived types
// have no row.
constexpr TypeRow kTypeTable[CPlcType::TYPE_TABLE_ROWS] = {
    {TYVAR_BOOL, L"BOOL"},
    {TYVAR_SINT, L"SINT"},
    {TYVAR_USINT, L"USINT"},
    {TYVAR_BYTE, L"BYTE"},
    {TYVAR_INT, L"INT"},
    {TYVAR_UINT, L"UINT"},
    {TYVAR_WORD, L"WORD"},
    {TYVAR_TIME, L"TIME"},
    {TYVAR_LTIME, L"LTIME"},
    {TYVAR_DINT, L"DINT"},
    {TYVAR_UDINT, L"UDINT"},
    {TYVAR_DWORD, L"DWORD"},
    {TYVAR_LINT, L"LINT"},
    {TYVAR_ULINT, L"ULINT"},
    {TYVAR_LWORD, L"LWORD"},
    {TYVAR_REAL, L"REAL"},
    {TYVAR_LREAL, L"LREAL"},
    {TYVAR_STRING, L"STRING"},
    {TYVAR_WSTRING, L"WSTRING"},
    {TYVAR_DATE, L"DATE"},
    {TYVAR_LDATE, L"LDATE"},
    {TYVAR_DATE_AND_TIME, L"DATE_AND_TIME"},
    {TYVAR_LDATE_AND_TIME, L"LDATE_AND_TIME"},
    {TYVAR_DATE_AND_TIME, L"DT"},
    {TYVAR_LDATE_AND_TIME, L"LDT"},
    {TYVAR_TIME_OF_DAY, L"TIME_OF_DAY"},
    {TYVAR_LTIME_OF_DAY, L"LTIME_OF_DAY"},
    {TYVAR_TIME_OF_DAY, L"TOD"},
    {TYVAR_LTIME_OF_DAY, L"LTOD"},
    {TYVAR_UNDEF, L"UNDEF"},
    {TYVAR_POINTER, L"POINTER"},
    {TYVAR_PVOID, L"PVOID"},
    {TYVAR_ANY, L"ANY"},
    {TYVAR_ANY_NUM, L"ANY_NUM"},
    {TYVAR_ANY_INT, L"ANY_INT"},
    {TYVAR_ANY_REAL, L"ANY_REAL"},
    {TYVAR_ANY_BIT, L"ANY_BIT"},
    {TYVAR_ANY_STRING, L"ANY_STRING"},
    {TYVAR_ANY_DURATION, L"ANY_DURATION"},
    {TYVAR_ANY_DATE, L"ANY_DATE"},
};

constexpr int NameLength(const wchar_t* name) {
  int n = 0;
  while (name[n] != L'\0') ++n;
  return n;
}

// The first row of each code, by the code (codes run from 0 to TYVAR_ANY_DATE):
// setting a type by its code is frequent (every literal constant does).
constexpr int kCodeSlots = TYVAR_ANY_DATE + 1;
struct RowsByCode {
  signed char row[kCodeSlots];
  constexpr RowsByCode() : row() {
    // Codes without a row keep -1, which the look-ups report as "no name".
    for (int c = 0; c < kCodeSlots; ++c) row[c] = -1;
    // Runs from the last row to the first so that the earliest row of a repeated code is written
    // last and wins.
    for (int r = CPlcType::TYPE_TABLE_ROWS - 1; r >= 0; --r) row[kTypeTable[r].code] = static_cast<signed char>(r);
  }
};
constexpr RowsByCode kRowsByCode;

int RowIndexByCode(TYVAR code) {
  // The conversion to unsigned turns a negative code into a large number, so one comparison
  // rejects both ends of the range.
  const unsigned c = static_cast<unsigned>(code);
  return c < static_cast<unsigned>(kCodeSlots) ? kRowsByCode.row[c] : -1;
}

const TypeRow* FindRowByCode(TYVAR code) {
  const int r = RowIndexByCode(code);
  return r < 0 ? nullptr : &kTypeTable[r];
}

// The identifiers of the table's names, made once per state of the case
// switch (the keys depend on it) and never changed afterwards, so that
// naming a type by its code copies an identifier instead of making one.
struct RowIdents {
  CPlcIdent ident[CPlcType::TYPE_TABLE_ROWS];
  RowIdents() {
    for (int r = 0; r < CPlcType::TYPE_TABLE_ROWS; ++r) ident[r].Set(kTypeTable[r].name);
  }
};

// The row is not checked here; callers pass an index that RowIndexByCode has found to be 0 or
// more. Each static set is built at its first use, inside the branch for the switch state it
// belongs to, so its keys match that state. The returned reference stays valid until the program
// ends.
const CPlcIdent& RowIdent(int row) {
  if (CPlcIdent::GetCaseSensitivity()) {
    static const RowIdents sensitive;
    return sensitive.ident[row];
  }
  static const RowIdents insensitive;
  return insensitive.ident[row];
}

// The lengths of the table's names, so that a look-up compares only names of the right length.
struct TypeRowLengths {
  int length[CPlcType::TYPE_TABLE_ROWS];
  constexpr TypeRowLengths() : length() {
    for (int i = 0; i < CPlcType::TYPE_TABLE_ROWS; ++i) length[i] = NameLength(kTypeTable[i].name);
  }
};
constexpr TypeRowLengths kTypeRowLengths;

// The first row whose name has exactly `length` characters and equals the
// first `length` characters of `text` ignoring case.
const TypeRow* FindRowByName(const CString& text, int length) {
  // This check keeps the character loop below inside the text. A length of 0 matches no row, so an
  // empty name is never found.
  if (length > text.GetLength()) return nullptr;
  const wchar_t* chars = text.GetString();
  for (int r = 0; r < CPlcType::TYPE_TABLE_ROWS; ++r) {
    if (kTypeRowLengths.length[r] != length) continue;
    const wchar_t* name = kTypeTable[r].name;
    bool equal = true;
    for (int i = 0; i < length && equal; ++i) equal = AsciiToUpper(chars[i]) == AsciiToUpper(name[i]);
    if (equal) return &kTypeTable[r];
  }
  return nullptr;
}

// Whether the text starts with the prefix, ASCII case folded.
bool StartsWithNoCase(const CString& text, const wchar_t* prefix) {
  const int n = NameLength(prefix);
  if (text.GetLength() < n) return false;
  const wchar_t* chars = text.GetString();
  for (int i = 0; i < n; ++i)
    if (AsciiToLower(chars[i]) != AsciiToLower(prefix[i])) return false;
  return true;
}

// Whether the identifier is the table name exactly, with the key that
// setting it under the switches in force would give (table names have no
// lower-case letters: the key is a copy in case-sensitive mode, else none).
bool IsTableName(const CPlcIdent& id, const wchar_t* name, int n) {
  if (id.GetLength() != n || std::wmemcmp(id.GetString(), name, static_cast<std::size_t>(n)) != 0) return false;
  const CString& key = id.GetEncodedForm();
  return CPlcIdent::GetCaseSensitivity() ? key.GetLength() == n && std::wmemcmp(key.GetString(), name, static_cast<std::size_t>(n)) == 0
                                         : key.IsEmpty();
}

// The types whose upper limit GetLimits stores as the signed value -1, meaning all 64 bits set.
// Their values and limits must be compared as unsigned numbers. A 32-bit pointer is not among
// them, since 4294967295 fits a signed 64-bit value.
bool IsUnsigned64Max(TYVAR code, CPUADDR_SIZE size) {
  return code == TYVAR_ULINT || code == TYVAR_LWORD ||
         ((code == TYVAR_POINTER || code == TYVAR_REFERENCE) && size == CPUADDR_SIZE_64);
}

// Whether text starts with "REF_TO " in any case (a NUL ends the comparison).
bool StartsWithRefToMark(const wchar_t* text) {
  static const wchar_t kMark[] = L"REF_TO ";
  for (int i = 0; i < 7; ++i)
    if (AsciiToLower(text[i]) != AsciiToLower(kMark[i])) return false;
  return true;
}

}  // namespace

// The code a scratch descriptor gets for a name, for the identifier checks.
int CPlcIdent::DefaultTypeCode(const CString& text, int* pointedCode) {
  // Parsing in a temporary type applies the same rules as SetType without touching an existing
  // object. For "@INT" the result is TYVAR_POINTER and pointedCode receives TYVAR_INT; for "INT"
  // both are TYVAR_INT. pointedCode may be null.
  CPlcType scratch;
  const TYVAR code = scratch.SetType(text);
  if (pointedCode != nullptr)
    *pointedCode = (code == TYVAR_POINTER || code == TYVAR_REFERENCE) ? scratch.GetAddressedType() : code;
  return code;
}

// ---------------------------------------------------------------------------
// Construction and copy

CPlcType::CPlcType(TYVAR type, TYVAR addressedType) {
  SetObjectType(PLCOBJ_TYPE);
  // The length is cleared first because SetTypeCore reads it when it builds the name of a pointer
  // or reference.
  m_strLen.SetDimension(0);
  SetTypeCore(type, addressedType);
}

CPlcType::CPlcType(const wchar_t* text) {
  SetObjectType(PLCOBJ_TYPE);
  SetType(text);
}

CPlcType::CPlcType(const CPlcType& other) : CPlcObject() {
  SetObjectType(PLCOBJ_TYPE);
  *this = other;
}

CPlcType::~CPlcType() = default;

CPlcObject* CPlcType::CreateCopy() const {
  // The placeholder codes are replaced at once by the assignment. The new object belongs to the
  // caller.
  CPlcType* copy = new CPlcType(TYVAR_NONE, TYVAR_NONE);
  *copy = *this;
  return copy;
}

CPlcType& CPlcType::operator=(const CPlcType& other) {
  if (this == &other) return *this;
  CPlcObject::operator=(other);
  // SetTypeCore writes references with "^", so a name in the "REF_TO " form is parsed again from
  // its text to keep that spelling.
  if (other.m_name.GetLength() > 7 && StartsWithRefToMark(other.m_name.GetString())) {
    SetType(other.m_name.GetString());
  } else {
    // The length goes in before SetTypeCore so that a name such as "@STRING[20]" is rebuilt with
    // it. A textual length, for example the name of a constant, is passed on as text and not as a
    // number.
    if (other.m_strLen.IsTextual()) m_strLen.SetDimensionString(other.m_strLen.GetDimensionString());
    else m_strLen.SetDimension(other.m_strLen.GetDimension());
    SetTypeCore(other.m_tyType, other.m_tyAddressed);
  }
  // Both flags are copied only now, because SetType and SetTypeCore reset them.
  m_bUndeterminedInteger = other.m_bUndeterminedInteger;
  m_bDereferenced = other.m_bDereferenced;
  m_strLen = other.m_strLen;
  return *this;
}

CPlcType& CPlcType::operator=(TYVAR type) {
  m_strLen.SetDimension(0);
  SetTypeCore(type, TYVAR_NONE);
  return *this;
}

CPlcType& CPlcType::operator=(const wchar_t* text) {
  SetType(text);
  return *this;
}

void CPlcType::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

// ---------------------------------------------------------------------------
// Compare

int CPlcType::Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                      std::list<CCompareDiffItem>&) const {
  const CPlcType* otherType = dynamic_cast<const CPlcType*>(&other);
  if (otherType == nullptr) return 0;
  return DoCompareType(*otherType, type, fields, 1048);
}

// Two types count as equal when their names are equal; the codes are not looked at. The key
// chooses the label of the reported field, so an owner can name the role of the type: Compare
// passes 1048, and a subrange passes 1072 for its base type. The result is the number of
// differences, 0 or 1.
int CPlcType::DoCompareType(const CPlcType& other, enuCompareType, std::list<CCompareDiffField>& fields,
                            int keyId) const {
  const CString mine = m_name.Get();
  const CString theirs = other.m_name.Get();
  if (mine == theirs) return 0;
  fields.emplace_back(CCompareValue(mine), CCompareValue(theirs), LoadTranslatedString(static_cast<UINT>(keyId)));
  return 1;
}

// ---------------------------------------------------------------------------
// Setting the type

void CPlcType::SetTypeCore(TYVAR type, TYVAR addressedType) {
  // Sets the codes and derives the name from them; m_strLen must already hold the length. The pair
  // POINTER and INT first gives "INT", then "@INT". REFERENCE and STRING with length 20 give
  // "STRING^[20]". A plain STRING keeps the bare name, with its length only in m_strLen. A code
  // without a row, such as TYVAR_DERIVED, leaves the present name as the base, since only the name
  // identifies such a type.
  m_tyType = type;
  m_tyAddressed = addressedType;
  m_bUndeterminedInteger = false;
  m_bDereferenced = false;
  const bool indirect = type == TYVAR_POINTER || type == TYVAR_REFERENCE;
  // A name that is the row's already (a copied type, a type set again) stays.
  if (const int row = RowIndexByCode(indirect ? addressedType : type); row >= 0) {
    const CPlcIdent& ident = RowIdent(row);
    // The same representation is the same text and key.
    if (m_name.GetString() != ident.GetString() && !IsTableName(m_name, kTypeTable[row].name, kTypeRowLengths.length[row])) SetName(ident);
  }
  if (!indirect) return;

  CString name = m_name.Get();
  if (type == TYVAR_POINTER) {
    // A derived pointer being copied may already carry its mark, as in "@MyType", and must not get
    // a second one.
    if (name.Left(1) != L"@") {
      name = L"@" + name;
      if (IsStrLenSet()) name += L"[" + m_strLen.GetDimensionString() + L"]";
      SetName(name.GetString());
    }
  } else {
    // An empty name gets no mark, and a name already written as "X^" or "REF_TO X" is left as it
    // is.
    if (!name.IsEmpty() && name.Right(1) != L"^" && !IsRefToSpace(name)) {
      name += L"^";
      if (IsStrLenSet()) name += L"[" + m_strLen.GetDimensionString() + L"]";
      SetName(name.GetString());
    }
  }
}

// Parses a type text and returns the outer code, so "@INT" returns TYVAR_POINTER and the pointed
// type is left in m_tyAddressed. Null or empty text gives TYVAR_NONE with an empty name. A name
// that is not in the table is no error: it becomes TYVAR_DERIVED.
TYVAR CPlcType::SetType(const wchar_t* textIn) {
  m_bUndeterminedInteger = false;
  m_bDereferenced = false;
  m_strLen.SetDimension(0);
  if (textIn == nullptr || *textIn == 0) {
    m_tyType = TYVAR_NONE;
    m_tyAddressed = TYVAR_NONE;
    SetName(L"");
    return TYVAR_NONE;
  }
  const CString text(textIn);
  // The text is stored as written. For derived types this is the only record of which type is
  // meant, and for marked types it keeps the spelling of the mark.
  SetName(textIn);

  // STRING[n] and WSTRING[n]
  const bool isString = StartsWithNoCase(text, L"STRING[");
  if (isString || StartsWithNoCase(text, L"WSTRING[")) {
    const TYVAR code = isString ? TYVAR_STRING : TYVAR_WSTRING;
    CString inner = text.Mid(isString ? 7 : 8);
    const int close = inner.Find(L']');
    if (close >= 0) inner = inner.Left(close);
    inner.MakeUpper();
    // Empty brackets, as in "STRING[]", give a length of 32. Anything else is kept as text, so a
    // constant name works as well as a number.
    if (inner.IsEmpty()) m_strLen.SetDimension(32);
    else m_strLen.SetDimensionString(inner);
    m_tyType = code;
    m_tyAddressed = TYVAR_NONE;
    // The name loses its brackets: "string[20]" ends as the name STRING with the length 20 held
    // apart.
    SetName(isString ? L"STRING" : L"WSTRING");
    return code;
  }

  // Pointer and reference marks.
  const int length = text.GetLength();
  bool indirect = false;
  CString part;
  if (text[0] == L'@') {
    m_tyType = TYVAR_POINTER;
    part = text.Mid(1);
    indirect = true;
  } else if (IsRefToSpace(text)) {
    m_tyType = TYVAR_REFERENCE;
    part = text.Mid(7);
    indirect = true;
    // A "REF_TO " text that also contains "^" is a reference to a reference. Both codes become
    // TYVAR_REFERENCE and the innermost type is not looked up.
    if (text.Find(L'^') >= 0) {
      m_tyAddressed = TYVAR_REFERENCE;
      return TYVAR_REFERENCE;
    }
  } else if (text.Find(L'^') >= 0) {
    m_tyType = TYVAR_REFERENCE;
    // The referenced type is the text without its mark; a string length
    // written after the mark (STRING^[20]) stays part of it.
    const int caret = text.Find(L'^');
    // "STRING^[20]" becomes "STRING[20]" here, the same form that "@STRING[20]" leaves, so the
    // bracket code below serves both.
    part = text.Left(caret) + text.Mid(caret + 1);
    indirect = true;
  } else {
    m_tyAddressed = TYVAR_NONE;
    part = text;
  }
  (void)length;

  // For an indirect type the outer code is already set and the look-up fills the addressed code;
  // otherwise it fills the type itself. TYVAR_DERIVED stays if no name matches.
  TYVAR& target = indirect ? m_tyAddressed : m_tyType;
  target = TYVAR_DERIVED;

  if (indirect) {
    part.MakeUpper();
    const int open = part.Find(L'[');
    const int close = open >= 0 ? part.Find(L']', open) : -1;
    // Brackets are read as a length only when the part mentions STRING. Other bracketed texts go
    // on to the table look-up, where the whole part has to match.
    if (open >= 0 && close > open && part.Find(L"STRING") >= 0) {
      // Static, so that the expression is compiled once and not at each call.
      static const std::wregex kPositiveCount(L"^\\[[1-9][0-9]*\\]$");
      const CString bracket = part.Mid(open, close - open + 1);
      if (std::regex_match(bracket.str(), kPositiveCount)) {
        m_strLen.SetDimensionString(bracket.Mid(1, bracket.GetLength() - 2));
      } else {
        CString inner = bracket;
        inner.TrimLeft(L'[');
        inner.TrimRight(L']');
        m_strLen.SetDimensionString(inner);
      }
      // "WSTRING" contains "STRING", so the test has to be for the longer name.
      target = part.Find(L"WSTRING") >= 0 ? TYVAR_WSTRING : TYVAR_STRING;
      return m_tyType;
    }
  }
  if (const TypeRow* row = FindRowByName(part, part.GetLength())) target = row->code;
  return m_tyType;
}

// Takes over the codes but not the string length, which becomes 0, unlike assignment. The name
// that SetTypeCore builds cannot identify a derived type, so in that case the other type's name,
// including its mark, replaces it.
CString CPlcType::SetType(const CPlcType& other) {
  m_strLen.SetDimension(0);
  SetTypeCore(other.m_tyType, other.m_tyAddressed);
  if (other.m_tyType == TYVAR_DERIVED || other.m_tyAddressed == TYVAR_DERIVED) SetName(other.m_name);
  return m_name.Get();
}

CString CPlcType::SetType(TYVAR type, TYVAR addressedType, int length) {
  SetTypeCode(type, addressedType, length);
  return m_name.Get();
}

// As the length is stored before the codes, POINTER, STRING and 20 give the name "@STRING[20]".
void CPlcType::SetTypeCode(TYVAR type, TYVAR addressedType, int length) {
  m_strLen.SetDimension(length);
  SetTypeCore(type, addressedType);
}

CString CPlcType::SetType(TYVAR type, TYVAR addressedType, const CString& length) {
  m_strLen.SetDimensionString(length);
  SetTypeCore(type, addressedType);
  return m_name.Get();
}

// Replaces the type but keeps the kind of indirection: "@INT" with the new name REAL becomes
// "@REAL". A reference comes out in the "^" form even if it was written with "REF_TO ".
void CPlcType::SetBaseTypeName(const wchar_t* name) {
  const CString base(name);
  if (m_tyType == TYVAR_REFERENCE) SetType((base + L"^").GetString());
  else if (m_tyType == TYVAR_POINTER) SetType((L"@" + base).GetString());
  else SetType(name);
}

// Changes the signedness and keeps the width. Going to signed also converts bit strings, while
// going to unsigned yields the integer types, so BYTE becomes SINT and then USINT, not BYTE again.
// Reals and durations keep their code.
void CPlcType::SetSign(bool sign) {
  if (sign) {
    switch (m_tyType) {
      case TYVAR_USINT: case TYVAR_BYTE: m_tyType = TYVAR_SINT; break;
      case TYVAR_UINT: case TYVAR_WORD: m_tyType = TYVAR_INT; break;
      case TYVAR_UDINT: case TYVAR_DWORD: m_tyType = TYVAR_DINT; break;
      case TYVAR_LINT: case TYVAR_ULINT: case TYVAR_LWORD: m_tyType = TYVAR_LINT; break;
      default: break;
    }
  } else {
    switch (m_tyType) {
      case TYVAR_SINT: m_tyType = TYVAR_USINT; break;
      case TYVAR_INT: m_tyType = TYVAR_UINT; break;
      case TYVAR_DINT: m_tyType = TYVAR_UDINT; break;
      case TYVAR_LINT: m_tyType = TYVAR_ULINT; break;
      default: break;
    }
  }
  // The code was changed directly, without SetTypeCore, so the name has to be brought into line
  // here.
  if (const int row = RowIndexByCode(m_tyType); row >= 0) SetName(RowIdent(row));
}

// ---------------------------------------------------------------------------
// Names

CString CPlcType::GetBaseTypeName(const CString& text) {
  // Only one leading "@" is taken off, so "@@INT" gives "@INT".
  if (!text.IsEmpty() && text[0] == L'@') return text.Mid(1);
  if (text.Find(L'^') >= 0) {
    CString out = text;
    out.Remove(L'^');
    return out;
  }
  if (IsRefToSpace(text)) return text.Mid(7);
  return text;
}

// Goes by the type code, unlike GetBaseTypeName, and gives an empty text for a type that is
// neither pointer nor reference. For "STRING^[20]" it cuts at the caret and appends the stored
// length, giving "STRING[20]".
CString CPlcType::GetPointedTypeName() const {
  const CString name = m_name.Get();
  if (m_tyType == TYVAR_POINTER) return name.Mid(1);
  if (m_tyType != TYVAR_REFERENCE) return CString();
  if (name.IsEmpty()) return CString();
  const int caret = name.Find(L'^');
  if (caret >= 0) {
    CString out = name.Left(caret);
    if (name.Find(L'[') >= 0) {
      if (m_tyAddressed != TYVAR_STRING && m_tyAddressed != TYVAR_WSTRING) {
        ProgramError("PlcType", 402, L"string length on a reference to a type that is no string");
        return out;
      }
      out += L"[" + m_strLen.GetDimensionString() + L"]";
    }
    return out;
  }
  if (IsRefToSpace(name)) return name.Mid(7);
  ProgramError("PlcType", 415, L"reference name of an unknown form");
  return CString();
}

// "REF_TO " with something after it.
bool CPlcType::IsRefToSpace(const CString& text) {
  return text.GetLength() > 7 && StartsWithRefToMark(text.GetString());
}

bool CPlcType::IsRefToSpace(const wchar_t* text) {
  // The eighth character is read only after seven have matched, so a short text is never read past
  // its end.
  return text != nullptr && StartsWithRefToMark(text) && text[7] != L'\0';
}

bool CPlcType::CheckName() const {
  const CString name = m_name.Get();
  // A type without a name passes. Otherwise the mark is removed first, because the rules for
  // identifiers apply to the type behind it.
  if (name.IsEmpty()) return true;
  if (IsAsciiDigit(name[0])) return false;
  const CString base = GetBaseTypeName();
  return CPlcIdent::IsValidName(base) && !CPlcObject::IsKeyword(base);
}

// Takes a row number, while the overload below takes a type code; the argument's static type
// decides, so a code held in an int would be read as a row. Null past the last row lets a caller
// walk the table to its end.
const wchar_t* CPlcType::GetTypeName(int row) {
  if (row < 0 || row >= TYPE_TABLE_ROWS) return nullptr;
  return kTypeTable[row].name;
}

// Gives an empty text, never null, for a code without a row.
const wchar_t* CPlcType::GetTypeName(TYVAR code) {
  const TypeRow* row = FindRowByCode(code);
  return row != nullptr ? row->name : L"";
}

// Unlike SetType, this accepts no marks or lengths and reports an unknown name as TYVAR_UNDEF, not
// as derived. Case is ignored.
TYVAR CPlcType::GetTypeFromName(const wchar_t* name) {
  if (name == nullptr) return TYVAR_UNDEF;
  const CString text(name);
  for (const TypeRow& row : kTypeTable)
    if (text.CompareNoCase(row.name) == 0) return row.code;
  // T, LT, D and LD are understood only here. SetType treats "T" as the name of a derived type.
  static const TypeRow kShortForms[] = {
      {TYVAR_TIME, L"T"},  {TYVAR_LTIME, L"LT"},           {TYVAR_DATE, L"D"},         {TYVAR_LDATE, L"LD"},
      {TYVAR_DATE_AND_TIME, L"DT"}, {TYVAR_LDATE_AND_TIME, L"LDT"}, {TYVAR_TIME_OF_DAY, L"TOD"},
      {TYVAR_LTIME_OF_DAY, L"LTOD"},
  };
  for (const TypeRow& row : kShortForms)
    if (text.CompareNoCase(row.name) == 0) return row.code;
  return TYVAR_UNDEF;
}

// The comparison is exact: "INT" is found, "int" gives TYVAR_UNDEF.
TYVAR CPlcType::GetStandardType(const CString& name) {
  for (const TypeRow& row : kTypeTable)
    if (name == row.name) return row.code;
  return TYVAR_UNDEF;
}

// ---------------------------------------------------------------------------
// Families

bool CPlcType::IsReal() const { return m_tyType == TYVAR_REAL || m_tyType == TYVAR_LREAL; }

// Pointers and references are left out because their width depends on the address size, which is
// not known here.
bool CPlcType::IsType64() const {
  switch (m_tyType) {
    case TYVAR_LINT: case TYVAR_ULINT: case TYVAR_LWORD: case TYVAR_LTIME: case TYVAR_LDATE:
    case TYVAR_LDATE_AND_TIME: case TYVAR_LTIME_OF_DAY: case TYVAR_LREAL:
      return true;
    default:
      return false;
  }
}

bool CPlcType::IsNumericUnsigned() const {
  switch (m_tyType) {
    case TYVAR_USINT: case TYVAR_BYTE: case TYVAR_UINT: case TYVAR_WORD: case TYVAR_UDINT: case TYVAR_DWORD:
    case TYVAR_ULINT: case TYVAR_LWORD:
      return true;
    default:
      return false;
  }
}

bool CPlcType::IsNumericSigned() const {
  return m_tyType == TYVAR_SINT || m_tyType == TYVAR_INT || m_tyType == TYVAR_DINT || m_tyType == TYVAR_LINT;
}

// Relies on the numeric order of the TYVAR codes: a code inserted between SINT and LREAL becomes
// numeric unless it is excluded as TIME is.
bool CPlcType::IsNumeric() const { return m_tyType >= TYVAR_SINT && m_tyType <= TYVAR_LREAL && m_tyType != TYVAR_TIME; }

bool CPlcType::IsDurationGenericType() const {
  // Also a range of codes, so anything placed between LTIME and LTIME_OF_DAY counts as a duration
  // type.
  return m_tyType == TYVAR_TIME || (m_tyType >= TYVAR_LTIME && m_tyType <= TYVAR_LTIME_OF_DAY);
}

bool CPlcType::IsDurationGenericType32Bit() const {
  return m_tyType == TYVAR_TIME || m_tyType == TYVAR_DATE || m_tyType == TYVAR_DATE_AND_TIME ||
         m_tyType == TYVAR_TIME_OF_DAY;
}

bool CPlcType::IsDurationGenericType64Bit() const {
  return m_tyType == TYVAR_LTIME || m_tyType == TYVAR_LDATE || m_tyType == TYVAR_LDATE_AND_TIME ||
         m_tyType == TYVAR_LTIME_OF_DAY;
}

bool CPlcType::IsIntegerBasedType() const { return IsInteger() || IsDurationGenericType(); }

bool CPlcType::IsIntegerBasedType32() const {
  return (IsInteger() && !IsInteger64()) || IsDurationGenericType32Bit();
}

bool CPlcType::IsIntegerBasedType64() const { return IsInteger64() || IsDurationGenericType64Bit(); }

// ULINT and LWORD are absent; the types named here are those for which GetLimits gives the full
// signed 64-bit range.
bool CPlcType::IsIntegerBasedType64Signed() const { return m_tyType == TYVAR_LINT || IsDurationGenericType64Bit(); }

bool CPlcType::IsBitString_IEC() const {
  return m_tyType == TYVAR_BYTE || m_tyType == TYVAR_WORD || m_tyType == TYVAR_DWORD || m_tyType == TYVAR_LWORD;
}

bool CPlcType::IsBitString() const {
  return IsBitString_IEC() || m_tyType == TYVAR_USINT || m_tyType == TYVAR_UINT || m_tyType == TYVAR_UDINT ||
         m_tyType == TYVAR_ULINT;
}

// Dates and times count as signed, in line with the negative minimum GetLimits gives them.
// GetPrintLength depends on this.
bool CPlcType::HasSign() const { return IsNumericSigned() || IsReal() || IsDurationGenericType(); }

// ---------------------------------------------------------------------------
// Conversions

TYVAR CPlcType::GetChangeSignType() const {
  // Returns the counterpart without changing this type. It is not its own inverse for bit strings:
  // WORD gives INT, and INT gives UINT.
  switch (m_tyType) {
    case TYVAR_SINT: return TYVAR_USINT;
    case TYVAR_USINT: case TYVAR_BYTE: return TYVAR_SINT;
    case TYVAR_INT: return TYVAR_UINT;
    case TYVAR_UINT: case TYVAR_WORD: return TYVAR_INT;
    case TYVAR_DINT: return TYVAR_UDINT;
    case TYVAR_UDINT: case TYVAR_DWORD: return TYVAR_DINT;
    case TYVAR_LINT: return TYVAR_ULINT;
    case TYVAR_ULINT: case TYVAR_LWORD: return TYVAR_LINT;
    default: return m_tyType;
  }
}

TYVAR CPlcType::Get32BitType() const {
  // Widens within the family (signed, unsigned or bit string). Types of 32 or 64 bits are returned
  // unchanged, so nothing is narrowed.
  switch (m_tyType) {
    case TYVAR_SINT: case TYVAR_INT: return TYVAR_DINT;
    case TYVAR_USINT: case TYVAR_UINT: return TYVAR_UDINT;
    case TYVAR_BYTE: case TYVAR_WORD: return TYVAR_DWORD;
    default: return m_tyType;
  }
}

TYVAR CPlcType::Get64BitType() const {
  // Durations are widened along with the integers, but REAL is returned as it is and not turned
  // into LREAL.
  switch (m_tyType) {
    case TYVAR_SINT: case TYVAR_INT: case TYVAR_DINT: return TYVAR_LINT;
    case TYVAR_USINT: case TYVAR_UINT: case TYVAR_UDINT: return TYVAR_ULINT;
    case TYVAR_BYTE: case TYVAR_WORD: case TYVAR_DWORD: return TYVAR_LWORD;
    case TYVAR_TIME: return TYVAR_LTIME;
    case TYVAR_DATE: return TYVAR_LDATE;
    case TYVAR_DATE_AND_TIME: return TYVAR_LDATE_AND_TIME;
    case TYVAR_TIME_OF_DAY: return TYVAR_LTIME_OF_DAY;
    default: return m_tyType;
  }
}

TYVAR CPlcType::GetBitType(CPUADDR_SIZE size) const {
  if (!IsInteger()) return m_tyType;
  switch (NumBits(size)) {
    case 8: return TYVAR_BYTE;
    case 16: return TYVAR_WORD;
    case 32: return TYVAR_DWORD;
    case 64: return TYVAR_LWORD;
    default: return m_tyType;
  }
}

CPlcType CPlcType::GetEquivalentIntFromBitType() const {
  CPlcType copy(*this);
  // Only the outer code is examined, so a pointer to BYTE comes back as an unchanged copy.
  switch (m_tyType) {
    case TYVAR_BYTE: copy.SetBaseType(TYVAR_USINT); break;
    case TYVAR_WORD: copy.SetBaseType(TYVAR_UINT); break;
    case TYVAR_DWORD: copy.SetBaseType(TYVAR_UDINT); break;
    case TYVAR_LWORD: copy.SetBaseType(TYVAR_ULINT); break;
    default: break;
  }
  return copy;
}

// ---------------------------------------------------------------------------
// Sizes

int CPlcType::NumBits(TYVAR code, CPUADDR_SIZE size) {
  // For strings this is the width of one character, 8 or 16 bits, not of the whole string. Types
  // without a fixed width, such as derived ones, give 0, and any address size other than 64 counts
  // as 32.
  switch (code) {
    case TYVAR_BOOL: return 1;
    case TYVAR_SINT: case TYVAR_USINT: case TYVAR_BYTE: case TYVAR_STRING: return 8;
    case TYVAR_INT: case TYVAR_UINT: case TYVAR_WORD: case TYVAR_WSTRING: return 16;
    case TYVAR_TIME: case TYVAR_DINT: case TYVAR_UDINT: case TYVAR_DWORD: case TYVAR_REAL: case TYVAR_DATE:
    case TYVAR_DATE_AND_TIME: case TYVAR_TIME_OF_DAY:
      return 32;
    case TYVAR_LINT: case TYVAR_ULINT: case TYVAR_LWORD: case TYVAR_LREAL: case TYVAR_LTIME: case TYVAR_LDATE:
    case TYVAR_LDATE_AND_TIME: case TYVAR_LTIME_OF_DAY:
      return 64;
    case TYVAR_POINTER: case TYVAR_REFERENCE: case TYVAR_PVOID:
      return size == CPUADDR_SIZE_64 ? 64 : 32;
    default:
      return 0;
  }
}

int CPlcType::GetPrintLength(int strLen, CPUADDR_SIZE size) const {
  int length = -1;
  switch (m_tyType) {
    case TYVAR_BOOL: case TYVAR_BYTE: case TYVAR_INT: case TYVAR_UINT: length = 5; break;
    case TYVAR_SINT: case TYVAR_USINT: length = 3; break;
    case TYVAR_WORD: length = 7; break;
    case TYVAR_TIME: case TYVAR_DINT: case TYVAR_UDINT: case TYVAR_DATE: case TYVAR_DATE_AND_TIME:
    case TYVAR_TIME_OF_DAY:
      length = 10;
      break;
    case TYVAR_DWORD: length = 11; break;
    case TYVAR_LINT: case TYVAR_LWORD: case TYVAR_LTIME: case TYVAR_LDATE: case TYVAR_LDATE_AND_TIME:
    case TYVAR_LTIME_OF_DAY:
      length = 19;
      break;
    case TYVAR_ULINT: length = 20; break;
    case TYVAR_REAL: length = 12; break;
    case TYVAR_LREAL: length = 21; break;
    case TYVAR_STRING: case TYVAR_WSTRING: length = strLen + 2; break;
    case TYVAR_POINTER: case TYVAR_REFERENCE: case TYVAR_PVOID: length = size == CPUADDR_SIZE_64 ? 16 : 8; break;
    // Leaves at once so that the sign column is not added to the "no length" result.
    default: return -1;
  }
  // The lengths above exclude the sign. DINT has 10 and returns 11, which is just enough for
  // -2147483648.
  return HasSign() ? length + 1 : length;
}

// ---------------------------------------------------------------------------
// Limits

bool CPlcType::GetLimits(CPLCNumericValue& min, CPLCNumericValue& max, CPUADDR_SIZE size) const {
  switch (m_tyType) {
    case TYVAR_BOOL: min = static_cast<__int64>(0); max = static_cast<__int64>(1); return true;
    case TYVAR_SINT: min = static_cast<__int64>(-128); max = static_cast<__int64>(127); return true;
    case TYVAR_USINT: case TYVAR_BYTE: min = static_cast<__int64>(0); max = static_cast<__int64>(255); return true;
    case TYVAR_INT: min = static_cast<__int64>(-32768); max = static_cast<__int64>(32767); return true;
    case TYVAR_UINT: case TYVAR_WORD: min = static_cast<__int64>(0); max = static_cast<__int64>(65535); return true;
    case TYVAR_TIME: case TYVAR_DINT: case TYVAR_DATE: case TYVAR_DATE_AND_TIME: case TYVAR_TIME_OF_DAY:
      min = static_cast<__int64>(-2147483648LL);
      max = static_cast<__int64>(2147483647LL);
      return true;
    case TYVAR_UDINT: case TYVAR_DWORD:
      min = static_cast<__int64>(0);
      max = static_cast<__int64>(4294967295LL);
      return true;
    case TYVAR_LINT: case TYVAR_LTIME: case TYVAR_LDATE: case TYVAR_LDATE_AND_TIME: case TYVAR_LTIME_OF_DAY:
      min = static_cast<__int64>(INT64_MIN);
      max = static_cast<__int64>(INT64_MAX);
      return true;
    case TYVAR_ULINT: case TYVAR_LWORD:
      min = static_cast<__int64>(0);
      // The unsigned maximum 18446744073709551615 does not fit a signed 64-bit value and is stored
      // as the same bits, -1. Comparing against it as signed would reject every positive value.
      max = static_cast<__int64>(-1);
      return true;
    case TYVAR_REAL:
      min = -3.4028234663852886e38;
      max = 3.4028234663852886e38;
      return true;
    case TYVAR_LREAL:
      min = -1.7976931348623157e308;
      max = 1.7976931348623157e308;
      return true;
    case TYVAR_POINTER: case TYVAR_REFERENCE:
      min = static_cast<__int64>(0);
      max = size == CPUADDR_SIZE_64 ? static_cast<__int64>(-1) : static_cast<__int64>(4294967295LL);
      return true;
    default:
      // Reached for strings and derived types, among others; min and max keep what the caller put
      // in them.
      ProgramError("PlcType", 688, L"type without limits");
      return false;
  }
}

bool CPlcType::IsInLimits(const CPLCNumericValue& value, CPUADDR_SIZE size) const {
  CPLCNumericValue min(0), max(0);
  GetLimits(min, max, size);
  if (IsUnsigned64Max(m_tyType, size)) {
    // For ULINT a signed test of 5 would fail, as 5 is greater than -1. As unsigned numbers the
    // bounds are 0 and the largest 64-bit value, so every bit pattern is in range.
    const std::uint64_t v = static_cast<std::uint64_t>(static_cast<__int64>(value));
    return v >= static_cast<std::uint64_t>(static_cast<__int64>(min)) &&
           v <= static_cast<std::uint64_t>(static_cast<__int64>(max));
  }
  return value >= min && value <= max;
}

void CPlcType::SetToMinMax(CPLCNumericValue& value) const {
  if (m_tyType == TYVAR_POINTER || m_tyType == TYVAR_REFERENCE) {
    ProgramError("PlcType", 712, L"no clamping of pointer values");
    return;
  }
  CPLCNumericValue min(0), max(0);
  // The address size matters only for pointers and references, which have already returned, so the
  // fixed 32 does not affect the result.
  GetLimits(min, max, CPUADDR_SIZE_32);
  if (IsUnsigned64Max(m_tyType, CPUADDR_SIZE_32)) {
    const std::uint64_t v = static_cast<std::uint64_t>(static_cast<__int64>(value));
    // Seen as signed, a ULINT of 5 would exceed the stored maximum of -1 and be replaced by it.
    if (v < static_cast<std::uint64_t>(static_cast<__int64>(min))) value = min;
    else if (v > static_cast<std::uint64_t>(static_cast<__int64>(max))) value = max;
    return;
  }
  // Values inside the range stay untouched: for USINT, 300 becomes 255, -1 becomes 0 and 200
  // remains.
  if (value < min) value = min;
  else if (value > max) value = max;
}
