/*
 * Checks the text key that GetUniqueID builds from a number and a PLC type: a letter, D for
 * integers or R for reals, then the size in bytes, then the value, without separators. So 5 as
 * TYVAR_INT gives D, 2 and 5.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "core/PLCNumericValue.h"
#include "types/PlcType.h"

namespace {

// The constant-pool key takes its size in bytes from the type table.
TEST(NumericValueUniqueId, SizeFromTheTypeTable) {
  struct Case {
    CPLCNumericValue value;
    TYVAR type;
    const wchar_t* id;
  };
  const Case cases[] = {
      {CPLCNumericValue(5), TYVAR_INT, L"D25"},
      {CPLCNumericValue(1), TYVAR_BOOL, L"D11"},
      {CPLCNumericValue(-1), TYVAR_SINT, L"D1-1"},
      {CPLCNumericValue(7), TYVAR_DINT, L"D47"},
      {CPLCNumericValue(static_cast<__int64>(1) << 40), TYVAR_LINT, L"D81099511627776"},
      {CPLCNumericValue(3), TYVAR_STRING, L"D13"},
      {CPLCNumericValue(3), TYVAR_DERIVED, L"D03"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.GetUniqueID(c.type), c.id);

  CString expected;
  expected.Format(L"R8%lld", std::bit_cast<long long>(1.0));
  EXPECT_EQ(CPLCNumericValue(1.0).GetUniqueID(TYVAR_LREAL), expected);
  // Even at size 4 the key holds the bits of the 64-bit double, not of a float.
  expected.Format(L"R4%lld", std::bit_cast<long long>(1.5));
  EXPECT_EQ(CPLCNumericValue(1.5).GetUniqueID(TYVAR_REAL), expected);
}

}  // namespace
