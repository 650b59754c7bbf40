/*
 * Tests addresses made of a base, an offset and a bit number, together with the text form they are
 * written to and read from. The setters switch one object between absolute, relative, base area,
 * indirect, stack and register addressing, and the current mode decides what an added offset
 * changes. An address can also own a relocation record, whose copying and deletion are followed
 * through a counter of live records. The base and offset value types are checked on their own as
 * well.
 */
#include <gtest/gtest.h>

#include "core/PlcAddr.h"

namespace {

// A host relocation record that counts its live copies.
class TestRecord : public CRelocationRecord {
 public:
  TestRecord() { ++live; }
  TestRecord(const TestRecord& o) : CRelocationRecord(o) { ++live; }
  ~TestRecord() override { --live; }
  // Returns a new heap object that belongs to the caller.
  CRelocationRecord* CreateCopy() const override { return new TestRecord(*this); }
  CString GetText() const override {
    CString t;
    t.Format(L"rel%d/%d", m_offset.O32(), m_dataSize);
    return t;
  }
  int GetRelocationKind() const override { return 1; }
  bool Apply(unsigned char*, std::uint32_t, const CPlcAddrBase&) const override { return false; }
  // Shared by all instances, so a test that counts records sets it to zero first.
  static inline int live = 0;
};

CString Text(const CPlcAddr& addr, int mode = 0) {
  CString text;
  return addr.GetAddrString(text, mode);
}

}  // namespace

TEST(PlcAddr, NewAddressIsUnallocatedAndInvalid) {
  CPlcAddr addr;
  EXPECT_FALSE(addr.IsAlloc());
  EXPECT_TRUE(addr.GetBase().IsInvalidAddress());
  // Absolute is the mode a new address starts in, so this alone does not show that one was
  // assigned.
  EXPECT_TRUE(addr.IsAbsoluteAddress());
  EXPECT_EQ(Text(addr), L"0xFFFFFFFFFFFFFFFF");
  EXPECT_EQ(CPlcAddr::GetAddressByteSize(), 8);
}

TEST(PlcAddr, TextForms) {
  // One object goes through all the modes below, so each setter must also clear what the previous
  // mode left behind.
  CPlcAddr addr;
  addr.SetAbsoluteAddress(CPlcAddrBase(0x1000u));
  EXPECT_TRUE(addr.IsAlloc());
  EXPECT_EQ(Text(addr), L"0x1000");
  addr.SetRelativeAddress(CPlcAddrBase(0x1000u), 16);
  EXPECT_EQ(Text(addr), L"0x1000[16]");
  // The last argument selects the dotted form ".3"; without it a bit is written as "bit3".
  addr.SetRelativeAddress(CPlcAddrBase(0x1000u), CPlcAddrOffset(16), 3, false, true);
  EXPECT_EQ(Text(addr), L"0x1000[16].3");
  addr.SetRelativeToBaseAreaAddress(CPlcAddr::Auto, CPlcAddrBase(0u), 32);
  EXPECT_TRUE(addr.IsRelativeToBaseAreaAddress());
  EXPECT_EQ(Text(addr), L"@Auto@[32]");
  addr.SetIndirectAccessAddress(CPlcAddr::DataBlock, 0x10, 4, 2);
  EXPECT_EQ(Text(addr), L"@DataBlock+0x10@[4]bit2");
  EXPECT_FALSE(addr.IsAbsoluteAddress());

  addr.SetAbsoluteAddress(CPlcAddrBase(0x20u), 5);
  EXPECT_EQ(Text(addr), L"0x20");
  EXPECT_EQ(Text(addr, 1), L"0x20bit5");  // mode 1 shows a byte address's bit
  addr.SetOffset(-1);
  EXPECT_EQ(Text(addr), L"0x20");  // -1 and 0 offsets are not printed
  addr.SetOffset(8);
  EXPECT_EQ(Text(addr), L"0x20[8]");
}

