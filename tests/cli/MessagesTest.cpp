// The one line plcc prints for a message record.

#include <gtest/gtest.h>

#include <string>

#include "cli/Messages.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"

namespace {

const std::string kFile = "plant.st";

CSourceRef Position(const wchar_t* sourceName, int line, int column, int endColumn, const wchar_t* path = L"") {
  CSourceRef ref;
  ref.SetSourceName(sourceName);
  ref.SetPathName(path);
  ref.m_nLine = line;
  ref.m_nCol = column;
  ref.m_nEndCol = endColumn;
  return ref;
}

TEST(PlccMessageLine, PositionKindCodeAndUnitAsTheRecordGivesThem) {
  CPlcModule module(L"plant.st", PLCMODULE_STANDARD);
  auto* fromText = new CPlcProgram();
  fromText->SetName(L"Sorter");
  fromText->SetBodyTextStart(20, 7);
  module.AccessProgramsList().AddTail(fromText);
  auto* fromDocument = new CPlcProgram();
  fromDocument->SetName(L"Mixer");
  module.AccessProgramsList().AddTail(fromDocument);

  CPlcErrors errors;
  InstallPlccMessages(errors);
  const struct {
    MSG_Type type;
    CSourceRef ref;
    const char* expected;
  } cases[] = {
      // A position of the file, with and without its column.
      {MSG_ERROR, Position(L"plant.st", 3, 4, 6), "plant.st:3:5: error: C4359: y => invalid operand element"},
      {MSG_WARNING, Position(L"plant.st", 3, 0, 0), "plant.st:3: warning: C4359: y => invalid operand element"},
      {MSG_ERROR, Position(L"", 0, 0, 0), "plant.st: error: C4359: y => invalid operand element"},
      // A body read from module text: its line 3 is line 22 of the file, and
      // its first line goes on after the declarations' last token.
      {MSG_ERROR, Position(L"Sorter", 3, 4, 6), "plant.st:22:5: error: C4359: y => invalid operand element [Sorter]"},
      {MSG_ERROR, Position(L"Sorter", 1, 0, 2), "plant.st:20:8: error: C4359: y => invalid operand element [Sorter]"},
      {MSG_ERROR, Position(L"", 3, 4, 6, L"Sorter"), "plant.st:22:5: error: C4359: y => invalid operand element [Sorter]"},
      {MSG_ERROR, Position(L"", 0, 0, 0, L"Mixer"), "plant.st: error: C4359: y => invalid operand element [Mixer]"},
      // A body of a document: the unit and its body line.
      {MSG_ERROR, Position(L"Mixer", 3, 4, 6), "plant.st: Mixer:3:5: error: C4359: y => invalid operand element [Mixer]"},
      {MSG_ERROR, Position(L"Mixer", 3, 0, 0), "plant.st: Mixer:3: error: C4359: y => invalid operand element [Mixer]"},
  };
  for (const auto& c : cases) {
    errors.Reset();
    if (c.type == MSG_WARNING) errors.AddWarning(4359, L'C', &c.ref, L"y");
    else errors.AddError(4359, L'C', &c.ref, L"y");
    ASSERT_EQ(errors.size(), 1);
    std::string unit;
    EXPECT_EQ(FormatMessage(*errors.begin(), kFile, &module, &unit), c.expected);
    const std::string line = c.expected;
    const std::size_t open = line.rfind(" [");
    EXPECT_EQ(unit, open == std::string::npos ? "" : line.substr(open + 2, line.size() - open - 3)) << line;
  }
}

TEST(PlccMessageLine, LineBreaksOfTheTextBecomeOneBlank) {
  CPlcErrors errors;
  // A description of two lines, next to the ones plcc installs.
  const PLCERR_TAB twoLines[] = {{L'T', 1, L"a description\r\n  of\ntwo lines"}};
  errors.SetErrTab(twoLines, 1);
  InstallPlccMessages(errors);
  const CSourceRef ref = Position(L"plant.st", 2, 0, 0);
  errors.AddError(1, L'T', &ref, L"y");
  // A parameter keeps its first line only, marked as cut.
  errors.AddError(4359, L'C', &ref, L"first\npart");
  errors.AddGenericMsg(L"the document cannot be read:\r\n  line 4: tag mismatch\n", nullptr);
  auto record = errors.begin();
  EXPECT_EQ(FormatMessage(*record, kFile, nullptr), "plant.st:2: error: T0001: y => a description of two lines");
  ++record;
  EXPECT_EQ(FormatMessage(*record, kFile, nullptr), "plant.st:2: error: C4359: first... => invalid operand element");
  ++record;
  EXPECT_EQ(FormatMessage(*record, kFile, nullptr),
            "plant.st: error: the document cannot be read: line 4: tag mismatch");
}

}  // namespace
