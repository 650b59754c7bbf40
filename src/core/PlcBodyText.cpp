/*
 * Switches a text between a wide form and a form of one byte per character. m_bCompact tells
 * whether m_wide or m_narrow holds the text; the other is empty. Readers of the narrow form share
 * one wide copy, published through an atomic pointer. Whatever changes the text deletes that copy,
 * so it must not run beside readers, and references handed out earlier end there.
 */
#include "core/PlcBodyText.h"

#include <cstring>
#include <memory>
#include <utility>

#include "platform/NarrowText.h"

namespace {

CString WidenBytes(const std::string& bytes) {
  std::wstring wide(bytes.size(), L'\0');
  // The step through unsigned char prevents sign extension: byte 0xE9 becomes character 0x00E9,
  // also where char is signed.
  for (std::size_t i = 0; i < bytes.size(); ++i) wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
  return CString(std::move(wide));
}

}  // namespace

// The expanded copy is not taken along; the new object makes its own on its first read by
// reference.
CPlcBodyText::CPlcBodyText(const CPlcBodyText& other)
    : m_wide(other.m_wide), m_narrow(other.m_narrow), m_bCompact(other.m_bCompact) {}

CPlcBodyText& CPlcBodyText::operator=(const CPlcBodyText& other) {
  if (this == &other) return *this;
  delete m_pExpanded.exchange(nullptr, std::memory_order_acq_rel);
  m_wide = other.m_wide;
  m_narrow = other.m_narrow;
  m_bCompact = other.m_bCompact;
  return *this;
}

CPlcBodyText::~CPlcBodyText() { delete m_pExpanded.load(std::memory_order_acquire); }

const CString& CPlcBodyText::Expanded() const {
  if (CString* made = m_pExpanded.load(std::memory_order_acquire)) return *made;
  auto fresh = std::make_unique<CString>(WidenBytes(m_narrow));
  CString* expected = nullptr;
  // Another reader may have been first: its copy is the one kept.
  if (m_pExpanded.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel,
                                          std::memory_order_acquire))
    return *fresh.release();
  // The failed exchange has stored the winner's pointer in expected, and fresh frees the losing
  // copy.
  return *expected;
}

CString CPlcBodyText::Copy() const {
  if (!m_bCompact) return m_wide;
  if (const CString* made = m_pExpanded.load(std::memory_order_acquire)) return *made;
  return WidenBytes(m_narrow);
}

void CPlcBodyText::DropCompact() {
  delete m_pExpanded.exchange(nullptr, std::memory_order_acq_rel);
  // Swapping with a temporary gives the storage back, whereas clear() could keep the capacity.
  std::string().swap(m_narrow);
  m_bCompact = false;
}

void CPlcBodyText::Set(const CString& text) {
  if (m_bCompact) DropCompact();
  m_wide = text;
}

void CPlcBodyText::Set(CString&& text) {
  if (m_bCompact) DropCompact();
  m_wide = std::move(text);
}

void CPlcBodyText::Clear() {
  if (m_bCompact) DropCompact();
  m_wide.str().clear();
}

CString& CPlcBodyText::Access() {
  if (m_bCompact) {
    // The text must be taken before DropCompact, which empties m_narrow.
    CString wide = Copy();
    DropCompact();
    m_wide = std::move(wide);
  }
  return m_wide;
}

void CPlcBodyText::Compact() {
  if (m_bCompact) return;
  const std::wstring& wide = m_wide.str();
  const std::size_t count = wide.size();
  const wchar_t* const in = wide.data();
  // Narrowed in one pass that also tells whether every character fits a byte.
  std::string bytes;
  bytes.resize(count);
  if (NarrowCodes(in, count, bytes.data()) >= 0x100) {
    // A text taken over from a grown buffer keeps only its own size.
    m_wide.str().shrink_to_fit();
    return;
  }
  m_narrow = std::move(bytes);
  std::wstring().swap(m_wide.str());
  m_bCompact = true;
}

void CPlcBodyText::WipeCompact(unsigned char fill) {
  if (!m_bCompact) return;
  CString wide = Copy();
  if (!m_narrow.empty()) {
    // Growing to the full capacity, which does not reallocate, lets the fill reach the spare room
    // behind the text too.
    m_narrow.resize(m_narrow.capacity());
    std::memset(m_narrow.data(), fill, m_narrow.size());
  }
  if (CString* made = m_pExpanded.load(std::memory_order_acquire)) {
    std::wstring& text = made->str();
    text.resize(text.capacity());
    std::memset(static_cast<void*>(text.data()), fill, text.size() * sizeof(wchar_t));
  }
  DropCompact();
  m_wide = std::move(wide);
}
