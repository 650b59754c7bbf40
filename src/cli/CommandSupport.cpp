#include "cli/CommandSupport.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"
#include "platform/OutputFile.h"

void PrintLine(const CString& text) {
  std::string narrow = CStringToStdString(text);
  narrow += '\n';
  std::fwrite(narrow.data(), 1, narrow.size(), stdout);
}

bool ReadModuleFile(const CString& path, CPlcModule& module, CPlcResource& resource, CMsgParser& sink,
                    CPlcErrors& errors) {
  CPPlcModule parser;
  parser.SetModule(&module);
  parser.SetResource(&resource);
  parser.SetMsgParser(&sink);
  parser.SetErrors(&errors);
  return parser.PreProcessPlc(path.GetString());
}

void PrintWriteFailure(const std::string& path, int error) {
  std::fprintf(stdout, "%s: cannot be written (%s)\n", path.c_str(), std::strerror(error));
}

int CheckOutputPath(const char* command, const std::string& path, const std::string& out) {
  if (COutputFile::SameFile(path, out)) {
    std::fprintf(stderr, "plcc %s: OUT '%s' is the same file as FILE '%s' (see plcc --help)\n", command,
                 out.c_str(), path.c_str());
    return 2;
  }
  const int error = COutputFile::CheckWritable(out);
  if (error == 0) return 0;
  PrintWriteFailure(out, error);
  std::fflush(stdout);
  return 1;
}

bool WriteOutputFile(const std::string& out, const std::string& bytes) {
  COutputFile file;
  if (file.Open(out) && file.Write(bytes) && file.Commit()) return true;
  PrintWriteFailure(out, file.Error());
  return false;
}

bool OnlyObjectsLeftOut(const CPlcErrors& errors) {
  for (const PLCERRREC& record : errors) {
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
