#include "core/PlcIdent.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "platform/Prefetch.h"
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

// The lock of the table of representations: held for a few dozen
// instructions at a time (a look-up, or filing or removing one
// representation), so a waiter spins and then yields instead of sleeping in
// the kernel.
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

// The bit of a representation's hash that tells a folded key (as the
// representation defines it).
constexpr unsigned kFoldedBit = 2;

struct RepSlot {
  void* rep = nullptr;  // null: free
  unsigned hash = 0;
};

// The slot a hash starts at in a table of 2^(32 - shift) slots: the high bits
// of its Fibonacci product, which spread texts that differ only in their last
// units. The flag of a folded key is left out: a look-up does not know it yet
// (it follows from the text).
inline std::size_t HomeSlot(unsigned hash, unsigned shift) {
  return static_cast<std::size_t>(std::uint64_t{(hash & ~kFoldedBit) * 2654435769u} >> shift);
}

// The table of the representations in use: open addressing with linear
// probing over a power of two of slots, each holding a representation with
// its hash. A look-up compares the hashes in the slots and reads only the
// representation whose hash matches; a removal finds its slot by the pointer
// and closes the gap by shifting the entries behind it back (no tombstones).
// It is constant-initialised and never destroyed, so identifiers released
// during the program's exit still find it.
struct RepTable {
  static constexpr std::align_val_t kAlign{64};  // slot arrays start on cache lines
  SpinLock lock;
  // The slot array and its shift in one word (the array's alignment leaves
  // room for the shift), so that a look-up may read both without the lock to
  // prefetch the slot it is about to read: a pair replaced meanwhile is only
  // a wasted hint.
  std::atomic<std::uintptr_t> hint{32};
  // Under the lock:
  RepSlot* slots = nullptr;
  unsigned shift = 32;  // 32 - log2(number of slots)
  std::size_t mask = 0;
  std::size_t count = 0;

  // Files a representation into the first free slot from its home.
  static void Place(RepSlot* slots, std::size_t mask, unsigned shift, void* rep, unsigned hash) {
    std::size_t i = HomeSlot(hash, shift);
    while (slots[i].rep != nullptr) i = (i + 1) & mask;
    slots[i].rep = rep;
    slots[i].hash = hash;
  }

  // Twice the slots, before the table gets more than half full.
  void Grow() {
    const unsigned grownShift = slots == nullptr ? 32 - 10 : shift - 1;
    const std::size_t size = std::size_t{1} << (32 - grownShift);
    RepSlot* const grown = static_cast<RepSlot*>(::operator new(size * sizeof(RepSlot), kAlign));
    std::uninitialized_value_construct_n(grown, size);
    for (std::size_t i = 0; slots != nullptr && i <= mask; ++i) {
      if (slots[i].rep != nullptr) Place(grown, size - 1, grownShift, slots[i].rep, slots[i].hash);
    }
    if (slots != nullptr) ::operator delete(slots, kAlign);
    slots = grown;
    shift = grownShift;
    mask = size - 1;
    hint.store(reinterpret_cast<std::uintptr_t>(grown) | grownShift, std::memory_order_relaxed);
  }

  // Fetches the slot a look-up of the hash will start at.
  void Prefetch(unsigned hash) const {
    const std::uintptr_t word = hint.load(std::memory_order_relaxed);
    const std::uintptr_t base = word & ~std::uintptr_t{63};
    // No table yet: base 0 and a shift of 32 hint at address 0, which is harmless.
    PrefetchLine(reinterpret_cast<const void*>(base + HomeSlot(hash, word & 63) * sizeof(RepSlot)));
  }
};
constinit RepTable g_reps;

// A slot of the kept table, which threads read without a lock while
// representations are added to it: the hash is written before the
// representation is published, and read only after it is seen.
struct KeptSlot {
  std::atomic<void*> rep{nullptr};  // null: free
  unsigned hash = 0;
};

