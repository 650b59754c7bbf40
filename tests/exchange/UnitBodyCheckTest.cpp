// The checks of unit bodies before a module is used: what the build could
// not read, and what a native document could not hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "exchange/UnitBodyCheck.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"

namespace {

// Runs the two body checks, ReportUnreadableBodies and ReportUnstorableBodies, over tables of
// small module texts. Each text is first parsed into a CPlcModule by Loaded, which has to succeed
// even for a faulty body, since finding the fault is the job of the check. The check then writes
// into a fresh error list, apart from the one the loader used, and Codes turns that list into
// short strings for comparison with the table.
struct Loaded {
  CPlcModule module{L"M", PLCMODULE_STANDARD};
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  bool ok = false;

  explicit Loaded(const std::string& text) {
    CPPlcModule loader;
    loader.SetModule(&module);
    loader.SetResource(&resource);
    loader.SetMsgParser(&sink);
    loader.SetErrors(&errors);
    // The size is passed along, and the UTF-8 bytes become wide characters here: the two bytes C3
    // A9 reach the parser as one letter.
    ok = loader.PreProcessModule(CString(Utf8ToWide(text.data(), text.size())).GetString(), L"M");
  }
};

// Letter and code of every message, in order ("F1041").
std::vector<std::string> Codes(const CPlcErrors& errors) {
  std::vector<std::string> codes;
  for (const PLCERRREC& record : errors) {
    CString code;
    // %04d pads to four digits but does not cut: code 1 gives "C0001", code 16398 gives "C16398".
    code.Format(L"%c%04d", record.letter, record.code);
    codes.push_back(WideToUtf8(code.GetString(), code.GetLength()));
  }
  return codes;
}

const std::string kVars = "VAR\n a : BOOL;\nEND_VAR\n";

TEST(UnitBodyCheck, UnreadableBodiesGetTheBuildsCodes) {
  struct Case {
    std::string text;
    std::vector<std::string> codes;
  };
  // The FBD and SFC texts leave <network> open and the LD2 text repeats an attribute, so none of
  // the three is well-formed XML.
  const Case cases[] = {
      {"PROGRAM P { CODE:FBD }\n" + kVars + "<FBD><network></FBD>\nEND_PROGRAM\n", {"F1041"}},
      {"PROGRAM P { CODE:LD2 }\n" + kVars + "<LD2 a='1' a='2'/>\nEND_PROGRAM\n", {"L1171"}},
      {"PROGRAM P { CODE:SFC }\n" + kVars + "<SFC><network></SFC>\nEND_PROGRAM\n", {"C0001"}},
      {"PROGRAM P\n" + kVars + " LD a\nEND_PROGRAM\n", {"C16398"}},
      // Two faults, two messages, in unit order.
      {"FUNCTION F : BOOL\n" + kVars + " LD a\nEND_FUNCTION\nPROGRAM P { CODE:FBD }\n" + kVars +
           "<FBD><network></FBD>\nEND_PROGRAM\n",
       {"C16398", "F1041"}},
      // Bodies that read, and network text (converted, not read here), are left alone.
      {"PROGRAM P { CODE:LD2 }\n" + kVars + "<LD2/>\nEND_PROGRAM\n", {}},
      {"PROGRAM P { CODE:FBD }\n" + kVars + "NETWORK 1\nEND_PROGRAM\n", {}},
  };
  for (const Case& c : cases) {
    Loaded loaded(c.text);
    ASSERT_TRUE(loaded.ok) << c.text;
    CPlcErrors errors;
    // The check returns true when it reports nothing, so an empty code list also stands for the
    // expected result.
    EXPECT_EQ(ReportUnreadableBodies(loaded.module, errors), c.codes.empty()) << c.text;
    EXPECT_EQ(Codes(errors), c.codes) << c.text;
  }
}

TEST(UnitBodyCheck, BodiesADocumentCannotHoldAreNamed) {
  struct Case {
    std::string text;
    std::vector<std::string> codes;
  };
  // Some cases differ in one point only: ESC in a comment gives C16400 while a tab and an accented
  // letter pass, and the binary body 0A is reported in a program but not in a function.
  const Case cases[] = {
      {"PROGRAM P { CODE:ST }\n" + kVars + "a := TRUE; (* \x1B *)\nEND_PROGRAM\n", {"C16400"}},
      {"PROGRAM P { CODE:BINARY }\n" + kVars + " 0A\nEND_PROGRAM\n", {"C16401"}},
      {"PROGRAM P\n" + kVars + " LD a\nEND_PROGRAM\n", {"C16398"}},
      // An SFC chart whose step body has no language.
      {"PROGRAM P { CODE:SFC }\n" + kVars +
           "$N:N1^ 0,0\n\t$ACT:S0^ 0,0,1\n\t\t@P\n\t\tIN1 *\n\t\t@CD B\n\t $E\n$E\n\n"
           "INITIAL_STEP B :\n\t{ CODE:HL }\n\tLD a\nEND_STEP\nEND_PROGRAM\n",
       {"C16398"}},
      // What the document holds.
      {"FUNCTION F : INT { CODE:BINARY }\nVAR_INPUT\n x : INT;\nEND_VAR\n 0A\nEND_FUNCTION\n", {}},
      {"PROGRAM P { CODE:BINARY }\n" + kVars + "\nEND_PROGRAM\n", {}},
      {"PROGRAM P { CODE:ST }\n" + kVars + "a := TRUE; (* caf\xC3\xA9 \t *)\nEND_PROGRAM\n", {}},
  };
  for (const Case& c : cases) {
    Loaded loaded(c.text);
    ASSERT_TRUE(loaded.ok) << c.text;
    CPlcErrors errors;
    EXPECT_EQ(ReportUnstorableBodies(loaded.module, errors), c.codes.empty()) << c.text;
    EXPECT_EQ(Codes(errors), c.codes) << c.text;
  }
}

}  // namespace
