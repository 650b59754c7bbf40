/*
 * Translates small ST bodies that use the WAITING extension and checks the IL text, the phase
 * numbers and the result of the translation. The fixture adds a translator with the extension
 * switched on to the one it inherits, and plain translators are made locally for contrast. Phase
 * numbers run on from one translation to the next within a translator, so the order of calls
 * inside a test matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "STTranslatorTestSupport.h"
#include "parse/STGrammar.h"

namespace {
using namespace sttest;

class PlcSTWaitTest : public STTranslatorFixture {
 protected:
  // The flag lives outside the fixture, so a value left in it would carry over into tests that run
  // later in the same process.
  void TearDown() override { s_isExtendedST = false; }

  // Works on the function block rather than on Main, and clears the errors so that a second call
  // in the same test starts fresh.
  bool TranslateWaiting(const wchar_t* body) {
    EXPECT_TRUE(symbols_->SetPlcObjectContext(block_));
    block_->SetSourceCode(body);
    errors_.Reset();
    return waiting_.PreProcess(block_, &il_, symbols_.get(), false);
  }

  CPlcSTPreprocess waiting_{&errors_, false, true};
};

}  // namespace

TEST_F(PlcSTWaitTest, OneWaitingGetsItsPhaseAndTheSwitch) {
  ASSERT_TRUE(TranslateWaiting(L"WAITING a DO\n  x := 1;\nEND_WAITING;"));
  // On first entry the phase is not 1, so the jump is not taken and 1 is stored. While a is false
  // the body runs and the unit returns with 1 loaded; once a is true the jump to the end label
  // leads to the reset of the phase to 0.
  EXPECT_EQ(il_,
            L"{SRC:FB}\n"
            L"\n\tLD\t\t$$POUCB$$.phase\n\tEQ\t\t1\n\tJMPC\t\t$labelWaitIni1\n"
            L"\n\t(* WAITING a *)\n\tLD\t\t1\n\tST\t\t$$POUCB$$.phase\n$labelWaitIni1:\n"
            L"\tLD\t\ta\t{LNXT:1|-1|-1}\n\tJMPC\t$labelWaitEnd1\t{LNXT:1|-1|-1}\n\n\t(* DO *)\n"
            L"\t\t(* x := 1 *)\n\t\tMOVE\t\t1,x\t{LNXT:2|1|-1}\n\n\t\tLD\t\t1\n\t\tRET\n"
            L"\n$labelWaitEnd1:\n\t(* END_WAITING *)\n\n\tLD\t\t0\n\tST\t\t$$POUCB$$.phase\n\n");
  EXPECT_TRUE(block_->GetWaitSwitch());
}

TEST_F(PlcSTWaitTest, PhasesNestingAndReturns) {
  ASSERT_TRUE(TranslateWaiting(L"WAITING a DO x := 1; END_WAITING;\nWAITING b DO y := 1; END_WAITING;"));
  Lines got = Instructions(il_);
  ASSERT_GE(got.size(), 6u);
  EXPECT_EQ(got[0], L"LD $$POUCB$$.phase");
  EXPECT_EQ(got[1], L"EQ 1");
  EXPECT_EQ(got[2], L"JMPC $labelWaitIni1");
  EXPECT_EQ(got[3], L"LD $$POUCB$$.phase");
  EXPECT_EQ(got[4], L"EQ 2");
  EXPECT_EQ(got[5], L"JMPC $labelWaitIni2");

  // The numbering goes on; the inner WAITING restores the outer phase, the
  // LD before each RET loads its own number, and a RETURN after the inner
  // one still resets the phase.
  ASSERT_TRUE(TranslateWaiting(L"WAITING a DO\n  WAITING b DO x := 1; END_WAITING;\n  RETURN;\nEND_WAITING;"));
  // The first body used up the numbers 1 and 2, so here the outer WAITING is 3 and the inner one
  // 4.
  const std::wstring text = il_.str();
  EXPECT_NE(text.find(L"\t\t\tLD\t\t4\n\t\t\tRET\n\n$labelWaitEnd4:\n\t\t(* END_WAITING *)\n\n\t\tLD\t\t3\n"
                      L"\t\tST\t\t$$POUCB$$.phase\n\t\tLD\t\t0\n\t\tST\t\t$$POUCB$$.phase\n\t\t(* RETURN *)\n\t\tRET\n"
                      L"\n\t\tLD\t\t3\n\t\tRET\n"),
            std::wstring::npos)
      << text;
}

TEST_F(PlcSTWaitTest, WithoutWaitingThePlaceholderStays) {
  ASSERT_TRUE(TranslateWaiting(L"x := 1;"));
  EXPECT_NE(il_.Find(L"(*$WAITSWITCH$*)"), -1);
  EXPECT_FALSE(block_->GetWaitSwitch());
  // Without the extension WAITING is no statement.
  CPlcSTPreprocess plain(&errors_, false, false);
  block_->SetSourceCode(L"WAITING a DO x := 1; END_WAITING;");
  EXPECT_FALSE(plain.PreProcess(block_, &il_, symbols_.get(), false));
}

TEST_F(PlcSTWaitTest, EachTranslatorParsesWithItsOwnExtensionSetting) {
  // A compiler keeps its parsers from one translation to the next, one per
  // setting: each takes its setting back when another ran in between.
  CPlcSTParserCache parsers;
  CPlcSTPreprocess plain(&errors_, false, false);
  plain.SetParserCache(&parsers);
  waiting_.SetParserCache(&parsers);
  const struct {
    CPlcSTPreprocess* translator;
    const wchar_t* body;
    bool ok;
  } steps[] = {
      {&waiting_, L"WAITING a DO x := 1; END_WAITING;", true},
      {&plain, L"x := 1;", true},
      {&waiting_, L"WAITING a DO x := 1; END_WAITING;", true},
      {&plain, L"WAITING a DO x := 1; END_WAITING;", false},
      {&waiting_, L"WAITING a DO x := 1; END_WAITING;", true},
  };
  int i = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(i++);
    ASSERT_TRUE(symbols_->SetPlcObjectContext(block_));
    block_->SetSourceCode(step.body);
    errors_.Reset();
    EXPECT_EQ(step.translator->PreProcess(block_, &il_, symbols_.get(), false), step.ok);
  }
  // The cache is a local and dies before the fixture's translator does, so the translator has to
  // let go of it here.
  waiting_.SetParserCache(nullptr);
}
