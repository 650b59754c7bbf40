// The listing of a real build: the bundled example is built, a listing is
// filled for every compiled unit as a code generator would, saved and loaded
// again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuildTestSupport.h"
#include "ListingTestSupport.h"
#include "build/FastCodeGenerationListing.h"

namespace {

using listing_test::Decompress;
using listing_test::ReadBytes;
using listing_test::TempFile;

class FixedRuntime : public CRuntimeAddresses {
 public:
  CPlcAddrBase GetRuntimeCodeAddress() const override { return CPlcAddrBase(std::uint64_t{0x80000}); }
};

// What a code generator records: every IL instruction on its source line,
// two machine instructions of four bytes each per IL instruction.
void FillListing(const CPlcModule& module, CFastCodeGenerationListing& listing) {
  listing.Reset();
  listing.AddID(0xC0DE, 0x11, 0x22, CPlcAddrBase(std::uint64_t{0x10000}));
  std::uint64_t address = 0x10000;
  for (const CPlcObject* object : module.GetBuildSet().GetBuildOrder()) {
    const CPlcProgram* unit = object->GetAsPOU();
    if (unit == nullptr) continue;
    listing.BeginPouInstructionData(unit->GetName().Get());
    CPouInstructionData* pou = listing.GetCurrentPouInstructionData();
    bool canBreak = true;
    for (const CPlcObject* item : unit->GetCode().GetInstrList()) {
      const auto* instr = static_cast<const CPlcInstr*>(item);
      listing.PushSourceLine(instr->GetSourceRef().GetPreferredLine());
      listing.AddInstruction(instr);
      listing.SetCanBreak(canBreak);
      canBreak = !canBreak;
      for (int part = 0; part < 2; ++part) {
        CAsmInstructionData* data = pou->SelectAsmInstructionData(CPlcAddrBase(address));
        if (data == nullptr) continue;  // an instruction without a source line gets no record
        for (int b = 0; b < 4; ++b) data->AddByte(static_cast<BYTE>(address >> (8 * b)));
        CString text;
        text.Format(L"OP%d  %s", part, instr->ToString().GetString());
        pou->SetAsmInstruction(text, data);
        pou->SetComment(part == 0 ? instr->ToString() : CString(), data);
        address += 4;
      }
    }
    listing.EndPouInstructionData();
  }
}

// Every query a debugger makes, as text.
std::vector<std::wstring> Answers(CFastCodeGenerationListing& listing, const std::vector<std::wstring>& units) {
  std::vector<std::wstring> answers;
  const FixedRuntime runtime;
  for (const std::wstring& unit : units) {
    const unsigned maxSharp = listing.GetMaxSharp(unit.c_str());
    CString head;
    head.Format(L"%s: %u instructions, max %u", unit.c_str(), listing.GetNumberOfILInstructions(unit.c_str()),
                maxSharp);
    answers.push_back(head.str());
    for (unsigned line = 0; line <= maxSharp + 1; ++line) {
      CString reference;
      reference.Format(L"{L:%u}", line);
      const auto next = listing.GetNextLines(unit.c_str(), reference);
      CString answer;
      answer.Format(L"line %u: sharp %d next %d %d", line, listing.GetSharpNumber(unit.c_str(), reference),
                    static_cast<int>(next.first), static_cast<int>(next.second));
      answers.push_back(answer.str());
    }
    for (unsigned sharp = 0; sharp <= maxSharp; ++sharp) {
      if (!listing.Seek(unit.c_str(), static_cast<int>(sharp))) continue;
      for (bool force : {false, true}) {
        const CAsmInstructionDataList block = listing.GetAsmBlock(&runtime, force);
        CString answer;
        answer.Format(L"sharp %u force %d: real %d size %u start %I64X [%s] [%s]", sharp, force ? 1 : 0,
                      block.SupportsRealDebug() ? 1 : 0, static_cast<unsigned>(block.GetCodeSize()),
                      listing.GetAsmBlockStartAddress(&runtime).A64(), block.GetLines().GetString(),
                      block.GetComments().GetString());
        answers.push_back(answer.str());
      }
    }
  }
  return answers;
}

class ListingRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string bytes = ReadBytes(std::string(RK_SOURCE_DIR) + "/examples/demo.st");
    ASSERT_FALSE(bytes.empty());
    const std::wstring text = Utf8ToWide(bytes.data(), bytes.size());
    ASSERT_TRUE(built.Load(text.c_str())) << built.Messages();
    ASSERT_TRUE(built.Build()) << built.Messages();
    units = built.BuildOrder();
    ASSERT_FALSE(units.empty());
    FillListing(built.module, listing);
  }

  BuiltModule built;
  std::vector<std::wstring> units;
  CFastCodeGenerationListing listing;
};

TEST_F(ListingRoundTrip, EveryCompiledUnitIsListedWithItsSharpNumbers) {
  for (const wchar_t* name : {L"Scale", L"Counter", L"Main", L"Monitor"}) {
    const CPouInstructionData* pou = listing.FindPouInstructionData(name);
    ASSERT_NE(pou, nullptr) << W(CString(name));
    EXPECT_EQ(pou->GetRecords().size(), built.Unit(name)->GetCode().GetInstrList().size()) << W(CString(name));
  }
  // The first instruction of Scale follows the "{SRC:...}" line of its IL text.
  const CPouInstructionData* scale = listing.FindPouInstructionData(L"Scale");
  EXPECT_EQ(W(scale->GetRecords().front()->GetInstruction()), L"LD value");
  EXPECT_EQ(scale->GetRecords().front()->GetSharp(), 2u);
  EXPECT_EQ(listing.GetSharpNumber(L"Scale", L"{L:2}"), 2);
}

TEST_F(ListingRoundTrip, SavedAndLoadedListingAnswersTheSame) {
  TempFile first("first");
  TempFile second("second");
  ASSERT_TRUE(CFastCodeGenerationListingUtils::Serialize(listing, first.Wide()));

  CFastCodeGenerationListing loaded;
  ASSERT_TRUE(loaded.Initialize(first.Wide()));
  EXPECT_FALSE(listing.PrettyPrint().IsEmpty());
  EXPECT_EQ(W(loaded.PrettyPrint()), W(listing.PrettyPrint()));
  // An ST line holds several instructions of one sharp number: the listing
  // being built answers with the last of them, a loaded one with the first.
  // The answers are compared over the IL units, one instruction a number;
  // the IL of the chart Gate, like ST, holds several instructions a line.
  std::vector<std::wstring> ilUnits;
  for (const std::wstring& unit : units)
    if (built.Unit(unit.c_str())->GetSrcType() == TYSOURCE_IL && unit != L"Gate") ilUnits.push_back(unit);
  EXPECT_EQ(ilUnits.size() + 2, units.size());
  EXPECT_EQ(Answers(loaded, ilUnits), Answers(listing, ilUnits));

  EXPECT_TRUE(loaded.TestApplicationInfo(0xC0DE, 0x11));

  ASSERT_TRUE(CFastCodeGenerationListingUtils::Serialize(loaded, second.Wide()));
  EXPECT_EQ(Decompress(second.Path()), Decompress(first.Path()));
  EXPECT_EQ(ReadBytes(second.Path()), ReadBytes(first.Path()));
}

}  // namespace
