/*
 * Holds plcc's own message texts and turns error records into the lines the user sees.
 * InstallPlccMessages hands the table to a CPlcErrors, which the commands do before they read a
 * file. PrintMessages then sends each record through FormatMessage, which finds the unit
 * concerned, translates the position into one of the file where it can, and puts position, kind,
 * code, text and unit name together. OneLine keeps the result to a single line, and
 * PrintDiagnostic writes it to standard error.
 */
#include "cli/Messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "cli/CommandSupport.h"
#include "core/PlcErrors.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "core/RKPlcCmpApp.h"
#include "platform/CString.h"

namespace {

// Letter and number together identify a row: C0001 is a syntax error, X0001 a type without a base
// type. Numbers are printed with at least four digits, so 0 after X appears as X0000 and 16385
// after C as C16385. Some codes are also tested by number in the code: X0000, X0001, X0005 and
// X0040 in OnlyObjectsLeftOut, C0004 in FormatMessage. Giving one of these another meaning changes
// exit codes or the text that is added.
const PLCERR_TAB kPlccMessages[] = {
    {L'C', 1, L"syntax error"},
    {L'C', 2, L"the XML document cannot be read: %s"},
    {L'C', 3, L"the document holds a byte that is invalid in its encoding %s"},
    {L'C', 4, L"the file cannot be read"},
    {L'C', 5, L"the text is not valid %s and is read as Windows-1252"},
    {L'C', 32, L"invalid macro call"},
    {L'C', 33, L"wrong number of macro parameters"},
    {L'C', 34, L"too many nested macro expansions"},
    {L'C', 35, L"conditional blocks are not allowed here"},
    {L'C', 36, L"invalid condition of a conditional block"},
    {L'C', 37, L"conditions refer to each other"},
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
    {L'C', 4112, L"data type already declared"},
    {L'C', 4113, L"a keyword or an elementary type name cannot be declared as a name"},
    {L'C', 4114, L"invalid base64 code of a binary object"},
    {L'C', 4115, L"invalid number"},
    {L'C', 4353, L"label already defined"},
    {L'C', 4354, L"a constant cannot follow '.' in an operand"},
    {L'C', 4356, L"at most three indexes"},
    {L'C', 4358, L"an index needs an operand before it"},
    {L'C', 4359, L"invalid operand element"},
    {L'C', 4360, L"an index must be an integer"},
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
    {L'C', 5120, L"function, program or interface already declared"},
    {L'C', 5376, L"function block already declared"},
    {L'C', 5632, L"pragma not allowed here"},
    {L'C', 5633, L"invalid pragma value"},
    {L'C', 5889, L"macro already declared"},
    {L'C', 5890, L"macro parameter already declared"},
    {L'C', 6144, L"task priority already used in this resource"},
    {L'C', 6145, L"task already declared in this resource"},
    {L'C', 16385, L"the initial value cannot be read"},
    {L'C', 16386, L"the initial value is empty"},
    {L'C', 16387, L"unknown member in a structure initial value"},
    {L'C', 16396, L"data-block alias cannot be resolved"},
    {L'C', 16397, L"a program run by a task cannot be called"},
    {L'S', 1283, L"EXIT outside a WHILE, REPEAT, FOR or WAITING loop"},
    {L'S', 1284, L"END_IF expected"},
    {L'S', 1286, L"invalid assignment in a FOR head, a block call or a call with formal parameters"},
    {L'S', 1287, L"';' expected"},
    {L'S', 1288, L"invalid expression"},
    {L'S', 1289, L"DO expected"},
    {L'S', 1290, L"END_WHILE expected"},
    {L'S', 1291, L"END_FOR expected"},
    {L'S', 1292, L"END_REPEAT expected"},
    {L'S', 1293, L"THEN expected"},
    {L'S', 1294, L"TO expected"},
    {L'S', 1295, L"BY expected"},
    {L'S', 1296, L"UNTIL expected"},
    {L'S', 1298, L"ADR needs a variable in parentheses"},
    {L'S', 1299, L"SIZEOF needs a variable in parentheses"},
    {L'S', 1300, L"the result of the function call is not used"},
    {L'S', 1301, L"a parameter of the block call is not a single element"},
    {L'S', 1303, L"an expression statement must be a call"},
    {L'S', 1304, L"parentheses do not balance"},
    {L'S', 1305, L"not a function, method or method prototype"},
    {L'S', 1306, L"the parameter side of a formal parameter is not a single element"},
    {L'S', 1307, L"not a parameter of the called unit"},
    {L'S', 1309, L"the generated IL text is too long"},
    {L'S', 1310, L"not a function block or program instance"},
    {L'S', 1311, L"END_WAITING expected"},
    {L'S', 1312, L"unexpected text"},
    {L'S', 1313, L"the lower bound of the CASE range is above its upper bound"},
    {L'S', 1314, L"the CASE value is already covered by another one"},
    {L'S', 1315, L"more arguments than the called unit has parameters"},
    {L'S', 1316, L"missing arguments take their default values"},
    {L'S', 1317, L"parameter given twice"},
    {L'S', 1318, L"THIS or SUPER cannot be resolved here"},
    {L'S', 1320, L"REF needs a variable in parentheses"},
    {L'S', 1321, L"{IL} block not closed"},
    {L'S', 1322, L"not an input, output or in-out parameter of the block as used here"},
    {L'S', 1323, L"in-out parameter missing in the call"},
    {L'S', 1324, L"the parameter is not given and has no default value"},
    {L'S', 1325, L"the type of the called variable is no function block or program"},
    {L'S', 1326, L"fewer arguments than the called unit has in-out parameters"},
    {L'S', 1327, L"a comparison in parentheses needs exactly two arguments"},
    {L'S', 1328, L"ADD, SUB, MUL and DIV in parentheses need at least two arguments"},
    {L'S', 1329, L"not a variable of the called program"},
    {L'S', 1330, L"a function without result cannot be used in an expression"},
    {L'S', 1331, L"statements and expressions nest too deep: the parser follows at most %s levels of its grammar (about 660 IF statements or 165 parentheses inside one another)"},
    {L'G', 8193, L"unknown base type"},
    {L'G', 8194, L"more than three array dimensions"},
    {L'G', 8195, L"type definitions refer to each other"},
    {L'G', 8196, L"pointer to a pointer type"},
    {L'G', 8197, L"enumeration without elements"},
    {L'G', 8200, L"enumeration constant hidden by a global variable"},
    {L'X', 0, L"the language of the body is not imported; the unit is left out"},
    {L'X', 1, L"data type without a base type; the type is left out"},
    {L'X', 2, L"no free name for a global variable; the rest of the list is not read"},
    {L'X', 3, L"global variable renamed: its name belongs to another list"},
    {L'X', 4, L"a ladder block has no input or no output variable; the body is not converted"},
    {L'X', 5, L"array without a base type"},
    {L'X', 6, L"imported as a local variable"},
    {L'X', 7, L"imported as a local constant"},
    {L'X', 8, L"CONSTANT of the section is not carried over"},
    {L'X', 9, L"CONSTANT of the section is not carried over"},
    {L'X', 10, L"CONSTANT of the section is not carried over"},
    {L'X', 11, L"CONSTANT of the section is not carried over"},
    {L'X', 12, L"RETAIN of the section is not carried over"},
    {L'X', 13, L"CONSTANT and RETAIN of the section are not carried over"},
    {L'X', 14, L"CONSTANT and RETAIN of the section are not carried over"},
    {L'X', 15, L"CONSTANT and RETAIN of the section are not carried over"},
    {L'X', 16, L"CONSTANT and RETAIN of the section are not carried over"},
    {L'X', 17, L"RETAIN of the section is not carried over"},
    {L'X', 18, L"RETAIN of the section is not carried over"},
    {L'X', 19, L"RETAIN of the section is not carried over"},
    {L'X', 20, L"RETAIN of the section is not carried over"},
    {L'X', 21, L"RETAIN of the section is not carried over"},
    {L'X', 22, L"a list cannot be both constant and retain; the variable is read as a constant"},
    {L'X', 23, L"union read as a structure"},
    {L'X', 24, L"generic type replaced by UDINT"},
    {L'X', 25, L"generic type replaced by STRING"},
    {L'X', 26, L"generic type replaced by REAL"},
    {L'X', 27, L"generic type replaced by INT"},
    {L'X', 28, L"string without length: length 32 assumed"},
    {L'X', 29, L"imported as an input of the method prototype"},
    {L'X', 30, L"a constant imported as an input of the method prototype"},
    {L'X', 31, L"unknown function, function block or operator"},
    {L'X', 40, L"element cannot be read: %s"},
    {L'X', 41, L"PLCopen namespace not read"},
    {L'X', 42, L"%s not carried over"},
    {L'L', 1173, L"the PLCopen ladder body cannot be converted: %s"},
    {L'F', 1025, L"the network, or one of its wires, is not valid"},
    {L'F', 1026, L"an object is not wired as required"},
    {L'F', 1027, L"a wire group is not valid or names an object that does not exist"},
    {L'F', 1028, L"the network is not one connected diagram"},
    {L'F', 1029, L"no execution order can be found for the network"},
    {L'F', 1030, L"a generated temporary has no source whose type can be known"},
    {L'F', 1031, L"every wire carries a box result: the network reads and writes no variable"},
    {L'F', 1032, L"a constant, a variable or a contact output is wired to the right power rail"},
    {L'F', 1033, L"the operand of ADR or REF is negated"},
    {L'F', 1034, L"the operand of SIZEOF is negated"},
    {L'F', 1035, L"the called function block cannot be found or is not a function block"},
    {L'F', 1036, L"the input side of an in-out parameter is not connected"},
    {L'F', 1037, L"the called function or method cannot be found"},
    {L'F', 1038, L"an unconnected input has no default value"},
    {L'F', 1039, L"an input pin names no input parameter of the called function or method"},
    {L'F', 1040, L"an in-out parameter is taken from the accumulator or does not lead back to a variable"},
    {L'L', 1153, L"an input of an operator box is not connected"},
    {L'L', 1154, L"no enabled network carries the jump's label"},
    {L'L', 1155, L"the result of a function must go to a variable, a constant, an expression or a normal contact"},
    {L'L', 1156, L"a contact names no variable"},
    {L'L', 1157, L"a variable has no name"},
    {L'L', 1158, L"a constant has no text"},
    {L'L', 1159, L"a coil names no variable"},
    {L'L', 1160, L"a jump names no label"},
    {L'L', 1161, L"an expression has no result name"},
    {L'L', 1162, L"an expression cannot hold an assignment (:=)"},
    {L'L', 1163, L"an expression cannot hold a comment"},
    {L'L', 1165, L"an in-out parameter passed by reference must be connected to a variable, a constant or an expression"},
    {L'L', 1166, L"the called function, method or program cannot be found"},
    {L'L', 1167, L"an unconnected parameter has no default value"},
    {L'L', 1168, L"the input of an in-out parameter is not connected"},
    {L'L', 1169, L"an in-out parameter must be connected to variables"},
    {L'L', 1170, L"the called function block or program cannot be found"},
    {L'S', 1537, L"the SFC chart has no network"},
    {L'S', 1538, L"the SFC network has no initial step"},
    {L'S', 1539, L"an SFC step or transition has an unconnected pin"},
    {L'S', 1540, L"the output of an SFC step leads to no transition"},
    {L'S', 1541, L"an SFC transition leads to no step or jump, or back to a step without a jump"},
    {L'S', 1542, L"the object after an SFC step is not a transition"},
    {L'S', 1543, L"an SFC step or jump is expected here"},
    {L'S', 1545, L"the SFC code condition has no transition body"},
    {L'S', 1546, L"the SFC transition is of an unknown kind"},
    {L'S', 1547, L"the SFC jump names no step of the network"},
    {L'S', 1548, L"the SFC body cannot be read as a chart: it is translated already, or charts are nested too deep"},
    {L'S', 1549, L"the SFC object is never reached from the initial step"},
};

}  // namespace

