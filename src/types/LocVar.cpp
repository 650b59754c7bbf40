/*
 * Converts the location of a PLC variable between its textual address and separate fields, and
 * maps its size letter to an IEC type and a bit width. The class field decides which other fields
 * count: an area with block, element and bit, an alias with optional indices, or a relative byte
 * and bit; the unspecified flag overrides these when printing. Parse collects numbers in locals
 * and passes them to one of the setters, while ToString goes the other way. An alias enters
 * through its own setter and gets its area, size and block from a lookup table later.
 */
#include "types/LocVar.h"

#include <cstdint>

#include "platform/ProgramError.h"

namespace {

// The position of a letter is its BTYVAR value, used as an index in both directions, so the order
// here and in the enumeration must change together.
const wchar_t kSizeLetters[] = L"XBWDLRQ";

// Reads one or more decimal digits at pos into a 32-bit int; false when
// there is no digit or the number does not fit.
bool ReadNumber(const CString& text, int& pos, int& value) {
  const int start = pos;
  std::int64_t v = 0;
  while (pos < text.GetLength() && IsAsciiDigit(text[pos])) {
    v = v * 10 + (text[pos] - L'0');
    // Checked after every digit, so the 64-bit accumulator cannot overflow however long the digit
    // run is. 2147483647 passes, 2147483648 fails, and value is left untouched.
    if (v > 2147483647LL) return false;
    ++pos;
  }
  if (pos == start) return false;
  value = static_cast<int>(v);
  return true;
}

bool IsAreaLetter(wchar_t c) { return c == L'M' || c == L'I' || c == L'Q'; }

}  // namespace

bool CLocVar::operator==(const CLocVar& other) const {
  // The offset and the alias count too, so two locations that print the same text can still
  // compare unequal.
  return dataOffset_ == other.dataOffset_ && unspecified_ == other.unspecified_ && class_ == other.class_ &&
         dataType_ == other.dataType_ && dataBlockIndex_ == other.dataBlockIndex_ &&
         elementIndex_ == other.elementIndex_ && bitIndex_ == other.bitIndex_ && alias_ == other.alias_;
}

void CLocVar::Reset() { *this = CLocVar(); }

wchar_t CLocVar::GetDataBlockClassChar() const {
  switch (class_) {
    case CLSVAR_I: return L'I';
    case CLSVAR_Q: return L'Q';
    case CLSVAR_M: return L'M';
    default: return L' ';
  }
}

wchar_t CLocVar::GetDataBlockDataTypeChar() const {
  if (dataType_ < BTYVAR_X || dataType_ >= BTYVAR_INVALID) return L' ';
  return kSizeLetters[dataType_];
}

unsigned char CLocVar::GetDataBlockType() const {
  switch (class_) {
    case CLSVAR_M: return 0;
    case CLSVAR_I: return 1;
    case CLSVAR_Q: return 2;
    default: return 255;
  }
}

TYVAR CLocVar::DetermineTypeIEC() const {
  switch (dataType_) {
    case BTYVAR_X: return TYVAR_BOOL;
    case BTYVAR_B: return TYVAR_BYTE;
    case BTYVAR_W: return TYVAR_WORD;
    case BTYVAR_D: return TYVAR_DWORD;
    case BTYVAR_L: return TYVAR_LWORD;
    case BTYVAR_R: return TYVAR_REAL;
    case BTYVAR_Q: return TYVAR_LREAL;
    default: return TYVAR_UNDEF;
  }
}

// Width in bits, or -1 when the size is not known; D and R share 32 and L and Q share 64, so the
// width alone does not identify the type.
int CLocVar::GetBitDataSize() const {
  switch (dataType_) {
    case BTYVAR_X: return 1;
    case BTYVAR_B: return 8;
    case BTYVAR_W: return 16;
    case BTYVAR_D: return 32;
    case BTYVAR_L: return 64;
    case BTYVAR_R: return 32;
    case BTYVAR_Q: return 64;
    default: return -1;
  }
}

