#include <gtest/gtest.h>

#include "platform/CString.h"

TEST(CStringFormat, WideRules) {
  CString s;
  s.Format(L"%s(%d) - %s %c%04d: ", L"MAIN", 12, CString(L"error"), L'X', 4097);
  EXPECT_EQ(s, L"MAIN(12) - error X4097: ");
}
