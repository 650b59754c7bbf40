#pragma once
// Identifier of the object model: the text as written plus a normalised key
// against which every comparison runs. Two process-wide switches decide how
// keys are made (case folding) and which characters names may contain.

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <functional>

#include "platform/CString.h"

class CPlcIdent {
 public:
  CPlcIdent() = default;
  CPlcIdent(const wchar_t* text) { Set(text); }
  CPlcIdent(const CString& text) { Set(text.GetString()); }
  CPlcIdent(const CPlcIdent& other) noexcept : m_pRep(other.m_pRep) { AddRef(m_pRep); }
  CPlcIdent(CPlcIdent&& other) noexcept : m_pRep(other.m_pRep) { other.m_pRep = nullptr; }
  ~CPlcIdent() { Release(m_pRep); }

  // Setting from text stores the text and makes its key under the switches in force.
  void Set(const wchar_t* text);
  // Copying from another identifier takes its text and key unchanged.
  // (The old representation is released last, once this one holds the new.)
  void Set(const CPlcIdent& other) noexcept {
    Rep* const old = m_pRep;
    Rep* const rep = other.m_pRep;
    if (old != rep) {
      AddRef(rep);
      m_pRep = rep;
      Release(old);
    }
  }
  CPlcIdent& operator=(const wchar_t* text) {
    Set(text);
    return *this;
  }
  CPlcIdent& operator=(const CString& text) {
    Set(text.GetString());
    return *this;
  }
  CPlcIdent& operator=(const CPlcIdent& other) noexcept {
    Set(other);
    return *this;
  }
  CPlcIdent& operator=(CPlcIdent&& other) noexcept {
    if (this != &other) {
      Rep* const old = m_pRep;
      m_pRep = other.m_pRep;
      other.m_pRep = nullptr;
      Release(old);
    }
    return *this;
  }

  template <typename... A>
  void Format(const wchar_t* fmt, const A&... args) {
    CString text;
    text.Format(fmt, args...);
    Set(text.GetString());
  }
  void FormatV(const wchar_t* fmt, va_list args);

  void Empty() noexcept {
    Rep* const old = m_pRep;
    m_pRep = nullptr;
    Release(old);
  }
  bool IsEmpty() const { return m_pRep == nullptr; }
  int GetLength() const { return m_pRep ? m_pRep->Length() : 0; }

  CString Get() const { return m_pRep ? CString(m_pRep->Text(), m_pRep->Length()) : CString(); }
  const wchar_t* GetString() const { return m_pRep ? m_pRep->Text() : L""; }
  // The key: the encoded form when it is not empty, else the name.
  const CString& GetEncoding() const { return m_pRep ? m_pRep->key : s_strEmpty; }
  // The stored encoded form (empty when it would equal the name).
  const CString& GetEncodedForm() const { return m_pRep && m_pRep->KeyStored() ? m_pRep->key : s_strEmpty; }

  bool operator==(const CPlcIdent& o) const { return m_pRep == o.m_pRep || GetEncoding().str() == o.GetEncoding().str(); }
  bool operator!=(const CPlcIdent& o) const { return !(*this == o); }
  bool operator<(const CPlcIdent& o) const { return GetEncoding().str() < o.GetEncoding().str(); }
  bool operator>(const CPlcIdent& o) const { return o < *this; }
  // Against a text: as against an identifier set from that text now, without making one.
  bool operator==(const wchar_t* text) const { return CompareKey(text) == 0; }
  bool operator!=(const wchar_t* text) const { return CompareKey(text) != 0; }
  bool operator<(const wchar_t* text) const { return CompareKey(text) < 0; }
  bool operator>(const wchar_t* text) const { return CompareKey(text) > 0; }
  bool operator==(const CString& text) const { return CompareKey(text.GetString()) == 0; }
  bool operator!=(const CString& text) const { return CompareKey(text.GetString()) != 0; }
  bool operator<(const CString& text) const { return CompareKey(text.GetString()) < 0; }
  bool operator>(const CString& text) const { return CompareKey(text.GetString()) > 0; }

  // Process-wide switches (false when the library is loaded; set by the host).
  static bool GetCaseSensitivity() { return bCaseSensitivity_; }
  static void SetCaseSensitivity(bool on) { bCaseSensitivity_ = on; }
  static bool GetExtendedIdNames() { return bExtendedNames_; }
  static void SetExtendedIdNames(bool on) { bExtendedNames_ = on; }

  // Static name checks.
  static bool IsUnicodeChar(wchar_t c) { return static_cast<unsigned long>(c) >= 0x80; }
  static bool HasUnicodeChars(const CString& text);
  static bool IsValidNameCharacter(wchar_t c);
  static bool IsValidName(const CString& text);
  static bool IsSeparatorChar(wchar_t c);
  static bool CheckName(const CString& text);
  static bool CheckComplexExpression(const CString& text);
  static CString NormalizeName(const CString& text);

