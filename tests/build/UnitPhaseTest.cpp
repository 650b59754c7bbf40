// The unit phase of a build: which units are compiled, in how many passes,
// the dependencies found in their instructions, recursion and program calls.

#include <gtest/gtest.h>

#include "BuildTestSupport.h"
#include "build/PlcCode.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"

namespace {

using Names = std::vector<std::wstring>;

TEST(UnitPhase, SmokeModuleBuilds) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(L"FUNCTION F : INT { CODE:IL }\nVAR_INPUT a : INT; END_VAR\nLD a\nADD 1\nST F\nEND_FUNCTION\n"
                     L"FUNCTION_BLOCK B { CODE:IL }\nVAR x : INT; END_VAR\nLD x\nF\nST x\nEND_FUNCTION_BLOCK\n"
                     L"PROGRAM Main { CODE:IL }\nVAR b : B; END_VAR\nCAL b\nEND_PROGRAM\n"
                     L"PROGRAM Main WITH Fast;\n"))
      << m.Messages();
  ASSERT_TRUE(m.Build()) << m.Messages();
  EXPECT_EQ(m.BuildOrder(), (Names{L"F", L"B", L"Main"}));
  EXPECT_EQ(m.AllocationOrder(), (Names{L"B"}));
}

}  // namespace
