#pragma once
// Position of a message, a token or a generated line in a source text.
// The numbers and flags are read and written directly by the parse handlers,
// the translators and the message collection; the texts through their
// accessors. Copies copy every field; the texts are shared by the copies
// (CSharedString), so that a copy makes no heap copy of a source name.

#include <atomic>
#include <cstdint>

#include "platform/CString.h"
#include "platform/SharedString.h"

class CPlcObject;

class CSourceRef {
 public:
  CSourceRef() = default;
  CSourceRef(const CSourceRef&) = default;
  CSourceRef(CSourceRef&&) noexcept = default;
  CSourceRef& operator=(const CSourceRef&) = default;
  CSourceRef& operator=(CSourceRef&&) noexcept = default;

  // Clears every field back to its default value.
  void Init();

  void SetSourceName(const wchar_t* name) { m_sourceName.Set(name); }
  // The same text, shared with name.
  void SetSourceName(const CSharedString& name) { m_sourceName = name; }
  // Sets the code-reference text and raises the code-reference flag.
  void SetCodeRef(const wchar_t* text) {
    if (m_more.Has() || (text && *text)) m_more.Access().codeRef = text;
    m_bCodeRef = true;
  }
  void SetPathName(const wchar_t* name) {
    if (m_more.Has() || (name && *name)) m_more.Access().pathName = name;
  }
  void SetNameInfo(const wchar_t* text) {
    if (m_more.Has() || (text && *text)) m_more.Access().nameInfo = text;
  }

  const CString& GetSourceName() const { return m_sourceName.Get(); }
  const CString& GetCodeRef() const { return m_more.Get().codeRef; }
  const CString& GetPathName() const { return m_more.Get().pathName; }
  const CString& GetNameInfo() const { return m_more.Get().nameInfo; }
  bool IsCodeRef() const { return m_bCodeRef; }

  // The line that messages print: the source line from line pragmas when it
  // is set (not 0), else the line of the text itself.
  std::int32_t GetPreferredLine() const { return m_nSrcLine != 0 ? m_nSrcLine : m_nLine; }

  // Token positions: zero-based line of the text that was parsed.
  std::int32_t m_nLine = 0;
  // Source line from the "L" and "LNXT" pragmas (the reference line); 0 when none.
  std::int32_t m_nSrcLine = 0;
  // Column and end column of a declaration position.
  std::int32_t m_nCol = 0;
  std::int32_t m_nEndCol = 0;
  // Offset of the first character and offset just after the last character,
  // counted in wchar_t units from the start of the parsed text.
  std::int32_t m_nStart = 0;
  std::int32_t m_nEnd = 0;
  // Secondary numbers: the two following ST lines of an "LNXT" pragma, or the
  // network number plus 1 and -1 of an "R" graphic reference. -1 when none.
  std::int32_t m_nSecondary1 = -1;
  std::int32_t m_nSecondary2 = -1;
  // Code reference (position form of messages): the flag and its text.
  bool m_bCodeRef = false;
  // Set when the code reference names a graphical object ("R" pragma).
  bool m_bGraphic = false;
  // The position lies in a declaration header (links end in "!").
  bool m_bHeader = false;
  // The object this position belongs to; not owned.
  CPlcObject* m_pObject = nullptr;

 private:
  // The code reference, the path name and the name information, which most
  // positions leave empty: one block, shared by copies, copied on a change.
  struct CMoreTexts {
    CString codeRef;
    CString pathName;
    CString nameInfo;
  };
  class CMoreTextsHandle {
   public:
    CMoreTextsHandle() = default;
    CMoreTextsHandle(const CMoreTextsHandle& other) noexcept : m_pRep(other.m_pRep) { AddRef(); }
    CMoreTextsHandle(CMoreTextsHandle&& other) noexcept : m_pRep(other.m_pRep) { other.m_pRep = nullptr; }
    CMoreTextsHandle& operator=(const CMoreTextsHandle& other) noexcept {
      if (m_pRep != other.m_pRep) {
        other.AddRef();
        Release();
        m_pRep = other.m_pRep;
      }
      return *this;
    }
    CMoreTextsHandle& operator=(CMoreTextsHandle&& other) noexcept {
      if (this != &other) {
        Release();
        m_pRep = other.m_pRep;
        other.m_pRep = nullptr;
      }
      return *this;
    }
    ~CMoreTextsHandle() { Release(); }

    const CMoreTexts& Get() const { return m_pRep ? m_pRep->texts : None(); }
    bool Has() const { return m_pRep != nullptr; }
    // The texts of this reference alone, to be changed.
    CMoreTexts& Access() {
      if (m_pRep == nullptr) {
        m_pRep = new Rep();
      } else if (m_pRep->refs.load(std::memory_order_acquire) != 1) {
        Rep* own = new Rep(m_pRep->texts);
        Release();
        m_pRep = own;
      }
      return m_pRep->texts;
    }

   private:
    struct Rep {
      Rep() = default;
      explicit Rep(const CMoreTexts& t) : texts(t) {}
      std::atomic<int> refs{1};
      CMoreTexts texts;
    };
    static const CMoreTexts& None() {
      static const CMoreTexts none;
      return none;
    }
    void AddRef() const noexcept {
      if (m_pRep) m_pRep->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void Release() noexcept {
      if (m_pRep && m_pRep->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_pRep;
      m_pRep = nullptr;
    }
    Rep* m_pRep = nullptr;
  };

  CSharedString m_sourceName;
  CMoreTextsHandle m_more;
};
