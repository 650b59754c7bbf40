/*
 * Provides helpers for encoding, paths, files, text and measuring that work largely without shared
 * state. File reading runs in two steps: ReadFileBytes converts the path to UTF-8 and loads the
 * raw bytes, then ReadFullFile passes them to the decoder. SplitString builds on CTokString, and
 * the path accessors all rest on NameStart. A memory report is reset by Initialize, filled by
 * MeasurePoint and turned into text by GetReport. The product information is one process-wide
 * record, reached under its mutex.
 */
#include "platform/Support.h"

#include "platform/TextDecoder.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unistd.h>

#ifndef RK_VERSION_TEXT
// Used when the build defines no version text of its own.
#define RK_VERSION_TEXT "0.0.0"
#endif

// ---------------------------------------------------------------------------
// base64

namespace {

// Indexed by a six-bit value; the order must mirror the ranges in Base64Value, or encoded text no
// longer decodes to the same bytes.
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives 0 to 63 for a digit and -1 for any other character, including '=', which the decoder
// handles before it calls this.
int Base64Value(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return c - L'A';
  if (c >= L'a' && c <= L'z') return c - L'a' + 26;
  if (c >= L'0' && c <= L'9') return c - L'0' + 52;
  if (c == L'+') return 62;
  if (c == L'/') return 63;
  return -1;
}

}  // namespace

// Packs three bytes into 24 bits and cuts them into four six-bit digits: "Man" becomes "TWFu".
// Null or empty input gives an empty text.
CString encodeBase64(const BYTE* bytes, std::size_t length) {
  std::wstring out;
  if (!bytes || length == 0) return CString();
  // Four characters for each started group of three bytes: a length of 4 gives 6 / 3 * 4 = 8.
  out.reserve((length + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < length; i += 3) {
    std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += static_cast<wchar_t>(kBase64Alphabet[(v >> 18) & 63]);
    out += static_cast<wchar_t>(kBase64Alphabet[(v >> 12) & 63]);
    out += static_cast<wchar_t>(kBase64Alphabet[(v >> 6) & 63]);
    out += static_cast<wchar_t>(kBase64Alphabet[v & 63]);
  }
  std::size_t rest = length - i;
  if (rest) {
    // Missing bytes count as zero bits, and '=' fills the places that carry no data: the single
    // byte 0x4D gives the digits 19 and 16, so "TQ==".
    std::uint32_t v = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) v |= std::uint32_t{bytes[i + 1]} << 8;
    out += static_cast<wchar_t>(kBase64Alphabet[(v >> 18) & 63]);
    out += static_cast<wchar_t>(kBase64Alphabet[(v >> 12) & 63]);
    out += rest == 2 ? static_cast<wchar_t>(kBase64Alphabet[(v >> 6) & 63]) : L'=';
    out += L'=';
  }
  return CString(std::move(out));
}

// Works in two passes: the first checks the text and gathers digit values, the second packs them.
// The buffer is allocated only after every check has passed, so the null returns have nothing to
// free.
BYTE* decodeBase64(const wchar_t* text, std::size_t& length) {
  length = 0;
  if (!text) return nullptr;
  // Collect the digits; '=' may only end the text (at most two).
  std::vector<int> digits;
  std::size_t textLength = std::wcslen(text);
  digits.reserve(textLength);
  int padding = 0;
  for (std::size_t i = 0; i < textLength; ++i) {
    wchar_t c = text[i];
    if (IsAsciiSpace(c)) continue;
    if (c == L'=') {
      ++padding;
      continue;
    }
    if (padding) return nullptr;  // a digit after padding
    int v = Base64Value(c);
    if (v < 0) return nullptr;
    digits.push_back(v);
  }
  std::size_t rest = digits.size() % 4;
  // A single left-over digit holds six bits, too few for a byte.
  if (rest == 1 || padding > 2) return nullptr;
  // Padding may be left out, but when present it must complete the group: "TQ" and "TQ==" decode
  // alike, "TQ=" is refused.
  if (padding && (digits.size() + static_cast<std::size_t>(padding)) % 4 != 0) return nullptr;
  // A rest of two digits adds one byte and a rest of three adds two: 7 digits give 1 * 3 + 2 = 5
  // bytes.
  std::size_t count = digits.size() / 4 * 3 + (rest == 0 ? 0 : rest - 1);
  // Text without digits, such as an empty one, gives a buffer that is not null with length 0,
  // which tells it apart from malformed text.
  BYTE* out = new BYTE[count ? count : 1];
  std::size_t o = 0;
  std::size_t i = 0;
  for (; i + 3 < digits.size(); i += 4) {
    std::uint32_t v = (static_cast<std::uint32_t>(digits[i]) << 18) | (static_cast<std::uint32_t>(digits[i + 1]) << 12) |
                      (static_cast<std::uint32_t>(digits[i + 2]) << 6) | static_cast<std::uint32_t>(digits[i + 3]);
    out[o++] = static_cast<BYTE>(v >> 16);
    out[o++] = static_cast<BYTE>(v >> 8);
    out[o++] = static_cast<BYTE>(v);
  }
  if (rest >= 2) {
    std::uint32_t v = (static_cast<std::uint32_t>(digits[i]) << 18) | (static_cast<std::uint32_t>(digits[i + 1]) << 12);
    if (rest == 3) v |= static_cast<std::uint32_t>(digits[i + 2]) << 6;
    out[o++] = static_cast<BYTE>(v >> 16);
    if (rest == 3) out[o++] = static_cast<BYTE>(v >> 8);
  }
  length = o;
  return out;
}

