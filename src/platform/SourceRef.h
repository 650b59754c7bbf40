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
    m_more.SetFlag(kCodeRefFlag, true);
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
  // Code reference (position form of messages): raised by SetCodeRef.
  bool IsCodeRef() const { return m_more.HasFlag(kCodeRefFlag); }
  // Set when the code reference names a graphical object ("R" pragma).
  bool IsGraphic() const { return m_more.HasFlag(kGraphicFlag); }
  void SetGraphic(bool on) { m_more.SetFlag(kGraphicFlag, on); }
  // The position lies in a declaration header (links end in "!").
  bool IsHeader() const { return m_more.HasFlag(kHeaderFlag); }
  void SetHeader(bool on) { m_more.SetFlag(kHeaderFlag, on); }
  // Both hold the same text blocks (shared, not only equal) with the same flags.
  bool SharesTextsWith(const CSourceRef& other) const {
    return m_sourceName.SharesWith(other.m_sourceName) && m_more.SharesWith(other.m_more);
  }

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
  // The three flags live in the low bits of the handle's word, beside the
  // block's address (a block is aligned to at least eight bytes), so that a
  // position takes no word of its own for them. Copies copy the flags; a
  // move leaves them in the source too.
  enum : std::uintptr_t { kCodeRefFlag = 1, kGraphicFlag = 2, kHeaderFlag = 4, kFlagMask = 7 };
  class CMoreTextsHandle {
   public:
    CMoreTextsHandle() = default;
    CMoreTextsHandle(const CMoreTextsHandle& other) noexcept : m_bits(other.m_bits) { AddRef(); }
    CMoreTextsHandle(CMoreTextsHandle&& other) noexcept : m_bits(other.m_bits) { other.m_bits &= kFlagMask; }
    CMoreTextsHandle& operator=(const CMoreTextsHandle& other) noexcept {
      if (RepOf(m_bits) != RepOf(other.m_bits)) {
        other.AddRef();
        Release();
      }
      m_bits = other.m_bits;
      return *this;
    }
    CMoreTextsHandle& operator=(CMoreTextsHandle&& other) noexcept {
      if (this != &other) {
        Release();
        m_bits = other.m_bits;
        other.m_bits &= kFlagMask;
      }
      return *this;
    }
    ~CMoreTextsHandle() { Release(); }

    const CMoreTexts& Get() const {
      const Rep* rep = RepOf(m_bits);
      return rep ? rep->texts : None();
    }
    bool Has() const { return RepOf(m_bits) != nullptr; }
    // The texts of this reference alone, to be changed.
    CMoreTexts& Access() {
      Rep* rep = RepOf(m_bits);
      if (rep == nullptr) {
        rep = new Rep();
        m_bits |= reinterpret_cast<std::uintptr_t>(rep);
      } else if (rep->refs.load(std::memory_order_acquire) != 1) {
        Rep* own = new Rep(rep->texts);
        const std::uintptr_t flags = m_bits & kFlagMask;
        Release();
        rep = own;
        m_bits = reinterpret_cast<std::uintptr_t>(own) | flags;
      }
      return rep->texts;
    }

    bool SharesWith(const CMoreTextsHandle& other) const { return m_bits == other.m_bits; }
    bool HasFlag(std::uintptr_t flag) const { return (m_bits & flag) != 0; }
    void SetFlag(std::uintptr_t flag, bool on) { m_bits = on ? (m_bits | flag) : (m_bits & ~flag); }

   private:
    struct Rep {
      Rep() = default;
      explicit Rep(const CMoreTexts& t) : texts(t) {}
      std::atomic<int> refs{1};
      CMoreTexts texts;
    };
    static_assert(alignof(Rep) > kFlagMask);
    static Rep* RepOf(std::uintptr_t bits) { return reinterpret_cast<Rep*>(bits & ~static_cast<std::uintptr_t>(kFlagMask)); }
    static const CMoreTexts& None() {
      static const CMoreTexts none;
      return none;
    }
    void AddRef() const noexcept {
      if (Rep* rep = RepOf(m_bits)) rep->refs.fetch_add(1, std::memory_order_relaxed);
    }
    // Drops the block; the flags stay.
    void Release() noexcept {
      Rep* rep = RepOf(m_bits);
      if (rep && rep->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete rep;
      m_bits &= kFlagMask;
    }
    std::uintptr_t m_bits = 0;
  };

  CSharedString m_sourceName;
  CMoreTextsHandle m_more;
};