  // Seams to the type table and the keyword tables, which live in higher
  // layers. They start out as DefaultTypeCode and DefaultIsKeyword, which are
  // defined there, so the checks link them in with CPlcIdent however the
  // library is linked; tests may install others:
  // - TypeCodeFn: the type code (TYVAR) a scratch type descriptor gets for the
  //   text; for a pointer (20) or reference (21) the pointed type's code is
  //   stored into *pointedCode (else *pointedCode is set to the code itself).
  // - KeywordFn: whether the text is a reserved word.
  // With a null function the step is left out (no type known, no keyword).
  using TypeCodeFn = int (*)(const CString& text, int* pointedCode);
  using KeywordFn = bool (*)(const CString& text);
  static TypeCodeFn s_pfnTypeCode;
  static KeywordFn s_pfnIsKeyword;
  static void InstallTypeCodeHook(TypeCodeFn fn) { s_pfnTypeCode = fn; }
  static void InstallKeywordHook(KeywordFn fn) { s_pfnIsKeyword = fn; }
  // Defined with the type table (types/PlcType.cpp) and the keyword tables
  // (core/PlcObject.cpp).
  static int DefaultTypeCode(const CString& text, int* pointedCode);
  static bool DefaultIsKeyword(const CString& text);

  // The threads of a build share the representations. While a CSharedPhase
  // lives (made before the threads start, ended after they have all ended),
  // the representations there are when it begins stay filed, and a thread
  // that holds a CThreadCounts meanwhile finds them without the table's lock
  // and counts its references to them in a table of its own, added to their
  // counts when it ends: the counts of names every unit uses (types, common
  // variables) are then not written by every thread for every copy, each write
  // pulling the count's cache line away from the other threads. Threads
  // without a CThreadCounts count as always.
  class CSharedPhase {
   public:
    CSharedPhase();
    ~CSharedPhase();
    CSharedPhase(const CSharedPhase&) = delete;
    CSharedPhase& operator=(const CSharedPhase&) = delete;

   private:
    bool m_bOuter;
  };
  class CThreadCounts {
   public:
    CThreadCounts();
    ~CThreadCounts();
    CThreadCounts(const CThreadCounts&) = delete;
    CThreadCounts& operator=(const CThreadCounts&) = delete;

   private:
    bool m_bOuter;
  };

  static constexpr int kDerivedTypeCode = 18;
  static constexpr int kPointerTypeCode = 20;
  static constexpr int kReferenceTypeCode = 21;

 private:
  // The text and its key, shared by every copy and never changed once made.
  // All representations in use are kept in one table (under a lock), so that
  // setting a text that some identifier already holds takes a reference to
  // its representation instead of making a new one.
  struct Rep {
    // The hash of the text (for the table) with the two low bits replaced by
    // the flags below, so that a text and the switch it was made under are
    // looked up together.
    static constexpr unsigned kSensitive = 1;  // made with the case-sensitivity switch on
    static constexpr unsigned kFolded = 2;     // the key differs from the text, which follows the structure
    std::atomic<int> refs{1};
    unsigned hash = 0;
    CString key;
    int Length() const { return static_cast<int>(key.str().size()); }
    bool Folded() const { return (hash & kFolded) != 0; }
    // The encoded form is kept unless it would equal the name.
    bool KeyStored() const {
      const wchar_t first = key.GetString()[0];
      return (hash & (kSensitive | kFolded)) != 0 || first == L'\'' || first == L'"';
    }
    const wchar_t* Text() const { return Folded() ? reinterpret_cast<const wchar_t*>(this + 1) : key.GetString(); }
  };

  // Added to the count of a representation while a shared phase keeps it.
  static constexpr int kKept = 1 << 30;
  // A thread's own counts of kept representations (PlcIdent.cpp).
  struct ThreadCounts;
  static inline thread_local ThreadCounts* t_pCounts = nullptr;
  // Whether the thread's own table took the change (the representation is kept).
  static bool CountOnThread(Rep* rep, int change) noexcept;

  static void AddRef(Rep* rep) noexcept {
    if (!rep) return;
    if (t_pCounts != nullptr && CountOnThread(rep, 1)) return;
    rep->refs.fetch_add(1, std::memory_order_relaxed);
  }
  static void Release(Rep* rep) noexcept {
    if (!rep) return;
    if (t_pCounts != nullptr && CountOnThread(rep, -1)) return;
    // Only the last reference takes the table's lock (to unlink it there).
    int refs = rep->refs.load(std::memory_order_relaxed);
    while (refs > 1) {
      if (rep->refs.compare_exchange_weak(refs, refs - 1, std::memory_order_release, std::memory_order_relaxed)) return;
    }
    ReleaseLast(rep);
  }
  static void ReleaseLast(Rep* rep) noexcept;
  // Makes the representation of a text with the hash a look-up uses (under the table's lock).
  static Rep* NewRep(const wchar_t* text, int length, unsigned hash);
  // <0, 0, >0 as the key compares with the key the text would get now.
  int CompareKey(const wchar_t* text) const;
  static bool CheckComplexExpressionChar(const CString& text, int index, int& bracket, bool& at, bool& caret);

  Rep* m_pRep = nullptr;

  static const CString s_strEmpty;
  static bool bCaseSensitivity_;
  static bool bExtendedNames_;
};

template <>
struct std::hash<CPlcIdent> {
  std::size_t operator()(const CPlcIdent& id) const noexcept { return std::hash<std::wstring>()(id.GetEncoding().str()); }
};
