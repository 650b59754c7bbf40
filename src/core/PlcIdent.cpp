#include "core/PlcIdent.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <new>
#include <thread>

#include "platform/ProgramError.h"

bool CPlcIdent::bCaseSensitivity_ = false;
bool CPlcIdent::bExtendedNames_ = false;
CPlcIdent::TypeCodeFn CPlcIdent::s_pfnTypeCode = &CPlcIdent::DefaultTypeCode;
CPlcIdent::KeywordFn CPlcIdent::s_pfnIsKeyword = &CPlcIdent::DefaultIsKeyword;

namespace {

bool IsAsciiNameLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// Bracket states of the access-path automaton.
enum { kBracketNone = 0, kBracketOpen = L'[', kBracketClosed = L']' };

}  // namespace

// ---- shared representations ----------------------------------------------------------

namespace {

// The table of the representations in use: chained buckets, a power of two
// of them. It is constant-initialised and never destroyed, so identifiers
// released during the program's exit still find it.
// The table's lock: held for a few dozen instructions at a time (a look-up, or
// linking or unlinking one representation), so a waiter spins and then yields
// instead of sleeping in the kernel.
class SpinLock {
 public:
  void lock() noexcept {
    while (m_bHeld.exchange(true, std::memory_order_acquire)) {
      int spins = 0;
      while (m_bHeld.load(std::memory_order_relaxed)) {
        if (++spins >= 64) {
          std::this_thread::yield();
          spins = 0;
        }
      }
    }
  }
  void unlock() noexcept { m_bHeld.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> m_bHeld{false};
};

struct RepTable {
  SpinLock lock;
  void** buckets = nullptr;
  std::size_t mask = 0;
  std::size_t count = 0;
};
constinit RepTable g_reps;

constexpr std::size_t kFirstBuckets = 1024;

// FNV-1a over the code units; also measures the text.
unsigned HashText(const wchar_t* text, int& length) {
  unsigned h = 2166136261u;
  const wchar_t* p = text;
  for (; *p != 0; ++p) h = (h ^ static_cast<unsigned>(*p)) * 16777619u;
  length = static_cast<int>(p - text);
  return h;
}

// Whether two texts of the given length are equal; two code units at a time,
// since names are short and the hash has already matched.
bool SameUnits(const wchar_t* a, const wchar_t* b, int length) {
  int i = 0;
  for (; i + 2 <= length; i += 2) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    if (x != y) return false;
  }
  return i == length || a[i] == b[i];
}

bool IsQuoted(wchar_t first) { return first == L'\'' || first == L'"'; }

}  // namespace

// Made before the static initialisers of every other file (whose identifiers
// may read it); the compilers do not all treat an empty std::wstring as a
// constant initialiser.
__attribute__((init_priority(101))) const CString CPlcIdent::s_strEmpty;

void CPlcIdent::Set(const wchar_t* text) {
  if (text == nullptr || *text == 0) {
    Empty();
    return;
  }
  int length = 0;
  const unsigned hash = HashText(text, length);
  const bool sensitive = bCaseSensitivity_;
  const auto same = [&](const Rep* rep) {
    if (rep->hash != hash || rep->length != length || rep->caseSensitive != sensitive) return false;
    return SameUnits(rep->Text(), text, length);
  };
  // The same text under the same switch keeps its representation.
  if (m_pRep != nullptr && same(m_pRep)) return;

  Rep* rep = nullptr;
  {
    std::lock_guard<SpinLock> guard(g_reps.lock);
    if (g_reps.buckets != nullptr) {
      for (void* r = g_reps.buckets[hash & g_reps.mask]; r != nullptr; r = static_cast<Rep*>(r)->next) {
        if (same(static_cast<Rep*>(r))) {
          rep = static_cast<Rep*>(r);
          rep->refs.fetch_add(1, std::memory_order_relaxed);
          break;
        }
      }
    }
    if (rep == nullptr) rep = NewRep(text, length, hash, sensitive);
  }
  Release(m_pRep);
  m_pRep = rep;
}