CString CLocVar::ToString() const {
  CString out;
  // Must come before the switch: an unspecified location has an area class but no indices, and
  // prints as %I*, for instance.
  if (unspecified_) {
    out.Format(L"%%%c*", GetDataBlockClassChar());
    return out;
  }
  switch (class_) {
    case CLSVAR_I:
    case CLSVAR_Q:
    case CLSVAR_M:
      // A negative element means the address names the block alone. Area M, size X, block 3,
      // element 10, bit 2 gives %MX3.10.2, and a negative bit drops the last part.
      if (elementIndex_ >= 0) {
        out.Format(L"%%%c%c%d.%d", GetDataBlockClassChar(), GetDataBlockDataTypeChar(), dataBlockIndex_,
                   elementIndex_);
        if (bitIndex_ >= 0) out.AppendFormat(L".%d", bitIndex_);
      } else {
        // The block number is printed in hexadecimal here, so block 26 in area Q gives %QM1A.
        out.Format(L"%%%c%c%X", GetDataBlockClassChar(), L'M', dataBlockIndex_);
      }
      return out;
    case CLSVAR_ALIAS:
      out.Format(L"%s", alias_);
      if (elementIndex_ >= 0) {
        out.AppendFormat(L".%d", elementIndex_);
        if (bitIndex_ >= 0) out.AppendFormat(L".%d", bitIndex_);
      }
      return out;
    case CLSVAR_RELATIVE:
      out.Format(L"%%%c%d", GetDataBlockDataTypeChar(), elementIndex_);
      if (bitIndex_ >= 0 && dataType_ != BTYVAR_B) out.AppendFormat(L".%d", bitIndex_);
      return out;
    default:
      return CString(L"Auto");
  }
}

void CLocVar::Set(CLSVAR cls, BTYVAR size, int block, int element, int bit) {
  class_ = cls;
  dataType_ = size;
  dataBlockIndex_ = block;
  elementIndex_ = element;
  bitIndex_ = bit;
  // Clears what an earlier unspecified, alias or offset state left behind, since the arguments
  // cover only the other five fields.
  unspecified_ = false;
  alias_.Empty();
  dataOffset_ = CPlcAddrOffset(0);
}

void CLocVar::SetUnspecAddr(CLSVAR cls) {
  Reset();
  unspecified_ = true;
  class_ = cls;
}

bool CLocVar::SetUnspecAddr(wchar_t letter) {
  // The reset happens before the letter is checked, so a false result still discards the previous
  // location.
  Reset();
  unspecified_ = true;
  class_ = DetermineDataBlockClass(letter);
  return class_ != CLSVAR_INVALID;
}

bool CLocVar::SetUnspecAddr(const CString& text) {
  return SetUnspecAddr(text.IsEmpty() ? L'\0' : text[0]);
}

bool CLocVar::SetDataBlockClass(wchar_t letter) {
  // Changes the class alone and keeps the indices, unlike SetUnspecAddr; an unknown letter stores
  // the invalid class.
  class_ = DetermineDataBlockClass(letter);
  return class_ != CLSVAR_INVALID;
}

bool CLocVar::SetDataBlockClass(const CString& text) {
  return SetDataBlockClass(text.IsEmpty() ? L'\0' : text[0]);
}

bool CLocVar::SetDataBlockDataType(wchar_t letter) {
  dataType_ = DetermineDataBlockDataType(letter);
  return dataType_ != BTYVAR_INVALID;
}

bool CLocVar::SetDataBlockDataType(const CString& text) {
  return SetDataBlockDataType(text.IsEmpty() ? L' ' : text[0]);
}

void CLocVar::SetDataBlockAlias(const CString& alias) {
  Reset();
  class_ = CLSVAR_ALIAS;
  alias_ = alias;
}

void CLocVar::SetRelative(BTYVAR size, int byteIndex, int bitIndex) {
  Reset();
  class_ = CLSVAR_RELATIVE;
  if (size != BTYVAR_X && size != BTYVAR_B) {
    ProgramError("LocVar", 212, L"relative location of a size other than X or B");
    return;
  }
  dataType_ = size;
  if (byteIndex < 0) {
    ProgramError("LocVar", 218, L"relative location with a negative byte index");
    return;
  }
  elementIndex_ = byteIndex;
  dataBlockIndex_ = -1;
  // A byte location has no bit part, so a bit passed with size B is dropped.
  bitIndex_ = size == BTYVAR_X ? bitIndex : -1;
}