// ---------------------------------------------------------------------------
// Hash (djb2 over the characters)

std::uint32_t Hash(const wchar_t* text, std::uint32_t seed) {
  // Unsigned arithmetic wraps at 32 bits. With seed 5381, "a" gives 5381 * 33 + 97 = 177670.
  // Hashing "a" and then "b" with that result as seed equals hashing "ab"; null returns the seed
  // unchanged.
  std::uint32_t h = seed;
  if (!text) return h;
  for (; *text; ++text) h = h * 33u + static_cast<std::uint32_t>(*text);
  return h;
}

// ---------------------------------------------------------------------------
// UTF-8

CString Utf8ToCString(const char* text) { return text ? CString(Utf8ToWide(text, std::strlen(text))) : CString(); }
// Goes by the stored size, so a zero character inside the text does not end it, unlike in the
// pointer form.
CString Utf8ToCString(const std::string& text) { return CString(Utf8ToWide(text.data(), text.size())); }
std::string TStringToUtf8(const wchar_t* text) { return text ? WideToUtf8(text, std::wcslen(text)) : std::string(); }
std::string TStringToUtf8(const CString& text) {
  return WideToUtf8(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

// ---------------------------------------------------------------------------
// CPath

namespace {
bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }
}  // namespace

// Without normalize the path is kept as given, so the accessors must cope with both separators and
// with repeated ones. With it, "a\\b//c/" becomes "a/b/c".
CPath::CPath(const CString& path, bool isFolder, bool normalize) : path_(path), isFolder_(isFolder) {
  if (normalize) {
    std::wstring out;
    out.reserve(static_cast<std::size_t>(path.GetLength()));
    for (wchar_t c : path.str()) {
      if (IsSeparator(c)) {
        if (!out.empty() && out.back() == L'/') continue;
        out += L'/';
      } else {
        out += c;
      }
    }
    // The size test keeps the root "/" from becoming an empty path.
    if (out.size() > 1 && out.back() == L'/') out.pop_back();
    path_ = CString(std::move(out));
  }
}

// Index of the first character of the last path part. For "a/b/" it is 2 when the path is a
// folder, but 4, an empty name, when it is not.
int CPath::NameStart() const {
  const std::wstring& s = path_.str();
  // A folder path may end in a separator: the name is the part before it.
  std::size_t end = s.size();
  if (isFolder_)
    while (end > 0 && IsSeparator(s[end - 1])) --end;
  std::size_t i = end;
  while (i > 0 && !IsSeparator(s[i - 1])) --i;
  return static_cast<int>(i);
}

int CPath::ExtensionDot() const {
  if (isFolder_) return -1;
  int start = NameStart();
  int dot = path_.ReverseFind(L'.');
  // The comparison also rejects a dot that belongs to a folder: in "a.b/c" the last dot is at 1
  // and the name starts at 4.
  return dot > start ? dot : -1;  // a leading dot starts a name, not an extension
}

CString CPath::FileName() const {
  int start = NameStart();
  CString name = path_.Mid(start);
  // NameStart skips trailing separators only to find the start, so they are still at the end of
  // the part cut out here.
  if (isFolder_) name.TrimRight(L"/\\");
  return name;
}

CString CPath::Name() const {
  int start = NameStart();
  int dot = ExtensionDot();
  // FileName also removes a folder's trailing separators, which a plain Mid would leave.
  if (dot < 0) return FileName();
  return path_.Mid(start, dot - start);
}

CString CPath::Extension() const {
  int dot = ExtensionDot();
  return dot < 0 ? CString() : path_.Mid(dot + 1);
}

CString CPath::Folder() const {
  int start = NameStart();
  if (start == 0) return CString();
  // Left keeps the separator before the name, and the loop then strips it, even when repeated:
  // "a//b" gives "a". It stops at one character, so "/a" gives "/".
  CString folder = path_.Left(start);
  while (folder.GetLength() > 1 && IsSeparator(folder[folder.GetLength() - 1])) folder.Truncate(folder.GetLength() - 1);
  return folder;
}

// ---------------------------------------------------------------------------
// CFileManager


bool CFileManager::ReadFileBytes(const wchar_t* path, std::string& bytes) {
  bytes.clear();
  if (!path || !*path) return false;
  const std::string narrowPath = TStringToUtf8(path);
  // The overloads that take an error code report failures through it instead of throwing. For a
  // missing path is_directory gives false, and opening the stream then fails.
  std::error_code ec;
  if (std::filesystem::is_directory(narrowPath, ec)) return false;  // opens, but is no file
  std::ifstream in(narrowPath, std::ios::binary);
  if (!in) return false;
  // Read in blocks into room for the whole file and the last block: a
  // character-by-character stream iterator costs more than the decoding.
  constexpr std::size_t kBlock = 1 << 16;
  // The size only steers the reservation; the loop reads to the end of the stream whatever it
  // says, so a failed or wrong size costs speed, not content.
  const std::uintmax_t size = std::filesystem::file_size(narrowPath, ec);
  if (!ec && size < (std::uintmax_t{1} << 31)) bytes.reserve(static_cast<std::size_t>(size) + kBlock);
  for (;;) {
    const std::size_t used = bytes.size();
    bytes.resize(used + kBlock);
    in.read(bytes.data() + used, static_cast<std::streamsize>(kBlock));
    // Cuts the block back to what arrived. A short read sets the stream's fail state and ends the
    // loop; a file of exactly 65536 bytes takes a second read that yields 0.
    bytes.resize(used + static_cast<std::size_t>(in.gcount()));
    if (!in) break;
  }
  // Reaching the end sets eof and fail but not bad, so this catches real read errors and drops the
  // partial content.
  if (in.bad()) {
    bytes.clear();
    return false;
  }
  return true;
}

bool CFileManager::ReadFullFile(const wchar_t* path, CString& text, TextDecodeNote* note) {
  std::string bytes;
  // On failure text and note stay as they were.
  if (!ReadFileBytes(path, bytes)) return false;
  text = DecodeFileText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), note);
  return true;
}

