// How plcc reads module text: what check accepts, save writes and build
// compiles is the text as written, and what the reader cannot take is named.

#include <gtest/gtest.h>

#include <string>

#include "PlccTestSupport.h"

namespace {

using namespace plcc_test;

// Temporary files of this test file are named plcc_modtext_...
const char* const kTemp = "modtext";

// One module takes three routes: check must print nothing, save must write its list values into
// the XML, and build must give the same summary from the text and from the saved XML. The build
// alone would not show an element lost in saving, so the stored values are also compared
// literally.
TEST(PlccModuleText, ListValuesKeepEveryElementThroughCheckSaveAndBuild) {
  const std::string in = DataPath("modules/list-values.st");
  const PlccRun check = Plcc("check " + Quoted(in));
  EXPECT_EQ(check.code, 0) << check.out;
  EXPECT_EQ(check.out, "");

  const std::string out = TempPath(kTemp, ".xml");
  const PlccRun save = Plcc("save " + Quoted(in) + " " + Quoted(out));
  ASSERT_EQ(save.code, 0) << save.out;
  const std::string xml = ReadAll(out);
  // The search text includes both initValue tags, so a value that is cut short or has extra
  // elements does not match. Repetition counts must also stay as written: [2(T#1s), T#2s, T#3s]
  // may not come back as [T#1s, T#1s, T#2s, T#3s].
  for (const char* stored : {"['north', 'south']", "['Mon', 'Tue', 'Wed']", "['Thu', 'Fri', 'Sat']",
                             "[\"ab\", \"cd\"]", "[2(T#1s), T#2s, T#3s]",
                             "[TOD#12:00:00, TOD#13:30:00]", "[D#2020-01-01, D#2021-02-03]",
                             "[Weekday#MON, 2(Weekday#WED)]", "[MON, TUE, WED]",
                             "[2((hour := 8, label := 'am')), (hour := 14, label := 'pm')]"})
    EXPECT_NE(xml.find(std::string("<initValue>") + stored + "</initValue>"), std::string::npos)
        << stored << "\n" << xml;

  // The saved XML is built as an input of its own, so the list values must also be readable in the
  // form that save gave them.
  for (const std::string& file : {in, out}) {
    const PlccRun build = Build(Quoted(file) + " --all");
    EXPECT_EQ(build.code, 0) << file << "\n" << build.out;
    EXPECT_NE(build.out.find("build succeeded: 1 unit, 0 warnings\n"), std::string::npos) << build.out;
  }
  std::remove(out.c_str());
}

// A control character in a string literal of a list or structure value is
// kept as its escape, so that save and export can write it and it reads back.
TEST(PlccModuleText, ControlCharactersInListLiteralsSaveAndReadBack) {
  // The C++ escapes \x01 and \x1f put the raw bytes into the file. A hex escape takes in every hex
  // digit after it, and here the closing apostrophe ends it; a letter from a to f or a digit in
  // that place would change the byte. XML 1.0 cannot hold these two characters, hence the escapes
  // $01 and $1F expected in the output.
  TempFile file(kTemp,
                "TYPE\n  Label : STRUCT\n    t : STRING := 'x';\n  END_STRUCT;\nEND_TYPE\n"
                "FUNCTION_BLOCK FB1 { CODE:ST }\n"
                "VAR\n"
                "  names : ARRAY[0..1] OF STRING := 'a\x01', 'b';\n"
                "  label : Label := (t := 'c\x1f');\n"
                "END_VAR\n"
                "  names[0] := label.t;\n"
                "END_FUNCTION_BLOCK\n");
  for (const char* command : {"save", "export"}) {
    SCOPED_TRACE(command);
    const std::string out = TempPath(kTemp, ".xml");
    const PlccRun write = Plcc(std::string(command) + " " + Quoted(file.path) + " " + Quoted(out));
    // A fatal assertion leaves the whole test, so a failing save also skips the export round.
    ASSERT_EQ(write.code, 0) << write.out;
    const std::string xml = ReadAll(out);
    EXPECT_NE(xml.find("'a$01'"), std::string::npos) << xml;
    EXPECT_NE(xml.find("'c$1F'"), std::string::npos) << xml;
    // The text holds the raw byte and the written file its escape, and compare must still find no
    // difference. It exits with 1 when two modules differ.
    const PlccRun compare = Plcc("compare " + Quoted(file.path) + " " + Quoted(out));
    EXPECT_EQ(compare.code, 0) << compare.out;
    std::remove(out.c_str());
  }
}

// Line comments stand after the unit header, in the declarations and in the body. Each holds a
// character that would open a string or a block comment if the reader looked inside, and the rest
// of the unit would then be swallowed.
TEST(PlccModuleText, ApostropheInAnStLineCommentReadsAndBuilds) {
  TempFile file(kTemp,
                "PROGRAM Main { CODE:ST }// the device's own bus\n"
                "VAR\n"
                "  x : INT; // x's count\n"
                "END_VAR\n"
                "  x := x + 1; // \"quoted (* open\n"
                "END_PROGRAM\n"
                "\n");
  const PlccRun check = Plcc("check " + Quoted(file.path));
  EXPECT_EQ(check.code, 0) << check.out;
  EXPECT_EQ(check.out, "");
  // No task runs Main, so without --all no unit would be reachable and the body would not be
  // compiled. The IL listing then shows that the statement before the comment survived: x + 1
  // gives the ADD with operand 1.
  const PlccRun build = Build(Quoted(file.path) + " --all --il");
  EXPECT_EQ(build.code, 0) << build.out;
  EXPECT_NE(build.out.find("ADD\t\t1"), std::string::npos) << build.out;
}

TEST(PlccModuleText, StringThatNeverClosesIsReportedOnTheLastLine) {
  // Seven lines, the last one empty: the message names one of them.
  TempFile file(kTemp,
                "PROGRAM Main { CODE:ST }\n"
                "VAR\n"
                "  s : STRING;\n"
                "END_VAR\n"
                "  s := 'open;\n"
                "END_PROGRAM\n"
                "\n");
  const PlccRun check = Plcc("check " + Quoted(file.path));
  EXPECT_EQ(check.code, 1);
  EXPECT_NE(check.out.find(file.path + ":7: error: C0001: "), std::string::npos) << check.out;
}

TEST(PlccModuleText, CrLfBodiesReadAsTheirSaveAndExport) {
  TempFile file(kTemp,
                "VAR_GLOBAL\r\n  g : INT;\r\nEND_VAR\r\n"
                "PROGRAM Main { CODE:ST }\r\nVAR\r\n  x : INT;\r\nEND_VAR\r\n"
                "  x := g;\r\n  g := x + 1;\r\nEND_PROGRAM\r\n"
                "FUNCTION_BLOCK Fb { CODE:IL }\r\nVAR_INPUT\r\n  i : INT;\r\nEND_VAR\r\n  LD i\r\n  ST g\r\n"
                "END_FUNCTION_BLOCK\r\n");
  const std::string saved = TempPath(kTemp, ".save.xml");
  const std::string again = TempPath(kTemp, ".again.xml");
  const std::string exported = TempPath(kTemp, ".export.xml");
  ASSERT_EQ(Plcc("save " + Quoted(file.path) + " " + Quoted(saved)).code, 0);
  // The second save reads the output of the first, so the order matters. Equal files show that
  // reading and writing the XML form changes nothing further.
  ASSERT_EQ(Plcc("save " + Quoted(saved) + " " + Quoted(again)).code, 0);
  ASSERT_EQ(Plcc("export " + Quoted(file.path) + " " + Quoted(exported)).code, 0);
  EXPECT_EQ(ReadAll(saved).find('\r'), std::string::npos);
  EXPECT_EQ(ReadAll(again), ReadAll(saved));
  // Compare reads the CR LF text itself against each written file. A carriage return left in a
  // body on one side only would appear as a difference.
  for (const std::string& written : {saved, exported}) {
    const PlccRun compare = Plcc("compare " + Quoted(file.path) + " " + Quoted(written));
    EXPECT_EQ(compare.code, 0) << written << "\n" << compare.out;
    EXPECT_EQ(compare.out, "") << written;
  }
  for (const std::string& path : {saved, again, exported}) std::remove(path.c_str());
}

// Messages name what they refuse: the address, the literal, the operand.
TEST(PlccModuleText, MessagesNameTheAddressTheLiteralAndTheOperand) {
  // The declarations go inside the VAR block and the body after END_VAR. The message is matched as
  // a part of the output, which leaves out the file position and the unit.
  struct Case {
    const char* declarations;
    const char* body;
    const char* message;
  };
  // The quoted text must be the whole faulty token, including the trailing dot of k. and
  // everything after the # of a literal. TOD#25:00:00 has the full form but an hour outside 0 to
  // 23, and TOD#12:00 has no seconds.
  const Case cases[] = {
      {"  g AT %MW1.2.3.4 : INT;\n", "  g := 1;\n", "error: C4101: %MW1.2.3.4 => invalid location: numbers"},
      {"  g AT %MWx.1 : INT;\n", "  g := 1;\n", "error: C4101: %MWx.1 => invalid location: numbers"},
      {"  g AT %MK1.2 : INT;\n", "  g := 1;\n", "error: C4100: %MK1.2 => invalid location: size letter"},
      {"  t : TOD;\n  b : BOOL;\n", "  IF t = TOD#12:00 THEN b := TRUE; END_IF;\n",
       "error: S1312: TOD#12:00 => unexpected text"},
      {"  t : TOD;\n", "  t := TOD#25:00:00;\n", "error: C4626: TOD#25:00:00 => invalid time-of-day literal"},
      {"  k : INT;\n", "  k := k.;\n", "error: S1312: k. => unexpected text"},
      {"  k : INT;\n  b : BOOL;\n", "  IF b. THEN k := 1; END_IF;\n", "error: S1312: b. => unexpected text"},
      {"  k : INT;\n", "  k := ABS(k.);\n", "error: S1312: k. => unexpected text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    TempFile file(kTemp, std::string("PROGRAM Main { CODE:ST }\nVAR\n") + c.declarations + "END_VAR\n" + c.body +
                             "END_PROGRAM\n");
    const PlccRun build = Build(Quoted(file.path) + " --all");
    EXPECT_EQ(build.code, 1) << build.out;
    EXPECT_NE(build.out.find(c.message), std::string::npos) << build.out;
  }
  // The same literal in an IF condition above is reported as S1312, unexpected text. As the
  // initial value of a type it gets C4626, and check alone finds it because no body has to be
  // compiled.
  TempFile type(kTemp, "TYPE\n  Noon : TOD := TOD#12:00;\nEND_TYPE\n");
  const PlccRun check = Plcc("check " + Quoted(type.path));
  EXPECT_EQ(check.code, 1);
  EXPECT_NE(check.out.find("error: C4626: TOD#12:00 => invalid time-of-day literal"), std::string::npos) << check.out;
}

// What the loader of a written module refuses, the module text reader and
// the CODESYS import refuse too: a second type or task of one name.
TEST(PlccModuleText, SecondTypeOrTaskOfANameIsRefused) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Each message begins at the position, and the file path is put before it when it is matched.
  // The position is that of the second name: two spaces place Level at column 3, and two spaces
  // plus "TASK " place Cyclic at column 8.
  const Case cases[] = {
      {"TYPE\n  Level : INT;\n  Level : DINT;\nEND_TYPE\n", ":3:3: error: C4112: Level => data type already declared"},
      {"TYPE\n  Mode : (ON, OFF);\n  Mode : (UP);\nEND_TYPE\n",
       ":3:3: error: C4112: Mode => data type already declared"},
      {"TYPE\n  Small : INT (0..9);\n  Small : INT (1..2);\nEND_TYPE\n",
       ":3:3: error: C4112: Small => data type already declared"},
      {"TYPE\n  Pair : STRUCT a : INT; END_STRUCT\n  Pair : STRUCT b : INT; END_STRUCT\nEND_TYPE\n",
       ":3:3: error: C4112: Pair => data type already declared"},
      {"RESOURCE Board ON Cpu\n  TASK Cyclic (INTERVAL := T#10ms, PRIORITY := 1);\n"
       "  TASK Cyclic (INTERVAL := T#20ms, PRIORITY := 2);\nEND_RESOURCE\n",
       ":3:8: error: C6145: Cyclic => task already declared in this resource"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempFile file(kTemp, c.text);
    const PlccRun check = Plcc("check " + Quoted(file.path));
    EXPECT_EQ(check.code, 1);
    EXPECT_NE(check.out.find(file.path + c.message), std::string::npos) << check.out;
    const std::string out = TempPath(kTemp, ".xml");
    EXPECT_EQ(Plcc("save " + Quoted(file.path) + " " + Quoted(out)).code, 1);
    // The save is expected to fail, so the file may not exist; remove then only returns an error,
    // which is ignored.
    std::remove(out.c_str());
  }
}

TEST(PlccModuleText, CodesysExportWithTwoUnitsOfANameImportsTheFirst) {
  TempFile file(kTemp,
                "PROGRAM Main\nVAR\n\tx : INT;\nEND_VAR\nx := 1;\nEND_PROGRAM\n\n"
                "PROGRAM Main\nVAR\n\ty : INT;\nEND_VAR\ny := 2;\nEND_PROGRAM\n",
                ".EXP");
  const std::string out = TempPath(kTemp, ".st");
  const PlccRun run = Plcc("import " + Quoted(file.path) + " " + Quoted(out));
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find(file.path + ":8: error: C5120: Main => function, program or interface already declared"),
            std::string::npos)
      << run.out;
  const PlccRun check = Plcc("check " + Quoted(out));
  EXPECT_EQ(check.code, 0) << check.out;
  // The variable y belongs only to the second Main, so its absence shows that the refused unit was
  // neither written nor merged into the first.
  EXPECT_EQ(ReadAll(out).find("y : INT"), std::string::npos) << ReadAll(out);
  std::remove(out.c_str());
}

