// Build messages raised at an object's position name the one-based line the
// module text shows, line 1 included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuildTestSupport.h"

namespace {

// One module text with the messages its build must give. The text pointer is borrowed, so the
// string behind it has to outlive the case.
struct LineCase {
  const char* what;
  const wchar_t* text;
  bool loads;
  // "X4097 A(1)": letter, code, first parameter and printed line, per message.
  std::vector<std::wstring> expected;
};

// Flattens each error record to one comparable string, in list order, so a single vector
// comparison also catches missing, extra or reordered messages.
std::vector<std::wstring> Printed(const CPlcErrors& errors) {
  std::vector<std::wstring> out;
  for (const PLCERRREC& record : errors) {
    CString key;
    key.Format(L"%c%04d %s(%d)", record.letter, record.code, record.param1 ? record.param1->GetString() : L"",
               static_cast<int>(record.srcRef.m_nLine));
    out.push_back(key.GetString());
  }
  return out;
}

const wchar_t* const kTask =
    L"RESOURCE R ON CPU\n  TASK T (INTERVAL := T#10ms, PRIORITY := 1);\nEND_RESOURCE\n";

}  // namespace

TEST(MessageLines, BuildMessagesNameTheOneBasedLineOfTheirObject) {
  const std::wstring recursive = std::wstring(
      L"FUNCTION_BLOCK A { CODE:IL }\nVAR\n  b : B;\nEND_VAR\n  CAL b\nEND_FUNCTION_BLOCK\n\n\n"  // A on 1
      L"FUNCTION_BLOCK B { CODE:IL }\nVAR\n  a : A;\nEND_VAR\n  CAL a\nEND_FUNCTION_BLOCK\n"     // B on 9
      L"PROGRAM P { CODE:IL }\nVAR\n  x : A;\nEND_VAR\n  CAL x\nEND_PROGRAM\n") + kTask +
      L"PROGRAM P WITH T;\n";
  const std::wstring calledTaskProgram = std::wstring(
      L"PROGRAM P { CODE:IL }\n  PCAL Q\nEND_PROGRAM\n"  // P on 1
      L"PROGRAM Q { CODE:IL }\n  LD 1\nEND_PROGRAM\n") + kTask + L"PROGRAM P WITH T;\nPROGRAM Q WITH T;\n";
  const std::wstring unreadableBody =
      std::wstring(L"VAR_GLOBAL\n  g : INT;\nEND_VAR\nPROGRAM P { CODE:FBD }\n  x\nEND_PROGRAM\n") + kTask +
      L"PROGRAM P WITH T;\n";
  const std::wstring recursiveTypes = std::wstring(
      L"TYPE\n  S1 : STRUCT\n    a : S2;\n  END_STRUCT;\n  S2 : STRUCT\n    b : S1;\n  END_STRUCT;\nEND_TYPE\n"
      L"VAR_GLOBAL\n  g : S1;\nEND_VAR\n");
  const std::wstring hiddenConstant = std::wstring(
      L"TYPE\n  E : (X, Y);\nEND_TYPE\nVAR_GLOBAL\n  X : INT;\nEND_VAR\n");

  // The cases keep c_str() pointers into the strings above, so those must stay named locals rather
  // than temporaries.
  const LineCase cases[] = {
      {"recursive blocks", recursive.c_str(), true, {L"X4097 A(1)", L"X4097 B(9)"}},
      {"task program called", calledTaskProgram.c_str(), true, {L"C16397 Q(1)"}},
      {"unreadable FBD body", unreadableBody.c_str(), true, {L"F1041 P(4)"}},
      {"recursive structures", recursiveTypes.c_str(), true, {L"X4098 S1(2)", L"X4098 S2(5)"}},
      {"hidden enumeration constant", hiddenConstant.c_str(), true, {L"G8200 E#X(5)"}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh module per case keeps errors from one text out of the next comparison.
    BuiltModule built;
    ASSERT_EQ(built.Load(c.text), c.loads) << built.Messages();
    built.Build();
    EXPECT_EQ(Printed(built.errors), c.expected) << built.Messages();
  }
}

// Checks the finished message text, where the other tests look only at the stored line number.
TEST(MessageLines, LineOneIsPrintedLikeAnyOtherLine) {
  BuiltModule built;
  ASSERT_TRUE(built.Load(L"PROGRAM P { CODE:FBD }\n  x\nEND_PROGRAM\n"
                         L"RESOURCE R ON CPU\n  TASK T (INTERVAL := T#10ms, PRIORITY := 1);\nEND_RESOURCE\n"
                         L"PROGRAM P WITH T;\n"));
  EXPECT_FALSE(built.Build());
  ASSERT_NE(built.errors.begin(), built.errors.end());
  const std::wstring text = built.errors.begin()->GetText();
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind(L"P(1) - error F1041", 0), 0u) << built.Messages();
}

TEST(MessageLines, ObjectWithoutTextPositionGetsNoLine) {
  CPlcProgram unit;
  unit.SetName(L"U");
  EXPECT_EQ(CPlcErrors::MessagePosition(unit).m_nLine, 0);
  // Only the start and end are set, so the line keeps its default 0. The message position turns
  // that into 1, which leaves 0 free to mean no position.
  CSourceRef position;
  position.m_nStart = 4;
  position.m_nEnd = 9;
  unit.SetSourceRef(position);
  EXPECT_EQ(CPlcErrors::MessagePosition(unit).m_nLine, 1);
  // The stored position stays zero-based.
  EXPECT_EQ(unit.GetSourceRef().m_nLine, 0);
}
