#pragma once
// CSharedString: a text that copies share. Positions of one source carry the
// same source name, and hundreds of thousands of them exist in a large build:
// a copy takes a reference to the one stored text instead of a heap copy of
// its characters. The text is never changed in place; Set gives the string a
// text of its own (and keeps the stored one when the text is the same).
// An empty text stores nothing.

#include <atomic>

#include "platform/CString.h"

class CSharedString {
 public:
  CSharedString() = default;
  explicit CSharedString(const wchar_t* text) { Set(text); }
  explicit CSharedString(const CString& text) { Set(text); }
  CSharedString(const CSharedString& other) noexcept : m_pRep(other.m_pRep) { AddRef(); }
  CSharedString(CSharedString&& other) noexcept : m_pRep(other.m_pRep) { other.m_pRep = nullptr; }
  CSharedString& operator=(const CSharedString& other) noexcept {
    if (m_pRep != other.m_pRep) {
      other.AddRef();
      Release();
      m_pRep = other.m_pRep;
    }
    return *this;
  }
  CSharedString& operator=(CSharedString&& other) noexcept {
    if (this != &other) {
      Release();
      m_pRep = other.m_pRep;
      other.m_pRep = nullptr;
    }
    return *this;
  }
  ~CSharedString() { Release(); }

  const CString& Get() const { return m_pRep ? m_pRep->text : EmptyText(); }
  bool IsEmpty() const { return m_pRep == nullptr; }
  // Both hold the same text block (or none).
  bool SharesWith(const CSharedString& other) const { return m_pRep == other.m_pRep; }

  void Set(const wchar_t* text) {
    if (text == nullptr || *text == 0) {
      Empty();
    } else if (m_pRep == nullptr || m_pRep->text.str() != text) {
      Rep* rep = new Rep(CString(text));
      Release();
      m_pRep = rep;
    }
  }
  void Set(const CString& text) {
    if (text.IsEmpty()) {
      Empty();
    } else if (m_pRep == nullptr || m_pRep->text.str() != text.str()) {
      Rep* rep = new Rep(text);
      Release();
      m_pRep = rep;
    }
  }
  void Empty() {
    Release();
    m_pRep = nullptr;
  }

 private:
  struct Rep {
    explicit Rep(const CString& t) : text(t) {}
    std::atomic<int> refs{1};
    const CString text;
  };

  static const CString& EmptyText() {
    static const CString empty;
    return empty;
  }
  void AddRef() const noexcept {
    if (m_pRep) m_pRep->refs.fetch_add(1, std::memory_order_relaxed);
  }
  void Release() noexcept {
    if (m_pRep && m_pRep->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_pRep;
  }

  Rep* m_pRep = nullptr;
};