TEST(PlcAddr, TextRoundTrips) {
  for (const wchar_t* text : {L"@Auto@[32]", L"0x20[4].1", L"0x1000", L"0x1000[16]", L"@DataBlock+0x10@[4]bit2",
                              L"@EmbeddedBlock+0x8@[0]", L"0x4bit3"}) {
    CPlcAddr addr;
    addr.SetAddrString(text);
    EXPECT_TRUE(addr.IsAlloc());
    EXPECT_EQ(Text(addr), text);
  }
  CPlcAddr rel;
  rel.SetAddrString(L"0x20[4].1");
  EXPECT_TRUE(rel.IsRelativeAddress());
  EXPECT_TRUE(rel.IsDotBit());
  EXPECT_EQ(rel.GetOffset(), 4);
  EXPECT_EQ(rel.GetBitOffset(), 1);

  CPlcAddr ind;
  ind.SetAddrString(L"@DataBlock+0x10@[4]bit2");
  EXPECT_TRUE(ind.IsIndirectAccessAddress());
  EXPECT_EQ(ind.GetIndirectAccessBaseArea(), CPlcAddr::DataBlock);
  EXPECT_EQ(ind.GetIndirectAccessTableOffset(), 0x10);
  EXPECT_EQ(ind.GetIndirectAccessRecordOffset(), 4);
  EXPECT_TRUE(ind.IsBitAddress());

  CPlcAddr area;
  area.SetAddrString(L"@Retain@[2].7");
  EXPECT_EQ(area.GetBaseArea(), CPlcAddr::Retain);
  EXPECT_EQ(area.GetBitOffset(), 7);
  EXPECT_TRUE(area.GetBase().IsZeroAddress());

  CPlcAddr empty;
  empty.SetAddrString(L"");
  // Empty text still marks the address as allocated, while its base is invalid. IsAlloc() alone
  // therefore does not tell that there is a usable base.
  EXPECT_TRUE(empty.IsAlloc());
  EXPECT_TRUE(empty.GetBase().IsInvalidAddress());
}

TEST(PlcAddr, GetAddressOffsetUsesCNumbers) {
  // Both results are reused for all the calls, so each call must overwrite them. A missing offset
  // comes back as invalid, but a missing base comes back as zero.
  CPlcAddrBase base;
  CPlcAddrOffset offset;
  CPlcAddr::GetAddressOffset(L"0x10[010]", base, offset);
  EXPECT_EQ(base.A64(), 0x10u);
  EXPECT_EQ(offset.O32(), 8);  // leading 0: octal
  CPlcAddr::GetAddressOffset(L"42", base, offset);
  EXPECT_EQ(base.A64(), 42u);
  EXPECT_TRUE(offset.IsInvalidOffset());
  CPlcAddr::GetAddressOffset(L"[-4]", base, offset);
  EXPECT_TRUE(base.IsZeroAddress());
  EXPECT_EQ(offset.O32(), -4);
  CPlcAddr::GetAddressOffset(L"", base, offset);
  EXPECT_TRUE(base.IsZeroAddress());
  EXPECT_TRUE(offset.IsInvalidOffset());
}

TEST(PlcAddr, OffsetArithmetic) {
  CPlcAddr abs;
  abs.SetAbsoluteAddress(CPlcAddrBase(0x100u), 6);
  // Bit 6 plus 11 is 17, which is two whole bytes and bit 1. An absolute address carries the bytes
  // into its base, 0x100 to 0x102.
  abs.AddOffset(0, 11);
  EXPECT_EQ(abs.GetBitOffset(), 1);
  EXPECT_EQ(abs.GetBase().A64(), 0x102u);
  abs.AddOffset(-2);
  EXPECT_EQ(abs.GetBase().A64(), 0x100u);

  CPlcAddr rel;
  rel.SetRelativeAddress(CPlcAddrBase(0x100u), 10, 6);
  // The same carry of two bytes goes into the offset here, 10 to 12, and the base stays.
  rel.AddOffset(0, 11);
  EXPECT_EQ(rel.GetBitOffset(), 1);
  EXPECT_EQ(rel.GetOffset(), 12);
  EXPECT_EQ(rel.GetBase().A64(), 0x100u);

  CPlcAddr stack;
  stack.SetStackAddress(7, 4);
  EXPECT_TRUE(stack.IsStackAddress());
  EXPECT_TRUE(stack.IsRelativeAddress());
  stack.UpdateStackAddressOffset(6);
  EXPECT_EQ(stack.GetOffset(), 10);
  // A call for any other mode is ignored, so the offset keeps its 12.
  rel.UpdateStackAddressOffset(6);  // not a stack address
  EXPECT_EQ(rel.GetOffset(), 12);

  CPlcAddr reg;
  reg.SetRegisterAddress(3, 0, 5);
  EXPECT_TRUE(reg.IsRegisterAddress());
  EXPECT_EQ(reg.GetRegisterNumber(), 3u);
  EXPECT_EQ(reg.GetBitOffset(), 0);  // the bit is not stored
}