// ---------------------------------------------------------------------------
// Tokens

namespace {

bool InSet(wchar_t c, const wchar_t* set) {
  if (!set) return false;
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}

}  // namespace

// "a;;b" split at ';' gives "a", "" and "b". With '"' as quote, "a;b" in quotes stays one token,
// and a quote that is never closed keeps the rest of the text together. A quote of 0 turns quoting
// off.
CTokString::CTokString(const wchar_t* text, const wchar_t* separators, wchar_t quote) {
  if (!text || !*text) return;
  std::wstring current;
  bool quoted = false;
  for (const wchar_t* p = text; *p; ++p) {
    wchar_t c = *p;
    // Tested before the separators, so a quote character that is also in the set does not split.
    if (quote && c == quote) {
      quoted = !quoted;
      current += c;
    } else if (!quoted && InSet(c, separators)) {
      tokens_.emplace_back(std::move(current));
      // A moved-from string has unspecified content, so it must be emptied before the next token.
      current.clear();
    } else {
      current += c;
    }
  }
  // Runs even when current is empty, so "a;" gives "a" and an empty token.
  tokens_.emplace_back(std::move(current));
}

const CString& CTokString::GetToken(int index) const {
  // Static, so that the returned reference stays valid after the call.
  static const CString kEmpty;
  if (index < 0 || index >= NumToks()) return kEmpty;
  return tokens_[static_cast<std::size_t>(index)];
}

int SplitString(const wchar_t* text, const wchar_t* separators, std::vector<CString>& list, bool removeEmpty) {
  // text must not point into an element of list, because the elements are destroyed here before
  // text is read.
  list.clear();
  CTokString tokens(text, separators, 0);
  for (int i = 0; i < tokens.NumToks(); ++i) {
    if (removeEmpty && tokens[i].IsEmpty()) continue;
    list.push_back(tokens[i]);
  }
  return static_cast<int>(list.size());
}

