// Calls only CPlcUtils::ContainsExpressions: the FBD and SFC bodies must be
// read and their expressions found, with nothing else of the library named.
#include <cstdio>

#include "build/PlcUtils.h"
#include "core/PlcProgram.h"

// Builds three small program units and asks ContainsExpressions about each one. The lambda makes a
// fresh unit per call, so no body carries over to the next check. A mismatch goes to stderr and is
// counted rather than ending the run, so one run reports all mismatches; the exit code is 0 only
// when the count stays at zero.
int main() {
  int failures = 0;
  auto expect = [&](const wchar_t* body, utils::ProgramType type, bool wanted, const char* what) {
    CPlcProgram unit;
    unit.SetSourceCode(body);
    const bool value = utils::CPlcUtils::ContainsExpressions(&unit, type);
    if (value != wanted) {
      std::fprintf(stderr, "expr_host: %s is %s\n", what, value ? "true" : "false");
      ++failures;
    }
  };
  const wchar_t* const fbd =
      L"<FBD><network order=\"N:1\" error=\"false\"><expr id=\"X:1\" error=\"false\" name=\"a+b\" x=\"0\" y=\"0\">"
      L"<pin/></expr></network></FBD>";
  const wchar_t* const sfc =
      L"<SFC><network order=\"N:1\" error=\"false\" width=\"10\" height=\"10\">"
      L"<transition id=\"TR:T1\" error=\"false\" type=\"Normal\" x=\"0\" y=\"0\"><pin name=\"IN1\" type=\"Input\">"
      L"<condition name=\"x &gt; 1\" code=\"false\" expr=\"true\" var=\"false\" hidden=\"false\"/></pin>"
      L"</transition></network></SFC>";
  expect(fbd, utils::PROGRAMTYPE_FBD, true, "an FBD body with an expression box");
  expect(sfc, utils::PROGRAMTYPE_SFC, true, "a chart with an expression pin");
  // The same FBD body that gave true above must give false here, so the answer depends on the type
  // passed in as well as on the markup.
  expect(fbd, utils::PROGRAMTYPE_IL, false, "an IL unit");
  if (failures == 0) std::printf("expr_host ok\n");
  return failures == 0 ? 0 : 1;
}