TEST(PlcAddr, BaseAndOffsetValues) {
  // Alignment rounds up, and the next line shows that an aligned address stays as it is.
  EXPECT_EQ(CPlcAddrBase(0x1001u).AlignTo(8).A64(), 0x1008u);
  EXPECT_EQ(CPlcAddrBase(0x1008u).AlignTo(8).A64(), 0x1008u);
  EXPECT_TRUE(CPlcAddrBase(0x1008u).IsAligned(8));
  EXPECT_TRUE(CPlcAddrBase().IsInvalidAddress());
  EXPECT_FALSE(CPlcAddrBase(std::uint64_t{0xFFFFFFFFFFFFFFFEull}).IsInvalidAddress());
  // The default base is the invalid address with all bits set, so it does not fit in 32 bits.
  EXPECT_TRUE(CPlcAddrBase().Is64Bits());
  EXPECT_TRUE(CPlcAddrBase(std::uint64_t{0x100000000ull}).Is64Bits());
  EXPECT_FALSE(CPlcAddrBase(0xFFFFFFFFu).Is64Bits());
  EXPECT_EQ((CPlcAddrBase(0x100u) + CPlcAddrOffset(-0x10)).A64(), 0xF0u);
  EXPECT_EQ((CPlcAddrBase(0x100u) - CPlcAddrOffset(0x10)).A64(), 0xF0u);
  EXPECT_EQ((CPlcAddrBase(0x110u) - CPlcAddrBase(0x100u)).O32(), 0x10);
  CPlcAddrBase b(1u);
  // The postfix form returns the old 1 and leaves 2, which the prefix form below raises to 3.
  EXPECT_EQ((b++).A64(), 1u);
  EXPECT_EQ((++b).A64(), 3u);
  EXPECT_EQ(CPlcAddrBase(9u).BytesToWords().A64(), 4u);
  // The bits of -2 are 0xFFFFFFFE, and shifting in a zero from the left gives 0x7FFFFFFF; an
  // arithmetic shift would give -1.
  EXPECT_EQ(CPlcAddrOffset(-2).BytesToWords().O32(), 0x7FFFFFFF);  // unsigned shift
  EXPECT_EQ(CPlcAddrOffset(6).WordsToBytes().O32(), 12);
  // A default offset is zero, whereas a default base is invalid.
  EXPECT_TRUE(CPlcAddrOffset().IsZeroOffset());
  EXPECT_TRUE(CPlcAddrOffset::GetInvalidOffset().IsInvalidOffset());
  EXPECT_LT(CPlcAddrOffset(-1), CPlcAddrOffset(0));
  // Bases compare as unsigned, so the invalid address sorts behind the others; offsets above
  // compare as signed.
  EXPECT_LT(CPlcAddrBase(1u), CPlcAddrBase());
}

TEST(PlcAddr, CopiesOwnTheirRelocationRecord) {
  TestRecord::live = 0;
  {
    CPlcAddr addr;
    addr.SetAbsoluteAddress(CPlcAddrBase(0x40u));
    // With false the address takes over the given pointer and deletes it later, so the record must
    // come from new. The count stays at one because nothing is copied.
    addr.SetRelocationRecord(new TestRecord, false);
    EXPECT_EQ(TestRecord::live, 1);
    addr.AddOffset(4);
    // Moving the address also moves the offset kept in its record.
    EXPECT_EQ(addr.GetRelocationRecord()->GetOffset().O32(), 4);
    EXPECT_EQ(addr.GetRelocationRecord()->ToString(), L"rel4/0");

    CPlcAddr copy(addr);
    EXPECT_EQ(TestRecord::live, 2);
    // A shared pointer would be deleted twice, once by each address.
    EXPECT_NE(copy.GetRelocationRecord(), addr.GetRelocationRecord());
    EXPECT_FALSE(copy == addr);  // the record pointers differ
    copy.RemoveRelocationRecord();
    EXPECT_FALSE(copy == addr);
    const auto& self = addr;
    // An assignment that deleted the old record before copying would read freed memory here.
    addr = self;  // assigning to itself changes nothing
    EXPECT_EQ(TestRecord::live, 1);
    EXPECT_TRUE(addr.ContainsRelocationRecord());

    CPlcAddr plain;
    plain.SetAbsoluteAddress(CPlcAddrBase(0x40u));
    CPlcAddr plainCopy;
    plainCopy.Copy(plain);
    EXPECT_TRUE(plainCopy == plain);
    addr.Copy(plain);  // the other has none: the record goes
    EXPECT_EQ(TestRecord::live, 0);

    TestRecord stack;
    // A record on the stack may only be passed with true; the address would otherwise delete an
    // object it did not allocate. Two are alive: the original and the copy.
    addr.SetRelocationRecord(&stack, true);  // a copy of it
    EXPECT_EQ(TestRecord::live, 2);
    // Handing back the pointer it already owns must not delete it first, or the address would keep
    // a dangling one.
    addr.SetRelocationRecord(addr.GetRelocationRecord(), false);  // the same record again
    EXPECT_EQ(TestRecord::live, 2);
    addr.SetAbsoluteAddress(CPlcAddrBase(0u));  // a reset deletes it
    // Only the record on the stack remains.
    EXPECT_EQ(TestRecord::live, 1);
  }
  // The scope has ended, so the destructors of the addresses and of the stack record have run; any
  // other count means a leak or a double delete.
  EXPECT_EQ(TestRecord::live, 0);
}
