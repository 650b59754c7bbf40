// The code listing model: records by source line and sharp number, machine
// instructions by address, relocation for the debugger and the queries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListingTestSupport.h"
#include "build/FastCodeGenerationListing.h"
#include "core/PlcIdent.h"
#include "platform/ProgramError.h"

namespace {

using listing_test::GraphicInstr;
using listing_test::Instr;

std::wstring W(const CString& text) { return text.str(); }

// Supplies the address at which the code is supposed to lie in the running controller, so a test
// can choose the relocation target. A base of 0 counts as unknown and leaves addresses
// unrelocated.
class FixedRuntime : public CRuntimeAddresses {
 public:
  explicit FixedRuntime(std::uint64_t base) : base_(base) {}
  CPlcAddrBase GetRuntimeCodeAddress() const override { return CPlcAddrBase(base_); }

 private:
  std::uint64_t base_;
};

// Adds a machine instruction with two bytes to the current record.
void AddAsm(CPouInstructionData* pou, std::uint64_t address, const wchar_t* text, const wchar_t* comment = L"") {
  // The selection needs a current record and returns null without one, so the caller must have
  // added an instruction before.
  CAsmInstructionData* data = pou->SelectAsmInstructionData(CPlcAddrBase(address));
  // A fatal assertion in a helper leaves just the helper; the calling test goes on and reports its
  // own failures.
  ASSERT_NE(data, nullptr);
  data->AddByte(0x05);
  data->AddByte(0xFF);
  // The data is passed explicitly, so text and comment go to the instruction just selected
  // whatever the last one of the record is.
  pou->SetAsmInstruction(text, data);
  pou->SetComment(comment, data);
}

TEST(FastCodeGenerationListing, RecordsAnILInstructionWithItsPositionOnOneLine) {
  CFastCodeGenerationListing listing;
  listing.BeginPouInstructionData(L"Main");
  listing.PushSourceLine(4);
  // The operand contains a line feed and a carriage return. They are stored as $n and $r, which
  // keeps every record on one line in the printed and the saved listing.
  const auto multiLine = Instr(L"LD", {L"'a\nb\rc'"}, 7, 8, 12);
  listing.AddInstruction(multiLine.get());
  const auto graphic = GraphicInstr(L"ST", 3, L"3$Box1");
  listing.AddInstruction(graphic.get());
  const CPouInstructionData* pou = listing.GetCurrentPouInstructionData();
  ASSERT_NE(pou, nullptr);

  const auto& records = pou->GetSourceLines().at(4);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(W(records[0]->GetInstruction()), L"LD 'a$nb$rc'");
  EXPECT_EQ(records[0]->GetSharp(), 7u);
  EXPECT_EQ(static_cast<int>(records[0]->GetNextLine1()), 8);
  EXPECT_EQ(static_cast<int>(records[0]->GetNextLine2()), 12);
  // The value 2 means that nobody has stated yet whether a breakpoint is allowed;
  // SetCanBreak(true) turns it into 0.
  EXPECT_EQ(records[0]->GetCanBreak(), 2);
  EXPECT_TRUE(records[0]->GetGraphicSrcRef().IsEmpty());
  EXPECT_EQ(W(records[1]->GetGraphicSrcRef()), L"3$Box1");
  EXPECT_EQ(records[1]->GetSharp(), 3u);
  // The maximum covers all records: the last one added has number 3, but the first had 7.
  EXPECT_EQ(listing.GetMaxSharp(L"Main"), 7u);
  EXPECT_EQ(listing.GetNumberOfILInstructions(L"Main"), 2u);
}

TEST(FastCodeGenerationListing, SharpNumberOfAnInstructionWithoutLinePragmaIsItsTextLine) {
  CFastCodeGenerationListing listing;
  listing.BeginPouInstructionData(L"Main");
  listing.PushSourceLine(0);
  auto instr = Instr(L"LD", {L"a"}, 0);
  instr->AccessSourceRef().m_nLine = 5;
  listing.AddInstruction(instr.get());
  EXPECT_EQ(listing.GetCurrentPouInstructionData()->GetCurrentILInstructionData()->GetSharp(), 5u);
}

TEST(FastCodeGenerationListing, NothingIsRecordedWithoutAUnitOrSourceLine) {
  CFastCodeGenerationListing listing;
  const auto instr = Instr(L"LD", {L"a"}, 1);
  listing.AddInstruction(instr.get());  // no unit
  listing.BeginPouInstructionData(L"Main");
  listing.AddInstruction(instr.get());  // no line yet
  listing.PushSourceLine(2);
  listing.PushSourceLine(-1);
  listing.AddInstruction(instr.get());  // the line was left
  CPouInstructionData* pou = listing.GetCurrentPouInstructionData();
  // There is no current record here, so the calls on machine instructions must do nothing, and the
  // selection returns null instead of creating an instruction without an owner.
  pou->AddEmptyAsmInstructionData();
  pou->SetComment(L"nowhere");
  EXPECT_EQ(pou->SelectAsmInstructionData(CPlcAddrBase(0x10)), nullptr);
  EXPECT_TRUE(pou->GetRecords().empty());
  EXPECT_EQ(listing.GetNumberOfILInstructions(L"Main"), 0u);
  listing.EndPouInstructionData();
  // Ending the unit clears the current pointer, so later additions cannot slip into a finished
  // unit.
  EXPECT_EQ(listing.GetCurrentPouInstructionData(), nullptr);
}

TEST(FastCodeGenerationListing, RepeatedSharpNumberFindsTheLaterRecordAndSetSharpKeepsTheFirst) {
  CFastCodeGenerationListing listing;
  listing.BeginPouInstructionData(L"Main");
  listing.PushSourceLine(1);
  const auto first = Instr(L"LD", {L"a"}, 5);
  const auto second = Instr(L"ST", {L"b"}, 5);
  listing.AddInstruction(first.get());
  listing.AddInstruction(second.get());
  // Number 5 now leads to the second record, because AddInstruction overwrites the entry of a
  // repeated number. The first record therefore keeps the state 2.
  listing.SetCanBreak(true, 5);
  const auto& records = listing.GetCurrentPouInstructionData()->GetRecords();
  EXPECT_EQ(records[0]->GetCanBreak(), 2);
  EXPECT_EQ(records[1]->GetCanBreak(), 0);
  // The number of IL instructions counts distinct sharp numbers, which gives 1 for the two records
  // sharing number 5.
  EXPECT_EQ(listing.GetNumberOfILInstructions(L"Main"), 1u);

  CPouInstructionData* pou = listing.GetCurrentPouInstructionData();
  pou->AddEmptyInstrRecord();
  // SetSharp, unlike AddInstruction, keeps an entry that exists. After the second record with
  // number 9, Seek still finds the one whose text is "first nine".
  pou->SetSharp(9);
  pou->SetInstruction(L"first nine");
  pou->AddEmptyInstrRecord();
  pou->SetSharp(9);
  CILInstructionData* found = nullptr;
  ASSERT_TRUE(pou->Seek(9, found));
  EXPECT_EQ(W(found->GetInstruction()), L"first nine");
  EXPECT_EQ(pou->GetMaxSharp(), 9u);

  CILInstructionData* untouched = found;
  // A failed Seek returns false and leaves the output pointer alone, so callers have to test the
  // result and not the pointer.
  EXPECT_FALSE(pou->Seek(4, untouched));
  EXPECT_EQ(untouched, found);
  listing.SetCanBreak(false, 4);  // an unknown number changes nothing
  EXPECT_EQ(records[2]->GetCanBreak(), 2);
}

TEST(FastCodeGenerationListing, SelectAsmInstructionDataAppendsAboveTheLastAddressAndFindsExactMatchesBelow) {
  CFastCodeGenerationListing listing;
  listing.BeginPouInstructionData(L"Main");
  listing.PushSourceLine(0);
  const auto instr = Instr(L"LD", {L"a"}, 1);
  listing.AddInstruction(instr.get());
  CPouInstructionData* pou = listing.GetCurrentPouInstructionData();

  CAsmInstructionData* at10 = pou->SelectAsmInstructionData(CPlcAddrBase(0x10));
  // 0x20 lies above the last address, so a new instruction is appended at once, without a search.
  // This is the normal case for a generator that moves upwards.
  CAsmInstructionData* at20 = pou->SelectAsmInstructionData(CPlcAddrBase(0x20));
  EXPECT_NE(at10, at20);
  // Addresses not above the last one are searched for an exact match, and an existing instruction
  // is returned instead of a duplicate.
  EXPECT_EQ(pou->SelectAsmInstructionData(CPlcAddrBase(0x10)), at10);
  EXPECT_EQ(pou->SelectAsmInstructionData(CPlcAddrBase(0x20)), at20);
  // 0x18 lies between the two addresses but matches neither, so a new instruction is made. It goes
  // to the end, which means that the list keeps the order of creation and is not sorted by
  // address: 0x10, 0x20, 0x18.
  CAsmInstructionData* at18 = pou->SelectAsmInstructionData(CPlcAddrBase(0x18));  // below, not there
  EXPECT_NE(at18, at10);
  EXPECT_NE(at18, at20);

  const auto& asmList = pou->GetCurrentILInstructionData()->GetAsmInstructions();
  ASSERT_EQ(asmList.size(), 3u);
  EXPECT_EQ(asmList[0]->GetAddress().A64(), 0x10u);
  EXPECT_EQ(asmList[1]->GetAddress().A64(), 0x20u);
  EXPECT_EQ(asmList[2]->GetAddress().A64(), 0x18u);
  EXPECT_EQ(pou->GetCurrentAsmInstructionData(), at18);
}

TEST(FastCodeGenerationListing, MachineInstructionOperationsActOnTheLastOneOfTheCurrentRecord) {
  CFastCodeGenerationListing listing;
  listing.BeginPouInstructionData(L"Main");
  listing.PushSourceLine(0);
  CPouInstructionData* pou = listing.GetCurrentPouInstructionData();
  pou->AddEmptyInstrRecord();
  // The new instruction starts with the invalid address and is filled piece by piece through the
  // unit, which passes each call on to the last machine instruction of the current record.
  pou->AddEmptyAsmInstructionData();
  CAsmInstructionData* data = pou->GetCurrentAsmInstructionData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->GetAddress().IsInvalidAddress());
  pou->SetAddress(CPlcAddrBase(0x40));
  pou->AddByte(0x12);
  pou->AddByte(0x34);
  pou->SetAsmInstruction(L"MOV r1, r2");
  pou->SetComment(L"copy");
  EXPECT_EQ(data->GetAddress().A64(), 0x40u);
  EXPECT_EQ(data->GetBinaryCode(), (std::vector<BYTE>{0x12, 0x34}));
  EXPECT_EQ(W(data->GetAsmInstruction()), L"MOV r1, r2");
  EXPECT_EQ(W(data->GetComment()), L"copy");
  // A byte text given directly is returned as it stands. Computed from the bytes 0x12 and 0x34 it
  // would have been "12 34" with a blank.
  pou->AddByteString(L"1234");
  EXPECT_EQ(W(data->ComputeBinaryCodeString()), L"1234");
}

