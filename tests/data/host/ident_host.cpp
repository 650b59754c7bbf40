// Calls only CPlcIdent: type names and keywords must still be refused.
#include <cstdio>

#include "core/PlcIdent.h"

// Puts four fixed texts through the identifier checks, three to be refused and Motor1 to be
// accepted, so a checker that refuses everything fails too. Mismatches are printed and counted,
// and one or more makes the exit code 1.
int main() {
  int failures = 0;
  auto expect = [&](bool value, bool wanted, const char* what) {
    if (value != wanted) {
      std::fprintf(stderr, "ident_host: %s is %s\n", what, value ? "true" : "false");
      ++failures;
    }
  };
  expect(CPlcIdent::CheckName(L"INT"), false, "CheckName(\"INT\")");
  expect(CPlcIdent::CheckName(L"END_IF"), false, "CheckName(\"END_IF\")");
  expect(CPlcIdent::CheckComplexExpression(L"@INT"), false, "CheckComplexExpression(\"@INT\")");
  expect(CPlcIdent::CheckName(L"Motor1"), true, "CheckName(\"Motor1\")");
  if (failures == 0) std::printf("ident_host ok\n");
  return failures == 0 ? 0 : 1;
}