void InstallPlccMessages(CPlcErrors& errors) {
  // The number of rows is computed from the array, so a new row needs no change here.
  errors.SetErrTab(kPlccMessages, static_cast<int>(sizeof(kPlccMessages) / sizeof(kPlccMessages[0])));
}

// ---- printing ---------------------------------------------------------------

namespace {

const char* KindWord(const PLCERRREC& record) {
  switch (record.type) {
    case MSG_WARNING: return "warning";
    case MSG_FIND: return "note";
    case MSG_ERROR: break;
  }
  // MSG_ERROR leaves the switch to arrive here, and so does a value that has no case: a record of
  // unknown type is shown as an error.
  return "error";
}

// Generic records have no code to show: FormatMessage prints none for them, and MessageBody
// returns their text unchanged.
bool IsGeneric(const PLCERRREC& record) { return record.letter == PLCERR_GENERIC_LETTER; }

// The message without the header the library put in front of it: what
// follows the code ("L0000: ") of the header.
CString MessageBody(const PLCERRREC& record) {
  CString text(record.GetText());
  if (IsGeneric(record)) return text;
  CString key;
  // The key has the form in which the code stands in the text, for instance "C0001: ". Everything
  // up to its end is cut, so a text with a position before "C0001: syntax error" becomes "syntax
  // error". If the key is not found, the text stays whole apart from leading blanks.
  key.Format(L"%c%04d: ", record.letter, record.code);
  const int at = text.Find(key.GetString());
  if (at >= 0) text = text.Mid(at + key.GetLength());
  text.TrimLeft();
  return text;
}

// Line breaks (and the blanks around them) become one blank.
std::string OneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Blanks that are not next to a line break are copied as they are. With "a", a blank, CR, LF,
    // two blanks and "b", the blank already copied is removed at the CR, the LF and the two blanks
    // after it are skipped, and one blank is added, which gives "a b".
    if (c != '\n' && c != '\r') {
      out += c;
      continue;
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
    // Stops on the last character of the run, because the loop's own increment then moves on to
    // the next one to copy.
    while (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r' || text[i + 1] == ' ' ||
                                   text[i + 1] == '\t'))
      ++i;
    // No blank is added at the start or the end of the text, so breaks there vanish altogether.
    if (!out.empty() && i + 1 < text.size()) out += ' ';
  }
  return out;
}