// Kept out of line, so that the look-up that finds a representation stays small.
__attribute__((noinline)) CPlcIdent::Rep* CPlcIdent::NewRep(const wchar_t* text, int length, unsigned hash, bool sensitive) {
  // The key: an exact copy in case-sensitive mode and for a quoted name;
  // else the name with its ASCII letters in upper case, and not kept when
  // that changes nothing.
  bool stored = true;
  bool folded = false;
  if (!sensitive && !IsQuoted(text[0])) {
    int i = 0;
    while (i < length && !(text[i] >= L'a' && text[i] <= L'z')) ++i;
    folded = i < length;
    stored = folded;
  }
  const std::size_t count = static_cast<std::size_t>(length);
  Rep* rep = new (::operator new(sizeof(Rep) + (folded ? (count + 1) * sizeof(wchar_t) : 0))) Rep;
  rep->hash = hash;
  rep->length = length;
  rep->caseSensitive = sensitive;
  rep->keyStored = stored;
  rep->folded = folded;
  std::wstring& key = rep->key.str();
  key.assign(text, count);
  if (folded) {
    std::wmemcpy(reinterpret_cast<wchar_t*>(rep + 1), text, count + 1);
    for (wchar_t& c : key) c = AsciiToUpper(c);
  }
  if (g_reps.count >= (g_reps.mask + 1) / 2) {
    // Twice the buckets before the table is half full, which keeps the chains short.
    const std::size_t size = g_reps.buckets == nullptr ? kFirstBuckets : (g_reps.mask + 1) * 2;
    void** buckets = new void*[size]();
    for (std::size_t b = 0; g_reps.buckets != nullptr && b <= g_reps.mask; ++b) {
      for (void* r = g_reps.buckets[b]; r != nullptr;) {
        Rep* moved = static_cast<Rep*>(r);
        r = moved->next;
        moved->next = buckets[moved->hash & (size - 1)];
        buckets[moved->hash & (size - 1)] = moved;
      }
    }
    delete[] g_reps.buckets;
    g_reps.buckets = buckets;
    g_reps.mask = size - 1;
  }
  void*& head = g_reps.buckets[hash & g_reps.mask];
  rep->next = head;
  head = rep;
  ++g_reps.count;
  return rep;
}

