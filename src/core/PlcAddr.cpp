/*
 * Holds a PLC address as a base, an offset, a bit number and flags that tell which form applies:
 * absolute, relative, relative to an area, register, stack or indirect. The absolute, relative,
 * area and indirect setters begin with Reset, which also deletes the relocation record, so a
 * record has to be attached after the address has been set. GetAddrString writes a text form, and
 * SetAddrString reads such text by working out the form and calling the matching setter. An
 * address owns its relocation record, and copying an address clones the record.
 */
#include "core/PlcAddr.h"

#include <limits>

const std::uint64_t CPlcAddrBase::invalidAddress_ = std::numeric_limits<std::uint64_t>::max();
// This is the largest 32-bit offset, so a real offset of 2147483647 cannot be told apart from an
// invalid one.
const std::int32_t CPlcAddrOffset::invalidOffset_ = 0x7FFFFFFF;

// ---- CPlcAddrBase ----------------------------------------------------------

CPlcAddrBase CPlcAddrBase::operator+(const CPlcAddrOffset& o) const {
  // The offset is sign-extended to 64 bits before the unsigned addition, so a negative one wraps
  // to the right result: 0x1000 plus -4 gives 0xFFC.
  return CPlcAddrBase(a_ + static_cast<std::uint64_t>(static_cast<std::int64_t>(o.O32())));
}

CPlcAddrBase CPlcAddrBase::operator-(const CPlcAddrOffset& o) const {
  return CPlcAddrBase(a_ - static_cast<std::uint64_t>(static_cast<std::int64_t>(o.O32())));
}

CPlcAddrBase& CPlcAddrBase::operator+=(const CPlcAddrOffset& o) {
  a_ += static_cast<std::uint64_t>(static_cast<std::int64_t>(o.O32()));
  return *this;
}

CPlcAddrOffset CPlcAddrBase::operator-(const CPlcAddrBase& o) const {
  // The 32-bit difference is read as signed, so a lower address minus a higher one is negative:
  // 0x10 - 0x14 gives -4.
  return CPlcAddrOffset(static_cast<int>(static_cast<std::int32_t>(A32() - o.A32())));
}

CPlcAddrBase CPlcAddrBase::AlignTo(std::uint32_t n) const {
  if (n == 0) return *this;
  // The remainder works for any n, not only powers of two: 0x1003 aligned to 4 has rest 3 and
  // moves up by 1 to 0x1004.
  const std::uint64_t rest = a_ % n;
  return rest == 0 ? *this : CPlcAddrBase(a_ + (n - rest));
}

// ---- CRelocationRecord -----------------------------------------------------

void CRelocationRecord::AddOffset(int bytes, int /*bits*/) { m_offset += CPlcAddrOffset(bytes); }

// ---- CPlcAddr --------------------------------------------------------------

CPlcAddr::CPlcAddr() : m_pRelocation(nullptr) { Reset(); }

// The pointer has to be null before Reset runs, because Reset deletes whatever it points to.
CPlcAddr::CPlcAddr(const CPlcAddr& other) : m_pRelocation(nullptr) {
  Reset();
  Copy(other);
}

CPlcAddr& CPlcAddr::operator=(const CPlcAddr& other) {
  Copy(other);
  return *this;
}

CPlcAddr::~CPlcAddr() { delete m_pRelocation; }

void CPlcAddr::Reset() {
  m_offset = CPlcAddrOffset(0);
  m_bit = 0;
  m_bAlloc = false;
  m_bDotBit = false;
  m_bRegister = false;
  m_bRelative = false;
  m_bStack = false;
  m_bFlag10 = false;
  m_byte11 = 0xFF;
  m_base = CPlcAddrBase();
  m_area = Unspec;
  m_bIndirect = false;
  m_bBitAddress = false;
  m_tableOffset = 0;
  RemoveRelocationRecord();
}

