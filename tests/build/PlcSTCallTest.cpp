/*
 * Translates calls of function block instances and programs and checks the copies around the call
 * as well as the messages for wrong arguments. SetUp extends the common fixture with the block
 * type, its instances and a program, and then renews the symbols. Most tests use the fixture's
 * Translate; the in-out test uses TranslateWith, which builds its own translator for each call to
 * choose the by-reference mode.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "STTranslatorTestSupport.h"

namespace {
using namespace sttest;

// Main holds an instance fb1 and an array fbs of the block FBT (input in1,
// output out1, in-out io, local x), and the program prg1 is visible.
class PlcSTCallTest : public STTranslatorFixture {
 protected:
  // The base class must run first because it creates module_ and main_.
  void SetUp() override {
    STTranslatorFixture::SetUp();
    auto* type = new CPlcFunctionBlock();
    type->SetName(L"FBT");
    type->AddVar(NewVar(L"in1", L"INT", CLASSVAR_INPUT));
    type->AddVar(NewVar(L"out1", L"INT", CLASSVAR_OUTPUT));
    type->AddVar(NewVar(L"io", L"INT", CLASSVAR_INOUT));
    type->AddVar(NewVar(L"x", L"INT"));
    ASSERT_TRUE(module_.AccessFunctionBlocksList().AddTail(type));
    main_->AddVar(NewVar(L"fb1", L"FBT"));
    main_->AddVar(NewVar(L"v", L"INT"));
    CPlcVar* fbs = NewVar(L"fbs", L"FBT");
    main_->AddVar(fbs);
    auto* prg = new CPlcProgram();
    prg->SetName(L"prg1");
    prg->AddVar(NewVar(L"local1", L"INT"));
    ASSERT_TRUE(module_.AccessProgramsList().AddTail(prg));
    // Made anew as the last step, when the block type, the variables and the program are all in
    // the module.
    symbols_ = std::make_unique<CPlcModuleSymbols>(&module_, false, true);
  }

  // Reports into the shared errors_, cleared here so that a count covers one translation. The
  // context check is an EXPECT because ASSERT macros cannot be used in a function that returns a
  // value.
  bool TranslateWith(const wchar_t* body, bool byRef) {
    CPlcSTPreprocess translator(&errors_, byRef, false);
    EXPECT_TRUE(symbols_->SetPlcObjectContext(main_));
    main_->SetSourceCode(body);
    errors_.Reset();
    return translator.PreProcess(main_, &il_, symbols_.get(), false);
  }
};

}  // namespace

// Inputs are copied before the call and outputs after it; any other order would use old values.
// Only the call itself names a next line, the copies have -1.
TEST_F(PlcSTCallTest, InputsCallOutputs) {
  ASSERT_TRUE(Translate(L"fb1(in1 := 5, out1 => v);"));
  EXPECT_EQ(il_, L"{SRC:Main}\n(*$WAITSWITCH$*)\n\n\t(* fb1 *)\n\tMOVE\t\t5,fb1.in1\t{LNXT:1|-1|-1}\n\tCAL\t\tfb1\t{LNXT:1|1|-1}\n"
                 L"\tMOVE\t\tfb1.out1,v\t{LNXT:1|-1|-1}\n\n");
  EXPECT_TRUE(errors_.Empty());

  ASSERT_TRUE(Translate(L"fb1(in1 := a + b);"));
  EXPECT_EQ(Instructions(il_), (Lines{L"LD a", L"ADD b", L"ST fb1.in1", L"CAL fb1"}));

  ASSERT_TRUE(Translate(L"prg1();"));
  EXPECT_EQ(il_, L"{SRC:Main}\n(*$WAITSWITCH$*)\n\n\t(* prg1 *)\n\tPCAL\t\tprg1\t{LNXT:1|1|-1}\n\n");
}

// The index is computed once, and the same temporary serves both the input copy and the call.
TEST_F(PlcSTCallTest, ComputedInstance) {
  const bool translated = Translate(L"fbs[i + 1](in1 := 0);");
  ASSERT_TRUE(translated);
  EXPECT_EQ(Instructions(il_),
            (Lines{L"LD i", L"ADD 1", L"ST $$TMP0", L"MOVE 0,fbs[$$TMP0].in1", L"CAL fbs[$$TMP0]"}));
  EXPECT_NE(il_.Find(L"\t(* fbs[i + 1] *)\n"), -1);
  EXPECT_EQ(il_.Find(L"$$dummyassign"), -1);
}

TEST_F(PlcSTCallTest, CallMessages) {
  struct Case {
    const wchar_t* body;
    int code;
    const wchar_t* text;
  };
  // Code 0 marks a body that must translate without a message. For the computed index the message
  // shows the rewritten name with its temporary, not the source text.
  const std::vector<Case> cases = {
      {L"\nfb1(x := 1);", 1322, L"x"},
      {L"\nfb1(in1 => v);", 1322, L"in1"},
      {L"\narr[i + 1](in1 := 0);", 1310, L"arr[$$TMP0]"},
      {L"\nprg1(nope => v);", 1329, L"nope"},
      {L"\nprg1(local1 => v);", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << WideToUtf8(c.body, std::wcslen(c.body)));
    const bool ok = Translate(c.body);
    if (c.code == 0) {
      EXPECT_TRUE(ok);
      EXPECT_TRUE(errors_.Empty());
      continue;
    }
    EXPECT_FALSE(ok);
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_EQ(First().code, c.code);
    EXPECT_EQ(First().letter, L'S');
    EXPECT_EQ(Param(First()), c.text);
    EXPECT_EQ(First().srcRef.m_nLine, 2);
    // A rejected call must not be written; the pattern also matches PCAL.
    EXPECT_EQ(il_.Find(L"CAL\t"), -1);
  }

  // An unknown name fails at parse already, as a call.
  EXPECT_FALSE(Translate(L"nope(in1 := 1);"));
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(First().code, 1305);
}

// Leaving out io is accepted by value but refused by reference, until the call passes a variable
// for it.
TEST_F(PlcSTCallTest, InOutsByReference) {
  EXPECT_TRUE(TranslateWith(L"fb1(in1 := 1);", false));
  EXPECT_FALSE(TranslateWith(L"fb1(in1 := 1);", true));
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(First().code, 1323);
  EXPECT_EQ(Param(First()), L"io");
  EXPECT_TRUE(TranslateWith(L"fb1(in1 := 1, io := v);", true));
}
