#pragma once
// Support services of the library: base64, hashing, UTF-8 conversion, paths
// and files, tokenising and small text utilities, timing, memory-use reports
// and the version information of the running product.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/Types.h"

// ---------------------------------------------------------------------------
// base64 (standard alphabet, padded, no line breaks)

CString encodeBase64(const BYTE* bytes, std::size_t length);
// A new buffer with the decoded bytes (the caller frees it with delete[]) and
// their count in length; null (length 0) for text that is not base64.
// ASCII white space between the characters is skipped.
BYTE* decodeBase64(const wchar_t* text, std::size_t& length);

// ---------------------------------------------------------------------------
// Hashing: deterministic 32-bit hash of the text's characters, chainable by
// passing a previous result as the seed (5381 is the usual start).

std::uint32_t Hash(const wchar_t* text, std::uint32_t seed);

// ---------------------------------------------------------------------------
// UTF-8 <-> wide text

CString Utf8ToCString(const char* text);
CString Utf8ToCString(const std::string& text);
std::string TStringToUtf8(const wchar_t* text);
std::string TStringToUtf8(const CString& text);

// ---------------------------------------------------------------------------
// Paths. Both '/' and '\' separate folders, so that paths written on other
// systems split the same way.

class CPath {
 public:
  CPath() = default;
  // isFolder: the whole path names a folder (its last part has no extension).
  // normalize: '\' becomes '/', repeated separators fold into one and a
  // trailing separator is dropped.
  CPath(const CString& path, bool isFolder = false, bool normalize = false);

  const CString& GetPath() const { return path_; }
  operator const wchar_t*() const { return path_.GetString(); }
  bool IsEmpty() const { return path_.IsEmpty(); }

  // The name part: without its folder and without its extension.
  CString Name() const;
  // The file name: name and extension, without its folder.
  CString FileName() const;
  // The extension without its dot ("" when none).
  CString Extension() const;
  // The folder part, without the trailing separator ("" when none).
  CString Folder() const;

 private:
  int NameStart() const;
  int ExtensionDot() const;  // -1 when none

  CString path_;
  bool isFolder_ = false;
};

struct TextDecodeNote;

class CFileManager {
 public:
  // Reads the whole file as text, decoded by DecodeFileText (TextDecoder.h),
  // which fills note when given. True when the file was read.
  static bool ReadFullFile(const wchar_t* path, CString& text, TextDecodeNote* note = nullptr);
  // The file's bytes as they are; false (bytes empty) for a folder or a file
  // that does not open or read.
  static bool ReadFileBytes(const wchar_t* path, std::string& bytes);
};

// ---------------------------------------------------------------------------
// Tokens

// Splits a text at every separator character. Separators between two quote
// characters do not split; the quotes stay in the token. Empty tokens between
// separators are kept; an empty text has no token.
class CTokString {
 public:
  CTokString(const wchar_t* text, const wchar_t* separators, wchar_t quote = 0);

  int NumToks() const { return static_cast<int>(tokens_.size()); }
  // Token i, or an empty text when out of range.
  const CString& GetToken(int index) const;
  const CString& operator[](int index) const { return GetToken(index); }

 private:
  std::vector<CString> tokens_;
};

// Splits text at every separator character into list (replacing its
// contents). removeEmpty drops empty parts. Returns the number of parts.
int SplitString(const wchar_t* text, const wchar_t* separators, std::vector<CString>& list, bool removeEmpty = false);

bool StringStartsWith(const wchar_t* text, const wchar_t* prefix, bool noCase = false);
bool StringEndsWith(const wchar_t* text, const wchar_t* suffix, bool noCase = false);

// printf-style formatting into a new text (the rules of CString::Format).
template <typename... A>
CString FormatString(const wchar_t* fmt, const A&... args) {
  CString s;
  s.Format(fmt, args...);
  return s;
}

// Whether the text is XML markup: after an optional byte-order mark and white
// space it starts with '<' and a name, declaration or comment start, and its
// last character other than white space is '>'.
bool IsXMLString(const wchar_t* text);
// The flag rule of the stored attributes: true when the text is not null and
// equals "true", "yes" or "1", ignoring case.
bool IsTrueText(const wchar_t* text);

namespace utils {

// Replaces every occurrence of oldText that lies wholly inside the positions
// first..last (inclusive) of text by newText, left to right. Returns the count.
int ReplaceWithRange(std::string& text, const std::string& oldText, const std::string& newText, std::size_t first,
                     std::size_t last);
int ReplaceWithRange(CString& text, const CString& oldText, const CString& newText, int first, int last);

}  // namespace utils

// ---------------------------------------------------------------------------
// Timing and memory

// A monotonic tick count (nanoseconds).
std::uint64_t GetHighResTick();
// Ticks per second.
std::uint64_t GetHighResTickFrequency();

// Memory-use report: a titled list of named measure points with the process's
// resident memory at each point. The report is kept as text for the host.
class CRuntimeMemReport {
 public:
  struct Point {
    std::string text;
    std::uint64_t residentBytes = 0;
    std::uint64_t tick = 0;
  };

  CRuntimeMemReport() = default;
  virtual ~CRuntimeMemReport() = default;

  // Starts a new report: the title, the column at which the memory figures
  // stand, and the most points kept (-1: no limit).
  void Initialize(const char* title, int width = 60, int maxPoints = -1);
  // Records a point with the current memory use.
  void MeasurePoint(const char* text);

  const std::string& GetTitle() const { return title_; }
  const std::vector<Point>& GetPoints() const { return points_; }
  // The report as lines of text: the title, then one line per point.
  std::string GetReport() const;

  // The process's resident memory in bytes (0 when unknown).
  static std::uint64_t GetResidentMemory();

 private:
  std::string title_;
  int width_ = 60;
  int maxPoints_ = -1;
  std::vector<Point> points_;
};

// ---------------------------------------------------------------------------
// Version information of the running product. The host may state its own.

class CVersionInfo {
 public:
  CString CompanyName() const;
  CString ProductName() const;
  CString ProductVersion() const;

  // Replaces the values for the whole process; null keeps a value.
  static void SetProductInfo(const wchar_t* companyName, const wchar_t* productName, const wchar_t* productVersion);
  // Back to the library's own values.
  static void ResetProductInfo();
};