TEST(FastCodeGenerationListing, ByteTextIsComputedOnceAndThenKept) {
  CAsmInstructionData data(CPlcAddrBase(0x1A), {0x05, 0xFF}, L"NOP", L"");
  // The text is made on the first call of ComputeBinaryCodeString and is empty until then.
  EXPECT_TRUE(data.GetByteString().IsEmpty());
  EXPECT_EQ(W(data.ComputeBinaryCodeString()), L"05 FF");
  // Replacing the bytes does not touch a text already computed, so the next line still expects "05
  // FF". Code that changes bytes and needs the new text must renew it, as PatchInstruction does.
  data.ReplaceBinaryCode({0x01});
  EXPECT_EQ(W(data.ComputeBinaryCodeString()), L"05 FF");
  data.ClearBinaryCode();
  EXPECT_TRUE(data.GetBinaryCode().empty());
  EXPECT_EQ(W(CAsmInstructionData().ComputeBinaryCodeString()), L"");
}

class ListingWithRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    listing.AddID(1, 2, 3, CPlcAddrBase(std::uint64_t{0x1000}));
    listing.BeginPouInstructionData(L"Main");
    CPouInstructionData* pou = listing.GetCurrentPouInstructionData();
    // Line 2: two records, a breakpoint allowed on the first.
    listing.PushSourceLine(2);
    instrs.push_back(Instr(L"LD", {L"a"}, 2, 3, -1));
    listing.AddInstruction(instrs.back().get());
    // Without a number the call acts on the current record, here sharp number 2. Number 3 is left
    // unstated on purpose, for the test of the force flag.
    listing.SetCanBreak(true);
    AddAsm(pou, 0x1010, L"LDR r0, a", L"load");
    AddAsm(pou, 0x1014, L"CMP r0, #0");
    instrs.push_back(Instr(L"ST", {L"b"}, 3, 5, 9));
    listing.AddInstruction(instrs.back().get());
    AddAsm(pou, 0x1018, L"STR r0, b");
    // Network 4 of a graphical body: records of two objects.
    listing.PushSourceLine(4);
    instrs.push_back(GraphicInstr(L"LD", 4, L"4$Box1"));
    // Both objects belong to network 4. Setting m_nSrcLine gives them the different sharp numbers
    // 10 and 11, so the lookup by object text can be told apart from the lookup by network.
    instrs.back()->AccessSourceRef().m_nSrcLine = 10;
    listing.AddInstruction(instrs.back().get());
    instrs.push_back(GraphicInstr(L"ST", 4, L"4$Coil 2"));
    instrs.back()->AccessSourceRef().m_nSrcLine = 11;
    listing.AddInstruction(instrs.back().get());
    listing.EndPouInstructionData();
  }

  CFastCodeGenerationListing listing;
  // Owns the instructions, since AddInstruction is given plain pointers.
  std::vector<std::unique_ptr<CPlcInstr>> instrs;
};

