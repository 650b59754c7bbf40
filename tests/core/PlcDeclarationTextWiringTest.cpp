// The declaration text manager serves the units' declaration hooks as soon as
// the library is loaded: nothing in this binary installs it.

#include <gtest/gtest.h>

#include "core/PlcFunctionBlock.h"
#include "core/PlcProgram.h"
#include "types/PlcVar.h"

TEST(PlcDeclarationTextWiring, UnitsCommitGenerateAndPatchWithoutSetUp) {
  CPlcFunctionBlock fb;
  fb.SetName(L"Fb");
  CString error;
  ASSERT_TRUE(fb.SetIECDeclarationWithCommit(L"FUNCTION_BLOCK Fb\nVAR_INPUT\n\tstart : BOOL; (* go *)\nEND_VAR\n",
                                             &error, {}))
      << error.GetString();
  ASSERT_EQ(fb.GetInputVars().GetCount(), 1);
  CPlcVar* start = CPlcObject::GetAsVar(fb.GetInputVars().front());
  start->SetName(L"run");
  EXPECT_EQ(fb.GetIECDeclarationString(), CString(L"FUNCTION_BLOCK Fb\nVAR_INPUT\n\trun : BOOL; (* go *)\nEND_VAR\n"));
  EXPECT_EQ(start->GetPLCLink(), CString(L"V:MAIN:FB.RUN#3!"));
  EXPECT_EQ(start->GetAddressString(true), CString(L"run : BOOL"));

  CPlcProgram prg;
  prg.SetName(L"P");
  auto* v = new CPlcVar();
  v->SetName(L"v");
  v->GetType().SetType(L"INT");
  prg.AddVar(v);
  EXPECT_EQ(prg.GetIECDeclarationString(), CString(L"PROGRAM P\n\nVAR\n\tv : INT;\nEND_VAR\n\n"));
}