void CPlcAddr::Copy(const CPlcAddr& other) {
  // Assigning an address to itself ends here.
  if (&other == this) return;
  m_offset = other.m_offset;
  m_bit = other.m_bit;
  m_bAlloc = other.m_bAlloc;
  m_bDotBit = other.m_bDotBit;
  m_bRegister = other.m_bRegister;
  m_bRelative = other.m_bRelative;
  m_bStack = other.m_bStack;
  m_bFlag10 = other.m_bFlag10;
  m_byte11 = other.m_byte11;
  m_base = other.m_base;
  m_area = other.m_area;
  m_bIndirect = other.m_bIndirect;
  m_bBitAddress = other.m_bBitAddress;
  m_tableOffset = other.m_tableOffset;
  // Since a record has a single owner, equal pointers mean that both addresses have none.
  if (m_pRelocation == other.m_pRelocation) return;
  RemoveRelocationRecord();
  if (other.m_pRelocation) m_pRelocation = other.m_pRelocation->CreateCopy();
}

void CPlcAddr::SetAbsoluteAddress(const CPlcAddrBase& base, std::uint8_t bit, bool bitAddress, bool dotBit) {
  Reset();
  m_base = base;
  m_bit = bit;
  m_bBitAddress = bitAddress;
  m_bDotBit = dotBit;
  // Reset clears this flag, so it can only be set afterwards.
  m_bAlloc = true;
}

void CPlcAddr::SetRelativeAddress(const CPlcAddrBase& base, const CPlcAddrOffset& offset, std::uint8_t bit,
                                  bool bitAddress, bool dotBit) {
  Reset();
  m_bRelative = true;
  m_base = base;
  m_offset = offset;
  m_bit = bit;
  m_bBitAddress = bitAddress;
  m_bDotBit = dotBit;
  m_bAlloc = true;
}

// This overload leaves the bit-address and dot flags false, so GetAddrString shows the bit only in
// mode 1, and only when it is not zero.
void CPlcAddr::SetRelativeAddress(const CPlcAddrBase& base, int offset, std::uint8_t bit) {
  Reset();
  m_bRelative = true;
  m_base = base;
  m_offset = offset;
  m_bit = bit;
  m_bAlloc = true;
}

void CPlcAddr::SetRelativeToBaseAreaAddress(BaseArea area, const CPlcAddrBase& base, int offset, std::uint8_t bit) {
  Reset();
  m_bRelative = true;
  m_area = area;
  m_base = base;
  m_offset = offset;
  m_bit = bit;
  m_bAlloc = true;
}

// There is no Reset here, so the area, the indirect flag, the table offset, the bit number and the
// relocation record keep their earlier values. The bit argument is ignored.
void CPlcAddr::SetRegisterAddress(unsigned int registerNumber, int offset, std::uint8_t /*bit*/) {
  m_base = CPlcAddrBase(static_cast<std::uint32_t>(registerNumber));
  m_offset = offset;
  m_bRegister = true;
  m_bDotBit = false;
  m_bRelative = false;
  m_bStack = false;
  m_bFlag10 = false;
  m_bAlloc = true;
}

// Like the register setter, this works without Reset and ignores the bit argument; it sets the
// relative flag together with the stack flag.
void CPlcAddr::SetStackAddress(int base, int offset, std::uint8_t /*bit*/) {
  m_base = CPlcAddrBase(static_cast<std::uint32_t>(base));
  m_offset = offset;
  m_bRelative = true;
  m_bStack = true;
  m_bDotBit = false;
  m_bRegister = false;
  m_bAlloc = true;
}

void CPlcAddr::UpdateStackAddressOffset(int delta) {
  // Addresses of other forms are left unchanged, so callers need not check the form first.
  if (m_bStack) m_offset += CPlcAddrOffset(delta);
}

void CPlcAddr::SetIndirectAccessAddress(BaseArea area, int tableOffset, int recordOffset) {
  Reset();
  m_bIndirect = true;
  m_area = area;
  m_tableOffset = tableOffset;
  m_offset = recordOffset;
  m_bAlloc = true;
}

void CPlcAddr::SetIndirectAccessAddress(BaseArea area, int tableOffset, int recordOffset, std::uint8_t bit) {
  // The shorter overload resets the address, so the bit and its flag must be set after this call.
  SetIndirectAccessAddress(area, tableOffset, recordOffset);
  m_bBitAddress = true;
  m_bit = bit;
}

