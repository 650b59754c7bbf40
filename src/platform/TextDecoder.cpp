#include "platform/TextDecoder.h"

#include <cstdint>
#include <string>
#include <utility>

namespace {

// Windows-1252 differs from Latin-1 in 0x80 to 0x9F only; the five codes it
// leaves undefined keep their Latin-1 (control) value.
constexpr wchar_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::wstring DecodeSingleByte(const unsigned char* p, std::size_t n, bool cp1252) {
  std::wstring out(n, L'\0');
  for (std::size_t i = 0; i < n; ++i)
    out[i] = cp1252 && p[i] >= 0x80 && p[i] <= 0x9F ? kCp1252High[p[i] - 0x80] : static_cast<wchar_t>(p[i]);
  return out;
}

// A lone surrogate reads as U+FFFD; *bad (when given) gets the index in the
// text of the first one, or stays as it was.
std::wstring DecodeUtf16(const unsigned char* p, std::size_t n, bool bigEndian, std::size_t* bad = nullptr) {
  std::wstring out;
  out.reserve(n / 2);
  for (std::size_t i = 0; i + 1 < n; i += 2) {
    std::uint32_t u = bigEndian ? (std::uint32_t{p[i]} << 8 | p[i + 1]) : (std::uint32_t{p[i + 1]} << 8 | p[i]);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
      const std::uint32_t l =
          bigEndian ? (std::uint32_t{p[i + 2]} << 8 | p[i + 3]) : (std::uint32_t{p[i + 3]} << 8 | p[i + 2]);
      if (l >= 0xDC00 && l <= 0xDFFF) {
        out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00));
        i += 2;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) {
      if (bad != nullptr && *bad == std::wstring::npos) *bad = out.size();
      u = 0xFFFD;
    }
    out += static_cast<wchar_t>(u);
  }
  // An odd last byte is no character either.
  if (n % 2 != 0 && bad != nullptr && *bad == std::wstring::npos) *bad = out.size();
  return out;
}

// The offset of the first byte that does not begin a valid UTF-8 sequence,
// or n when every byte does.
std::size_t FirstInvalidUtf8(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    std::size_t extra;
    std::uint32_t value;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      value = c & 0x07;
    } else {
      return i;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      if (i + k >= n || (p[i + k] & 0xC0) != 0x80) return i;
      value = value << 6 | (p[i + k] & 0x3F);
    }
    if ((extra == 2 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
        (extra == 3 && (value < 0x10000 || value > 0x10FFFF)))
      return i;
    i += extra + 1;
  }
  return n;
}

// The line (from 1) of the character at offset: LF, CR LF and CR alone end a line.
template <typename Char>
int LineAt(const Char* p, std::size_t offset) {
  int line = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (p[i] == Char('\n')) ++line;
    else if (p[i] == Char('\r') && (i + 1 >= offset || p[i + 1] != Char('\n'))) ++line;
  }
  return line;
}