// Why the file cannot be read, in the system's words ("" when it can).
std::string ReadFailureReason(const std::string& path) {
  // The file is opened afresh just to learn the reason from errno; the caller has only the path
  // from the record.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  std::string reason;
  struct stat status {};
  char byte = 0;
  // Opening a directory for reading succeeds on POSIX systems, so it has to be recognised by its
  // status. For other files one byte is read, to find failures that show up only then. An empty
  // file gives 0 bytes, which is no failure. The reason is stored as text before close, which may
  // itself change errno.
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) reason = std::strerror(EISDIR);
  else if (::read(fd, &byte, 1) < 0) reason = std::strerror(errno);
  ::close(fd);
  return reason;
}

const CPlcProgram* FindUnitNamed(const CPlcModule& module, const CString& name) {
  if (name.IsEmpty()) return nullptr;
  // Programs are searched first, then function blocks, then functions, and the first match wins.
  // An object that is found but gives no unit through GetAsPOU does not end the search.
  for (const CPlcObjList* list :
       {&module.GetProgramsList(), &module.GetFunctionBlocksList(), &module.GetFunctionsList()}) {
    if (const CPlcObject* found = list->FindByName(name.GetString()))
      if (const CPlcProgram* unit = found->GetAsPOU()) return unit;
  }
  return nullptr;
}