TEST_F(ListingWithRecords, SharpNumberOfLineReferencesAndGraphicalDescriptions) {
  struct Case {
    const wchar_t* unit;
    const wchar_t* reference;
    int sharp;
  };
  // The result -2 means that the unit is unknown, and -1 that the unit exists but has no matching
  // record. In a graphical reference the part before the $ is the network and the rest the object;
  // an empty rest accepts the first record.
  const Case cases[] = {
      {L"Other", L"{L:2}", -2},      // unknown unit
      {L"main", L"{L:2}", -2},       // unit names compare exactly
      {L"Main", L"{L:2}", 2},        // first record of the line
      {L"Main", L"{L:3}", -1},       // a line without records
      {L"Main", L"{L:99}", -1},      // beyond the last line
      {L"Main", L"4$", 10},          // empty object text: the network's first record
      {L"Main", L"4$Coil 2", 11},    // the record of that object
      {L"Main", L"4$COIL 2", 11},    // compared as identifiers
      {L"Main", L"4$Box9", -1},      // no such object
      {L"Main", L"Box1", -1},        // no network number
      {L"Main", L"", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(listing.GetSharpNumber(c.unit, c.reference), c.sharp) << W(CString(c.unit)) << " " << W(CString(c.reference));
}

TEST_F(ListingWithRecords, SharpNumberComparesObjectsCaseSensitivelyWhenSwitchedOn) {
  // The switch is static and applies to every identifier in the process. Both results are taken
  // first and the switch is set back before the checks, so that other tests run with the usual
  // setting.
  CPlcIdent::SetCaseSensitivity(true);
  const int upper = listing.GetSharpNumber(L"Main", L"4$COIL 2");
  const int exact = listing.GetSharpNumber(L"Main", L"4$Coil 2");
  CPlcIdent::SetCaseSensitivity(false);
  EXPECT_EQ(upper, -1);
  EXPECT_EQ(exact, 11);
}

TEST_F(ListingWithRecords, NextLinesComeFromTheLastRecordOfTheLine) {
  using Lines = std::pair<plc::NextSTLine, plc::NextSTLine>;
  EXPECT_EQ(listing.GetNextLines(L"Main", L"{L:2}"), (Lines{5, 9}));
  EXPECT_EQ(listing.GetNextLines(L"Main", L"{L:3}"), (Lines{-1, -1}));
  EXPECT_EQ(listing.GetNextLines(L"Other", L"{L:2}"), (Lines{-1, -1}));
  EXPECT_EQ(listing.GetNextLines(L"Main", L"4$"), (Lines{-1, -1}));
}

TEST_F(ListingWithRecords, AsmBlockOfASeekedRecordIsRelocatedToTheRuntimeBase) {
  const FixedRuntime runtime(0x20000);
  // The block queries work on the record found by the last successful Seek. Before that even the
  // force flag yields an empty block.
  EXPECT_FALSE(listing.GetAsmBlock(&runtime, true).SupportsRealDebug());  // no Seek yet
  EXPECT_TRUE(listing.GetAsmBlockStartAddress(&runtime).IsInvalidAddress());

  ASSERT_TRUE(listing.Seek(L"Main", 2));
  const CAsmInstructionDataList block = listing.GetAsmBlock(&runtime, false);
  EXPECT_TRUE(block.SupportsRealDebug());
  EXPECT_EQ(block.GetCurrentResultType(), TYVAR_UNDEF);
  ASSERT_EQ(block.GetItems().size(), 2u);
  // The offset of the instruction from the generated base is added to the runtime base: 0x1010 -
  // 0x1000 = 0x10, and 0x20000 + 0x10 = 0x20010.
  EXPECT_EQ(block.GetStartAddress().A64(), 0x20010u);
  EXPECT_EQ(block.GetItems()[1].GetAddress().A64(), 0x20014u);
  EXPECT_EQ(W(block.GetLines()), L"LDR r0, a\nCMP r0, #0");
  // There is one entry per machine instruction, joined by line feeds. The second comment is empty,
  // which leaves the line feed at the end and keeps comments and lines in step.
  EXPECT_EQ(W(block.GetComments()), L"load\n");
  EXPECT_EQ(W(block.GetFirstLine()), L"LDR r0, a");
  EXPECT_EQ(W(block.GetFirstComment()), L"load");
  // Two machine instructions of two bytes each give 4.
  EXPECT_EQ(block.GetCodeSize(), 4u);
  EXPECT_EQ(listing.GetAsmBlockStartAddress(&runtime).A64(), 0x20010u);

  // The listing's own records keep their addresses.
  const FixedRuntime unknown(0);
  EXPECT_EQ(listing.GetAsmBlock(&unknown, false).GetStartAddress().A64(), 0x1010u);
  EXPECT_EQ(listing.GetAsmBlock(nullptr, false).GetStartAddress().A64(), 0x1010u);
}

TEST_F(ListingWithRecords, AsmBlockWithoutForceNeedsARecordWhereBreakpointsAreAllowed) {
  const FixedRuntime runtime(0x20000);
  // Record 3 never had its breakpoint state set, and an unstated state counts as not allowed
  // unless the caller forces the block.
  ASSERT_TRUE(listing.Seek(L"Main", 3));  // never stated
  const CAsmInstructionDataList refused = listing.GetAsmBlock(&runtime, false);
  EXPECT_TRUE(refused.IsEmpty());
  EXPECT_FALSE(refused.SupportsRealDebug());
  const CAsmInstructionDataList forced = listing.GetAsmBlock(&runtime, true);
  EXPECT_TRUE(forced.SupportsRealDebug());
  ASSERT_EQ(forced.GetItems().size(), 1u);
  EXPECT_EQ(forced.GetStartAddress().A64(), 0x20018u);

  // The record exists, so Seek succeeds, but it has no machine instruction and hence no start
  // address. A successful Seek is no promise that there is code.
  ASSERT_TRUE(listing.Seek(L"Main", 10));  // no machine instructions
  EXPECT_TRUE(listing.GetAsmBlockStartAddress(&runtime).IsInvalidAddress());
  EXPECT_FALSE(listing.Seek(L"Main", 77));
  EXPECT_FALSE(listing.Seek(L"Other", 2));
}

TEST(FastCodeGenerationListing, InvalidRelocationAddressLeavesAddressesAsGenerated) {
  CFastCodeGenerationListing listing;
  // The fourth argument is left out, so the relocation address stays invalid. With no generated
  // base there is no offset to compute, and 0x1010 is returned unchanged although the runtime base
  // is known.
  listing.AddID(1, 2, 3);
  listing.BeginPouInstructionData(L"Main");
  listing.PushSourceLine(0);
  const auto instr = Instr(L"LD", {L"a"}, 1);
  listing.AddInstruction(instr.get());
  AddAsm(listing.GetCurrentPouInstructionData(), 0x1010, L"NOP");
  ASSERT_TRUE(listing.Seek(L"Main", 1));
  const FixedRuntime runtime(0x20000);
  EXPECT_EQ(listing.GetAsmBlock(&runtime, true).GetStartAddress().A64(), 0x1010u);
  EXPECT_EQ(listing.GetAsmBlockStartAddress(&runtime).A64(), 0x1010u);
}

TEST(FastCodeGenerationListing, RelocationUsesTheSigned32BitOffsetFromTheGeneratedAddress) {
  CFastCodeGenerationListing listing;
  listing.AddID(1, 2, 3, CPlcAddrBase(std::uint64_t{0x1000}));
  listing.BeginPouInstructionData(L"Main");
  listing.PushSourceLine(0);
  const auto instr = Instr(L"LD", {L"a"}, 1);
  listing.AddInstruction(instr.get());
  // The address lies 0x10 below the base 0x1000, so the offset is -0x10 and the result 0x20000 -
  // 0x10 = 0x1FFF0. An offset treated as unsigned 32-bit would be 0xFFFFFFF0 and lead to
  // 0x10001FFF0.
  AddAsm(listing.GetCurrentPouInstructionData(), 0xFF0, L"below the base");
  ASSERT_TRUE(listing.Seek(L"Main", 1));
  const FixedRuntime runtime(0x20000);
  EXPECT_EQ(listing.GetAsmBlockStartAddress(&runtime).A64(), 0x1FFF0u);
}

TEST(FastCodeGenerationListing, EmptyAsmBlockHasNoStartAddress) {
  ProgramErrorCapture capture;
  const CAsmInstructionDataList block;
  // Asking an empty block for its start address counts as a program error, reported once, and
  // still returns the invalid address. Callers should check IsEmpty first.
  EXPECT_TRUE(block.GetStartAddress().IsInvalidAddress());
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_EQ(W(block.GetLines()), L"");
  EXPECT_EQ(W(block.GetFirstComment()), L"");
  EXPECT_EQ(block.GetCodeSize(), 0u);
}

TEST(FastCodeGenerationListing, PrettyPrintShowsEachMachineInstructionOnALine) {
  CFastCodeGenerationListing listing;
  listing.BeginPouInstructionData(L"Main");
  listing.PushSourceLine(0);
  const auto instr = Instr(L"LD", {L"a"}, 1);
  listing.AddInstruction(instr.get());
  AddAsm(listing.GetCurrentPouInstructionData(), 0x1A, L"NOP");
  // The address is printed without leading zeros and the bytes without blanks. The comment is
  // empty, but its "; " remains, so the line ends in a blank.
  EXPECT_EQ(W(listing.PrettyPrint()), L"1A 05FF NOP ; \n");
}

TEST(FastCodeGenerationListing, PrettyPrintWalksUnitsInCreationOrderAndLinesInIncreasingOrder) {
  CFastCodeGenerationListing listing;
  std::vector<std::unique_ptr<CPlcInstr>> instrs;
  for (const wchar_t* unit : {L"Zeta", L"Alpha", L"Mid"}) {
    listing.BeginPouInstructionData(unit);
    CPouInstructionData* pou = listing.GetCurrentPouInstructionData();
    // The lines are pushed in falling order, so the rising order in the expected text must come
    // from the listing and not from the calls.
    for (int line : {7, 2}) {
      listing.PushSourceLine(line);
      instrs.push_back(Instr(L"LD", {L"a"}, line));
      listing.AddInstruction(instrs.back().get());
      CString text;
      text.Format(L"%s%d", unit, line);
      AddAsm(pou, static_cast<std::uint64_t>(0x100000000ull + line), text);
    }
    listing.EndPouInstructionData();
  }
  // Beginning a known unit again continues its record.
  listing.BeginPouInstructionData(L"Zeta");
  listing.PushSourceLine(3);
  instrs.push_back(Instr(L"LD", {L"c"}, 3));
  listing.AddInstruction(instrs.back().get());
  AddAsm(listing.GetCurrentPouInstructionData(), 0xABC, L"Zeta3");
  EXPECT_EQ(W(listing.PrettyPrint()),
            L"2 05FF Zeta2 ; \n"
            L"ABC 05FF Zeta3 ; \n"
            L"7 05FF Zeta7 ; \n"
            L"2 05FF Alpha2 ; \n"
            L"7 05FF Alpha7 ; \n"
            L"2 05FF Mid2 ; \n"
            L"7 05FF Mid7 ; \n");
}

TEST(FastCodeGenerationListing, PatchReplacesTheWordAndTextAndReportsUnexpectedOldBytes) {
  CFastCodeGenerationListing listing;
  listing.BeginPouInstructionData(L"Main");
  listing.PushSourceLine(0);
  CPouInstructionData* pou = listing.GetCurrentPouInstructionData();
  pou->AddEmptyInstrRecord();
  CAsmInstructionData* data = pou->SelectAsmInstructionData(CPlcAddrBase(0x20));
  // The four bytes form the word 0x11223344 with the highest byte first, which is how the patch
  // compares and writes them.
  for (BYTE b : {0x11, 0x22, 0x33, 0x44}) data->AddByte(b);
  data->SetAsmInstruction(L"BL old_target ; old_target");
  // Computing the byte text now matters for the later check: it is kept from here on, so "AA BB CC
  // DD" can appear only if the patch renews it.
  EXPECT_EQ(W(data->ComputeBinaryCodeString()), L"11 22 33 44");

  ProgramErrorCapture capture;
  listing.PatchInstruction(CPlcAddrBase(0x20), 0x11223344u, 0xAABBCCDDu, L"old_target", L"new_target");
  EXPECT_EQ(capture.Count(), 0u);
  EXPECT_EQ(data->GetBinaryCode(), (std::vector<BYTE>{0xAA, 0xBB, 0xCC, 0xDD}));
  // The old name occurs twice in the text, and both places are replaced.
  EXPECT_EQ(W(data->GetAsmInstruction()), L"BL new_target ; new_target");
  EXPECT_EQ(W(data->ComputeBinaryCodeString()), L"AA BB CC DD");

  // The bytes are now AA BB CC DD, so the stated old word 0x11223344 is wrong. This is reported as
  // a program error, but the new word is written all the same.
  listing.PatchInstruction(CPlcAddrBase(0x20), 0x11223344u, 0x01020304u, L"x", L"y");
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_EQ(data->GetBinaryCode(), (std::vector<BYTE>{0x01, 0x02, 0x03, 0x04}));

  // An address without an instruction is ignored: no error is added to the count and no text
  // changes.
  listing.PatchInstruction(CPlcAddrBase(0x99), 0, 0, L"new", L"none");  // no instruction there
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_EQ(W(data->GetAsmInstruction()), L"BL new_target ; new_target");
}

TEST(FastCodeGenerationListing, AddressMapHoldsTheLatestInstructionSelectedAndTheFirstAddressSet) {
  CFastCodeGenerationListing listing;
  listing.BeginPouInstructionData(L"Main");
  listing.PushSourceLine(0);
  CPouInstructionData* pou = listing.GetCurrentPouInstructionData();
  pou->AddEmptyInstrRecord();
  CAsmInstructionData* first = pou->SelectAsmInstructionData(CPlcAddrBase(0x30));
  // The search for an existing address covers the current record alone. A new record therefore
  // gets its own instruction at 0x30 instead of the one of the first record.
  pou->AddEmptyInstrRecord();
  // Selecting enters the new instruction into the address map, where it displaces the first one.
  CAsmInstructionData* second = pou->SelectAsmInstructionData(CPlcAddrBase(0x30));
  pou->AddEmptyAsmInstructionData();
  // SetAddress enters an address only if the map does not know it yet, so the third instruction
  // does not displace the second.
  pou->SetAddress(CPlcAddrBase(0x30));
  CAsmInstructionData* third = pou->GetCurrentAsmInstructionData();
  for (CAsmInstructionData* data : {first, second, third}) data->SetAsmInstruction(L"B here");
  ProgramErrorCapture capture;  // the instruction holds no code bytes yet
  listing.PatchInstruction(CPlcAddrBase(0x30), 0, 0, L"here", L"there");
  EXPECT_EQ(W(first->GetAsmInstruction()), L"B here");
  // The patch reaches the second instruction alone, the one the map holds for 0x30; the other two
  // keep their text despite having the same address.
  EXPECT_EQ(W(second->GetAsmInstruction()), L"B there");
  EXPECT_EQ(W(third->GetAsmInstruction()), L"B here");
}

TEST(FastCodeGenerationListing, FarSourceLinesHoldNoEntriesUntilTheyHaveRecords) {
  CFastCodeGenerationListing listing;
  listing.BeginPouInstructionData(L"Main");
  // This line is pushed but never gets a record, so it must not take up an entry.
  listing.PushSourceLine(2000000000);
  listing.PushSourceLine(1);
  const auto instr = Instr(L"LD", {L"a"}, 1);
  listing.AddInstruction(instr.get());
  listing.PushSourceLine(2147483647);
  const auto last = Instr(L"ST", {L"a"}, 2);
  listing.AddInstruction(last.get());
  const CPouInstructionData* pou = listing.GetCurrentPouInstructionData();
  ASSERT_EQ(pou->GetSourceLines().size(), 2u);
  EXPECT_EQ(pou->GetFirstSharpNumberFromSourceLine(2147483647u, nullptr), 2);
  // The line is passed as an unsigned number, and 4000000000 does not fit a signed 32-bit one. It
  // must be reported as not found, not wrap around to some other line.
  EXPECT_EQ(pou->GetFirstSharpNumberFromSourceLine(4000000000u, nullptr), -1);
  EXPECT_EQ(listing.GetSharpNumber(L"Main", L"{L:2147483647}"), 2);
}

TEST(FastCodeGenerationListing, ResetForgetsEverything) {
  CFastCodeGenerationListing listing;
  EXPECT_FALSE(listing.IsInitialized());
  listing.AddID(0x12AB, 1, 2, CPlcAddrBase(std::uint64_t{0x1000}));
  // The check compares the code id and the debug memory id, and both must match. The third id, 2
  // here, takes no part.
  EXPECT_TRUE(listing.TestApplicationInfo(0x12AB, 1));
  EXPECT_FALSE(listing.TestApplicationInfo(0x12AB, 2));
  EXPECT_FALSE(listing.TestApplicationInfo(0x12AC, 1));
  listing.BeginPouInstructionData(L"Main");
  listing.PushSourceLine(0);
  const auto instr = Instr(L"LD", {L"a"}, 1);
  listing.AddInstruction(instr.get());
  AddAsm(listing.GetCurrentPouInstructionData(), 0x10, L"NOP");
  // A record is selected before the reset, so the later GetAsmBlock call can show that the
  // selection is dropped together with the records.
  ASSERT_TRUE(listing.Seek(L"Main", 1));

  listing.Reset();
  EXPECT_EQ(listing.GetCodeId(), 0xFFFFFFFFu);
  EXPECT_EQ(listing.GetDebugMemId(), 0xFFFFFFFFu);
  EXPECT_EQ(listing.GetFullMemId(), 0xFFFFFFFFu);
  EXPECT_TRUE(listing.GetRelocationAddress().IsInvalidAddress());
  EXPECT_EQ(listing.GetCurrentPouInstructionData(), nullptr);
  EXPECT_EQ(listing.FindPouInstructionData(L"Main"), nullptr);
  // The answer is -2 and not -1, because the unit itself is gone and not merely its line.
  EXPECT_EQ(listing.GetSharpNumber(L"Main", L"{L:0}"), -2);
  EXPECT_FALSE(listing.GetAsmBlock(nullptr, true).SupportsRealDebug());
  EXPECT_EQ(W(listing.PrettyPrint()), L"");
  // The address map forgot the deleted instruction.
  listing.PatchInstruction(CPlcAddrBase(0x10), 0, 0, L"NOP", L"X");
}

}  // namespace
