#pragma once
// Code-generation addresses. Every project object carries one; the host's
// code generator fills them when it allocates data and code, the library only
// creates, copies, compares and prints them.

#include <cstdint>

#include "platform/CString.h"

class CPlcAddrOffset;

// A 64-bit target address. All bits set is the invalid address, 0 the zero address.
class CPlcAddrBase {
 public:
  static const std::uint64_t invalidAddress_;

  CPlcAddrBase() : a_(invalidAddress_) {}
  CPlcAddrBase(std::uint32_t value) : a_(value) {}
  CPlcAddrBase(std::uint64_t value) : a_(value) {}
  CPlcAddrBase(int value) : a_(static_cast<std::uint32_t>(value)) {}

  static CPlcAddrBase GetInvalidAddress() { return CPlcAddrBase(); }
  static CPlcAddrBase GetZeroAddress() { return CPlcAddrBase(std::uint64_t{0}); }

  bool operator==(const CPlcAddrBase& o) const { return a_ == o.a_; }
  bool operator!=(const CPlcAddrBase& o) const { return a_ != o.a_; }
  bool operator<(const CPlcAddrBase& o) const { return a_ < o.a_; }
  bool operator<=(const CPlcAddrBase& o) const { return a_ <= o.a_; }
  bool operator>(const CPlcAddrBase& o) const { return a_ > o.a_; }
  bool operator>=(const CPlcAddrBase& o) const { return a_ >= o.a_; }

  // Offsets are sign-extended to 64 bits.
  CPlcAddrBase operator+(const CPlcAddrOffset& o) const;
  CPlcAddrBase operator-(const CPlcAddrOffset& o) const;
  CPlcAddrBase& operator+=(const CPlcAddrOffset& o);
  CPlcAddrBase& operator++() {
    ++a_;
    return *this;
  }
  CPlcAddrBase operator++(int) {
    CPlcAddrBase old(*this);
    ++a_;
    return old;
  }
  // Difference of the low 32-bit parts.
  CPlcAddrOffset operator-(const CPlcAddrBase& o) const;

  // The next multiple of n (the address itself when it already is one; n 0 leaves it).
  CPlcAddrBase AlignTo(std::uint32_t n) const;
  bool IsAligned(std::uint32_t n) const { return n == 0 || a_ % n == 0; }
  bool Is64Bits() const { return (a_ >> 32) != 0; }
  std::uint64_t A64() const { return a_; }
  std::uint32_t A32() const { return static_cast<std::uint32_t>(a_); }
  bool IsInvalidAddress() const { return a_ == invalidAddress_; }
  bool IsZeroAddress() const { return a_ == 0; }
  CPlcAddrBase BytesToWords() const { return CPlcAddrBase(a_ >> 1); }

 private:
  std::uint64_t a_;
};

// A signed 32-bit offset. 0x7FFFFFFF is the invalid offset.
class CPlcAddrOffset {
 public:
  static const std::int32_t invalidOffset_;

  CPlcAddrOffset() : o_(0) {}
  CPlcAddrOffset(int value) : o_(value) {}

  static CPlcAddrOffset GetInvalidOffset() { return CPlcAddrOffset(invalidOffset_); }
  static CPlcAddrOffset GetZeroOffset() { return CPlcAddrOffset(0); }

  bool operator==(const CPlcAddrOffset& o) const { return o_ == o.o_; }
  bool operator!=(const CPlcAddrOffset& o) const { return o_ != o.o_; }
  bool operator<(const CPlcAddrOffset& o) const { return o_ < o.o_; }
  bool operator<=(const CPlcAddrOffset& o) const { return o_ <= o.o_; }
  bool operator>(const CPlcAddrOffset& o) const { return o_ > o.o_; }
  bool operator>=(const CPlcAddrOffset& o) const { return o_ >= o.o_; }
  // Arithmetic wraps in 32 bits as the target does.
  CPlcAddrOffset operator+(const CPlcAddrOffset& o) const { return Wrap(static_cast<std::int64_t>(o_) + o.o_); }
  CPlcAddrOffset operator-(const CPlcAddrOffset& o) const { return Wrap(static_cast<std::int64_t>(o_) - o.o_); }
  CPlcAddrOffset& operator+=(const CPlcAddrOffset& o) { return *this = *this + o; }
  CPlcAddrOffset& operator-=(const CPlcAddrOffset& o) { return *this = *this - o; }