// The test blanks one member name in a copy of a PLCopen file. Check and import must both fail,
// while the module that import writes must still check.
TEST(PlccModuleText, PlcopenStructureMemberWithoutANameIsRefused) {
  std::string project = ReadAll(DataPath("plcopen/types_0201.xml"));
  const std::string from = "<variable name=\"mode\">";
  const std::size_t at = project.find(from);
  // This has to be fatal: replace throws std::out_of_range when given npos as its position.
  ASSERT_NE(at, std::string::npos);
  project.replace(at, from.size(), "<variable name=\"\">");
  TempFile file(kTemp, project, ".xml");
  const PlccRun check = Plcc("check " + Quoted(file.path));
  EXPECT_EQ(check.code, 1);
  EXPECT_NE(check.out.find("error: X0040: dataType Reading => element cannot be read"), std::string::npos) << check.out;
  const std::string out = TempPath(kTemp, ".st");
  const PlccRun import = Plcc("import " + Quoted(file.path) + " " + Quoted(out));
  EXPECT_EQ(import.code, 1) << import.out;
  // What was written reads; no member without a name is in it.
  EXPECT_EQ(ReadAll(out).find("\t : "), std::string::npos) << ReadAll(out);
  EXPECT_EQ(Plcc("check " + Quoted(out)).code, 0);
  std::remove(out.c_str());
}

}  // namespace
