// Unit list files: the unit written as IEC text with its generated code.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "core/PlcFunctionBlock.h"
#include "core/PlcProgram.h"
#include "exchange/PlcUnitListWriter.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/StdioFile.h"

namespace {

// Writes a unit with CPPlcModule::WriteLstFile to a temporary file and checks the text read back,
// first with no unit list writer set and then with the one that InstallUnitListWriter puts in
// place. CPPlcModule holds that writer for the whole process, so the test keeps the earlier one
// and restores it at the end.
std::string WriteToFile(CPlcProgram& unit) {
  const std::string path = ::testing::TempDir() + "unit_list_" + std::to_string(::getpid()) + ".lst";
  {
    // The inner block ends the file object before the path is read again, so buffered text has
    // reached the file.
    CStdioFile file;
    EXPECT_TRUE(file.Open(CString(Utf8ToWide(path.data(), path.size())),
                          CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::typeText));
    CPPlcModule::WriteLstFile(&unit, &file);
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  return text.str();
}

TEST(PlcUnitListWriter, UnitsAreWrittenAsIECTextWithTheirCode) {
  CPPlcModule::UnitListWriter before = CPPlcModule::GetUnitListWriter();
  CPlcProgram program;
  program.SetName(L"Main");
  program.SetSourceType(TYSOURCE_IL);
  program.SetSourceCode(CString(L"{SRC:Main}\nLD 1\n"));

  // Without the IEC writer: kind, name and code.
  CPPlcModule::SetUnitListWriter(nullptr);
  // The source already ends with a line break and another follows it, hence the blank line before
  // END_PROGRAM.
  EXPECT_EQ(WriteToFile(program), "PROGRAM Main\n{SRC:Main}\nLD 1\n\nEND_PROGRAM\n\n");

  InstallUnitListWriter();
  ASSERT_NE(CPPlcModule::GetUnitListWriter(), nullptr);
  const std::string text = WriteToFile(program);
  EXPECT_NE(text.find("PROGRAM Main"), std::string::npos) << text;
  EXPECT_NE(text.find("LD 1"), std::string::npos) << text;
  EXPECT_NE(text.find("END_PROGRAM"), std::string::npos) << text;

  CPlcFunctionBlock block;
  block.SetName(L"Counter");
  block.SetSourceType(TYSOURCE_IL);
  block.SetSourceCode(CString(L"LD 2\n"));
  // Passed as a CPlcProgram, yet the keywords follow the real class of the unit.
  const std::string blockText = WriteToFile(block);
  EXPECT_NE(blockText.find("FUNCTION_BLOCK Counter"), std::string::npos) << blockText;
  EXPECT_NE(blockText.find("END_FUNCTION_BLOCK"), std::string::npos) << blockText;

  CPPlcModule::SetUnitListWriter(before);
}

}  // namespace
