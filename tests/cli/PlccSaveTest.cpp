// plcc save FILE OUT [--lib].

#include <gtest/gtest.h>

#include <memory>

#include "core/PlcProgram.h"
#include "platform/CString.h"
#include "sfc/PlcSFCCode.h"

#include "PlccTestSupport.h"

namespace {

using namespace plcc_test;

// Temporary files of this test file are named plcc_save_...
const char* const kTemp = "save";

// The example with the chart of Gate in its XML form (the native document
// stores graphical bodies as XML only), written to path.
bool WriteDemoWithXMLChart(const std::string& path) {
  std::string module = ReadAll(DemoPath());
  const std::size_t unit = module.find("PROGRAM Gate { CODE:SFC }");
  if (unit == std::string::npos) return false;
  const std::size_t from = module.find("END_VAR\n", unit) + 8;
  const std::size_t to = module.find("END_PROGRAM", from);
  const std::string chart = module.substr(from, to - from);
  CPlcProgram owner;
  owner.SetName(L"Gate");
  std::unique_ptr<CPlcSFCParsingResult> result(CPlcSFCCode::Deserialize(
      CString(Utf8ToWide(chart.data(), chart.size())).GetString(), &owner, nullptr, nullptr, nullptr));
  if (!result) return false;
  const CString xml = CPlcSFCCode::SerializeSFC(result.get(), true);
  module.replace(from, to - from, WideToUtf8(xml.GetString(), static_cast<std::size_t>(xml.GetLength())) + "\n");
  std::ofstream(path, std::ios::binary) << module;
  return true;
}

TEST(PlccSave, SavedProjectBuildsLikeItsText) {
  // As it is bundled, the example holds its chart as network text, which the
  // save stores as markup: the same document as from a copy of the example
  // holding the chart in its XML form.
  const std::string out = TempPath(kTemp, ".xml");
  const PlccRun save = Plcc("save " + Quoted(DemoPath()) + " " + Quoted(out));
  ASSERT_EQ(save.code, 0) << save.out;
  EXPECT_EQ(save.out, "");
  const std::string xml = ReadAll(out);

  const std::string demo = TempPath(kTemp, ".demo.st");
  ASSERT_TRUE(WriteDemoWithXMLChart(demo));
  const std::string fromXMLChart = TempPath(kTemp, ".chart.xml");
  const PlccRun saveCopy = Plcc("save " + Quoted(demo) + " " + Quoted(fromXMLChart));
  ASSERT_EQ(saveCopy.code, 0) << saveCopy.out;
  EXPECT_EQ(ReadAll(fromXMLChart), xml);
  std::remove(fromXMLChart.c_str());
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<main>", 0), 0u) << xml.substr(0, 80);
  // Only the file's own objects: nothing of the bundled standard library.
  EXPECT_EQ(xml.find("\"TON\""), std::string::npos);

  const PlccRun fromText = Plcc("build " + Quoted(DemoPath()) + " --il --order");
  const PlccRun fromXML = Plcc("build " + Quoted(out) + " --il --order");
  EXPECT_EQ(fromText.code, 0) << fromText.out;
  EXPECT_EQ(fromXML.code, 0) << fromXML.out;
  EXPECT_EQ(fromXML.out, fromText.out);

  // Saved again from the document, the document is the same bytes.
  const std::string again = TempPath(kTemp, ".again.xml");
  ASSERT_EQ(Plcc("save " + Quoted(out) + " " + Quoted(again)).code, 0);
  EXPECT_EQ(ReadAll(again), xml);

  const std::string lib = TempPath(kTemp, ".lib.xml");
  ASSERT_EQ(Plcc("save " + Quoted(demo) + " " + Quoted(lib) + " --lib").code, 0);
  const std::string libText = ReadAll(lib);
  EXPECT_NE(libText.find("\n<lib "), std::string::npos);
  EXPECT_EQ(libText.find("<resources>"), std::string::npos);
  EXPECT_EQ(Plcc("check " + Quoted(lib)).code, 0);
  std::remove(out.c_str());
  std::remove(again.c_str());
  std::remove(lib.c_str());
  std::remove(demo.c_str());
}

TEST(PlccSave, LibraryLeavesWithoutPasswordsGeneratorMarksAndEmptyFolders) {
  const std::string in = DataPath("xml-project/lib_export.xml");
  const std::string out = TempPath(kTemp, ".lib.xml");
  const PlccRun save = Plcc("save " + Quoted(in) + " " + Quoted(out) + " --lib");
  ASSERT_EQ(save.code, 0) << save.out;
  const std::string xml = ReadAll(out);
  for (const char* gone : {"s3cret", "r3ad", "password", "ROPassword", "genHidden", "genCrypted", "libGeneration",
                           "headerGeneration", "EmptyFolder", "AlsoEmpty", "HiddenOnly", "Internal"})
    EXPECT_EQ(xml.find(gone), std::string::npos) << gone << " in\n" << xml;
  // What a user of the library sees stays.
  for (const char* kept : {"<folder name=\"Lib\">", "<folder name=\"Blocks\">", "<Pou name=\"Add3\"/>",
                           "<function name=\"Add3\""})
    EXPECT_NE(xml.find(kept), std::string::npos) << kept << " in\n" << xml;
  EXPECT_EQ(Plcc("check " + Quoted(out)).code, 0);

  // The exported library saved again is the same bytes.
  const std::string again = TempPath(kTemp, ".again.lib.xml");
  ASSERT_EQ(Plcc("save " + Quoted(out) + " " + Quoted(again) + " --lib").code, 0);
  EXPECT_EQ(ReadAll(again), xml);
  std::remove(out.c_str());
  std::remove(again.c_str());
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(PlccSave, GraphicalBodiesInNetworkTextAreStoredAsMarkup) {
  const std::string in = DataPath("modules/fbd-ld.st");
  const std::string out = TempPath(kTemp, ".xml");
  const PlccRun save = Plcc("save " + Quoted(in) + " " + Quoted(out));
  ASSERT_EQ(save.code, 0) << save.out;
  EXPECT_EQ(save.out, "");
  const std::string xml = ReadAll(out);
  // Two FBD bodies (one of them held as network text) and one LD body, all as markup.
  EXPECT_EQ(Count(xml, "<FBD>"), 2u) << xml;
  EXPECT_EQ(Count(xml, "<LD>"), 1u) << xml;
  EXPECT_EQ(xml.find("CDATA"), std::string::npos) << xml;

  const PlccRun fromText = Plcc("build " + Quoted(in) + " --il --order");
  const PlccRun fromXML = Plcc("build " + Quoted(out) + " --il --order");
  EXPECT_EQ(fromText.code, 0) << fromText.out;
  EXPECT_EQ(fromXML.out, fromText.out);

  const std::string again = TempPath(kTemp, ".again.xml");
  ASSERT_EQ(Plcc("save " + Quoted(out) + " " + Quoted(again)).code, 0);
  EXPECT_EQ(ReadAll(again), xml);
  std::remove(out.c_str());
  std::remove(again.c_str());
}

TEST(PlccSave, NetworkTextThatDoesNotReadIsNamedAndNothingWritten) {
  const std::string in = TempPath(kTemp, ".st");
  std::ofstream(in, std::ios::binary) << "PROGRAM Drawn { CODE:FBD }\nVAR\n a : BOOL;\nEND_VAR\n"
                                         "NETWORK 1\nEND_PROGRAM\n";
  const std::string out = TempPath(kTemp, ".xml");
  const PlccRun run = Plcc("save " + Quoted(in) + " " + Quoted(out));
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find("Drawn"), std::string::npos) << run.out;
  EXPECT_FALSE(std::ifstream(out).good());
  std::remove(in.c_str());
}

// A chart whose step has no initial mark yet is a chart not finished: save
// keeps it, its step body whole, without a word, and the build of what it
// wrote names the chart with its own message.
TEST(PlccSave, ChartWithoutInitialStepIsStoredWhole) {
  const std::string in = DataPath("roundtrip/sfc_without_initial_step.st");
  const std::string out = TempPath(kTemp, ".xml");
  const PlccRun save = Plcc("save " + Quoted(in) + " " + Quoted(out));
  ASSERT_EQ(save.code, 0) << save.out;
  EXPECT_EQ(save.out, "");
  const std::string xml = ReadAll(out);
  EXPECT_NE(xml.find("level := level + 1;"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("initial="), std::string::npos) << xml;
  const PlccRun compare = Plcc("compare " + Quoted(in) + " " + Quoted(out));
  EXPECT_EQ(compare.code, 0) << compare.out;
  const PlccRun build = Build(Quoted(out) + " --all --no-stdlib");
  EXPECT_EQ(build.code, 1) << build.out;
  EXPECT_NE(build.out.find("error: S1538:"), std::string::npos) << build.out;
  std::remove(out.c_str());
}

// What save wrote, saved again, is the same bytes: also for a library of a
// module without workspace, a module of another version and a project
// whose tasks stand under its resource only.
TEST(PlccSave, SavingWhatSaveWroteGivesTheSameBytes) {
  struct Row {
    std::string in;
    const char* flag;
  };
  for (const Row& row : {Row{DemoPath(), " --lib"}, Row{DataPath("roundtrip/enumerations.st"), " --lib"},
                         Row{DataPath("xml/plcopen_project.xml"), " --lib"},
                         Row{DataPath("roundtrip/resource_tasks.xml"), ""},
                         Row{DataPath("roundtrip/ld_network_text.st"), ""}}) {
    const std::string first = TempPath(kTemp, ".first.xml");
    const std::string second = TempPath(kTemp, ".second.xml");
    ASSERT_EQ(Plcc("save " + Quoted(row.in) + " " + Quoted(first) + row.flag).code, 0) << row.in;
    ASSERT_EQ(Plcc("save " + Quoted(first) + " " + Quoted(second) + row.flag).code, 0) << row.in;
    EXPECT_EQ(ReadAll(second), ReadAll(first)) << row.in << row.flag;
    std::remove(first.c_str());
    std::remove(second.c_str());
  }
}

TEST(PlccSave, TasksUnderTheResourceOnlyKeepEveryField) {
  const std::string in = DataPath("roundtrip/resource_tasks.xml");
  const std::string out = TempPath(kTemp, ".xml");
  ASSERT_EQ(Plcc("save " + Quoted(in) + " " + Quoted(out)).code, 0);
  const PlccRun compare = Plcc("compare " + Quoted(in) + " " + Quoted(out));
  EXPECT_EQ(compare.code, 0) << compare.out;
  const std::string xml = ReadAll(out);
  // Each task once, with its fields, under the resource.
  EXPECT_EQ(Count(xml, "<task name=\"Fast\" interval=\"t#2000us\" priority=\"3\" osPriority=\"4\""), 1u) << xml;
  EXPECT_EQ(Count(xml, "<task name=\"OnAlarm\" interval=\"t#0us\" priority=\"7\""), 1u) << xml;
  EXPECT_EQ(Count(xml, "hidden=\"true\""), 1u) << xml;
  std::remove(out.c_str());

  // Module tasks of their own (module text: programs in the module's task
  // list, periods in the resource's) are still written as a list.
  const std::string demo = TempPath(kTemp, ".demo.xml");
  ASSERT_EQ(Plcc("save " + Quoted(DemoPath()) + " " + Quoted(demo)).code, 0);
  EXPECT_NE(ReadAll(demo).find("<tasks>"), std::string::npos);
  EXPECT_EQ(Plcc("compare " + Quoted(DemoPath()) + " " + Quoted(demo)).code, 0);
  std::remove(demo.c_str());
}

TEST(PlccSave, UsageAndUnreadableFiles) {
  EXPECT_EQ(Plcc("save").code, 2);
  EXPECT_EQ(Plcc("save " + Quoted(DemoPath())).code, 2);
  EXPECT_EQ(Plcc("save a b c").code, 2);
  EXPECT_EQ(Plcc("save " + Quoted(DemoPath()) + " x.xml --bad").code, 2);
  const std::string out = TempPath(kTemp, ".xml");
  EXPECT_EQ(Plcc("save /nonexistent/none.st " + Quoted(out)).code, 1);
  EXPECT_FALSE(std::ifstream(out).good());
  EXPECT_NE(Plcc("--help").out.find("save"), std::string::npos);
}

// A unit with an SFC chart from the example whose step COUNT is changed by
// edit (from, to).
std::string GateWith(const std::string& from, const std::string& to) {
  const std::string demo = ReadAll(DemoPath());
  const std::size_t start = demo.find("PROGRAM Gate { CODE:SFC }");
  const std::size_t end = demo.find("END_PROGRAM", start) + 11;
  std::string unit = demo.substr(start, end - start) + "\n";
  const std::size_t at = unit.find(from);
  if (at != std::string::npos) unit.replace(at, from.size(), to);
  return unit;
}

TEST(PlccSave, BodyThatCannotBeStoredIsNamedAndNothingWritten) {
  const std::string vars = "VAR\n a : BOOL;\nEND_VAR\n";
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"FBD markup that is no XML", "PROGRAM P { CODE:FBD }\n" + vars + "<FBD><network></FBD>\nEND_PROGRAM\n",
       ":1:9: error: F1041: P =>"},
      {"LD2 markup that is no XML", "PROGRAM P { CODE:LD2 }\n" + vars + "<LD2><network></LD2>\nEND_PROGRAM\n",
       "error: L1171: P =>"},
      {"SFC markup that is no XML", "PROGRAM P { CODE:SFC }\n" + vars + "<SFC><network></SFC>\nEND_PROGRAM\n",
       "error: C0001"},
      {"FBD network text that does not read",
       "PROGRAM P { CODE:FBD }\n" + vars + "$N:1^ 100,100\n\t$Q:3^ 0,0,30 @N AND $E\n$E\nEND_PROGRAM\n",
       "error: F1041: P => the body cannot be read"},
      {"SFC network text that does not read", "PROGRAM P { CODE:SFC }\n" + vars + "$N:1^ 0,0 $Z $E\nEND_PROGRAM\n",
       "error: C"},
      {"no CODE pragma", "PROGRAM P\n" + vars + " LD a\n ST a\nEND_PROGRAM\n", ":1:9: error: C16398: P =>"},
      {"step body in an unknown language", GateWith("STEP COUNT :\n\t{ CODE:IL }", "STEP COUNT :\n\t{ CODE:HL }"),
       "error: C16398: Gate/COUNT =>"},
      {"control character in a step body", GateWith("open := TRUE;", "open := TRUE; (* \x01 *)"),
       "error: C16400: Gate => the body holds the character U+0001"},
      {"control character in an ST body", "PROGRAM P { CODE:ST }\n" + vars + "a := TRUE; (* \x02 *)\nEND_PROGRAM\n",
       "error: C16400: P => the body holds the character U+0002 on line 2"},
      {"binary text of a program", "PROGRAM P { CODE:BINARY }\n" + vars + " 0A 0B\nEND_PROGRAM\n",
       "error: C16401: P =>"},
  };
  for (const Case& c : cases) {
    const std::string in = TempPath(kTemp, ".st");
    std::ofstream(in, std::ios::binary) << c.text;
    const std::string out = TempPath(kTemp, ".xml");
    // The messages are diagnostics: all on standard error, none on standard output.
    const PlccSplitRun run = PlccSplit("save " + Quoted(in) + " " + Quoted(out));
    EXPECT_EQ(run.code, 1) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(run.err.find("internal error"), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_FALSE(std::ifstream(out).good()) << c.what;
    std::remove(out.c_str());
    std::remove(in.c_str());
  }
}

TEST(PlccSave, EmbeddedAndBinaryTextOfBlocksIsKept) {
  const std::string text =
      "FUNCTION F : INT { CODE:BINARY }\nVAR_INPUT\n a : INT;\nEND_VAR\n 0A 0B 0C\nEND_FUNCTION\n\n"
      "FUNCTION_BLOCK B { CODE:EMBEDDED }\nVAR_INPUT\n a : INT;\nEND_VAR\n extern text\nEND_FUNCTION_BLOCK\n";
  const std::string in = TempPath(kTemp, ".st");
  std::ofstream(in, std::ios::binary) << text;
  const std::string out = TempPath(kTemp, ".xml");
  const std::string again = TempPath(kTemp, ".again.xml");
  PlccRun run = Plcc("save " + Quoted(in) + " " + Quoted(out));
  ASSERT_EQ(run.code, 0) << run.out;
  const std::string xml = ReadAll(out);
  EXPECT_NE(xml.find("0A 0B 0C"), std::string::npos) << xml;
  EXPECT_NE(xml.find("extern text"), std::string::npos) << xml;
  // The document reads back with the texts: saved again it is the same.
  run = Plcc("save " + Quoted(out) + " " + Quoted(again));
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(ReadAll(again), xml);
  EXPECT_EQ(Plcc("compare " + Quoted(in) + " " + Quoted(out)).code, 0);
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove(again.c_str());
}

}  // namespace
