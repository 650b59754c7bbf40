/*
 * Keeps one trace file and one indent level for the whole process; level 2 prints as "  2 "
 * followed by four blanks.
 */
#include "sfc/PlcSFCTrace.h"

namespace {

CStdioFile g_traceFile;
int g_traceLevel = 0;

}  // namespace

CStdioFile& SFCTrace_File() { return g_traceFile; }

int SFCTrace_GetLevel() { return g_traceLevel; }

void SFCTrace_SetLevel(int level) { g_traceLevel = level; }

void SFCTrace_Write(const CString& text) { g_traceFile.WriteString(text.GetString()); }

void SFCTrace_PrintIndent() {
  SFCTrace_Print(L"% 3d ", g_traceLevel);
  for (int i = 0; i < g_traceLevel; ++i) SFCTrace_Print(L"  ");
}