// The unit a path names: the whole path, a method "Block.Method", or the
// unit the path begins with ("Unit.variable").
const CPlcProgram* FindUnit(const CPlcModule& module, const CString& path) {
  // The whole path is tried before it is split, so a unit whose name equals the path wins over an
  // owner and its member.
  if (const CPlcProgram* unit = FindUnitNamed(module, path)) return unit;
  const int dot = path.Find(L'.');
  // Covers a path without a dot (-1) and one that begins with a dot (0); neither has an owner's
  // name in front.
  if (dot <= 0) return nullptr;
  const CPlcProgram* owner = FindUnitNamed(module, path.Left(dot));
  if (owner == nullptr) return nullptr;
  if (const CPlcFunctionBlock* block = owner->GetAsFunctionBlock()) {
    const CString rest = path.Mid(dot + 1);
    const int next = rest.Find(L'.');
    // Only the part up to the next dot is looked up as a method. "Pump.Run.x" gives the rest
    // "Run.x" and so the method Run of Pump; "Pump.count" finds no method count, and the block
    // Pump itself is the answer.
    if (const CPlcObject* method = block->GetMethods().FindByName((next < 0 ? rest : rest.Left(next)).GetString()))
      if (const CPlcProgram* unit = method->GetAsPOU()) return unit;
  }
  return owner;
}