// Whether the text begins as markup does (after blanks): an XML document.
bool StartsAsMarkup(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && (p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n')) ++i;
  return i < n && p[i] == '<';
}

std::wstring DecodeUtf8(const unsigned char* p, std::size_t n) {
  return Utf8ToWide(reinterpret_cast<const char*>(p), n);
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The encoding named by an XML declaration at the start of single-byte
// text, lower case; empty when there is none.
std::string DeclaredEncoding(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && (p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n')) ++i;
  if (n - i < 5 || std::string(reinterpret_cast<const char*>(p + i), 5) != "<?xml") return {};
  std::size_t end = i;
  while (end < n && end - i < 512 && p[end] != '>') ++end;
  const std::string head(reinterpret_cast<const char*>(p + i), end - i);
  const std::size_t key = head.find("encoding");
  if (key == std::string::npos) return {};
  std::size_t q = key + 8;
  while (q < head.size() && (head[q] == ' ' || head[q] == '=')) ++q;
  if (q >= head.size() || (head[q] != '"' && head[q] != '\'')) return {};
  const char quote = head[q];
  const std::size_t close = head.find(quote, q + 1);
  if (close == std::string::npos) return {};
  std::string name = head.substr(q + 1, close - q - 1);
  for (char& c : name) c = Lower(c);
  return name;
}

// Plain ASCII reads the same in every encoding chosen below: widened at once.
// False (out unspecified) when a byte is not ASCII.
bool WidenAscii(const unsigned char* p, std::size_t n, std::wstring& out) {
  out.resize(n);
  wchar_t* w = out.data();
  constexpr std::size_t kChunk = 4096;
  for (std::size_t start = 0; start < n; start += kChunk) {
    const std::size_t end = start + kChunk < n ? start + kChunk : n;
    unsigned char high = 0;
    for (std::size_t i = start; i < end; ++i) {
      high |= p[i];
      w[i] = static_cast<wchar_t>(p[i]);
    }
    if (high & 0x80) return false;
  }
  return true;
}

}  // namespace

CString DecodeFileText(const unsigned char* p, std::size_t n, TextDecodeNote* note) {
  TextDecodeNote own;
  TextDecodeNote& said = note != nullptr ? *note : own;
  said = TextDecodeNote();
  const auto utf16 = [&](const unsigned char* from, std::size_t count, bool bigEndian) {
    said.encoding = "UTF-16";
    std::size_t bad = std::wstring::npos;
    std::wstring text = DecodeUtf16(from, count, bigEndian, &bad);
    if (bad != std::wstring::npos) {
      said.kind = TextDecodeNote::kInvalidBytes;
      said.line = LineAt(text.data(), bad);
    }
    return CString(std::move(text));
  };
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    said.encoding = "UTF-8";
    const std::size_t bad = FirstInvalidUtf8(p + 3, n - 3);
    if (bad != n - 3) {
      said.kind = TextDecodeNote::kInvalidBytes;
      said.line = LineAt(p + 3, bad);
    }
    return CString(DecodeUtf8(p + 3, n - 3));
  }
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return utf16(p + 2, n - 2, false);
  if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return utf16(p + 2, n - 2, true);
  // UTF-16 without a mark shows in the declaration's first character.
  if (n >= 4 && p[0] == '<' && p[1] == 0 && p[2] == '?' && p[3] == 0) return utf16(p, n, false);
  if (n >= 4 && p[0] == 0 && p[1] == '<' && p[2] == 0 && p[3] == '?') return utf16(p, n, true);
  {
    std::wstring ascii;
    if (WidenAscii(p, n, ascii)) return CString(std::move(ascii));
  }
  const std::string declared = DeclaredEncoding(p, n);
  said.encoding = declared.empty() ? "UTF-8" : declared;
  if (declared == "iso-8859-1" || declared == "latin1" || declared == "iso8859-1")
    return CString(DecodeSingleByte(p, n, false));
  if (declared == "windows-1252" || declared == "cp1252") return CString(DecodeSingleByte(p, n, true));
  const std::size_t bad = FirstInvalidUtf8(p, n);
  if (bad == n) return CString(DecodeUtf8(p, n));
  said.line = LineAt(p, bad);
  if (StartsAsMarkup(p, n) && (declared.empty() || declared == "utf-8" || declared == "utf8")) {
    // XML in UTF-8 stays UTF-8: another encoding would change every other
    // character that is not ASCII.
    said.kind = TextDecodeNote::kInvalidBytes;
    return CString(DecodeUtf8(p, n));
  }
  said.kind = TextDecodeNote::kWindows1252;
  return CString(DecodeSingleByte(p, n, true));
}

bool DecodesAsCleanUtf8(const unsigned char* p, std::size_t n, std::size_t* markLength) {
  if (markLength != nullptr) *markLength = 0;
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    if (markLength != nullptr) *markLength = 3;
    return FirstInvalidUtf8(p + 3, n - 3) == n - 3;
  }
  if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) return false;
  if (n >= 4 && p[0] == '<' && p[1] == 0 && p[2] == '?' && p[3] == 0) return false;
  if (n >= 4 && p[0] == 0 && p[1] == '<' && p[2] == 0 && p[3] == '?') return false;
  unsigned char high = 0;
  for (std::size_t i = 0; i < n; ++i) high |= p[i];
  if ((high & 0x80) == 0) return true;
  const std::string declared = DeclaredEncoding(p, n);
  if (declared == "iso-8859-1" || declared == "latin1" || declared == "iso8859-1" || declared == "windows-1252" ||
      declared == "cp1252")
    return false;
  return FirstInvalidUtf8(p, n) == n;
}
