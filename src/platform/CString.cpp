/*
 * Holds a wide-character string with its edits, searches and comparisons, converts between it and
 * UTF-8, and runs a printf-like formatter. The string methods work directly on s_ and mostly clamp
 * or ignore int positions that are out of range. UTF-8 comes in through Utf8ToWide, which the char
 * constructors and the formatter share; WideToUtf8 goes the other way and tries NarrowCodes first.
 * Formatting goes through Run, which parses the format and asks a Source for values: TypedSource
 * hands out tagged Arg values, while VaSource reads a va_list as the parsed Spec directs. Strings
 * share g_resource, the default lookup of LoadString.
 */
#include "platform/CString.h"
#include "platform/NarrowText.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Set once at start-up (or lazily on the first text load, from any thread).
std::atomic<StringTableLookup> g_resource{nullptr};

// The terminator ends the scan before it is compared, so a null character inside a string never
// belongs to a set. A null set has no members, which the span and trim methods rely on.
bool InSet(wchar_t c, const wchar_t* set) {
  if (!set) return false;
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}

}  // namespace

void SetResourceHandle(StringTableLookup lookup) { g_resource.store(lookup); }
StringTableLookup GetResourceHandle() { return g_resource.load(); }

// ---------------------------------------------------------------------------
// UTF-8

namespace rkfmt {

// The longest value, -9223372036854775808, takes 20 characters, so 24 are enough and to_chars
// needs no error check here. No terminator is written; the count comes from the end pointer.
void AppendDecimal(std::wstring& out, long long value) {
  char digits[24];
  const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  wchar_t wide[24];
  const std::size_t count = static_cast<std::size_t>(end - digits);
  for (std::size_t i = 0; i < count; ++i) wide[i] = static_cast<wchar_t>(digits[i]);
  out.append(wide, count);
}

}  // namespace rkfmt

void CString::AppendDecimal(long long value) { rkfmt::AppendDecimal(s_, value); }