  bool IsZeroOffset() const { return o_ == 0; }
  bool IsInvalidOffset() const { return o_ == invalidOffset_; }
  std::int32_t O32() const { return o_; }
  CPlcAddrOffset BytesToWords() const { return CPlcAddrOffset(static_cast<int>(static_cast<std::uint32_t>(o_) >> 1)); }
  CPlcAddrOffset WordsToBytes() const { return Wrap(static_cast<std::int64_t>(o_) * 2); }

 private:
  static CPlcAddrOffset Wrap(std::int64_t v) {
    return CPlcAddrOffset(static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v))));
  }
  std::int32_t o_;
};

// How an address must be patched when code is placed. The host derives the
// concrete records; an address owns at most one.
class CRelocationRecord {
 public:
  CRelocationRecord() : m_offset(0) {}
  CRelocationRecord(const CRelocationRecord&) = default;
  CRelocationRecord& operator=(const CRelocationRecord&) = default;

  virtual CRelocationRecord* CreateCopy() const = 0;
  virtual CString GetText() const = 0;
  // Host operations the library never calls: the kind of the record and the
  // patch of placed code at the given base.
  virtual int GetRelocationKind() const = 0;
  virtual bool Apply(unsigned char* code, std::uint32_t codeSize, const CPlcAddrBase& placedAt) const = 0;
  virtual ~CRelocationRecord() = default;
  // The offset grows by bytes; bits are ignored.
  virtual void AddOffset(int bytes, int bits);
  virtual void SetDataSize(int size) { m_dataSize = size; }

  const CPlcAddrOffset& GetOffset() const { return m_offset; }
  std::int32_t GetDataSize() const { return m_dataSize; }
  CString ToString() const { return GetText(); }

 protected:
  CPlcAddrOffset m_offset;
  std::int32_t m_dataSize = 0;
};

// The address of an object: absolute, relative, relative to a memory area, in
// a register, on the stack, or an indirect access through an area's table.
class CPlcAddr {
 public:
  enum BaseArea : int { Unspec = 0, Auto = 1, Retain = 2, Bit = 3, Code = 4, DataBlock = 5, EmbeddedBlock = 6 };

  CPlcAddr();
  CPlcAddr(const CPlcAddr& other);
  CPlcAddr& operator=(const CPlcAddr& other);
  ~CPlcAddr();

  // Makes this address equal to the other, with its own copy of the other's
  // relocation record.
  void Copy(const CPlcAddr& other);
  // Back to the reset state (deletes an owned relocation record).
  void Reset();

  // Setters; each marks the address as allocated.
  void SetAbsoluteAddress(const CPlcAddrBase& base, std::uint8_t bit = 0, bool bitAddress = false, bool dotBit = false);
  void SetRelativeAddress(const CPlcAddrBase& base, const CPlcAddrOffset& offset, std::uint8_t bit, bool bitAddress,
                          bool dotBit);
  void SetRelativeAddress(const CPlcAddrBase& base, int offset, std::uint8_t bit = 0);
  void SetRelativeToBaseAreaAddress(BaseArea area, const CPlcAddrBase& base, int offset, std::uint8_t bit = 0);
  void SetRegisterAddress(unsigned int registerNumber, int offset, std::uint8_t bit = 0);
  void SetStackAddress(int base, int offset, std::uint8_t bit = 0);
  void UpdateStackAddressOffset(int delta);
  void SetIndirectAccessAddress(BaseArea area, int tableOffset, int recordOffset);
  void SetIndirectAccessAddress(BaseArea area, int tableOffset, int recordOffset, std::uint8_t bit);
  void SetAddress(const CPlcAddrBase& base) {
    m_base = base;
    m_bAlloc = true;
  }
  void SetBase(CPlcAddrBase base) { m_base = base; }
  void SetOffset(int offset) { m_offset = offset; }
  void SetAlloc(bool alloc) { m_bAlloc = alloc; }