// The representations a shared phase keeps: those there are when the phase
// begins, and those made during it while there is room (names the units
// make, such as temporaries and labels, are made by one thread and then used
// by all). Read by the threads of the phase without a lock; added to under
// the table's lock. Its slots are set and freed while no such thread runs.
struct KeptTable {
  KeptSlot* slots = nullptr;
  unsigned shift = 32;
  std::size_t mask = 0;
  std::size_t count = 0;  // under the table's lock

  // Files a representation into the first free slot from its home.
  void Place(void* rep, unsigned hash) {
    std::size_t i = HomeSlot(hash, shift);
    while (slots[i].rep.load(std::memory_order_relaxed) != nullptr) i = (i + 1) & mask;
    slots[i].hash = hash;
    slots[i].rep.store(rep, std::memory_order_release);
    ++count;
  }
  // Room for one more without passing half of the slots.
  bool HasRoom() const { return slots != nullptr && count + 1 <= (mask + 1) / 2; }
};
constinit KeptTable g_kept;

}  // namespace

// A thread's changes to the counts of kept representations: open addressing
// by the representation's address over a power of two of slots.
struct CPlcIdent::ThreadCounts {
  struct Slot {
    Rep* rep = nullptr;
    int change = 0;
  };
  std::unique_ptr<Slot[]> slots;
  std::size_t mask = 0;
  std::size_t count = 0;

  static std::size_t Home(const Rep* rep, std::size_t mask) {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(rep) >> 4) * 0x9E3779B97F4A7C15ull >> 32) & mask;
  }
  void Grow() {
    const std::size_t size = slots ? (mask + 1) * 2 : 1024;
    std::unique_ptr<Slot[]> grown(new Slot[size]);
    for (std::size_t i = 0; slots && i <= mask; ++i) {
      if (slots[i].rep == nullptr) continue;
      std::size_t j = Home(slots[i].rep, size - 1);
      while (grown[j].rep != nullptr) j = (j + 1) & (size - 1);
      grown[j] = slots[i];
    }
    slots = std::move(grown);
    mask = size - 1;
  }
  void Add(Rep* rep, int change) {
    if (count >= (mask + 1) / 2) Grow();
    std::size_t i = Home(rep, mask);
    while (slots[i].rep != nullptr && slots[i].rep != rep) i = (i + 1) & mask;
    if (slots[i].rep == nullptr) {
      slots[i].rep = rep;
      ++count;
    }
    slots[i].change += change;
  }
  // Hands the changes to the representations' own counts. Each stays above
  // its kept share, so none reaches its last reference here.
  void Flush() {
    for (std::size_t i = 0; slots && i <= mask; ++i)
      if (slots[i].rep != nullptr && slots[i].change != 0)
        slots[i].rep->refs.fetch_add(slots[i].change, std::memory_order_acq_rel);
    slots.reset();
    mask = 0;
    count = 0;
  }
};

bool CPlcIdent::CountOnThread(Rep* rep, int change) noexcept {
  if (rep->refs.load(std::memory_order_relaxed) < kKept) return false;
  try {
    t_pCounts->Add(rep, change);
  } catch (const std::bad_alloc&) {
    // No room for the thread's table: the shared count takes it. A kept count
    // never reaches its last reference while the phase lasts.
    rep->refs.fetch_add(change, std::memory_order_acq_rel);
  }
  return true;
}

