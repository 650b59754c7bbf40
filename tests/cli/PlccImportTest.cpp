// plcc import FILE OUT [--xml]: CODESYS text exports.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "core/CompareDiff.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "exchange/ExternalSourceCode.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"

namespace {

struct PlccRun {
  std::string out;
  int code = -1;
};

PlccRun Plcc(const std::string& args) {
  PlccRun r;
  const std::string cmd = std::string("'") + RK_PLCC_PATH + "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Fixture(const char* name) { return std::string(RK_TEST_DATA_DIR) + "/codesys/" + name; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string TempPath(const char* suffix) {
  return ::testing::TempDir() + "plcc_import_" + std::to_string(::getpid()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + suffix;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

CString Wide(const std::string& text) { return CString(Utf8ToWide(text.data(), text.size())); }

// A module file read in this process, as plcc check reads it without the
// standard library.
struct Loaded {
  CPlcModule module{L"", PLCMODULE_STANDARD};
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  bool ok = false;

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
  if (!handler.PreProcessLoadFile(Wide(path).GetString(), text)) return nullptr;
  text.Replace(L"\r\n", L"\n");
  CExternalSourceCode importer(nullptr);
  std::unique_ptr<CPlcModule> module(importer.Import(text.GetString(), Wide(path).GetString(), &handler));
  EXPECT_EQ(handler.GetModule(), &scratch);
  return module;
}

// The fields that differ, other than unit bodies that differ only in line
// ends: the module text writer ends every body with an empty line, so a body
// ending in one line feed reads back with two, and a body of line feeds only
// (a dropped graphical body) comes back from the native document as the
// empty XML body of its language. Those two are open; every other difference
// counts.
int DifferencesBeyondBodyLineEnds(const std::list<CCompareDiffItem>& items) {
  int count = 0;
  auto trimmed = [](const CString& text) {
    std::wstring t = text.GetString();
    while (!t.empty() && t.back() == L'\n') t.pop_back();
    if (t == L"<FBD/>" || t == L"<LD/>" || t == L"<SFC/>") t.clear();
    return t;
  };
  for (const CCompareDiffItem& item : items) {
    for (const CCompareDiffField& field : item.GetFields())
      if (field.GetKey() != L"sourceCode" || trimmed(field.GetFirst().ToString()) != trimmed(field.GetSecond().ToString()))
        ++count;
    count += DifferencesBeyondBodyLineEnds(item.GetSubItems());
  }
  return count;
}

int DifferencesBeyondBodyLineEnds(const CPlcModule& a, const CPlcModule& b) {
  std::list<CCompareDiffItem> items;
  a.CompareModule(b, COMPARE_GROUPED, items);
  return DifferencesBeyondBodyLineEnds(items);
}

TEST(PlccImport, ModuleTextAndXMLReadBackEqualToTheImport) {
  for (const char* name : {"main.EXP", "rest.EXP"}) {
    SCOPED_TRACE(name);
    const std::string text = TempPath(".st");
    const std::string xml = TempPath(".xml");
    const PlccRun asText = Plcc("import " + Quoted(Fixture(name)) + " " + Quoted(text));
    const PlccRun asXML = Plcc("import " + Quoted(Fixture(name)) + " " + Quoted(xml) + " --xml");
    EXPECT_EQ(asText.out, asXML.out);
    EXPECT_EQ(asText.code, asXML.code);

    const PlccRun check = Plcc("check " + Quoted(text));
    EXPECT_EQ(check.code, 0) << check.out;
    EXPECT_EQ(check.out, "");
    const PlccRun checkXML = Plcc("check " + Quoted(xml));
    EXPECT_EQ(checkXML.code, 0) << checkXML.out;
    EXPECT_EQ(checkXML.out, "");

    const std::unique_ptr<CPlcModule> imported = ImportHere(Fixture(name));
    ASSERT_NE(imported, nullptr);
    Loaded fromText(text);
    Loaded fromXML(xml);
    ASSERT_TRUE(fromText.ok);
    ASSERT_TRUE(fromXML.ok);
    EXPECT_EQ(DifferencesBeyondBodyLineEnds(*imported, fromText.module), 0);
    EXPECT_EQ(DifferencesBeyondBodyLineEnds(*imported, fromXML.module), 0);
    // Only the export's own objects: nothing of the bundled standard library.
    EXPECT_EQ(ReadAll(text).find("TON"), std::string::npos);
    EXPECT_EQ(ReadAll(xml).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<main>", 0), 0u);
    std::remove(text.c_str());
    std::remove(xml.c_str());
  }
}

TEST(PlccImport, ExitCodes) {
  const std::string out = TempPath(".st");
  // Every block imported; a stray configuration section is only a warning.
  PlccRun run = Plcc("import " + Quoted(Fixture("main.EXP")) + " " + Quoted(out));
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("main.EXP(71): \"CONFIGURATION\" begins no VAR_GLOBAL, TYPE, PROGRAM, FUNCTION_BLOCK or "
                         "FUNCTION block; skipped"),
            std::string::npos)
      << run.out;
  const std::string text = ReadAll(out);
  EXPECT_NE(text.find("Zähler of runs €"), std::string::npos);
  EXPECT_NE(text.find("lower 'limit' in °C"), std::string::npos);
  EXPECT_NE(text.find("Clamps • a 'value'"), std::string::npos);
  std::remove(out.c_str());

  // Blocks left out: 1, and OUT holds the rest.
  run = Plcc("import " + Quoted(Fixture("rest.EXP")) + " " + Quoted(out));
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find("rest.EXP(47): PROGRAM without END_PROGRAM; the rest of the export is not imported"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("rest.EXP(2): FUNCTION_BLOCK IlBlock is not imported: the language of its body is unknown"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("rest.EXP(20): the LD body of Lamp is not imported"), std::string::npos) << run.out;
  EXPECT_NE(ReadAll(out).find("FUNCTION Twice"), std::string::npos);
  std::remove(out.c_str());

  // Nothing imported: 1 and no OUT.
  const std::string empty = TempPath(".EXP");
  {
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
    file.write("PROGRAM P\r\nVAR\r\n\tx : INT;\r\nEND_VAR\r\nx := 1;\0\r\nEND_PROGRAM\r\n", 59);
  }
  run = Plcc("import " + Quoted(empty) + " " + Quoted(out));
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find("(5) - error C0001"), std::string::npos) << run.out;
  EXPECT_FALSE(std::ifstream(out).good());
  std::remove(empty.c_str());

  // Bad usage.
  EXPECT_EQ(Plcc("import " + Quoted(Fixture("main.EXP"))).code, 2);
  EXPECT_EQ(Plcc("import " + Quoted(Fixture("main.EXP")) + " " + Quoted(out) + " --lib").code, 2);
  EXPECT_NE(Plcc("--help").out.find("import  FILE OUT [--xml]"), std::string::npos);
}

}  // namespace