// Without copy the address takes ownership of the record and will delete it; with copy the caller
// keeps its own. Passing null removes the record held so far.
void CPlcAddr::SetRelocationRecord(CRelocationRecord* record, bool copy) {
  if (record != m_pRelocation) {
    delete m_pRelocation;
    m_pRelocation = nullptr;
  } else if (!copy) {
    return;  // already owned
  }
  if (!record) return;
  // A copy of the record the address already owns replaces it.
  CRelocationRecord* taken = copy ? record->CreateCopy() : record;
  // The old record is still present here only when the caller passed that same record with copy
  // set. It had to live until CreateCopy had read it, and can be deleted now.
  if (m_pRelocation && m_pRelocation != taken) delete m_pRelocation;
  m_pRelocation = taken;
}

void CPlcAddr::RemoveRelocationRecord() {
  delete m_pRelocation;
  m_pRelocation = nullptr;
}

void CPlcAddr::AddOffset(int delta) {
  if (IsAbsoluteAddress())
    m_base += CPlcAddrOffset(delta);
  else
    m_offset += CPlcAddrOffset(delta);
  // The record moves by the same distance so that it keeps matching the shifted address.
  if (m_pRelocation) m_pRelocation->AddOffset(delta, 0);
}

void CPlcAddr::AddOffset(int bytes, int bits) {
  // Bits carry into bytes: bit 6 plus 5 is 11, which leaves bit 3 and adds one byte. The sum must
  // not be negative, because / and % round toward zero and would not borrow from the byte part.
  const int t = static_cast<int>(m_bit) + bits;
  m_bit = static_cast<std::uint8_t>(t % 8);
  const int add = bytes + t / 8;
  if (IsAbsoluteAddress())
    m_base += CPlcAddrOffset(add);
  else
    m_offset += CPlcAddrOffset(add);
  if (m_pRelocation) m_pRelocation->AddOffset(bytes, bits);
}

// Relocation records are compared by pointer, not by content, so two addresses that each own a
// record are unequal even when all other fields match.
bool CPlcAddr::operator==(const CPlcAddr& o) const {
  return m_base == o.m_base && m_offset == o.m_offset && m_bit == o.m_bit && m_bAlloc == o.m_bAlloc &&
         m_bDotBit == o.m_bDotBit && m_bRegister == o.m_bRegister && m_bRelative == o.m_bRelative &&
         m_bStack == o.m_bStack && m_bFlag10 == o.m_bFlag10 && m_byte11 == o.m_byte11 && m_area == o.m_area &&
         m_bIndirect == o.m_bIndirect && m_bBitAddress == o.m_bBitAddress && m_tableOffset == o.m_tableOffset &&
         m_pRelocation == o.m_pRelocation;
}