CPlcIdent::CSharedPhase::CSharedPhase() : m_bOuter(g_kept.slots == nullptr) {
  if (!m_bOuter) return;
  std::lock_guard<SpinLock> guard(g_reps.lock);
  if (g_reps.slots == nullptr) {
    m_bOuter = false;
    return;
  }
  // Twice the slots of the table: the names the phase makes fit beside
  // those there are.
  const std::size_t size = (g_reps.mask + 1) * 2;
  KeptSlot* const slots = static_cast<KeptSlot*>(::operator new(size * sizeof(KeptSlot), RepTable::kAlign));
  std::uninitialized_value_construct_n(slots, size);
  g_kept = KeptTable{slots, g_reps.shift - 1, size - 1, 0};
  for (std::size_t i = 0; i <= g_reps.mask; ++i) {
    void* const rep = g_reps.slots[i].rep;
    if (rep == nullptr) continue;
    static_cast<Rep*>(rep)->refs.fetch_add(kKept, std::memory_order_relaxed);
    g_kept.Place(rep, g_reps.slots[i].hash);
  }
}

CPlcIdent::CSharedPhase::~CSharedPhase() {
  if (!m_bOuter) return;
  const KeptTable kept = g_kept;
  g_kept = KeptTable{};
  // The kept share goes; a representation it alone held becomes one
  // reference, released as any other.
  for (std::size_t i = 0; i <= kept.mask; ++i) {
    Rep* const rep = static_cast<Rep*>(kept.slots[i].rep.load(std::memory_order_relaxed));
    if (rep == nullptr) continue;
    int refs = rep->refs.load(std::memory_order_relaxed);
    while (refs > kKept && !rep->refs.compare_exchange_weak(refs, refs - kKept, std::memory_order_release,
                                                             std::memory_order_relaxed)) {
    }
    if (refs > kKept) continue;
    rep->refs.fetch_add(1 - kKept, std::memory_order_relaxed);
    Release(rep);
  }
  std::destroy_n(kept.slots, kept.mask + 1);
  ::operator delete(kept.slots, RepTable::kAlign);
}

CPlcIdent::CThreadCounts::CThreadCounts() : m_bOuter(t_pCounts == nullptr) {
  if (m_bOuter) t_pCounts = new ThreadCounts;
}

CPlcIdent::CThreadCounts::~CThreadCounts() {
  if (!m_bOuter) return;
  ThreadCounts* const counts = t_pCounts;
  t_pCounts = nullptr;
  counts->Flush();
  delete counts;
}

namespace {

bool IsQuoted(wchar_t first) { return first == L'\'' || first == L'"'; }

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
  Rep* const old = m_pRep;
  // The old representation is read (and its count changed) whatever the text:
  // fetched while the text is hashed.
  if (old != nullptr) PrefetchLine(old);
  int length = 0;
  // The hash as the table knows it, but for the flag of a folded key.
  const unsigned hash = (HashText(text, length) & ~3u) | (bCaseSensitivity_ ? Rep::kSensitive : 0u);
  // The slot the look-up starts at, fetched while the old representation is compared.
  g_reps.Prefetch(hash);
  const auto same = [&](const Rep* rep) { return rep->Length() == length && SameUnits(rep->Text(), text, length); };
  // The same text under the same switch keeps its representation.
  if (old != nullptr && (old->hash & ~Rep::kFolded) == hash && same(old)) return;

  // A thread of a shared phase finds the kept representations without the lock.
  if (t_pCounts != nullptr && g_kept.slots != nullptr) {
    const KeptSlot* const kept = g_kept.slots;
    for (std::size_t i = HomeSlot(hash, g_kept.shift);; i = (i + 1) & g_kept.mask) {
      Rep* const rep = static_cast<Rep*>(kept[i].rep.load(std::memory_order_acquire));
      if (rep == nullptr) break;
      if ((kept[i].hash & ~Rep::kFolded) == hash && same(rep)) {
        AddRef(rep);
        m_pRep = rep;
        Release(old);
        return;
      }
    }
  }

