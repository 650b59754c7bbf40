#pragma once
// Objects the host hands to the library by name (the translator among them),
// the translator interface, and the host's message-box callback.

#include <functional>

#include "platform/CString.h"
#include "platform/Types.h"

// Base of every object the host registers in the global collection.
class CGlobalObject {
 public:
  virtual ~CGlobalObject() = default;
};

// Translates user-visible texts into the user's language. The host derives
// from it and registers its instance as "DICTIONARY"; this base keeps every
// text as it is.
class CDictionaryMng : public CGlobalObject {
 public:
  virtual CString Translate(const wchar_t* text);
};

// Process-wide collection of host objects by name (exact, case-sensitive
// names). The host keeps ownership of what it registers.
class CGlobalObjectsCollection {
 public:
  // The object registered under the name, or null.
  static CGlobalObject* GetObject(const wchar_t* name);
  // Registers (or replaces) the object under the name; null removes the entry.
  // Returns the object registered before, or null.
  static CGlobalObject* RegisterObject(const wchar_t* name, CGlobalObject* object);
  static CGlobalObject* UnregisterObject(const wchar_t* name) { return RegisterObject(name, nullptr); }
};

// The translator registered as "DICTIONARY", or null.
CDictionaryMng* GetGlobalDictionary();

// Message boxes. The library never opens a window: a message box goes to a
// callback the host registers. Without one nothing blocks, the call returns
// IDOK, and the text stays retrievable through GetLastMessageBoxText.
#ifndef MB_OK
#define MB_OK 0x00000000u
#define MB_ICONERROR 0x00000010u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING 0x00000030u
#define MB_ICONINFORMATION 0x00000040u
#endif
#ifndef IDOK
#define IDOK 1
#endif

using MessageBoxCallback = std::function<int(const CString& text, const CString& caption, UINT type)>;

// Installs the host's callback; returns the previous one. An empty function removes it.
MessageBoxCallback SetMessageBoxCallback(MessageBoxCallback callback);
// Shows a message box through the host's callback; returns its answer (IDOK without one).
int ShowMessageBox(const wchar_t* text, const wchar_t* caption = nullptr, UINT type = MB_OK);
// The text and caption of the last message box shown.
CString GetLastMessageBoxText();
CString GetLastMessageBoxCaption();
// Number of message boxes shown since the start (or since the last reset).
int GetMessageBoxCount();
void ResetMessageBoxRecord();