  // Takes the record (or a copy of it when copy is true); a different current record is deleted.
  void SetRelocationRecord(CRelocationRecord* record, bool copy);
  void RemoveRelocationRecord();
  CRelocationRecord* GetRelocationRecord() const { return m_pRelocation; }
  bool ContainsRelocationRecord() const { return m_pRelocation != nullptr; }

  bool IsAlloc() const { return m_bAlloc; }
  bool IsAbsoluteAddress() const { return !m_bRegister && !m_bRelative && !m_bFlag10 && !m_bIndirect; }
  bool IsRegisterAddress() const { return m_bRegister; }
  bool IsRelativeAddress() const { return m_bRelative; }
  bool IsStackAddress() const { return m_bStack; }
  bool IsRelativeToBaseAreaAddress() const { return m_bRelative && m_area != Unspec; }
  bool IsIndirectAccessAddress() const { return m_bIndirect; }
  bool IsBitAddress() const { return m_bBitAddress; }
  bool IsDotBit() const { return m_bDotBit; }
  static int GetAddressByteSize() { return 8; }

  const CPlcAddrBase& GetBase() const { return m_base; }
  const CPlcAddrBase& GetBaseAddress() const { return m_base; }
  const CPlcAddrBase& GetAbsoluteAddress() const { return m_base; }
  unsigned int GetRegisterNumber() const { return m_base.A32(); }
  std::int32_t GetOffset() const { return m_offset.O32(); }
  std::int32_t GetIndirectAccessRecordOffset() const { return m_offset.O32(); }
  std::int32_t GetIndirectAccessTableOffset() const { return m_tableOffset; }
  std::uint8_t GetBitOffset() const { return m_bit; }
  BaseArea GetBaseArea() const { return m_area; }
  BaseArea GetIndirectAccessBaseArea() const { return m_area; }

  // Absolute: the base grows by delta; otherwise the offset. The relocation
  // record follows.
  void AddOffset(int delta);
  // Bits carry into bytes (truncating division).
  void AddOffset(int bytes, int bits);

  // Compares every field, the relocation record by its pointer.
  bool operator==(const CPlcAddr& other) const;
  bool operator!=(const CPlcAddr& other) const { return !(*this == other); }

  // Text form as listings and host files show it, e.g. 0x1000[16].3, @Auto@[32],
  // @DataBlock+0x10@[4]bit2. Mode 1 prints a non-zero bit of a byte address too.
  CString& GetAddrString(CString& text, int mode = 0) const;
  void SetAddrString(const CString& text);
  // The number at the start of the text and the number in "[...]" (C conventions).
  static void GetAddressOffset(const CString& text, CPlcAddrBase& base, CPlcAddrOffset& offset);

 private:
  CPlcAddrOffset m_offset;
  std::uint8_t m_bit;
  bool m_bAlloc;
  bool m_bDotBit;
  bool m_bRegister;
  bool m_bRelative;
  bool m_bStack;
  bool m_bFlag10;  // set by the host only; part of the absolute-address test
  std::uint8_t m_byte11;  // set by the host only; 0xFF when reset
  CPlcAddrBase m_base;
  BaseArea m_area;
  bool m_bIndirect;
  bool m_bBitAddress;
  std::int32_t m_tableOffset;
  CRelocationRecord* m_pRelocation;
};