void CPlcIdent::ReleaseLast(Rep* rep) noexcept {
  {
    // A look-up that finds the representation takes its reference under the
    // lock, so the count can reach zero only here.
    std::lock_guard<SpinLock> guard(g_reps.lock);
    if (rep->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    void** link = &g_reps.buckets[rep->hash & g_reps.mask];
    while (*link != rep) link = &static_cast<Rep*>(*link)->next;
    *link = rep->next;
    --g_reps.count;
  }
  rep->~Rep();
  ::operator delete(rep);
}

int CPlcIdent::CompareKey(const wchar_t* text) const {
  if (text == nullptr) text = L"";
  const std::wstring& key = GetEncoding().str();
  const std::size_t size = key.size();
  // The key the text would get: folded unless case-sensitive or quoted.
  const bool fold = !bCaseSensitivity_ && !IsQuoted(text[0]);
  for (std::size_t i = 0;; ++i) {
    wchar_t c = text[i];
    if (c == 0) return i < size ? 1 : 0;
    if (i == size) return -1;
    if (fold) c = AsciiToUpper(c);
    if (key[i] != c) return key[i] < c ? -1 : 1;
  }
}

void CPlcIdent::FormatV(const wchar_t* fmt, va_list args) {
  CString text;
  text.FormatV(fmt, args);
  Set(text.GetString());
}

bool CPlcIdent::HasUnicodeChars(const CString& text) {
  for (wchar_t c : text.str()) {
    if (IsUnicodeChar(c)) return true;
  }
  return false;
}

bool CPlcIdent::IsValidNameCharacter(wchar_t c) {
  if (IsAsciiNameLetter(c) || IsAsciiDigit(c) || c == L'_') return true;
  return bExtendedNames_ && IsUnicodeChar(c);
}

bool CPlcIdent::IsValidName(const CString& text) {
  for (wchar_t c : text.str()) {
    if (!IsValidNameCharacter(c)) return false;
  }
  return true;
}

bool CPlcIdent::IsSeparatorChar(wchar_t c) {
  switch (c) {
    case L'.':
    case L',':
    case L'[':
    case L']':
    case L'#':
    case L'^':
    case L'@':
      return true;
    default:
      return false;
  }
}

bool CPlcIdent::CheckName(const CString& text) {
  if (text.IsEmpty()) return false;
  if (IsAsciiDigit(text.GetAt(0))) return false;
  if (!IsValidName(text)) return false;
  if (s_pfnTypeCode) {
    int pointed = 0;
    if (s_pfnTypeCode(text, &pointed) != kDerivedTypeCode) return false;
  }
  if (s_pfnIsKeyword && s_pfnIsKeyword(text)) return false;
  return true;
}

bool CPlcIdent::CheckComplexExpressionChar(const CString& text, int i, int& bracket, bool& at, bool& caret) {
  const wchar_t c = text.GetAt(i);
  const int last = text.GetLength() - 1;
  if (i == 0) {
    switch (c) {
      case L'.':
      case L',':
      case L'[':
      case L']':
      case L'#':
      case L'^':
        return false;
      case L'@':
        at = true;
        return true;
      default:
        return true;
    }
  }
  const wchar_t p = text.GetAt(i - 1);
  if (i == last) {
    if (c == L'.' || c == L',' || c == L'[' || c == L'#' || c == L'@') return false;
    if (bracket == kBracketOpen) {
      if (c != L']') return false;
    } else if (c != L']' && c != L'^') {
      return IsValidNameCharacter(c);
    }
  } else if (!IsSeparatorChar(c)) {
    return IsValidNameCharacter(c);
  }

  // Separator rules.
  if (c == p) return false;
  switch (c) {
    case L'#':
      return !IsSeparatorChar(p);
    case L',':
      if (bracket != kBracketOpen) return false;
      return !(p == L'.' || p == L'#' || p == L'@');
    case L'.':
      return !(p == L',' || p == L'#' || p == L'[' || p == L'@');
    case L'@':
      if (at || caret || p == L'^' || p == L'#' || p == L']') return false;
      at = true;
      return true;
    case L'[':
    case L']':
      if (bracket != kBracketNone && bracket == c) return false;
      if (bracket == kBracketNone && c == L']') return false;
      if (IsSeparatorChar(p) && p != L']') return false;
      bracket = c;
      return true;
    case L'^':
      if (caret || at || p == L'@' || p == L'#' || p == L'.' || p == L',' || p == L'[') return false;
      caret = true;
      return true;
    default:
      ProgramError("PlcIdent", 412, L"unexpected character in access path check");
      return false;
  }
}

bool CPlcIdent::CheckComplexExpression(const CString& text) {
  if (text.IsEmpty()) return true;
  if (IsAsciiDigit(text.GetAt(0))) return false;
  int bracket = kBracketNone;
  bool at = false;
  bool caret = false;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (!CheckComplexExpressionChar(text, i, bracket, at, caret)) return false;
  }
  if (s_pfnTypeCode) {
    int pointed = 0;
    int code = s_pfnTypeCode(text, &pointed);
    if (code == kPointerTypeCode || code == kReferenceTypeCode) code = pointed;
    if (code != kDerivedTypeCode) return false;
  }
  if (s_pfnIsKeyword && s_pfnIsKeyword(text)) return false;
  return true;
}

CString CPlcIdent::NormalizeName(const CString& text) {
  CString out;
  for (wchar_t c : text.str()) {
    if (IsValidNameCharacter(c)) {
      out += c;
    } else {
      out.AppendFormat(L"$%02X", static_cast<unsigned>(c));
    }
  }
  return out;
}