std::string Narrow(const CString& text) { return CStringToStdString(text); }

std::string Number(int value) { return std::to_string(value); }

}  // namespace

// Without a module no unit can be found, and the line then carries no unit name in brackets. The
// position is chosen from what is known, from a line of the file down to the bare file name. If
// unitName is given, it receives the name used in the brackets, which PrintMessages needs for its
// tally.
std::string FormatMessage(const PLCERRREC& record, const std::string& file, const CPlcModule* module,
                          std::string* unitName) {
  const CSourceRef& ref = record.srcRef;
  const CString sourceName = ref.GetSourceName();
  const CString fileName(Utf8ToWide(file.data(), file.size()));
  // A record without a link gets an empty one, whose empty path makes the search below go on to
  // the position.
  const CPLCLinkInfo link = record.link ? CPlcObject::ParsePLCLink(record.link->GetString()) : CPLCLinkInfo();

  // The unit: the one the link names, else the one the position names.
  const CPlcProgram* unit = nullptr;
  if (module != nullptr) {
    if (!link.path.IsEmpty()) unit = FindUnit(*module, link.path);
    // A source name equal to the file's name says nothing about a unit, so it is not looked up;
    // the path name is the last resort.
    if (unit == nullptr && sourceName != fileName) unit = FindUnit(*module, sourceName);
    if (unit == nullptr) unit = FindUnit(*module, ref.GetPathName());
  }

  // A position in IL generated from a body carries the body's own line
  // beside the IL line; the column is the IL's then, and is left out.
  const bool sourceLine = ref.m_nSrcLine > 0;
  // The body's own line goes before the IL line, and 0 stands for no line at all.
  const int line = sourceLine ? ref.m_nSrcLine : ref.m_nLine > 0 ? ref.m_nLine : 0;
  // A column counts only if there is a line and the range is not empty. Columns are stored from 0
  // and printed from 1: m_nCol 4 with m_nEndCol 7 prints as column 5, while 4 with 4 prints none.
  const bool hasColumn = !sourceLine && line > 0 && ref.m_nEndCol > ref.m_nCol && ref.m_nCol >= 0;
  int column = hasColumn ? ref.m_nCol + 1 : 0;

  std::string position;
  const auto filePosition = [&](int fileLine, int fileColumn) {
    position = file + ":";
    if (fileLine > 0) {
      position += Number(fileLine) + ":";
      if (fileColumn > 0) position += Number(fileColumn) + ":";
    }
  };
  // A position names the file, or the unit (or path) whose body it lies in.
  const bool inFile = sourceName == fileName || (sourceName.IsEmpty() && ref.GetPathName().IsEmpty());
  // A position in the file without a line is not settled here when a unit is known, because the
  // branches below can still give the line of the unit's header.
  if (inFile && (line > 0 || unit == nullptr)) {
    filePosition(line, column);
  } else if (unit != nullptr && unit->GetBodyTextLine() > 0) {
    // A body read from module text: its lines are lines of the file.
    if (line > 0) {
      if (line == 1 && column > 0) column += unit->GetBodyTextColumn();
      filePosition(unit->GetBodyTextLine() + line - 1, column);
    } else {
      // No line in the body: the unit's own line.
      const CSourceRef& header = unit->GetSourceRef();
      const bool headerColumn = header.m_nEndCol > header.m_nCol && header.m_nCol >= 0;
      // The header's line is stored from 0, so 11 is printed as 12. This differs from ref.m_nLine,
      // which is used above as it stands, with 0 for no line.
      filePosition(header.m_nLine + 1, headerColumn ? header.m_nCol + 1 : 0);
    }
  } else if (line > 0) {
    // A body of a document has no line of the file: the unit and its line.
    const CString name = unit != nullptr ? unit->GetName().Get() : !sourceName.IsEmpty() ? sourceName : ref.GetPathName();
    // The result looks like "plant.xml: Main:5:3:". Written as "plant.xml:5:3:" it would point to
    // a line of the document, which this number is not.
    position = file + ": " + Narrow(name) + ":" + Number(line) + ":";
    if (column > 0) position += Number(column) + ":";
  } else {
    // Neither a line nor a unit with a place in the file is known, so the position is the file
    // name alone.
    filePosition(0, 0);
  }

  std::string text = position + " " + KindWord(record) + ": ";
  if (!IsGeneric(record)) {
    CString code;
    // MessageBody searches for the code in this same format. If only one of the two is changed,
    // the code is printed twice.
    code.Format(L"%c%04d: ", record.letter, record.code);
    text += Narrow(code);
  }
  std::string body = Narrow(MessageBody(record));
  // A text that names its own source and line in front ("EXPORT.EXP(71): ...",
  // the importer's notices) is printed once at that position, not twice.
  if (IsGeneric(record) && !sourceName.IsEmpty()) {
    // Built with the stored line number, not the translated one, because it has to equal the text
    // the record already holds.
    const std::string own = Narrow(sourceName) + "(" + Number(ref.m_nLine) + "): ";
    // rfind with start 0 can match only at the very front, so the same words further inside the
    // text are left alone.
    if (body.rfind(own, 0) == 0) body.erase(0, own.size());
  }
  // For C0004 the first parameter is taken as the path of the file that could not be read. If the
  // file can be read by the time of this second try, nothing is added.
  if (record.letter == L'C' && record.code == 4 && record.param1 && !record.param1->IsEmpty()) {
    const std::string reason = ReadFailureReason(Narrow(*record.param1));
    if (!reason.empty()) body += ": " + reason;
  }
  text += body;

  std::string name;
  if (unit != nullptr) {
    name = Narrow(unit->GetName().Get());
    // A method is shown with its block, as "Pump.Run", since different blocks can have methods of
    // the same name. Other units keep their bare name even if they have an owner.
    if (const CPlcObject* owner = unit->GetOwner(); owner != nullptr && unit->IsMethod())
      name = Narrow(owner->GetName().Get()) + "." + name;
  }
  // An interface is no unit with a body, but a message may concern one.
  if (name.empty() && module != nullptr && !ref.GetPathName().IsEmpty() &&
      module->GetInterfacesList().FindByName(ref.GetPathName().GetString()) != nullptr)
    name = Narrow(ref.GetPathName());
  // The code reference, if there is one, follows the name inside the brackets: " [Main REF]" with
  // REF as its text, otherwise " [Main]".
  if (!name.empty()) {
    text += " [" + name;
    if (ref.IsCodeRef() && !ref.GetCodeRef().IsEmpty()) text += " " + Narrow(ref.GetCodeRef());
    text += "]";
  }
  // Assigned even when no name was found, so a string the caller used before does not keep an old
  // name.
  if (unitName != nullptr) *unitName = name;
  // Applied to the finished line, so that breaks from a parameter, a name or the system's reason
  // are covered along with those of the message text.
  return OneLine(text);
}

