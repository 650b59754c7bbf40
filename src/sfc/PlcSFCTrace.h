#pragma once
// The process-wide SFC trace file (UTF-8 text) and its level, into which the
// chart dump writes. Only one dump may run at a time.

#include "platform/CString.h"
#include "platform/StdioFile.h"

// The trace file; closed except while a chart dump runs.
CStdioFile& SFCTrace_File();
int SFCTrace_GetLevel();
void SFCTrace_SetLevel(int level);

// Writes the text to the trace file as it is (no line end added).
void SFCTrace_Write(const CString& text);

// Formats the text with the rules of CString::Format and writes it.
template <typename... A>
void SFCTrace_Print(const wchar_t* format, const A&... args) {
  CString text;
  text.Format(format, args...);
  SFCTrace_Write(text);
}

// The level as "% 3d ", then two blanks per level.
void SFCTrace_PrintIndent();
