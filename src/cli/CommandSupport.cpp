/*
 * Puts what the commands have in common behind a few functions: writing to the two streams,
 * reading a module file and writing an output file. Export and import call CheckOutputPath first,
 * before FILE is read. ReadModuleFile leaves its messages in the caller's CPlcErrors, to be judged
 * and printed there, while failures to write are printed here at once.
 */
#include "cli/CommandSupport.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/Messages.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "exchange/UnitBodyCheck.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"
#include "platform/OutputFile.h"

void Print(const CString& text) {
  const std::string narrow = CStringToStdString(text);
  std::fwrite(narrow.data(), 1, narrow.size(), stdout);
}

void PrintLine(const CString& text) {
  std::string narrow = CStringToStdString(text);
  narrow += '\n';
  std::fwrite(narrow.data(), 1, narrow.size(), stdout);
}

void PrintLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

void PrintDiagnostic(const std::string& text) {
  std::fflush(stdout);
  // Text and line feed are joined first, so that the line goes to standard error in one write and
  // not in two.
  std::string line = text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

CString Wide(const std::string& text) { return CString(Utf8ToWide(text.data(), text.size())); }

bool ReadModuleFile(const CString& path, CPlcModule& module, CPlcResource& resource, CMsgParser& sink,
                    CPlcErrors& errors, bool reportBodies) {
  // The parser fills the caller's objects, so all four have to be set before PreProcessPlc runs.
  CPPlcModule parser;
  parser.SetModule(&module);
  parser.SetResource(&resource);
  parser.SetMsgParser(&sink);
  parser.SetErrors(&errors);
  SetActivity("reading " + CStringToStdString(path));
  if (!parser.PreProcessPlc(path.GetString())) return false;
  // Reading module text includes reading its bodies' stored form; an XML
  // document's bodies were read with it.
  if (reportBodies && parser.ReadAsModuleText()) ReportUnreadableBodies(module, errors);
  return true;
}

void PrintWriteFailure(const std::string& path, int error) {
  PrintFileMessage(path, "error", std::string("cannot be written (") + std::strerror(error) + ")");
}

int CheckOutputPath(const char* command, const std::string& path, const std::string& out) {
  // This test comes before the one for writing: a read-only FILE that is also given as OUT is a
  // usage error (2), not a failed write (1).
  if (COutputFile::SameFile(path, out)) {
    std::fflush(stdout);
    std::fprintf(stderr, "plcc %s: OUT '%s' is the same file as FILE '%s' (see plcc %s --help)\n", command,
                 out.c_str(), path.c_str(), command);
    return 2;
  }
  const int error = COutputFile::CheckWritable(out);
  if (error == 0) return 0;
  PrintWriteFailure(out, error);
  return 1;
}

bool WriteOutputFile(const std::string& out, const std::string& bytes) {
  COutputFile file;
  // The chain stops at the first step that fails, so Commit is reached only after Open and Write
  // have succeeded.
  if (file.Open(out) && file.Write(bytes) && file.Commit()) return true;
  PrintWriteFailure(out, file.Error());
  return false;
}

bool OnlyObjectsLeftOut(const CPlcErrors& errors) {
  for (const PLCERRREC& record : errors) {
    // Warnings and notes do not count, so a list without errors gives true. X0005 beside a warning
    // gives true as well; one C0001 gives false.
    if (record.type != MSG_ERROR) continue;
    // X0000 body language, X0001 type without base type, X0005 array
    // without base type, X0040 element that cannot be read: the object is
    // not in the module.
    const bool leftOut = record.letter == L'X' &&
                         (record.code == 0 || record.code == 1 || record.code == 5 || record.code == 40);
    if (!leftOut) return false;
  }
  return true;
}

bool HoldsNoDeclaration(const CPlcModule& module, const CPlcResource& resource) {
  // Tasks can stand in the module's list or in the resource's, so both are looked at. One entry in
  // one of the lists is enough for false.
  for (const CPlcObjList* list :
       {&module.GetFunctionsList(), &module.GetFunctionBlocksList(), &module.GetProgramsList(),
        &module.GetGlobalVarsList(), &module.GetStructsList(), &module.GetEnumsList(), &module.GetSubrangesList(),
        &module.GetTypeDefsList(), &module.GetMacrosList(), &module.GetInterfacesList(), &module.GetTasksList(),
        &resource.GetTasksList()})
    if (!list->empty()) return false;
  return true;
}

void WarnNoDeclaration(const std::string& file) {
  PrintFileMessage(file, "warning", "the file holds no declaration: no unit, type, variable or task");
}