MessageTally PrintMessages(const CPlcErrors& errors, const std::string& file, const CPlcModule* module) {
  MessageTally tally;
  // Remembers the names already listed, while the vector in the tally keeps them in the order of
  // their first error. Errors in A, B and A again give three errors and the units A and B.
  std::unordered_set<std::string> named;
  for (const PLCERRREC& record : errors) {
    std::string unit;
    PrintDiagnostic(FormatMessage(record, file, module, &unit));
    // Notes (MSG_FIND) are printed like the rest but counted neither as warnings nor as errors.
    if (record.type == MSG_WARNING) {
      ++tally.warnings;
    } else if (record.type == MSG_ERROR) {
      ++tally.errors;
      // An error without a unit raises the count but adds no name, so the list can be empty
      // although there are errors. The second member of insert's result is true only for a name
      // not seen before.
      if (!unit.empty() && named.insert(unit).second) tally.unitsWithErrors.push_back(unit);
    }
  }
  return tally;
}

void PrintFileMessage(const std::string& file, const char* kind, const std::string& text) {
  // Used for messages about a whole file that have no record, and so neither a code nor a line.
  // They begin like the lines of FormatMessage, with file and kind, and pass through OneLine for
  // the same reason.
  PrintDiagnostic(OneLine(file + ": " + kind + ": " + text));
}
