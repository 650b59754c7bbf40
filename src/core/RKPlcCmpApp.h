#pragma once
// The library's application object, its user-visible texts and the narrow
// text conversions. The library's narrow ("ANSI") code page is UTF-8.

#include <cstddef>
#include <span>
#include <string>

#include "platform/CString.h"
#include "platform/Types.h"

class CRKPlcCmpApp {
 public:
  CRKPlcCmpApp();
  virtual ~CRKPlcCmpApp() = default;
  CRKPlcCmpApp(const CRKPlcCmpApp&) = delete;
  CRKPlcCmpApp& operator=(const CRKPlcCmpApp&) = delete;

  // Library start-up: makes the string table the resource every string load
  // reads. There are no object factories to register. Returns TRUE.
  virtual BOOL InitInstance();
};

// The one application object, built when the library starts.
extern CRKPlcCmpApp theApp;

// The string-table text with that id, passed through the host's translator
// ("DICTIONARY") when one is registered. A missing or empty entry gives "".
CString LoadTranslatedString(UINT id);

// A narrow (UTF-8) text in the user's language. Without a translator the
// argument itself is returned; otherwise the result points into a buffer of
// the calling thread that its next call overwrites.
const char* TranslateNarrowText(const char* text);

// The text as a narrow (UTF-8) string.
std::string CStringToStdString(const CString& text);

// One entry of the compiled-in string table.
struct StringTableEntry {
  UINT id;
  const wchar_t* text;
};

// The string-table lookup that the resource handle points to: the text with
// that id, or null.
const wchar_t* LookupStringTable(UINT id);

// Every entry of the string table as it is listed (for checks of the table).
std::span<const StringTableEntry> GetStringTableEntries();
