// plcc build of LD2 programs whose bodies were imported from PLCopen ladder
// bodies: the LD2 XML of the import stored as the unit's body in a module
// text, built, and its IL pinned.

#include <gtest/gtest.h>

#include "build/PlcOperator.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcResource.h"
#include "ld2/PlcLD2Objects.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"
#include "platform/XMLDocument.h"

#include "PlccTestSupport.h"

namespace {

using namespace plcc_test;

std::string Fixture(const char* name) { return DataPath(std::string("ld2/plcopen/") + name); }

// The LD2 XML that the import makes of the fixture's ladder body, the units
// of the module text given as the module it resolves names in.
std::string ImportedLD2(const char* fixture, const std::string& units) {
  CPlcModule module(L"TEST", PLCMODULE_STANDARD);
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors parseErrors;
  CPPlcModule parser;
  parser.SetModule(&module);
  parser.SetResource(&resource);
  parser.SetMsgParser(&sink);
  parser.SetErrors(&parseErrors);
  const std::wstring wideUnits = Utf8ToWide(units.data(), units.size());
  if (!units.empty() && !parser.PreProcessPlcString(wideUnits.c_str(), L"units")) return "units do not read";

  CXMLDocument doc;
  if (!doc.load(CString(Fixture(fixture)).GetString())) return "fixture does not load";
  doc.setProperty(L"SelectionNamespaces", L"xmlns:plcopen='http://www.plcopen.org/xml/tc6_0200'");
  const CXMLElement body = doc.selectSingleNode(L"//plcopen:body/plcopen:LD");
  if (body.empty()) return "no ladder body";
  CPlcModuleSymbols symbols(&module, true, false);
  symbols.AddPlcObjectList(const_cast<CPlcObjList*>(&CPlcOperator::GetOperators()), PLCOBJ_OPERATOR, true);
  CPlcLD2Code code;
  CPlcErrors errors;
  if (!code.PLCopenXMLDeserialize(body, &symbols, &module, &errors) || errors.NumErrors() != 0) return "import failed";
  const CString xml = code.XMLSerialize();
  return WideToUtf8(xml.GetString(), static_cast<std::size_t>(xml.GetLength()));
}

// Builds the module text: units, then program P run by a task with the
// variables and the body given.
PlccRun BuildProgram(const std::string& units, const char* program, const std::string& vars, const std::string& body) {
  const std::string path = TempPath("plcopen_ld", std::string("_") + program + ".st");
  {
    std::ofstream file(path, std::ios::binary);
    file << "PROGRAM " << program << " WITH Cyclic;\n\n"
         << units << "\nPROGRAM " << program << " { CODE:LD2 }\nVAR\n"
         << vars << "END_VAR\n"
         << body << "\nEND_PROGRAM\n\nRESOURCE Board ON Cpu\n  TASK Cyclic (INTERVAL := T#10ms, PRIORITY := 1);\n"
         << "END_RESOURCE\n";
  }
  PlccRun run = Build("'" + path + "' --il --no-stdlib");
  std::remove(path.c_str());
  return run;
}

const char* const kRungsIL =
    "\t{SRC:Rungs}\n"
    " \n"
    "  \n"
    "\t(* Network 1 *)\n"
    "Motor:\n"
    "\tLD\t\tSTART {R:1$4}\n"
    "\tST\t\t$$VAR$0 {R:1$8}\n"
    "\tLD\t\t$$VAR$0 {R:1$1}\n"
    "\tST\t\tLAMP {R:1$5}\n"
    "\tLD\t\t$$VAR$0\n"
    "\tANDN\t\tSTOP {R:1$6}\n"
    "\tS\t\tMOTOR {R:1$7}\n"
    "\n"
    " \n"
    "\t(* Network 2 *)\n"
    "\tLD\t\tMOTOR {R:2$9}\n"
    "\tOR\t\tMANUAL {R:2$10}\n"
    "\tST\t\t$$Q$2$ {R:2$11}\n"
    "\tANDN\t\t$$MEMQ$2$ {R:2$11}\n"
    "\tST\t\tSTARTED {R:2$11}\n"
    "\tLD\t\t$$Q$2$ {R:2$11}\n"
    "\tJMPC\tMOTOR {R:2$12}\n"
    "\n"
    "\t(* P/N coils management *)\n"
    "\tLD\t\t$$Q$2$ {R:-1}\n"
    "\tST\t$$MEMQ$2$ {R:-1}\n"
    "\n";

const char* const kBlocksIL =
    "\t{SRC:Blocks}\n"
    " \n"
    "  \n"
    "\t(* Network 1 *)\n"
    "\tLD\t\tSTART {R:1$2}\n"
    "\tST\t\tDELAY.IN {R:1$4}\n"
    "\tMOVE\t\tT#5S,DELAY.PT {R:1$4}\n"
    "\tCAL\t\tDELAY {R:1$4}\n"
    "\tMOVE\t\tDELAY.ET,ELAPSED {R:1$4}\n"
    "\tLD\t\tDELAY.Q {R:1$4}\n"
    "\tST\t\tDONE {R:1$5}\n"
    "\n"
    " \n"
    "\t(* Network 2 *)\n"
    "\tLD\t\tRUN {R:2$7}\n"
    "\tJMPCN\t$$LAB$1 {R:2$10}\n"
    "\tLD\t\tCOUNT {R:2$8}\n"
    "\tADD\t\t1 {R:2$9}\n"
    "\tST\t\tCOUNT {R:2$12}\n"
    "$$LAB$1:\n"
    "\tLD\t\tRUN {R:2$10}\n"
    "\tST\t\tCOUNTED {R:2$11}\n"
    "\n";

TEST(PlccBuildPLCopenLD, ImportedRungsBuildIntoIL) {
  // Two networks: a rung split at a shared contact with a set coil, and a
  // parallel pair into a rising coil and a jump back to the first network.
  const std::string body = ImportedLD2("two_networks.xml", "");
  ASSERT_EQ(body, ReadAll(Fixture("two_networks.ld2.xml")));
  const PlccRun run = BuildProgram("", "Rungs",
                                    "  Start : BOOL;\n  Stop : BOOL;\n  Lamp : BOOL;\n  Motor : BOOL;\n"
                                    "  Manual : BOOL;\n  Started : BOOL;\n",
                                    body);
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(UnitIL(run.out, "PROGRAM Rungs"), kRungsIL) << run.out;
}

TEST(PlccBuildPLCopenLD, ImportedBlocksBuildIntoIL) {
  // A TON-like IL function block and an ADD operator with EN, next to the
  // function block in the module text.
  const std::string units = ReadAll(Fixture("units.st"));
  const std::string body = ImportedLD2("timer_add.xml", units);
  ASSERT_EQ(body, ReadAll(Fixture("timer_add.ld2.xml")));
  const PlccRun run = BuildProgram(units, "Blocks",
                                    "  Delay : Timer;\n  Start : BOOL;\n  Done : BOOL;\n  Elapsed : TIME;\n"
                                    "  Run : BOOL;\n  Counted : BOOL;\n  Count : INT;\n",
                                    body);
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(UnitIL(run.out, "PROGRAM Blocks"), kBlocksIL) << run.out;
}

// A PLCopen file built as it is, without units of its own: the operator
// boxes are found in the operator table, and an extensible operator's
// further inputs are added like its second.
TEST(PlccBuildPLCopenLD, OperatorBoxesOfAFileBuildWithEveryInput) {
  const PlccSplitRun run = PlccSplit("build " + Quoted(Fixture("add_three_inputs.xml")) + " --all --il");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err.find("error"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("build succeeded: 1 unit, 0 warnings"), std::string::npos) << run.err;
  const std::size_t first = run.out.find("\tADD\t\t1 ");
  const std::size_t second = run.out.find("\tADD\t\t2 ");
  ASSERT_NE(first, std::string::npos) << run.out;
  ASSERT_NE(second, std::string::npos) << run.out;
  EXPECT_LT(first, second);
  EXPECT_LT(second, run.out.find("\tST\t\tCOUNT "));
}

}  // namespace
