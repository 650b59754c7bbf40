/*
 * Checks how a binary blob holds its code, section layout, variables, relocations and function
 * offsets, and how its load addresses change state. Most tests start from the same small blob
 * built by MakeBlob, whose addresses are all unplaced. They then set, clear or copy it and read
 * the result back through the getters. Clearing returns addresses to the unplaced state but keeps
 * the relocations.
 */
#include <gtest/gtest.h>

#include "build/PlcBinaryBlob.h"

namespace {

// Builds the shared sample. The code array is a local that is gone once this returns, so the blob
// has to hold its own copy of the bytes.
CPlcBinaryBlob MakeBlob() {
  const unsigned char code[6] = {1, 2, 3, 4, 5, 6};
  std::vector<CPlcBinaryVariable> globals;
  globals.emplace_back(L"counter", 4, BINARY_SECTION_INITED, 0);
  globals.emplace_back(L"table", 16, BINARY_SECTION_CONST, 8);
  // back() is the variable "table". Its relocations go in as 2 then 0, out of numeric order, so a
  // test can tell that insertion order is kept.
  globals.back().AddBinaryReloc(2);
  globals.back().AddBinaryReloc(0);
  // Two names that differ only in case, with different offsets, so a lookup that ignored case
  // would return a wrong result.
  std::map<CString, int> functions{{L"Init", 0}, {L"init", 4}};
  // The sections lie back to back: 6 bytes of text put the constants at offset 6, and their 16
  // bytes put the data at 6 + 16 = 22.
  return CPlcBinaryBlob(L"lib", L"id-1", L"ARM", code, 6, globals, functions, 0, 6, 6, 16, 22, 4, 32);
}

TEST(PlcBinaryBlobTest, ConstructionCopiesEverythingWithUnplacedAddresses) {
  const CPlcBinaryBlob blob = MakeBlob();
  EXPECT_EQ(blob.GetName(), L"lib");
  EXPECT_EQ(blob.GetIdentifier(), L"id-1");
  EXPECT_EQ(blob.GetProcessor(), L"ARM");
  ASSERT_EQ(blob.GetCode().size(), 6u);
  EXPECT_EQ(blob.GetCode()[5], 6);
  EXPECT_EQ(blob.GetSectionTextSize(), 6);
  EXPECT_EQ(blob.GetSectionRodataOffset(), 6);
  EXPECT_EQ(blob.GetSectionDataOffset(), 22);
  EXPECT_EQ(blob.GetSectionBssSize(), 32);
  for (const CPlcAddr* a : {&blob.GetCodeAddress(), &blob.GetConstsAddress(), &blob.GetStartVarsAllocAddress(),
                            &blob.GetVarsInitCodeAddress()}) {
    // An unplaced address shows in two ways, the allocation flag and the invalid base, and both
    // must agree.
    EXPECT_FALSE(a->IsAlloc());
    EXPECT_TRUE(a->GetBase().IsInvalidAddress());
  }
  const CPlcBinaryVariable& table = blob.GetGlobalVars()[1];
  EXPECT_TRUE(table.IsConst());
  EXPECT_FALSE(table.IsInitedVar());
  EXPECT_TRUE(blob.GetGlobalVars()[0].IsInitedVar());
  EXPECT_TRUE(table.GetAddress().IsInvalidAddress());
  ASSERT_EQ(table.GetBinaryRelocs().size(), 2u);
  EXPECT_EQ(table.GetBinaryRelocs()[0].GetOffset(), 2);
  EXPECT_EQ(table.GetBinaryRelocs()[1].GetOffset(), 0);
}

// Covers the two section kinds that MakeBlob does not use.
TEST(PlcBinaryBlobTest, SectionTests) {
  const CPlcBinaryVariable notInited(L"a", 1, BINARY_SECTION_NOTINITED, 0);
  const CPlcBinaryVariable codeRef(L"b", 1, BINARY_SECTION_CODEREF, 0);
  EXPECT_TRUE(notInited.IsNotInitedVar());
  EXPECT_FALSE(notInited.IsCodeRef());
  EXPECT_TRUE(codeRef.IsCodeRef());
  EXPECT_FALSE(codeRef.IsConst());
}

// The first start address wins: 0x200 is ignored after 0x100. Only clearing opens the slot again,
// so 0x300 is accepted afterwards; a caller that places a blob anew must clear it first.
TEST(PlcBinaryBlobTest, StartVarsAddressIsSetOnlyOnceUntilCleared) {
  CPlcBinaryBlob blob = MakeBlob();
  blob.SetStartVarsAllocAddress(CPlcAddrBase(0x100u));
  blob.SetStartVarsAllocAddress(CPlcAddrBase(0x200u));
  EXPECT_TRUE(blob.GetStartVarsAllocAddress().IsAlloc());
  EXPECT_EQ(blob.GetStartVarsAllocAddress().GetBase(), CPlcAddrBase(0x100u));
  // The other three are overwritten every time.
  blob.SetCodeAddress(CPlcAddrBase(0x10u));
  blob.SetCodeAddress(CPlcAddrBase(0x20u));
  EXPECT_EQ(blob.GetCodeAddress().GetBase(), CPlcAddrBase(0x20u));

  blob.ClearAddresses();
  blob.SetStartVarsAllocAddress(CPlcAddrBase(0x300u));
  EXPECT_EQ(blob.GetStartVarsAllocAddress().GetBase(), CPlcAddrBase(0x300u));
}

TEST(PlcBinaryBlobTest, ClearAddressesInvalidatesEverything) {
  CPlcBinaryBlob blob = MakeBlob();
  blob.SetCodeAddress(CPlcAddrBase(0x10u));
  blob.SetConstsAddress(CPlcAddrBase(0x20u));
  blob.SetStartVarsAllocAddress(CPlcAddrBase(0x30u));
  blob.SetVarsInitCodeAddress(CPlcAddrBase(0x40u));
  // The variables start out invalid, so they need real addresses here or the check after clearing
  // would pass without proving anything.
  for (CPlcBinaryVariable& v : blob.AccessGlobalVars()) v.SetAddress(CPlcAddrBase(0x1234u));

  blob.ClearAddresses();
  for (const CPlcAddr* a : {&blob.GetCodeAddress(), &blob.GetConstsAddress(), &blob.GetStartVarsAllocAddress(),
                            &blob.GetVarsInitCodeAddress()}) {
    EXPECT_FALSE(a->IsAlloc());
    EXPECT_TRUE(a->GetBase().IsInvalidAddress());
  }
  for (const CPlcBinaryVariable& v : blob.GetGlobalVars()) EXPECT_TRUE(v.GetAddress().IsInvalidAddress());
  // Relocations stay.
  EXPECT_EQ(blob.GetGlobalVars()[1].GetBinaryRelocs().size(), 2u);
}

// An unknown name gives -1, since 0 is a valid offset, the one "Init" has. Callers must compare
// with -1 and not test for zero.
TEST(PlcBinaryBlobTest, FunctionNamesAreCaseSensitive) {
  const CPlcBinaryBlob blob = MakeBlob();
  EXPECT_TRUE(blob.HasFunction(L"Init"));
  EXPECT_TRUE(blob.HasFunction(L"init"));
  EXPECT_FALSE(blob.HasFunction(L"INIT"));
  EXPECT_EQ(blob.GetFunctionOffset(L"Init"), 0);
  EXPECT_EQ(blob.GetFunctionOffset(L"init"), 4);
  EXPECT_EQ(blob.GetFunctionOffset(L"INIT"), -1);
}

TEST(PlcBinaryBlobTest, CopiesAreIndependent) {
  CPlcBinaryBlob blob = MakeBlob();
  blob.SetCodeAddress(CPlcAddrBase(0x10u));
  // Both changes below go to the copy only. The original must keep its placed code address, and
  // its first variable, which MakeBlob leaves without relocations, must still have none.
  CPlcBinaryBlob copy(blob);
  copy.ClearAddresses();
  copy.AccessGlobalVars()[0].AddBinaryReloc(9);
  EXPECT_TRUE(blob.GetCodeAddress().IsAlloc());
  EXPECT_TRUE(blob.GetGlobalVars()[0].GetBinaryRelocs().empty());
  EXPECT_EQ(copy.GetGlobalVars()[0].GetBinaryRelocs().size(), 1u);
}

}  // namespace
