#include "core/RKPlcCmpApp.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/Dictionary.h"

namespace {

// The English string table, as listed.
constexpr StringTableEntry kStringTable[] = {
#include "core/StringTable.inc"
};

constexpr std::size_t kStringCount = sizeof(kStringTable) / sizeof(kStringTable[0]);

// The same entries ordered by id, built at compile time: constant data, so a
// lookup works even from static initialisers that run before this unit's.
constexpr std::array<StringTableEntry, kStringCount> kSortedStringTable = [] {
  std::array<StringTableEntry, kStringCount> sorted{};
  for (std::size_t i = 0; i < kStringCount; ++i) sorted[i] = kStringTable[i];
  std::sort(sorted.begin(), sorted.end(),
            [](const StringTableEntry& a, const StringTableEntry& b) { return a.id < b.id; });
  return sorted;
}();

const wchar_t* StringTableLookupFn(unsigned id) { return LookupStringTable(id); }

// The start-up may not have run yet when a text is loaded during static
// initialisation: install the resource on first use as well.
void EnsureResourceHandle() {
  if (!GetResourceHandle()) SetResourceHandle(&StringTableLookupFn);
}

}  // namespace

CRKPlcCmpApp theApp;

CRKPlcCmpApp::CRKPlcCmpApp() { CRKPlcCmpApp::InitInstance(); }

BOOL CRKPlcCmpApp::InitInstance() {
  SetResourceHandle(&StringTableLookupFn);
  return TRUE;
}

const wchar_t* LookupStringTable(UINT id) {
  auto it = std::lower_bound(kSortedStringTable.begin(), kSortedStringTable.end(), id,
                             [](const StringTableEntry& e, UINT key) { return e.id < key; });
  if (it == kSortedStringTable.end() || it->id != id) return nullptr;
  return it->text;
}

std::span<const StringTableEntry> GetStringTableEntries() {
  return std::span<const StringTableEntry>(kStringTable, kStringCount);
}

CString LoadTranslatedString(UINT id) {
  EnsureResourceHandle();
  CString text;
  text.LoadString(id);  // a missing or empty entry leaves the text empty
  if (CDictionaryMng* dictionary = GetGlobalDictionary()) return dictionary->Translate(text);
  return text;
}

const char* TranslateNarrowText(const char* text) {
  CDictionaryMng* dictionary = GetGlobalDictionary();
  if (!dictionary) return text;
  static thread_local std::string translated;  // valid until the thread's next call
  CString wide(text);
  CString result = dictionary->Translate(wide);
  translated = CStringToStdString(result);
  return translated.c_str();
}

std::string CStringToStdString(const CString& text) {
  return WideToUtf8(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}