namespace {

bool SameText(const wchar_t* a, const wchar_t* b, std::size_t n, bool noCase) {
  for (std::size_t i = 0; i < n; ++i) {
    wchar_t x = a[i], y = b[i];
    // Only ASCII letters are folded; other letters must match exactly.
    if (noCase) {
      x = AsciiToUpper(x);
      y = AsciiToUpper(y);
    }
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool StringStartsWith(const wchar_t* text, const wchar_t* prefix, bool noCase) {
  // Null counts as empty, so a null or empty prefix matches every text.
  if (!text) text = L"";
  if (!prefix) prefix = L"";
  std::size_t n = std::wcslen(prefix);
  if (std::wcslen(text) < n) return false;
  return SameText(text, prefix, n, noCase);
}

bool StringEndsWith(const wchar_t* text, const wchar_t* suffix, bool noCase) {
  if (!text) text = L"";
  if (!suffix) suffix = L"";
  std::size_t n = std::wcslen(suffix);
  std::size_t len = std::wcslen(text);
  if (len < n) return false;
  return SameText(text + (len - n), suffix, n, noCase);
}

bool IsTrueText(const wchar_t* text) {
  if (!text || !*text) return false;
  CString t(text);
  // The whole text must match: " true" with a leading space is false.
  return t.CompareNoCase(L"true") == 0 || t.CompareNoCase(L"yes") == 0 || t.CompareNoCase(L"1") == 0;
}

bool IsXMLString(const wchar_t* text) {
  if (!text) return false;
  const wchar_t* p = text;
  if (*p == 0xFEFF) ++p;
  while (IsAsciiSpace(*p)) ++p;
  if (*p != L'<') return false;
  // Reads at worst the terminator, since *p is '<'; the terminator passes none of the tests below.
  // A text that begins with a closing tag such as "</a>" is refused too.
  wchar_t next = p[1];
  if (!(IsAsciiAlpha(next) || next == L'_' || next == L':' || next == L'?' || next == L'!' || next > 0x7F)) return false;
  const wchar_t* end = p + std::wcslen(p);
  while (end > p && IsAsciiSpace(end[-1])) --end;
  // The shortest text accepted has three characters, such as "<a>".
  return end - p >= 3 && end[-1] == L'>';
}

namespace utils {

// Positions refer to the original text, and inserted text is not searched again. Replacing "X" by
// "--" in "aXbXc" for 2..3 leaves the first X alone and gives "aXb--c" with count 1.
int ReplaceWithRange(std::string& text, const std::string& oldText, const std::string& newText, std::size_t first,
                     std::size_t last) {
  if (oldText.empty() || text.empty() || first > last || first >= text.size()) return 0;
  if (last >= text.size()) last = text.size() - 1;
  std::string out;
  out.reserve(text.size());
  out.append(text, 0, first);
  std::size_t pos = first;
  int count = 0;
  for (;;) {
    std::size_t hit = text.find(oldText, pos);
    // The last character of the hit must lie within the range: for "ab" in "abab" with 0..2 the
    // second hit ends at 3 and stays. Later hits end even further right, so the search can stop.
    if (hit == std::string::npos || hit + oldText.size() - 1 > last) break;
    out.append(text, pos, hit - pos);
    out += newText;
    pos = hit + oldText.size();
    ++count;
  }
  if (!count) return 0;
  out.append(text, pos, std::string::npos);
  text.swap(out);
  return count;
}

// Same method as above, but positions count wide characters and a negative first is raised to 0.
int ReplaceWithRange(CString& text, const CString& oldText, const CString& newText, int first, int last) {
  if (first < 0) first = 0;
  if (last < first) return 0;
  std::wstring& s = text.str();
  const std::wstring& from = oldText.str();
  // Also catches an empty text, for which s.size() - 1 below would wrap around.
  if (from.empty() || static_cast<std::size_t>(first) >= s.size()) return 0;
  std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(last), s.size() - 1);
  std::wstring out(s, 0, static_cast<std::size_t>(first));
  std::size_t pos = static_cast<std::size_t>(first);
  int count = 0;
  for (;;) {
    std::size_t hit = s.find(from, pos);
    if (hit == std::wstring::npos || hit + from.size() - 1 > end) break;
    out.append(s, pos, hit - pos);
    out += newText.str();
    pos = hit + from.size();
    ++count;
  }
  if (!count) return 0;
  out.append(s, pos, std::wstring::npos);
  s.swap(out);
  return count;
}

}  // namespace utils

// ---------------------------------------------------------------------------
// Timing and memory

std::uint64_t GetHighResTick() {
  // The steady clock does not follow changes of the system time, so differences are usable as
  // durations. The unit must match GetHighResTickFrequency: seconds are the difference divided by
  // 1000000000.
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

std::uint64_t GetHighResTickFrequency() { return 1000000000ull; }

void CRuntimeMemReport::Initialize(const char* title, int width, int maxPoints) {
  title_ = title ? title : "";
  // A negative width would turn into a huge size when GetReport casts it.
  width_ = width < 0 ? 0 : width;
  maxPoints_ = maxPoints;
  points_.clear();
}

void CRuntimeMemReport::MeasurePoint(const char* text) {
  // Once the limit is reached, new points are dropped and the earliest stay; a limit of 0 records
  // nothing.
  if (maxPoints_ >= 0 && points_.size() >= static_cast<std::size_t>(maxPoints_)) return;
  Point p;
  p.text = text ? text : "";
  // Measured before the point is stored, so growth of the list itself shows up at the next point
  // at the earliest.
  p.residentBytes = GetResidentMemory();
  p.tick = GetHighResTick();
  points_.push_back(std::move(p));
}

std::string CRuntimeMemReport::GetReport() const {
  std::string out = title_;
  out += '\n';
  std::uint64_t previous = 0;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    const Point& p = points_[i];
    std::string line = p.text;
    // A name longer than the width is not cut; it pushes its figures to the right.
    if (line.size() < static_cast<std::size_t>(width_)) line.append(static_cast<std::size_t>(width_) - line.size(), ' ');
    char figures[96];
    // Signed, because memory use can fall. The first point has no predecessor and shows +0:
    // 2097152 and then 3145728 bytes print as 2048 KB (+0 KB) and 3072 KB (+1024 KB).
    long long delta = i ? static_cast<long long>(p.residentBytes) - static_cast<long long>(previous) : 0;
    std::snprintf(figures, sizeof figures, " %10llu KB (%+lld KB)", static_cast<unsigned long long>(p.residentBytes / 1024),
                  delta / 1024);
    line += figures;
    out += line;
    out += '\n';
    previous = p.residentBytes;
  }
  return out;
}

std::uint64_t CRuntimeMemReport::GetResidentMemory() {
  // The second number in statm is the resident size in pages, hence the multiplication below: 500
  // pages of 4096 bytes are 2048000 bytes.
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long long size = 0, resident = 0;
  int read = std::fscanf(f, "%llu %llu", &size, &resident);
  std::fclose(f);
  if (read != 2) return 0;
  long page = sysconf(_SC_PAGESIZE);
  return resident * static_cast<std::uint64_t>(page > 0 ? page : 4096);
}

// ---------------------------------------------------------------------------
// CVersionInfo

namespace {

// The mutex guards the three texts; its holders are the CVersionInfo methods.
struct ProductInfo {
  std::mutex lock;
  CString company = L"RkPlcCmp";
  CString product = L"RkPlcCmp";
  CString version = CString(RK_VERSION_TEXT);
};

ProductInfo& GetProductInfo() {
  // Built on the first call, which the language makes safe across threads, so it can be used
  // during static initialisation too.
  static ProductInfo info;
  return info;
}

}  // namespace

CString CVersionInfo::CompanyName() const {
  ProductInfo& i = GetProductInfo();
  std::lock_guard<std::mutex> guard(i.lock);
  // The copy is made while the lock is still held, so a later SetProductInfo cannot alter what the
  // caller received.
  return i.company;
}

CString CVersionInfo::ProductName() const {
  ProductInfo& i = GetProductInfo();
  std::lock_guard<std::mutex> guard(i.lock);
  return i.product;
}

CString CVersionInfo::ProductVersion() const {
  ProductInfo& i = GetProductInfo();
  std::lock_guard<std::mutex> guard(i.lock);
  return i.version;
}

void CVersionInfo::SetProductInfo(const wchar_t* companyName, const wchar_t* productName, const wchar_t* productVersion) {
  ProductInfo& i = GetProductInfo();
  // One lock covers all three changes, but each getter locks on its own, so two getter calls can
  // fall on either side of a change.
  std::lock_guard<std::mutex> guard(i.lock);
  if (companyName) i.company = companyName;
  if (productName) i.product = productName;
  if (productVersion) i.version = productVersion;
}

void CVersionInfo::ResetProductInfo() {
  ProductInfo& i = GetProductInfo();
  std::lock_guard<std::mutex> guard(i.lock);
  // These must stay equal to the initial values in ProductInfo, or a reset would differ from a
  // fresh start.
  i.company = L"RkPlcCmp";
  i.product = L"RkPlcCmp";
  i.version = CString(RK_VERSION_TEXT);
}