namespace {

// IndirectAreaFromName reads these names back, so a spelling changed in only one of the two would
// parse as Unspec.
const wchar_t* IndirectAreaName(CPlcAddr::BaseArea area) {
  switch (area) {
    case CPlcAddr::DataBlock: return L"DataBlock";
    case CPlcAddr::EmbeddedBlock: return L"EmbeddedBlock";
    default: return L"Unspec";
  }
}

// RelativeAreaFromName is the inverse. Areas used by indirect addresses have no name in this table
// and give "Unspec".
const wchar_t* RelativeAreaName(CPlcAddr::BaseArea area) {
  switch (area) {
    case CPlcAddr::Auto: return L"Auto";
    case CPlcAddr::Retain: return L"Retain";
    case CPlcAddr::Bit: return L"Bit";
    case CPlcAddr::Code: return L"Code";
    default: return L"Unspec";
  }
}

// A number in C conventions at text[pos]: optional sign, "0x" hexadecimal,
// leading 0 octal, else decimal. Sets ok when at least one digit was read.
std::uint64_t ParseCNumber(const CString& text, int pos, bool& ok, bool forceHex = false) {
  ok = false;
  const int n = text.GetLength();
  bool negative = false;
  if (pos < n && (text[pos] == L'+' || text[pos] == L'-')) {
    negative = text[pos] == L'-';
    ++pos;
  }
  unsigned radix = 10;
  // Radix examples: "0x1F" is 31, "017" is 15 and "42" is 42. With forceHex the prefix is
  // optional, so "1F" is 31 too.
  if (pos + 1 < n && text[pos] == L'0' && (text[pos + 1] == L'x' || text[pos + 1] == L'X')) {
    radix = 16;
    pos += 2;
  } else if (forceHex) {
    radix = 16;
  } else if (pos < n && text[pos] == L'0') {
    radix = 8;
  }
  std::uint64_t value = 0;
  for (; pos < n; ++pos) {
    const wchar_t c = text[pos];
    unsigned digit;
    if (c >= L'0' && c <= L'9')
      digit = static_cast<unsigned>(c - L'0');
    else if (c >= L'a' && c <= L'f')
      digit = static_cast<unsigned>(c - L'a' + 10);
    else if (c >= L'A' && c <= L'F')
      digit = static_cast<unsigned>(c - L'A' + 10);
    else
      break;
    // A digit too large for the radix ends the number just as other characters do, so "12[4]"
    // gives 12 and "08" gives 0.
    if (digit >= radix) break;
    value = value * radix + digit;
    ok = true;
  }
  if (radix == 8) ok = true;  // the leading 0 itself
  // A negative number comes back as its two's complement, so "-4" is 2^64 - 4, and narrowing it to
  // 32 bits gives -4 again.
  return negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(value)) : value;
}

CPlcAddr::BaseArea IndirectAreaFromName(const CString& name) {
  if (name == L"DataBlock") return CPlcAddr::DataBlock;
  if (name == L"EmbeddedBlock") return CPlcAddr::EmbeddedBlock;
  return CPlcAddr::Unspec;
}

CPlcAddr::BaseArea RelativeAreaFromName(const CString& name) {
  if (name == L"Auto") return CPlcAddr::Auto;
  if (name == L"Retain") return CPlcAddr::Retain;
  if (name == L"Bit") return CPlcAddr::Bit;
  if (name == L"Code") return CPlcAddr::Code;
  return CPlcAddr::Unspec;
}

}  // namespace

// Typical results are "0x1000" for an absolute address, "0x1000[4]" for a relative one,
// "@Retain@[8]" for an area and "@DataBlock+0x10@[8]" for an indirect one.
CString& CPlcAddr::GetAddrString(CString& text, int mode) const {
  text.Empty();
  const bool areaRelative = IsRelativeToBaseAreaAddress();
  if (m_bIndirect && !areaRelative)
    text.AppendFormat(L"@%s+0x%X@", IndirectAreaName(m_area), static_cast<unsigned>(m_tableOffset));
  else if (areaRelative)
    text.AppendFormat(L"@%s@", RelativeAreaName(m_area));
  if (!areaRelative && !m_bIndirect) text.AppendFormat(L"0x%llX", m_base.A64());
  // Relative and indirect addresses print even a zero offset, because the brackets are what makes
  // SetAddrString choose the relative form: "0x1000[0]" is relative, "0x1000" absolute.
  if (m_bRelative || m_bIndirect || (m_offset.O32() != 0 && m_offset.O32() != -1))
    text.AppendFormat(L"[%d]", m_offset.O32());
  if (m_bDotBit)
    text.AppendFormat(L"%s%d", L".", static_cast<int>(m_bit));
  else if (m_bBitAddress || (mode == 1 && m_bit != 0))
    text.AppendFormat(L"bit%d", static_cast<int>(m_bit));
  return text;
}

