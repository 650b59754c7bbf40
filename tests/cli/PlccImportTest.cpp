// plcc import FILE OUT [--xml]: CODESYS text exports.

#include <gtest/gtest.h>

#include <list>
#include <memory>

#include "core/CompareDiff.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "exchange/ExternalSourceCode.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"

#include "PlccTestSupport.h"

namespace {

using namespace plcc_test;

// Temporary files of this test file are named plcc_import_...
const char* const kTemp = "import";

std::string Fixture(const char* name) { return DataPath(std::string("codesys/") + name); }

CString Wide(const std::string& text) { return CString(Utf8ToWide(text.data(), text.size())); }

// A module file read in this process, as plcc check reads it without the
// standard library.
struct Loaded {
  CPlcModule module{L"", PLCMODULE_STANDARD};
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  bool ok = false;

  // The parser lives for the constructor alone, but the module and the other objects it is given
  // are members, so what it read stays with the struct. All of them are constructed before this
  // body runs. ok takes the parser's verdict, and callers test it before they compare the module.
  explicit Loaded(const std::string& path) {
    CPPlcModule parser;
    parser.SetModule(&module);
    parser.SetResource(&resource);
    parser.SetMsgParser(&sink);
    parser.SetErrors(&errors);
    ok = parser.PreProcessPlc(Wide(path).GetString());
  }
};

// The export imported in this process, as plcc import does.
std::unique_ptr<CPlcModule> ImportHere(const std::string& path) {
  // The handler is given a module to work on, but the result is the one that Import returns;
  // scratch goes away with this function.
  CPlcModule scratch(L"", PLCMODULE_STANDARD);
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  CPPlcModule handler;
  handler.SetModule(&scratch);
  handler.SetResource(&resource);
  handler.SetMsgParser(&sink);
  handler.SetErrors(&errors);
  CString text;
  // A file that cannot be loaded gives a null pointer, which callers have to test before they use
  // the module.
  if (!handler.PreProcessLoadFile(Wide(path).GetString(), text)) return nullptr;
  // CRLF line ends become LF before the importer gets the text, so their carriage returns cannot
  // show up as differences in the bodies compared later.
  text.Replace(L"\r\n", L"\n");
  CExternalSourceCode importer(nullptr);
  std::unique_ptr<CPlcModule> module(importer.Import(text.GetString(), Wide(path).GetString(), &handler));
  // Import is lent the handler and has to leave it set to the module it had.
  EXPECT_EQ(handler.GetModule(), &scratch);
  return module;
}

// Every field that differs between the two modules, one a line, so that a
// failure shows what was lost.
void Describe(const std::list<CCompareDiffItem>& items, std::wstring& out) {
  // An item present on both sides gets no line of its own; its fields and sub-items say what
  // differs. Lines are appended depth first, and out stays as it was when nothing differs.
  for (const CCompareDiffItem& item : items) {
    if (item.GetDiffStatus() != COMPARE_BOTH) {
      const bool first = item.GetDiffStatus() == COMPARE_ONLY_FIRST;
      // The object is taken from the side that has it: object 1 for the import, object 2 for what
      // was read back. An item that is no object has no name to show and stays a null pointer
      // here.
      const CPlcObject* object = nullptr;
      if (item.GetType() == DIFF_OBJECT) object = first ? item.GetPlcObject1() : item.GetPlcObject2();
      out += std::wstring(first ? L"only in the import: " : L"only read back: ") +
             (object != nullptr ? object->GetName().Get().str() : std::wstring(L"an item")) + L"\n";
    }
    for (const CCompareDiffField& field : item.GetFields())
      out += field.GetKey().str() + L": [" + field.GetFirst().ToString().str() + L"] != [" +
             field.GetSecond().ToString().str() + L"]\n";
    Describe(item.GetSubItems(), out);
  }
}

// The import has to come first and the module read back second, because Describe names the sides
// in that order. An empty string means that the two are equal.
std::string Differences(const CPlcModule& a, const CPlcModule& b) {
  std::list<CCompareDiffItem> items;
  a.CompareModule(b, COMPARE_GROUPED, items);
  std::wstring out;
  Describe(items, out);
  return WideToUtf8(out.c_str(), out.size());
}

TEST(PlccImport, ModuleTextAndXMLReadBackEqualToTheImport) {
  for (const char* name : {"main.EXP", "rest.EXP"}) {
    SCOPED_TRACE(name);
    const std::string text = TempPath(kTemp, ".st");
    const std::string xml = TempPath(kTemp, ".xml");
    const PlccRun asText = Plcc("import " + Quoted(Fixture(name)) + " " + Quoted(text));
    const PlccRun asXML = Plcc("import " + Quoted(Fixture(name)) + " " + Quoted(xml) + " --xml");
    // The two runs must agree with each other rather than give 0: rest.EXP leaves blocks out and
    // ends with 1, and both forms still have to give the same messages.
    EXPECT_EQ(asText.out, asXML.out);
    EXPECT_EQ(asText.code, asXML.code);

    const PlccRun check = Plcc("check " + Quoted(text));
    EXPECT_EQ(check.code, 0) << check.out;
    EXPECT_EQ(check.out, "");
    const PlccRun checkXML = Plcc("check " + Quoted(xml));
    EXPECT_EQ(checkXML.code, 0) << checkXML.out;
    EXPECT_EQ(checkXML.out, "");

    // The reference is imported in memory, so a field lost in writing a form or in reading it back
    // shows up as a difference. The asserts come first since ImportHere may return null and a
    // failed read may leave an incomplete module.
    const std::unique_ptr<CPlcModule> imported = ImportHere(Fixture(name));
    ASSERT_NE(imported, nullptr);
    Loaded fromText(text);
    Loaded fromXML(xml);
    ASSERT_TRUE(fromText.ok);
    ASSERT_TRUE(fromXML.ok);
    EXPECT_EQ(Differences(*imported, fromText.module), "");
    EXPECT_EQ(Differences(*imported, fromXML.module), "");
    // Only the export's own objects: nothing of the bundled standard library.
    EXPECT_EQ(ReadAll(text).find("TON"), std::string::npos);
    EXPECT_EQ(ReadAll(xml).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<main>", 0), 0u);
    std::remove(text.c_str());
    std::remove(xml.c_str());
  }
}

TEST(PlccImport, ALibraryWithConstantInputsAndEXPTImportsWholeAndBuilds) {
  // CONSTANT of input and in-out sections is dropped with a warning, a
  // function's initial value is named, VAR CONSTANT keeps its values, an
  // unbracketed list of strings keeps its first element.
  for (const char* suffix : {".st", ".xml"}) {
    SCOPED_TRACE(suffix);
    const std::string out = TempPath(kTemp, suffix);
    PlccRun run = Plcc("import " + Quoted(Fixture("library.EXP")) + " " + Quoted(out) +
                       (std::string(suffix) == ".xml" ? " --xml" : ""));
    // Dropping CONSTANT or an initial value is a warning, not a block left out, so the exit code
    // stays 0.
    EXPECT_EQ(run.code, 0) << run.out;
    for (const char* line :
         {"library.EXP:7: warning: X0008: VAR_INPUT of POWER_OF => CONSTANT of the section is not carried over",
          "library.EXP:29: warning: X0042: ROUND_TO => initial value of scale not carried over",
          "library.EXP:38: warning: X0008: VAR_INPUT of HYSTERESIS => CONSTANT of the section is not carried over",
          "library.EXP:48: warning: X0010: VAR_IN_OUT of HYSTERESIS => CONSTANT of the section is not carried "
          "over"})
      EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    const std::string text = ReadAll(out);
    EXPECT_NE(text.find("EXPT(base, expo)"), std::string::npos) << text;
    if (std::string(suffix) == ".st") {
      // An unbracketed string list keeps every element.
      EXPECT_NE(text.find("'Mon', 'Tue', 'Wed'"), std::string::npos) << text;
    }
    EXPECT_EQ(text.find("CONSTANT\n\t\tbase"), std::string::npos) << text;
    // Building the result asks more than reading it: the 4 imported units must compile from the
    // text and from the XML.
    run = Build(Quoted(out) + " --all");
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("build succeeded: 4 units"), std::string::npos) << run.out;
    std::remove(out.c_str());
  }
  const std::string out = TempPath(kTemp, ".st");
  Plcc("import " + Quoted(Fixture("library.EXP")) + " " + Quoted(out));
  EXPECT_NE(ReadAll(out).find("ONE : REAL := 1.0;"), std::string::npos) << ReadAll(out);
  std::remove(out.c_str());
}

TEST(PlccImport, ExitCodes) {
  // One output path serves all the steps. The file of an import that wrote one is removed before
  // the next step, so the later checks that OUT does not exist speak of their own run.
  const std::string out = TempPath(kTemp, ".st");
  // Every block imported; a stray configuration section is only a warning.
  PlccRun run = Plcc("import " + Quoted(Fixture("main.EXP")) + " " + Quoted(out));
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("main.EXP:71: warning: \"CONFIGURATION\" begins no VAR_GLOBAL, TYPE, PROGRAM, FUNCTION_BLOCK or "
                         "FUNCTION block; skipped"),
            std::string::npos)
      << run.out;
  // The texts searched for hold characters outside ASCII, such as the umlaut and the euro sign, so
  // a wrong decoding of the export or a wrong encoding of OUT fails here.
  const std::string text = ReadAll(out);
  EXPECT_NE(text.find("Zähler of runs €"), std::string::npos);
  EXPECT_NE(text.find("lower 'limit' in °C"), std::string::npos);
  EXPECT_NE(text.find("Clamps • a 'value'"), std::string::npos);
  std::remove(out.c_str());