CLSVAR CLocVar::DetermineDataBlockClass(wchar_t letter) {
  switch (letter) {
    case L'I': return CLSVAR_I;
    case L'Q': return CLSVAR_Q;
    case L'M': return CLSVAR_M;
    default: return CLSVAR_INVALID;
  }
}

CLSVAR CLocVar::DetermineDataBlockClass(const CString& text) {
  return DetermineDataBlockClass(text.IsEmpty() ? L'\0' : text[0]);
}

BTYVAR CLocVar::DetermineDataBlockDataType(wchar_t letter) {
  for (int i = 0; i < BTYVAR_INVALID; ++i)
    if (letter == kSizeLetters[i]) return static_cast<BTYVAR>(i);
  return BTYVAR_INVALID;
}

BTYVAR CLocVar::DetermineDataBlockDataType(const CString& text) {
  return DetermineDataBlockDataType(text.IsEmpty() ? L'\0' : text[0]);
}

bool CLocVar::TranslateFromAlias(const std::map<CString, DataBlockAliasTranslationData>& aliases) {
  // Without an alias there is nothing to translate, which counts as success; an unknown alias
  // returns false with the fields unchanged.
  if (alias_.IsEmpty()) return true;
  const auto it = aliases.find(alias_);
  if (it == aliases.end()) return false;
  class_ = it->second.dataBlockClass;
  dataType_ = it->second.dataType;
  dataBlockIndex_ = it->second.dataBlockIndex;
  // A negative element means none was given and must stay that way. Otherwise it is scaled, so
  // element 5 with factor 2 becomes 10; the unsigned product avoids signed overflow. The alias
  // stays set, so a second call would scale again.
  if (elementIndex_ >= 0)
    elementIndex_ = static_cast<int>(static_cast<std::uint32_t>(elementIndex_) *
                                     static_cast<std::uint32_t>(it->second.elementFactor));
  return true;
}

// Accepts only the complete text, in capital letters, and calls a setter only once everything has
// matched, so a false result leaves the location unchanged.
bool CLocVar::Parse(const CString& text) {
  const int n = text.GetLength();
  if (n < 2 || text[0] != L'%') return false;
  const wchar_t c1 = text[1];

  // %I*, %Q*, %M*
  if (n == 3 && IsAreaLetter(c1) && text[2] == L'*') {
    SetUnspecAddr(c1);
    return true;
  }

  // %X<byte>[.][<bit>], %B<byte>[.][<bit>]
  if (c1 == L'X' || c1 == L'B') {
    int pos = 2, byteIndex = 0, bitIndex = -1;
    if (!ReadNumber(text, pos, byteIndex)) return false;
    // The dot may end the text, so %X4. equals %X4 with bit -1. Digits are read greedily, so %X43
    // is byte 43, and a bit is reached only after a dot.
    if (pos < n && text[pos] == L'.') ++pos;
    if (pos < n && !ReadNumber(text, pos, bitIndex)) return false;
    if (pos != n) return false;
    SetRelative(c1 == L'X' ? BTYVAR_X : BTYVAR_B, byteIndex, bitIndex);
    return true;
  }

  // %<area><size><block>.<element>[.][<bit>]
  if (n < 3 || !IsAreaLetter(c1)) return false;
  // Q is both an area and a size letter; position decides, so %QQ1.0 is area Q with size Q.
  const BTYVAR size = DetermineDataBlockDataType(text[2]);
  if (size == BTYVAR_INVALID) return false;
  int pos = 3, block = 0, element = 0, bit = -1;
  if (!ReadNumber(text, pos, block)) return false;
  if (pos >= n || text[pos] != L'.') return false;
  ++pos;
  if (!ReadNumber(text, pos, element)) return false;
  if (pos < n && text[pos] == L'.') ++pos;
  if (pos < n && !ReadNumber(text, pos, bit)) return false;
  if (pos != n) return false;
  Set(DetermineDataBlockClass(c1), size, block, element, bit);
  return true;
}
