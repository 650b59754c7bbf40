// plcc compare FILE1 FILE2.

#include <gtest/gtest.h>

#include "PlccTestSupport.h"

namespace {

using namespace plcc_test;

// Temporary files of this test file are named plcc_compare_...
const char* const kTemp = "compare";

PlccRun Compare(const std::string& args) { return Plcc("compare " + args); }

// Lamp is the same in each module built here, so two modules with different bodies differ in Main
// alone. The body is followed by a line break and END_PROGRAM, which lets the shorter module
// written out further down match Main exactly.
std::string Module(const std::string& body) {
  return "PROGRAM Main { CODE:ST }\n"
         "VAR\n"
         "  x : INT;\n"
         "END_VAR\n" +
         body +
         "\nEND_PROGRAM\n"
         "\n"
         "FUNCTION_BLOCK Lamp { CODE:IL }\n"
         "VAR_INPUT\n"
         "  on : BOOL;\n"
         "END_VAR\n"
         "  LD on\n"
         "END_FUNCTION_BLOCK\n";
}

TEST(PlccCompare, OneDifferingBodyPrintsItsRecord) {
  TempFile first(kTemp, Module("x := x + 1;"), "_a.st");
  TempFile second(kTemp, Module("x := x + 2;"), "_b.st");
  PlccRun run = Compare(Quoted(first.path) + " " + Quoted(second.path));
  EXPECT_EQ(run.code, 1) << run.out;
  const std::string expected = "MODULE " + first.path + " | " + second.path +
                               "\n"
                               "  OBJECT PROGRAM Main | PROGRAM Main\n";
  // Output shorter than the expected head fails here too. The assertion has to come before substr,
  // which throws when its start lies past the end.
  ASSERT_EQ(run.out.compare(0, expected.size(), expected), 0) << run.out;
  const std::string field = run.out.substr(expected.size());
  // rfind from position 0 can match at the very start alone, so this asks whether the rest begins
  // with the field's name.
  EXPECT_EQ(field.rfind("    sourceCode: \"", 0), 0u) << field;
  EXPECT_NE(field.find("x + 1;"), std::string::npos) << field;
  EXPECT_NE(field.find("\" | \""), std::string::npos) << field;
  EXPECT_NE(field.find("x + 2;"), std::string::npos) << field;
  // One line per record: the field's texts stay on one line.
  EXPECT_EQ(field.find('\n'), field.size() - 1) << field;
}

TEST(PlccCompare, SameFileTwicePrintsNothing) {
  TempFile file(kTemp, Module("x := x + 1;"), "_a.st");
  PlccRun run = Compare(Quoted(file.path) + " " + Quoted(file.path));
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, "");
}

TEST(PlccCompare, UnitOnOneSideOnly) {
  TempFile first(kTemp, Module("x := 1;"), "_a.st");
  TempFile second(kTemp, "PROGRAM Main { CODE:ST }\nVAR\n  x : INT;\nEND_VAR\nx := 1;\nEND_PROGRAM\n", "_b.st");
  PlccRun run = Compare(Quoted(first.path) + " " + Quoted(second.path));
  EXPECT_EQ(run.code, 1) << run.out;
  // The dash stands for the side without the unit. The line breaks at both ends tie the match to a
  // whole record, two blanks in.
  EXPECT_NE(run.out.find("\n  OBJECT FUNCTION BLOCK Lamp | -\n"), std::string::npos) << run.out;
}

TEST(PlccCompare, FileThatDoesNotLoadAndBadUsage) {
  TempFile file(kTemp, Module("x := 1;"), "_a.st");
  PlccRun missing = Compare(Quoted(file.path) + " '" + file.path + ".missing'");
  // A file that does not load gives 1 just as a difference does, so the message is what tells the
  // two apart. Bad usage gives 2: one file, three files, or an option that compare does not take.
  EXPECT_EQ(missing.code, 1) << missing.out;
  EXPECT_NE(missing.out.find("does not load"), std::string::npos) << missing.out;

  for (const std::string& args : {Quoted(file.path), Quoted(file.path) + " " + Quoted(file.path) + " " + Quoted(file.path),
                                  "--grouped " + Quoted(file.path) + " " + Quoted(file.path)}) {
    PlccRun bad = Compare(args);
    EXPECT_EQ(bad.code, 2) << args << "\n" << bad.out;
    EXPECT_NE(bad.out.find("usage: plcc compare FILE1 FILE2"), std::string::npos) << bad.out;
  }
}