  // Blocks left out: 1, and OUT holds the rest.
  run = Plcc("import " + Quoted(Fixture("rest.EXP")) + " " + Quoted(out));
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find("rest.EXP:47: warning: PROGRAM without END_PROGRAM; the rest of the export is not imported"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("rest.EXP:2: warning: FUNCTION_BLOCK IlBlock is not imported: the language of its body is unknown"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("rest.EXP:20: warning: the LD body of Lamp is not imported"), std::string::npos) << run.out;
  EXPECT_NE(ReadAll(out).find("FUNCTION Twice"), std::string::npos);
  std::remove(out.c_str());

  // Nothing imported: 1 and no OUT.
  const std::string empty = TempPath(kTemp, ".EXP");
  {
    // The inner block closes the stream, so the text is in the file before plcc opens it.
    std::ofstream file(empty, std::ios::binary);
    file << "(* only a comment *)\r\n";
  }
  run = Plcc("import " + Quoted(empty) + " " + Quoted(out));
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find(": nothing was imported"), std::string::npos) << run.out;
  EXPECT_FALSE(std::ifstream(out).good());

  // A NUL: C0001 at its line, nothing imported.
  {
    std::ofstream file(empty, std::ios::binary);
    // The length is given because the text holds a NUL, at which an insertion with << would stop.
    // The 59 bytes are the whole literal without its closing NUL; the NUL inside is byte 44, on
    // the fifth line, hence the :5: in the message.
    file.write("PROGRAM P\r\nVAR\r\n\tx : INT;\r\nEND_VAR\r\nx := 1;\0\r\nEND_PROGRAM\r\n", 59);
  }
  run = Plcc("import " + Quoted(empty) + " " + Quoted(out));
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find(empty + ":5: error: C0001: syntax error\n"), std::string::npos) << run.out;
  EXPECT_FALSE(std::ifstream(out).good());
  std::remove(empty.c_str());

  // Bad usage.
  EXPECT_EQ(Plcc("import " + Quoted(Fixture("main.EXP"))).code, 2);
  // save takes --lib, import does not: the call is refused although both paths are given.
  EXPECT_EQ(Plcc("import " + Quoted(Fixture("main.EXP")) + " " + Quoted(out) + " --lib").code, 2);
  EXPECT_NE(Plcc("import --help").out.find("usage: plcc import FILE OUT [--xml]\n"), std::string::npos);
}

}  // namespace