// Writes one byte for each character and returns the or of their codes, not the largest: 0x41 and
// 0x42 give 0x43. A result below 0x80 still proves that every code is ASCII, since no higher bit
// was set anywhere. The caller provides count bytes at out and must look at the result before
// using them: for 0x141 the vector loop stores 0xFF and the scalar loop 0x41.
std::uint32_t NarrowCodes(const wchar_t* text, std::size_t count, char* out) {
  std::size_t i = 0;
  std::uint32_t codes = 0;
#if defined(__SSE2__) && WCHAR_MAX > 0xFFFF
  // Sixteen characters a step: their codes or-ed into the lanes of acc, and
  // packed to bytes with saturation (exact for codes below 0x100, and a code
  // at or above it shows in acc).
  __m128i acc = _mm_setzero_si128();
  // Only full groups of sixteen are taken, so neither the loads nor the store run past count. The
  // unaligned forms are needed because text and out may start at any address.
  for (; i + 16 <= count; i += 16) {
    const __m128i* in = reinterpret_cast<const __m128i*>(text + i);
    const __m128i a = _mm_loadu_si128(in);
    const __m128i b = _mm_loadu_si128(in + 1);
    const __m128i c = _mm_loadu_si128(in + 2);
    const __m128i d = _mm_loadu_si128(in + 3);
    acc = _mm_or_si128(acc, _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
  }
  // Folds the four lanes into one: the first shuffle swaps the 64-bit halves, the second swaps
  // neighbouring lanes, and lane 0 then holds the or of all four.
  acc = _mm_or_si128(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
  acc = _mm_or_si128(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
  codes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(acc));
#endif
  // Finishes the tail of up to fifteen characters, or the whole text where the vector part is not
  // compiled in. It goes on from the i and codes left above, so both parts count in the result.
  for (; i < count; ++i) {
    codes |= static_cast<std::uint32_t>(text[i]);
    out[i] = static_cast<char>(static_cast<unsigned char>(text[i]));
  }
  return codes;
}

std::string WideToUtf8(const wchar_t* text, std::size_t length) {
  std::string out;
  WideToUtf8(text, length, out);
  return out;
}

// Tries the narrow copy first, and only if that fails measures the text and then encodes it. The
// old content of out is dropped even when text is null.
void WideToUtf8(const wchar_t* text, std::size_t length, std::string& out) {
  out.clear();
  if (!text) return;
  // A pair of surrogates is one character; a lone surrogate or a value
  // beyond the code space becomes U+FFFD. The size is counted first so that
  // the bytes are written straight into the result.
  auto code = [text, length](std::size_t& i) {
    std::uint32_t c = static_cast<std::uint32_t>(text[i]);
    // The test on i + 1 comes before the read of the next character, so a high surrogate at the
    // very end is treated as a lone one.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length) {
      const std::uint32_t low = static_cast<std::uint32_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries ten bits. For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        // i is the caller's own loop counter, taken by reference: moving it here makes the loop
        // skip the low half, which would otherwise be replaced as a lone surrogate.
        ++i;
      }
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    return c;
  };
  // A text all ASCII (the usual case) is its own bytes, narrowed in one pass.
  out.resize(length);
  // On success out already has its final size and bytes. Otherwise its bytes are useless, because
  // wider codes were cut or saturated, and the passes below start again.
  if (NarrowCodes(text, length, out.data()) < 0x80) return;
  out.clear();
  // Runs of ASCII are taken eight characters at a time.
  auto asciiBlock = [text, length](std::size_t i) {
    // A tail shorter than eight is refused here and goes through the single-character path of the
    // loops.
    if (i + 8 > length) return false;
    std::uint32_t any = 0;
    for (std::size_t k = 0; k < 8; ++k) any |= static_cast<std::uint32_t>(text[i + k]);
    return any < 0x80;
  };
  std::size_t bytes = 0;
  // Measuring pass. It must classify characters exactly as the writing pass below does, because
  // that one writes through a raw pointer with no bounds check; a change to one loop has to be
  // made in the other.
  for (std::size_t i = 0; i < length; ++i) {
    if (asciiBlock(i)) {
      bytes += 8;
      // The loop's own ++i adds the eighth step.
      i += 7;
      continue;
    }
    if (static_cast<std::uint32_t>(text[i]) < 0x80) {
      ++bytes;
      continue;
    }
    const std::uint32_t c = code(i);
    // ASCII was dealt with above, so two bytes is the least here. A replaced character counts as
    // three, the length of U+FFFD.
    bytes += c < 0x800 ? 2 : (c < 0x10000 ? 3 : 4);
  }
  out.resize(bytes);
  char* o = out.data();
  for (std::size_t i = 0; i < length; ++i) {
    if (asciiBlock(i)) {
      for (std::size_t k = 0; k < 8; ++k) o[k] = static_cast<char>(text[i + k]);
      o += 8;
      i += 7;
      continue;
    }
    if (static_cast<std::uint32_t>(text[i]) < 0x80) {
      *o++ = static_cast<char>(text[i]);
      continue;
    }
    // The lead byte takes the top bits and each following byte six more: 0xE9 becomes C3 A9, and
    // 0x20AC becomes E2 82 AC.
    const std::uint32_t c = code(i);
    if (c < 0x800) {
      *o++ = static_cast<char>(0xC0 | (c >> 6));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *o++ = static_cast<char>(0xE0 | (c >> 12));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *o++ = static_cast<char>(0xF0 | (c >> 18));
      *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

// Decodes strictly: a sequence is accepted whole or its first byte alone becomes U+FFFD. Null text
// gives an empty string, and zero bytes within length are kept as characters.
std::wstring Utf8ToWide(const char* text, std::size_t length) {
  std::wstring out;
  if (!text) return out;
  // Every byte gives at most one character: written by index, cut to size at the end.
  out.resize(length);
  std::size_t o = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  std::size_t i = 0;
  while (i < length) {
    unsigned char b = p[i];
    std::uint32_t c;
    int extra;
    // The high bits of the lead byte tell how many continuation bytes follow, and the rest of it
    // starts the code. A stray continuation byte, or one of F8 and above, matches no pattern and
    // is replaced.
    if (b < 0x80) { c = b; extra = 0; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; }
    else { out[o++] = L'\xFFFD'; ++i; continue; }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      // The length is tested before the byte is read, so a sequence cut off by the end of the text
      // fails instead of reading beyond it.
      if (i + k >= length || (p[i + k] & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (p[i + k] & 0x3F);
    }
    // overlong forms, surrogates and values beyond U+10FFFF are not characters
    static const std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin is indexed by the number of continuation bytes and holds the smallest code that needs
    // them. C0 80 decodes to 0, which is below 0x80, so it is refused.
    if (ok && (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    // Only the lead byte is skipped, so decoding picks up again at the next one: E2 41 gives
    // U+FFFD and then A, while C0 80 gives U+FFFD twice.
    if (!ok) { out[o++] = L'\xFFFD'; ++i; continue; }
    out[o++] = static_cast<wchar_t>(c);
    i += extra + 1;
  }
  out.resize(o);
  return out;
}

CString::CString(const char* text) {
  if (text) s_ = Utf8ToWide(text, std::strlen(text));
}

// The length counts bytes, not characters. Null text or a length of zero or less leaves the string
// empty.
CString::CString(const char* text, int length) {
  if (text && length > 0) s_ = Utf8ToWide(text, static_cast<std::size_t>(length));
}

CString::CString(const std::string& utf8) : s_(Utf8ToWide(utf8.data(), utf8.size())) {}

// ---------------------------------------------------------------------------
// Access and extraction

wchar_t CString::GetAt(int index) const {
  // Reading outside the string gives a null character, so a caller can look one past the end
  // without testing the length first. A null stored inside the string reads the same.
  if (index < 0 || index >= GetLength()) return L'\0';
  return s_[static_cast<std::size_t>(index)];
}

void CString::SetAt(int index, wchar_t ch) {
  // A position outside the string is ignored; writing here never makes it longer.
  if (index >= 0 && index < GetLength()) s_[static_cast<std::size_t>(index)] = ch;
}

CString CString::Mid(int first) const {
  if (first < 0) first = 0;
  // A start beyond the end makes this count negative, which the two-argument form turns into an
  // empty result.
  return Mid(first, GetLength() - first);
}

CString CString::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  int len = GetLength();
  if (first >= len) return CString();
  // Comparing with len - first, which is positive here, avoids the overflow that first + count
  // could cause with a huge count. Mid(2, 10) of "abcd" gives "cd".
  if (count > len - first) count = len - first;
  return CString(s_.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

CString CString::Left(int count) const {
  if (count <= 0) return CString();
  if (count >= GetLength()) return *this;
  return CString(s_.substr(0, static_cast<std::size_t>(count)));
}

CString CString::Right(int count) const {
  if (count <= 0) return CString();
  if (count >= GetLength()) return *this;
  return CString(s_.substr(s_.size() - static_cast<std::size_t>(count)));
}

CString CString::SpanIncluding(const wchar_t* chars) const {
  std::size_t i = 0;
  while (i < s_.size() && InSet(s_[i], chars)) ++i;
  return CString(s_.substr(0, i));
}

// Mirror of SpanIncluding, also for a null set: nothing is excluded, so the whole string comes
// back, where SpanIncluding returns an empty one.
CString CString::SpanExcluding(const wchar_t* chars) const {
  std::size_t i = 0;
  while (i < s_.size() && !InSet(s_[i], chars)) ++i;
  return CString(s_.substr(0, i));
}

// start is both the position to go on from and the end signal. With "a,,b" and "," the calls give
// "a" (start 2), "b" (start 4), then an empty string with start -1. Runs of delimiters count as
// one, so an empty result occurs only together with a negative start, and a further call with that
// start stays empty.
CString CString::Tokenize(const wchar_t* tokens, int& start) const {
  if (start < 0) return CString();
  std::size_t i = static_cast<std::size_t>(start);
  // With no delimiters the rest of the string is one token; start moves to the length so that the
  // next call reports the end.
  if (!tokens || !*tokens) {
    if (i < s_.size()) {
      start = GetLength();
      return CString(s_.substr(i));
    }
    start = -1;
    return CString();
  }
  while (i < s_.size() && InSet(s_[i], tokens)) ++i;
  if (i >= s_.size()) {
    start = -1;
    return CString();
  }
  std::size_t j = i;
  while (j < s_.size() && !InSet(s_[j], tokens)) ++j;
  // Steps over the delimiter that ended the token. A token that reaches the end leaves start at
  // the length, and it is the following call that sets -1.
  start = static_cast<int>(j < s_.size() ? j + 1 : j);
  return CString(s_.substr(i, j - i));
}

// ---------------------------------------------------------------------------
// Search

int CString::Find(wchar_t ch, int start) const {
  if (start < 0) start = 0;
  if (start >= GetLength()) return -1;
  std::size_t p = s_.find(ch, static_cast<std::size_t>(start));
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const wchar_t* sub, int start) const {
  if (!sub) return -1;
  if (start < 0) start = 0;
  // Unlike the single-character search, a start equal to the length is allowed: an empty sub is
  // found there.
  if (start > GetLength()) return -1;
  std::size_t p = s_.find(sub, static_cast<std::size_t>(start));
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(wchar_t ch) const {
  std::size_t p = s_.rfind(ch);
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const wchar_t* chars) const {
  // An empty or null set matches nothing, and the null test must come first because the library
  // search would read through the pointer.
  if (!chars || !*chars) return -1;
  std::size_t p = s_.find_first_of(chars);
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

// ---------------------------------------------------------------------------
// Modification

int CString::Replace(wchar_t oldCh, wchar_t newCh) {
  int n = 0;
  // One character replaces another, so the length stays the same and the text can be changed in
  // place.
  for (auto& c : s_)
    if (c == oldCh) { c = newCh; ++n; }
  return n;
}

// Builds the result aside and swaps it in at the end. The search goes on behind each hit in the
// old text, so inserted text is never searched again: replacing "a" by "aa" ends, and replacing
// "aa" by "a" in "aaa" gives "aa" with a count of 1. A null newText deletes the hits; an empty
// oldText is refused, as it would match everywhere without advancing.
int CString::Replace(const wchar_t* oldText, const wchar_t* newText) {
  if (!oldText || !*oldText) return 0;
  std::wstring from(oldText);
  std::wstring to(newText ? newText : L"");
  std::wstring out;
  int n = 0;
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = s_.find(from, pos);
    if (hit == std::wstring::npos) break;
    out.append(s_, pos, hit - pos);
    out += to;
    pos = hit + from.size();
    ++n;
  }
  // Without a hit the string is left untouched, and what was gathered in out is dropped.
  if (n) {
    out.append(s_, pos, std::wstring::npos);
    s_.swap(out);
  }
  return n;
}

int CString::Remove(wchar_t ch) {
  std::size_t before = s_.size();
  // std::remove moves the kept characters forward in one pass and erase cuts the leftover tail;
  // without the erase the length would not change.
  s_.erase(std::remove(s_.begin(), s_.end(), ch), s_.end());
  return static_cast<int>(before - s_.size());
}

int CString::Insert(int index, wchar_t ch) {
  if (index < 0) index = 0;
  // Positions past the end append and negative ones insert at the front, which keeps the iterator
  // below within range. The new length is returned.
  if (index > GetLength()) index = GetLength();
  s_.insert(s_.begin() + index, ch);
  return GetLength();
}

int CString::Insert(int index, const wchar_t* text) {
  if (index < 0) index = 0;
  if (index > GetLength()) index = GetLength();
  if (text) s_.insert(static_cast<std::size_t>(index), text);
  return GetLength();
}

int CString::Delete(int index, int count) {
  // A negative index becomes 0 but count is not reduced by it: Delete(-2, 3) removes the first
  // three characters.
  if (index < 0) index = 0;
  if (count > 0 && index < GetLength()) {
    // Caps count by the room left rather than testing index + count, which could overflow.
    if (count > GetLength() - index) count = GetLength() - index;
    s_.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
  }
  return GetLength();
}

// The trims count the matching characters first and then cut once, so the remaining text is moved
// a single time.
CString& CString::TrimLeft() {
  std::size_t i = 0;
  while (i < s_.size() && IsAsciiSpace(s_[i])) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimLeft(wchar_t ch) {
  std::size_t i = 0;
  while (i < s_.size() && s_[i] == ch) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimLeft(const wchar_t* chars) {
  std::size_t i = 0;
  while (i < s_.size() && InSet(s_[i], chars)) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimRight() {
  std::size_t n = s_.size();
  while (n > 0 && IsAsciiSpace(s_[n - 1])) --n;
  s_.resize(n);
  return *this;
}

CString& CString::TrimRight(wchar_t ch) {
  std::size_t n = s_.size();
  while (n > 0 && s_[n - 1] == ch) --n;
  s_.resize(n);
  return *this;
}

CString& CString::TrimRight(const wchar_t* chars) {
  std::size_t n = s_.size();
  while (n > 0 && InSet(s_[n - 1], chars)) --n;
  s_.resize(n);
  return *this;
}

// The right end goes first, so that the erase at the front has fewer characters to move.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(wchar_t ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const wchar_t* chars) { return TrimRight(chars).TrimLeft(chars); }

CString& CString::MakeUpper() {
  for (auto& c : s_) c = AsciiToUpper(c);
  return *this;
}

CString& CString::MakeLower() {
  for (auto& c : s_) c = AsciiToLower(c);
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(s_.begin(), s_.end());
  return *this;
}

void CString::Truncate(int length) {
  // Only shortens: a negative length or one beyond the present end changes nothing.
  if (length >= 0 && length < GetLength()) s_.resize(static_cast<std::size_t>(length));
}

// ---------------------------------------------------------------------------
// Comparison

// -1, 0 or 1 whatever the C library's wcscmp returns, like CompareNoCase.
int CString::Compare(const wchar_t* other) const {
  // Works up to the first null character, so text stored behind an embedded null does not take
  // part. A null other compares as an empty string.
  const int order = std::wcscmp(s_.c_str(), other ? other : L"");
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int CString::CompareNoCase(const wchar_t* other) const {
  const wchar_t* a = s_.c_str();
  const wchar_t* b = other ? other : L"";
  // Neither pointer can pass its terminator: when one string ends first the characters differ and
  // the loop returns, and when both end together ca is 0. For "ab" and "ABC" the third step
  // compares 0 with c and gives -1.
  for (;; ++a, ++b) {
    wchar_t ca = AsciiToLower(*a), cb = AsciiToLower(*b);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}

// ---------------------------------------------------------------------------
// Buffers and resources

wchar_t* CString::GetBuffer() { return s_.data(); }

wchar_t* CString::GetBuffer(int minLength) {
  // Really lengthens the string, filling with nulls, so GetLength counts the filler until
  // ReleaseBuffer cuts it. A smaller minLength never shortens the text.
  if (minLength > GetLength()) s_.resize(static_cast<std::size_t>(minLength), L'\0');
  return s_.data();
}

wchar_t* CString::GetBufferSetLength(int length) {
  s_.resize(static_cast<std::size_t>(length < 0 ? 0 : length), L'\0');
  return s_.data();
}

// Ends direct writing through a buffer pointer. A negative newLength takes the length up to the
// first null; a given one is used only if it fits the current size, and a larger one is ignored.
void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    s_.resize(std::wcslen(s_.c_str()));
  } else if (static_cast<std::size_t>(newLength) <= s_.size()) {
    s_.resize(static_cast<std::size_t>(newLength));
  }
}

BOOL CString::LoadString(UINT id) { return LoadString(g_resource.load(), id); }

BOOL CString::LoadString(StringTableLookup resource, UINT id) {
  // Cleared before the lookup, so a failed load leaves an empty string and not the old text. A
  // missing lookup, an unknown id with null text and an empty text all return FALSE.
  s_.clear();
  if (!resource) return FALSE;
  const wchar_t* text = resource(id);
  if (!text || !*text) return FALSE;
  s_ = text;
  return TRUE;
}

// The result is complete before s_ is assigned, so the arguments may point into this string's own
// text. AppendFormatV has the same property.
void CString::FormatV(const wchar_t* fmt, va_list args) { s_ = rkfmt::FormatVaList(fmt, args); }

void CString::AppendFormatV(const wchar_t* fmt, va_list args) { s_ += rkfmt::FormatVaList(fmt, args); }

// ---------------------------------------------------------------------------
// Formatting engine

namespace rkfmt {
namespace {

struct Spec {
  bool left = false, zero = false, blank = false, plus = false, alt = false;
  int width = -1;
  int precision = -1;
  int size = 0;  // 0 default, 'h', 'l', 'L' (ll/I64), 'j', 'z'
  wchar_t conv = 0;
};

// Where conversions take their values from.
class Source {
 public:
  virtual ~Source() = default;
  virtual bool Next(const Spec& spec, Arg& out) = 0;  // false: no argument left
  virtual bool NextInt(int& out) = 0;                 // for '*'
};

class TypedSource : public Source {
 public:
  TypedSource(const Arg* a, std::size_t n) : a_(a), n_(n) {}
  // The Spec is ignored: an Arg carries its own kind, and Run converts it if the conversion asks
  // for another.
  bool Next(const Spec&, Arg& out) override {
    if (i_ >= n_) return false;
    out = a_[i_++];
    return true;
  }
  // A text or pointer argument in the place of a '*' counts as 0 but is still used up, so the
  // arguments behind it keep their places.
  bool NextInt(int& out) override {
    if (i_ >= n_) return false;
    const Arg& a = a_[i_++];
    switch (a.kind) {
      case Arg::Signed: case Arg::WideChar: case Arg::NarrowChar: out = static_cast<int>(a.i); return true;
      case Arg::Unsigned: out = static_cast<int>(a.u); return true;
      case Arg::Real: out = static_cast<int>(a.d); return true;
      default: out = 0; return true;
    }
  }
 private:
  const Arg* a_;
  std::size_t n_;
  std::size_t i_ = 0;
};

// A C variable-argument list: the format alone tells the types.
class VaSource : public Source {
 public:
  // Reads from a copy, so this object has its own position in the list and must end the copy
  // itself in the destructor.
  explicit VaSource(va_list ap) { va_copy(ap_, ap); }
  ~VaSource() override { va_end(ap_); }
  // The type named in va_arg must match what was passed, or this and the later reads go wrong. C
  // promotes small integers to int and float to double, which is why an 'h' size is read as int
  // here and cut to 16 bits only in FormatInteger.
  bool Next(const Spec& s, Arg& out) override {
    out = Arg();
    switch (s.conv) {
      case L'd': case L'i':
        out.kind = Arg::Signed;
        if (s.size == 'L' || s.size == 'j') { out.i = va_arg(ap_, long long); out.bits = 64; }
        else if (s.size == 'l') { out.i = va_arg(ap_, long); out.bits = static_cast<int>(sizeof(long) * 8); }
        else if (s.size == 'z') { out.i = static_cast<std::int64_t>(va_arg(ap_, std::ptrdiff_t)); out.bits = 64; }
        else { out.i = va_arg(ap_, int); out.bits = 32; }
        // Both views of the value are filled, as the formatting code reads i or u depending on the
        // conversion.
        out.u = static_cast<std::uint64_t>(out.i);
        return true;
      case L'u': case L'x': case L'X': case L'o':
        out.kind = Arg::Unsigned;
        if (s.size == 'L' || s.size == 'j') { out.u = va_arg(ap_, unsigned long long); out.bits = 64; }
        else if (s.size == 'l') { out.u = va_arg(ap_, unsigned long); out.bits = static_cast<int>(sizeof(long) * 8); }
        else if (s.size == 'z') { out.u = va_arg(ap_, std::size_t); out.bits = 64; }
        else { out.u = va_arg(ap_, unsigned int); out.bits = 32; }
        out.i = static_cast<std::int64_t>(out.u);
        return true;
      case L'f': case L'F': case L'g': case L'G': case L'e': case L'E': case L'a': case L'A':
        out.kind = Arg::Real;
        out.d = va_arg(ap_, double);
        return true;
      case L'c': case L'C':
        out.kind = (s.conv == L'C' || s.size == 'h') ? Arg::NarrowChar : Arg::WideChar;
        out.i = va_arg(ap_, int);
        out.u = static_cast<std::uint64_t>(out.i);
        return true;
      case L's': case L'S':
        // %s is wide and %S narrow by default; 'h' makes either narrow and 'l' makes %S wide. Run
        // never overrides the kind chosen here.
        if ((s.conv == L'S' && s.size != 'l') || s.size == 'h') { out.kind = Arg::NarrowText; out.ns = va_arg(ap_, const char*); }
        else { out.kind = Arg::WideText; out.ws = va_arg(ap_, const wchar_t*); }
        return true;
      case L'p':
        out.kind = Arg::Pointer;
        out.p = va_arg(ap_, void*);
        return true;
      default:
        return false;
    }
  }
  bool NextInt(int& out) override { out = va_arg(ap_, int); return true; }
 private:
  va_list ap_;
};

// Brings body up to the width and never cuts it. With width 5 and the zero flag "-5" becomes
// "-0005", and "0x1F" with width 8 becomes "0x00001F". The left flag wins over zero, and numeric
// false turns zeros into blanks.
void Pad(std::wstring& out, const std::wstring& body, const Spec& s, bool numeric) {
  int w = s.width;
  if (w < 0 || static_cast<int>(body.size()) >= w) {
    out += body;
    return;
  }
  std::size_t fill = static_cast<std::size_t>(w) - body.size();
  if (s.left) {
    out += body;
    out.append(fill, L' ');
  } else if (s.zero && numeric) {
    // zeros go after the sign or the 0x prefix
    std::size_t prefix = 0;
    if (!body.empty() && (body[0] == L'-' || body[0] == L'+' || body[0] == L' ')) prefix = 1;
    if (body.size() >= prefix + 2 && body[prefix] == L'0' && (body[prefix + 1] == L'x' || body[prefix + 1] == L'X'))
      prefix += 2;
    out.append(body, 0, prefix);
    out.append(fill, L'0');
    out.append(body, prefix, std::wstring::npos);
  } else {
    out.append(fill, L' ');
    out += body;
  }
}

std::wstring Ascii(const char* b, const char* e) { return std::wstring(b, e); }

std::wstring Digits(std::uint64_t v, int base, bool upper) {
  char buf[72];
  // 72 characters hold even 64 binary digits, so the conversion cannot run out of room for the
  // bases used here. Letters come out in lower case, hence the step for upper.
  auto r = std::to_chars(buf, buf + sizeof buf, v, base);
  std::wstring w = Ascii(buf, r.ptr);
  if (upper)
    for (auto& c : w) c = AsciiToUpper(c);
  return w;
}

std::uint64_t Mask(std::uint64_t v, int bits) {
  // A shift by 64 is undefined in C++, so the full width has to return before the mask is built.
  if (bits >= 64) return v;
  return v & ((std::uint64_t{1} << bits) - 1);
}

// Works out sign and magnitude first, then the digits, then prefix and padding, so that the flags
// apply in the same way to signed and unsigned arguments.
void FormatInteger(std::wstring& out, const Spec& s, const Arg& a) {
  // Interpret the value with the width of the argument's own type; an 'h'
  // size cuts it to 16 bits as the C rules do.
  // Arguments narrower than int are promoted to int first, as in C.
  int bits = a.bits < 32 ? 32 : a.bits;
  if (s.size == 'h') bits = 16;
  bool isSignedConv = (s.conv == L'd' || s.conv == L'i');
  bool neg = false;
  std::uint64_t mag;
  if (isSignedConv) {
    std::int64_t v = a.kind == Arg::Unsigned ? static_cast<std::int64_t>(a.u) : a.i;
    if (a.kind == Arg::Unsigned && bits < 64) {
      // unsigned argument shown with %d: reinterpret at its own width
      std::uint64_t m = Mask(a.u, bits);
      if (m >> (bits - 1)) v = static_cast<std::int64_t>(m | ~((std::uint64_t{1} << bits) - 1));
      else v = static_cast<std::int64_t>(m);
    } else if (bits == 16) {
      v = static_cast<std::int16_t>(v);
    }
    neg = v < 0;
    // Negates in unsigned arithmetic, since the smallest 64-bit value has no positive counterpart
    // and -v would overflow.
    mag = neg ? (~static_cast<std::uint64_t>(v) + 1) : static_cast<std::uint64_t>(v);
  } else {
    std::uint64_t v = a.kind == Arg::Unsigned ? a.u : static_cast<std::uint64_t>(a.i);
    mag = Mask(v, bits);
  }
  int base = 10;
  bool upper = false;
  if (s.conv == L'x') base = 16;
  if (s.conv == L'X') { base = 16; upper = true; }
  if (s.conv == L'o') base = 8;
  // An explicit precision of 0 writes no digits for the value 0, so only a sign or padding can
  // remain.
  std::wstring digits = (s.precision == 0 && mag == 0) ? std::wstring() : Digits(mag, base, upper);
  if (s.precision > 0 && static_cast<int>(digits.size()) < s.precision)
    digits.insert(0, static_cast<std::size_t>(s.precision) - digits.size(), L'0');
  std::wstring body;
  if (isSignedConv) {
    if (neg) body += L'-';
    else if (s.plus) body += L'+';
    else if (s.blank) body += L' ';
  }
  // Zero gets no prefix. For octal the extra 0 is left out if precision has already put one in
  // front.
  if (s.alt && mag != 0) {
    if (base == 16) body += upper ? L"0X" : L"0x";
    if (base == 8 && (digits.empty() || digits[0] != L'0')) body += L'0';
  }
  body += digits;
  Spec ps = s;
  // A precision given for an integer switches zero padding off: %08.3d of 5 gives five blanks and
  // "005".
  if (s.precision >= 0) ps.zero = false;
  Pad(out, body, ps, true);
}

void FormatReal(std::wstring& out, const Spec& s, double v) {
  std::wstring body;
  bool upper = (s.conv == L'G' || s.conv == L'E' || s.conv == L'F' || s.conv == L'A');
  // These have no digits to pad, so the zero flag is dropped and blanks are used. They must leave
  // before the digit code below, which expects a finite value.
  if (std::isnan(v) || std::isinf(v)) {
    if (std::isnan(v)) body = upper ? L"NAN" : L"nan";
    else body = std::wstring(v < 0 ? L"-" : (s.plus ? L"+" : (s.blank ? L" " : L""))) + (upper ? L"INF" : L"inf");
    Spec ps = s;
    ps.zero = false;
    Pad(out, body, ps, false);
    return;
  }
  int prec = s.precision < 0 ? 6 : s.precision;
  std::chars_format f = std::chars_format::fixed;
  wchar_t c = AsciiToLower(s.conv);
  if (c == L'e') f = std::chars_format::scientific;
  else if (c == L'g') { f = std::chars_format::general; if (prec == 0) prec = 1; }
  else if (c == L'a') f = std::chars_format::hex;
  // signbit also sees the sign of -0.0, which v < 0 would miss. The digits are made from the
  // magnitude and the sign is put in front later, in one place for every notation.
  bool neg = std::signbit(v);
  double mag = neg ? -v : v;
  if (s.alt && c == L'g') {
    // '#' keeps the trailing zeros: choose fixed or scientific as %g does
    // and print the requested number of significant digits.
    int exponent = 0;
    if (mag != 0.0) {
      char probe[64];
      auto pr = std::to_chars(probe, probe + sizeof probe, mag, std::chars_format::scientific, prec - 1);
      std::string_view t(probe, static_cast<std::size_t>(pr.ptr - probe));
      std::size_t e = t.find('e');
      // from_chars accepts a minus sign but no plus, so a '+' is stepped over together with the e.
      if (e != std::string_view::npos) std::from_chars(t.data() + e + (t[e + 1] == '+' ? 2 : 1), t.data() + t.size(), exponent);
    }
    // The exponent is the one after rounding: 999999.7 with six digits rounds to 1.00000e+06, so
    // it counts as 6 and scientific notation is chosen.
    if (exponent < -4 || exponent >= prec) {
      f = std::chars_format::scientific;
      prec = prec - 1;
    } else {
      f = std::chars_format::fixed;
      // Digits before the point use up part of the precision: for 100 the exponent is 2 and 6 - 1
      // - 2 = 3 decimals give "100.000".
      prec = prec - 1 - exponent;
    }
  }
  // Fixed notation of a large value needs up to 309 digits before the point.
  char small[512];
  std::vector<char> large;
  char* buf = small;
  std::size_t room = sizeof small;
  // Up to 100 decimals fit the fixed buffer: 309 digits, the point and 100 more make 410. Beyond
  // that the buffer grows with the precision.
  if (prec > 100) {
    large.resize(static_cast<std::size_t>(prec) + 400);
    buf = large.data();
    room = large.size();
  }
  std::to_chars_result r = std::to_chars(buf, buf + room, mag, f, prec);
  std::string text = r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
  // With '#' the point stays even if no decimals follow: "3" becomes "3." and "3e+00" becomes
  // "3.e+00". This looks for a lower-case e, so it has to run before the upper-casing.
  if (s.alt && text.find('.') == std::string::npos && c != L'a') {
    std::size_t e = text.find('e');
    if (e == std::string::npos) text += '.';
    else text.insert(text.begin() + static_cast<std::ptrdiff_t>(e), '.');
  }
  if (upper)
    for (auto& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (neg) body += L'-';
  else if (s.plus) body += L'+';
  else if (s.blank) body += L' ';
  body += std::wstring(text.begin(), text.end());
  Pad(out, body, s, true);
}

// Precision cuts the text first and width pads what is left: %5.2s of "abc" gives three blanks and
// "ab". The zero flag is dropped, so text is padded with blanks.
void FormatText(std::wstring& out, const Spec& s, const std::wstring& text) {
  std::wstring body = text;
  if (s.precision >= 0 && static_cast<int>(body.size()) > s.precision) body.resize(static_cast<std::size_t>(s.precision));
  Spec ps = s;
  ps.zero = false;
  Pad(out, body, ps, false);
}

// Gives a plain text for an argument of whatever kind, so that %s works on numbers too: a Signed
// 42 becomes "42". Null text pointers give "(null)", and a Real is written as %g would.
std::wstring ArgAsText(const Arg& a) {
  switch (a.kind) {
    case Arg::WideText: return a.ws ? std::wstring(a.ws) : std::wstring(L"(null)");
    case Arg::NarrowText: return a.ns ? Utf8ToWide(a.ns, std::strlen(a.ns)) : std::wstring(L"(null)");
    case Arg::WideChar: case Arg::NarrowChar: return std::wstring(1, static_cast<wchar_t>(a.u));
    case Arg::Signed: return a.i < 0 ? L"-" + Digits(~static_cast<std::uint64_t>(a.i) + 1, 10, false) : Digits(static_cast<std::uint64_t>(a.i), 10, false);
    case Arg::Unsigned: return Digits(a.u, 10, false);
    case Arg::Real: {
      std::wstring o;
      Spec s;
      s.conv = L'g';
      FormatReal(o, s, a.d);
      return o;
    }
    case Arg::Pointer: return Digits(reinterpret_cast<std::uintptr_t>(a.p), 16, true);
  }
  return std::wstring();
}

// Copies literal text in runs and handles one conversion per round: flags, width, precision, size,
// letter, then the argument. start remembers the '%' so that an unfinished or unknown conversion
// can be copied back as written.
std::wstring Run(const wchar_t* fmt, Source& src) {
  std::wstring out;
  if (!fmt) return out;
  // Room for the format's own text and some arguments at once, rather than
  // growing step by step; a short format stays within the string itself.
  if (const std::size_t length = std::wcslen(fmt); length > 7) out.reserve(length + 64);
  const wchar_t* p = fmt;
  while (*p) {
    if (*p != L'%') {
      const wchar_t* q = p;
      while (*q && *q != L'%') ++q;
      out.append(p, static_cast<std::size_t>(q - p));
      p = q;
      continue;
    }
    const wchar_t* start = p++;
    if (*p == L'%') { out += L'%'; ++p; continue; }
    Spec s;
    for (;; ++p) {
      if (*p == L'-') s.left = true;
      else if (*p == L'0') s.zero = true;
      else if (*p == L' ') s.blank = true;
      else if (*p == L'+') s.plus = true;
      else if (*p == L'#') s.alt = true;
      else break;
    }
    bool ok = true;
    if (*p == L'*') {
      int w = 0;
      // ok stays false if no argument is left for the '*'; the conversion is still parsed to its
      // end, so its letters do not appear as text, and is then dropped. A negative width means
      // left alignment.
      ok = src.NextInt(w);
      if (w < 0) { s.left = true; w = -w; }
      s.width = w;
      ++p;
    } else if (IsAsciiDigit(*p)) {
      s.width = 0;
      // The cap is applied at every digit, so a very long number can neither overflow the int nor
      // ask for an enormous padding.
      while (IsAsciiDigit(*p)) { s.width = std::min(s.width * 10 + (*p - L'0'), 100000); ++p; }
    }
    if (*p == L'.') {
      ++p;
      s.precision = 0;
      if (*p == L'*') {
        int pr = 0;
        if (ok) ok = src.NextInt(pr);
        // A negative precision from an argument counts as not given, so the conversion's default
        // applies.
        s.precision = pr < 0 ? -1 : pr;
        ++p;
      } else {
        while (IsAsciiDigit(*p)) { s.precision = std::min(s.precision * 10 + (*p - L'0'), 100000); ++p; }
      }
    }
    // size prefixes
    if (*p == L'h') { s.size = 'h'; ++p; if (*p == L'h') ++p; }
    else if (*p == L'l') { s.size = 'l'; ++p; if (*p == L'l') { s.size = 'L'; ++p; } }
    else if (*p == L'L' || *p == L'q') { s.size = 'L'; ++p; }
    else if (*p == L'j') { s.size = 'j'; ++p; }
    else if (*p == L'z' || *p == L't') { s.size = 'z'; ++p; }
    else if (*p == L'w') { s.size = 'l'; ++p; }
    else if (*p == L'I') {
      if (p[1] == L'6' && p[2] == L'4') { s.size = 'L'; p += 3; }
      else if (p[1] == L'3' && p[2] == L'2') { s.size = 0; p += 3; }
      else { s.size = 'z'; ++p; }
    }
    // Also reached when the format ends inside a conversion: conv is then the terminator, and p
    // must not be moved past it.
    s.conv = *p;
    if (!*p) {
      // a lone '%' at the end is written as it stands
      out.append(start, static_cast<std::size_t>(p - start));
      break;
    }
    ++p;
    switch (s.conv) {
      case L'd': case L'i': case L'u': case L'x': case L'X': case L'o':
      case L'f': case L'F': case L'g': case L'G': case L'e': case L'E': case L'a': case L'A':
      case L'c': case L'C': case L's': case L'S': case L'p':
        break;
      case L'n': {
        // never writes through the argument, but uses it up so that the
        // following conversions take the right ones
        Spec ps = s;
        ps.conv = L'p';
        Arg unused;
        if (ok) src.Next(ps, unused);
        continue;
      }
      // No value is fetched for an unknown letter, so the next conversion gets the argument this
      // one might have been meant for.
      default:
        // unknown conversion: written as it stands
        out.append(start, static_cast<std::size_t>(p - start));
        continue;
    }
    Arg a;
    if (!ok || !src.Next(s, a)) continue;  // no argument left: nothing is written
    // Flags left, zero and alt need no test here: the first two act only through a width, and '#'
    // changes neither decimal integers nor text. Plus and blank do add a character, so they take
    // the general path.
    if (s.width < 0 && s.precision < 0) {
      // The plain forms, written straight into the text: what the general
      // paths below give for them, without their intermediate copies.
      if ((s.conv == L's' || s.conv == L'S') && a.kind == Arg::WideText) {
        out += a.ws ? a.ws : L"(null)";
        continue;
      }
      if ((s.conv == L'd' || s.conv == L'i') && a.kind == Arg::Signed && s.size == 0 && !s.plus && !s.blank) {
        AppendDecimal(out, a.i);
        continue;
      }
    }
    switch (s.conv) {
      case L'd': case L'i': case L'u': case L'x': case L'X': case L'o':
        if (a.kind == Arg::Signed || a.kind == Arg::Unsigned || a.kind == Arg::WideChar || a.kind == Arg::NarrowChar) {
          FormatInteger(out, s, a);
        } else if (a.kind == Arg::Real) {
          Arg t;
          t.kind = Arg::Signed;
          t.bits = 64;
          double d = a.d;
          // Converting a double outside the 64-bit range is undefined, so values from 9.2e18, just
          // under 2^63, are replaced by the limits before the cast, and NaN gives 0. In between
          // the fraction is cut: 3.9 gives 3.
          t.i = std::isnan(d) ? 0 : (d >= 9.2e18 ? INT64_MAX : (d <= -9.2e18 ? INT64_MIN : static_cast<std::int64_t>(d)));
          t.u = static_cast<std::uint64_t>(t.i);
          FormatInteger(out, s, t);
        } else if (a.kind == Arg::Pointer) {
          Arg t;
          t.kind = Arg::Unsigned;
          t.bits = 64;
          t.u = reinterpret_cast<std::uintptr_t>(a.p);
          FormatInteger(out, s, t);
        } else {
          // A text given to a number conversion is written as it is. The fresh Spec means that
          // width and precision are not applied to it.
          FormatText(out, Spec{}, ArgAsText(a));
        }
        break;
      case L'f': case L'F': case L'g': case L'G': case L'e': case L'E': case L'a': case L'A':
        if (a.kind == Arg::Real) FormatReal(out, s, a.d);
        else if (a.kind == Arg::Signed || a.kind == Arg::WideChar || a.kind == Arg::NarrowChar) FormatReal(out, s, static_cast<double>(a.i));
        else if (a.kind == Arg::Unsigned) FormatReal(out, s, static_cast<double>(a.u));
        else FormatText(out, Spec{}, ArgAsText(a));
        break;
      case L'c': case L'C':
        // A text argument is written whole, not just its first character, unless a precision cuts
        // it.
        if (a.kind == Arg::WideText || a.kind == Arg::NarrowText) FormatText(out, s, ArgAsText(a));
        else if (a.kind == Arg::Real) FormatText(out, s, ArgAsText(a));
        else {
          wchar_t ch = static_cast<wchar_t>(a.u & 0xFFFFFFFFu);
          if (s.conv == L'C' || s.size == 'h') ch = static_cast<wchar_t>(a.u & 0xFF);
          FormatText(out, s, std::wstring(1, ch));
        }
        break;
      case L's': case L'S':
        FormatText(out, s, ArgAsText(a));
        break;
      case L'p': {
        std::uint64_t v = a.kind == Arg::Pointer ? reinterpret_cast<std::uintptr_t>(a.p) : a.u;
        std::wstring d = Digits(v, 16, true);
        // Filled up to the full pointer size: with 8-byte pointers 0x1F is written as
        // 000000000000001F, without a 0x prefix.
        if (d.size() < sizeof(void*) * 2) d.insert(0, sizeof(void*) * 2 - d.size(), L'0');
        FormatText(out, s, d);
        break;
      }
      default:
        break;
    }
  }
  return out;
}

}  // namespace

// The Arg array is read in place and not copied, so it has to stay alive for the call. A format
// that asks for more than count values drops the extra conversions.
std::wstring FormatTyped(const wchar_t* fmt, const Arg* args, std::size_t count) {
  TypedSource src(args, count);
  return Run(fmt, src);
}

// The list carries neither types nor a count, so here the format must match what was passed; too
// few arguments cannot be noticed as they are in FormatTyped.
std::wstring FormatVaList(const wchar_t* fmt, va_list args) {
  VaSource src(args);
  return Run(fmt, src);
}

}  // namespace rkfmt