void CPlcAddr::GetAddressOffset(const CString& text, CPlcAddrBase& base, CPlcAddrOffset& offset) {
  // These results stand when nothing can be parsed: base 0, and the invalid offset whenever the
  // brackets are absent.
  base = CPlcAddrBase(std::uint64_t{0});
  offset = CPlcAddrOffset::GetInvalidOffset();
  if (text.IsEmpty()) return;
  bool ok = false;
  const std::uint64_t b = ParseCNumber(text, 0, ok);
  if (ok) base = CPlcAddrBase(b);
  const int open = text.Find(L'[');
  if (open >= 0) {
    const int close = text.Find(L']', open + 1);
    if (close > open) {
      // For "0x10[12]" the brackets are at 4 and 7, so two characters from position 5 are read.
      // Brackets without a number give offset 0.
      const std::uint64_t o = ParseCNumber(text.Mid(open + 1, close - open - 1), 0, ok);
      offset = CPlcAddrOffset(ok ? static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(o))) : 0);
    }
  }
}

void CPlcAddr::SetAddrString(const CString& text) {
  Reset();
  // Even an empty text leaves the address marked as allocated, with the other fields at their
  // defaults.
  m_bAlloc = true;
  if (text.IsEmpty()) return;

  CString rest = text;
  bool indirect = false;
  bool areaRelative = false;
  BaseArea area = Unspec;
  int tableOffset = 0;
  if (text[0] == L'@') {
    int second = text.Find(L'@', 1);
    // "@DataBlock+0x10@[8]" splits into the part "DataBlock+0x10" and the rest "[8]". If the
    // second @ is missing, everything after the first is the part and the rest is empty.
    CString part = second >= 0 ? text.Mid(1, second - 1) : text.Mid(1);
    rest = second >= 0 ? text.Mid(second + 1) : CString();
    // The plus sign alone separates indirect from area-relative text; searching from position 1
    // requires at least one character of name before it.
    const int plus = part.Find(L'+', 1);
    if (plus > 0) {
      indirect = true;
      area = IndirectAreaFromName(part.Left(plus));
      bool ok = false;
      tableOffset = static_cast<int>(static_cast<std::uint32_t>(ParseCNumber(part.Mid(plus + 1), 0, ok, true)));
    } else {
      areaRelative = true;
      area = RelativeAreaFromName(part);
    }
  }

  bool dotForm = false;
  bool bitForm = false;
  std::uint8_t bit = 0;
  CString addrPart = rest;
  int sep = rest.Find(L'.');
  int sepLen = 1;
  if (sep >= 0) {
    dotForm = true;
  } else {
    sep = rest.Find(L"bit");
    sepLen = 3;
    bitForm = sep >= 0;
  }
  if (sep >= 0) {
    // The bit suffix must be cut off before the base is parsed, because "b" is a hexadecimal
    // digit: "0x10bit3" would otherwise read as 0x10B.
    addrPart = rest.Left(sep);
    bool ok = false;
    const CString bitText = rest.Mid(sep + sepLen);
    // The bit number is decimal.
    std::uint64_t value = 0;
    for (int i = 0; i < bitText.GetLength() && IsAsciiDigit(bitText[i]); ++i) {
      value = value * 10 + static_cast<unsigned>(bitText[i] - L'0');
      ok = true;
      // Stopping above 255 keeps a long run of digits from overflowing value.
      if (value > 0xFF) break;
    }
    bit = ok ? static_cast<std::uint8_t>(value) : 0;
  }

  CPlcAddrBase base;
  CPlcAddrOffset offset;
  GetAddressOffset(addrPart, base, offset);
  const bool hasOffset = addrPart.Find(L'[') >= 0 && addrPart.Find(L']', addrPart.Find(L'[') + 1) >= 0;

  // Each setter below resets the whole address, which is why all parts were first collected in
  // local variables. In the indirect and area forms a text without brackets passes on the invalid
  // offset.
  if (indirect) {
    if (bitForm)
      SetIndirectAccessAddress(area, tableOffset, offset.O32(), bit);
    else
      SetIndirectAccessAddress(area, tableOffset, offset.O32());
  } else if (areaRelative) {
    SetRelativeToBaseAreaAddress(area, base, offset.O32(), bit);
  } else if (hasOffset) {
    SetRelativeAddress(base, offset, bit, bitForm, dotForm);
  } else {
    SetAbsoluteAddress(base, bit, bitForm, dotForm);
  }
}