  Rep* rep = nullptr;
  {
    std::lock_guard<SpinLock> guard(g_reps.lock);
    const RepSlot* const slots = g_reps.slots;
    if (slots != nullptr) {
      for (std::size_t i = HomeSlot(hash, g_reps.shift); slots[i].rep != nullptr; i = (i + 1) & g_reps.mask) {
        if ((slots[i].hash & ~Rep::kFolded) == hash && same(static_cast<Rep*>(slots[i].rep))) {
          rep = static_cast<Rep*>(slots[i].rep);
          rep->refs.fetch_add(1, std::memory_order_relaxed);
          break;
        }
      }
    }
    if (rep == nullptr) rep = NewRep(text, length, hash);
  }
  m_pRep = rep;
  Release(old);
}

// Kept out of line, so that the look-up that finds a representation stays small.
__attribute__((noinline)) CPlcIdent::Rep* CPlcIdent::NewRep(const wchar_t* text, int length, unsigned hash) {
  static_assert(Rep::kFolded == kFoldedBit);
  // The key: an exact copy in case-sensitive mode and for a quoted name;
  // else the name with its ASCII letters in upper case (the text follows the
  // structure then).
  bool folded = false;
  if ((hash & Rep::kSensitive) == 0 && !IsQuoted(text[0])) {
    int i = 0;
    while (i < length && !(text[i] >= L'a' && text[i] <= L'z')) ++i;
    folded = i < length;
  }
  if (folded) hash |= Rep::kFolded;
  // Room first, so that a failed allocation leaves nothing behind.
  if (g_reps.count >= (g_reps.mask + 1) / 2) g_reps.Grow();
  const std::size_t count = static_cast<std::size_t>(length);
  Rep* rep = new (::operator new(sizeof(Rep) + (folded ? (count + 1) * sizeof(wchar_t) : 0))) Rep;
  rep->hash = hash;
  std::wstring& key = rep->key.str();
  key.assign(text, count);
  if (folded) {
    std::wmemcpy(reinterpret_cast<wchar_t*>(rep + 1), text, count + 1);
    for (wchar_t& c : key) c = AsciiToUpper(c);
  }
  RepTable::Place(g_reps.slots, g_reps.mask, g_reps.shift, rep, hash);
  ++g_reps.count;
  // Made during a shared phase: kept from now on when there is room, so that
  // the threads count their references to it on their own too.
  if (g_kept.HasRoom()) {
    rep->refs.fetch_add(kKept, std::memory_order_relaxed);
    g_kept.Place(rep, hash);
  }
  return rep;
}

void CPlcIdent::ReleaseLast(Rep* rep) noexcept {
  // Its slot is most likely read below: fetched while the lock is taken.
  g_reps.Prefetch(rep->hash);
  {
    std::lock_guard<SpinLock> guard(g_reps.lock);
    // A look-up that finds the representation takes its reference under the
    // lock, and a copy needs a reference of its own: with one reference left
    // it is the caller's, and nobody can take another while the lock is held.
    // Other holders may still let go of theirs outside the lock meanwhile, so
    // the count is taken down only while more than one is left (a plain load
    // and decrement could both see two and leave the count at zero with the
    // representation still filed).
    int refs = rep->refs.load(std::memory_order_acquire);
    while (refs > 1) {
      if (rep->refs.compare_exchange_weak(refs, refs - 1, std::memory_order_acq_rel, std::memory_order_acquire)) return;
    }
    RepSlot* const slots = g_reps.slots;
    const std::size_t mask = g_reps.mask;
    const unsigned shift = g_reps.shift;
    std::size_t hole = HomeSlot(rep->hash, shift);
    while (slots[hole].rep != rep) hole = (hole + 1) & mask;
    // Entries behind the freed slot that may not stand before their home
    // slot move back into the gap, so that no look-up stops short of them.
    for (std::size_t j = (hole + 1) & mask; slots[j].rep != nullptr; j = (j + 1) & mask) {
      const std::size_t home = HomeSlot(slots[j].hash, shift);
      if (((j - home) & mask) >= ((j - hole) & mask)) {
        slots[hole] = slots[j];
        hole = j;
      }
    }
    slots[hole] = RepSlot{};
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
