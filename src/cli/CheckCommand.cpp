#include "cli/CheckCommand.h"

#include <cstdio>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"

namespace {

// English descriptions of the codes a module text read may give.
const PLCERR_TAB kCheckMessages[] = {
    {L'C', 1, L"syntax error"},
    {L'C', 4, L"the file cannot be read"},
    {L'C', 4097, L"unknown type"},
    {L'C', 4099, L"invalid location: class or form"},
    {L'C', 4100, L"invalid location: size letter"},
    {L'C', 4101, L"invalid location: numbers"},
    {L'C', 4102, L"name already declared"},
    {L'C', 4104, L"invalid array dimension"},
    {L'C', 4106, L"invalid string length"},
    {L'C', 4107, L"a repetition is not allowed in the initial value of a string"},
    {L'C', 4109, L"an enumeration value must be a number"},
    {L'C', 4110, L"the initialisation file cannot be loaded"},
    {L'C', 4609, L"invalid binary literal"},
    {L'C', 4610, L"invalid octal literal"},
    {L'C', 4611, L"invalid hexadecimal literal"},
    {L'C', 4612, L"invalid decimal number"},
    {L'C', 4613, L"invalid time literal"},
    {L'C', 4614, L"invalid string literal"},
    {L'C', 4615, L"empty literal"},
    {L'C', 4616, L"a string is not a number"},
    {L'C', 4617, L"not a literal"},
    {L'C', 4618, L"invalid wide string literal"},
    {L'C', 4619, L"time value out of range"},
    {L'C', 4620, L"time value overflow"},
    {L'C', 4621, L"invalid time component"},
    {L'C', 4622, L"invalid time fraction"},
    {L'C', 4623, L"invalid date literal"},
    {L'C', 4624, L"invalid date-and-time literal"},
    {L'C', 4625, L"invalid date element"},
    {L'C', 4626, L"invalid time-of-day literal"},
    {L'C', 4864, L"function already declared"},
    {L'C', 4865, L"unknown result type"},
    {L'C', 4866, L"a string length needs a STRING or WSTRING result"},
    {L'C', 5120, L"program already declared"},
    {L'C', 5376, L"function block already declared"},
    {L'C', 5632, L"pragma not allowed here"},
    {L'C', 5633, L"invalid pragma value"},
    {L'C', 5889, L"macro already declared"},
    {L'C', 5890, L"macro parameter already declared"},
    {L'C', 6144, L"task priority already used in this resource"},
};

void PrintLine(const CString& text) {
  std::string narrow = CStringToStdString(text);
  narrow += '\n';
  std::fwrite(narrow.data(), 1, narrow.size(), stdout);
}

}  // namespace

int RunCheck(const std::string& path) {
  // Library and target modules need a workspace document; a standard module does not.
  CPlcModule module(L"check", PLCMODULE_STANDARD);
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  errors.SetErrTab(kCheckMessages, static_cast<int>(sizeof(kCheckMessages) / sizeof(kCheckMessages[0])));

  CPPlcModule parser;
  parser.SetModule(&module);
  parser.SetResource(&resource);
  parser.SetMsgParser(&sink);
  parser.SetErrors(&errors);

  const CString widePath(Utf8ToWide(path.data(), path.size()));
  const bool loaded = parser.PreProcessPlc(widePath.GetString());
  for (const PLCERRREC& record : errors) PrintLine(CString(record.GetText()));
  std::fflush(stdout);
  return loaded && errors.NumErrors() == 0 && errors.NumGenericMsgs() == 0 ? 0 : 1;
}