// A module and its own saved document hold the same enumerations, however
// the module text gives the elements their values.
TEST(PlccCompare, EnumerationsCompareEqualToTheirSavedDocument) {
  for (const std::string& in : {DemoPath(), DataPath("roundtrip/enumerations.st")}) {
    for (const char* flag : {"", " --lib"}) {
      const std::string saved = TempPath(kTemp, ".xml");
      ASSERT_EQ(Plcc("save " + Quoted(in) + " " + Quoted(saved) + flag).code, 0) << in << flag;
      const PlccRun run = Compare(Quoted(in) + " " + Quoted(saved));
      // A library holds no tasks: only those may differ there.
      std::string records = run.out;
      // Each task line is cut from its indentation up to and including its line break, and the
      // search starts over because the erase moves what follows. Without --lib nothing is cut:
      // there the whole output has to be empty.
      if (*flag != 0)
        for (std::size_t at = records.find("  OBJECT TASK "); at != std::string::npos; at = records.find("  OBJECT TASK "))
          records.erase(at, records.find('\n', at) + 1 - at);
      EXPECT_EQ(records.find("ENUM"), std::string::npos) << in << flag << "\n" << run.out;
      if (*flag == 0) {
        EXPECT_EQ(run.code, 0) << in << "\n" << run.out;
        EXPECT_EQ(run.out, "") << in;
      }
      std::remove(saved.c_str());
    }
  }
}

// Elements that differ in value or type still differ, in the form the build
// sees them: decimal values and the base type's name.
TEST(PlccCompare, EnumerationElementsThatDifferAreReported) {
  const std::string original = ReadAll(DataPath("roundtrip/enumerations.st"));
  std::string changed = original;
  // 16#10 is 16 and 16#11 is 17. The text of HIGH is left alone, yet its value is expected to move
  // from 17 to 18 along with MID. The counts 12 and 11 are the lengths of the texts searched for
  // and must change with them.
  changed.replace(changed.find("MID := 16#10"), 12, "MID := 16#11");
  changed.replace(changed.find("Small : INT"), 11, "Small : DINT");
  TempFile first(kTemp, original, "_a.st");
  TempFile second(kTemp, changed, "_b.st");
  const std::string saved = TempPath(kTemp, ".xml");
  ASSERT_EQ(Plcc("save " + Quoted(second.path) + " " + Quoted(saved)).code, 0);
  // The changed side has gone through save, so the differences must show across the two file
  // forms, module text against document.
  const PlccRun run = Compare(Quoted(first.path) + " " + Quoted(saved));
  EXPECT_EQ(run.code, 1) << run.out;
  for (const char* part : {"    OBJECT VARIABLE MID | VARIABLE MID\n      m_initString: \"16\" | \"17\"\n",
                           "    OBJECT VARIABLE HIGH | VARIABLE HIGH\n      m_initString: \"17\" | \"18\"\n",
                           "  OBJECT ENUM Small | ENUM Small\n    baseType_: 5 | 9\n",
                           "    OBJECT VARIABLE ONE | VARIABLE ONE\n      type_: \"INT\" | \"DINT\"\n"})
    EXPECT_NE(run.out.find(part), std::string::npos) << part << "\nin\n" << run.out;
  // LOW keeps its value, so a record for it would report a difference that is not there.
  EXPECT_EQ(run.out.find("VARIABLE LOW"), std::string::npos) << run.out;
  std::remove(saved.c_str());
}

}  // namespace
