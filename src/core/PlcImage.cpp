/*
 * Holds a picture file's original bytes and moves them between disk, base64 text and a decoded
 * bitmap. The leading bytes decide the format, and Magick++ is handed the bytes only under a
 * format found that way, both for the size check on loading and for full decoding. Loading from a
 * file fills the members only after every check has passed, whereas loading from base64 takes name
 * and pixel size from the caller and does not look at the format.
 */
#include "core/PlcImage.h"

#include <Magick++.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/Support.h"

namespace {

std::string NarrowPath(const wchar_t* path) {
  if (path == nullptr) return std::string();
  return WideToUtf8(path, std::wcslen(path));
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Reads the whole file, or only its leading bytes when it is longer than limit.
bool ReadBytes(const std::string& path, std::size_t limit, std::vector<BYTE>& out, std::size_t& fileSize) {
  if (!IsRegularFile(path)) return false;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return false;
  fileSize = static_cast<std::size_t>(size);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  // A file over the limit yields just 64 bytes, enough for the signatures DetectFormat tests,
  // while fileSize keeps the full length so that the caller can still tell it is too big.
  const std::size_t want = fileSize > limit ? std::size_t{64} : fileSize;
  out.assign(want, 0);
  const std::size_t got = want == 0 ? 0 : std::fread(out.data(), 1, want, file);
  std::fclose(file);
  out.resize(got);
  return true;
}

// Pixel size of the picture in bytes; false when they hold no readable picture.
bool ReadPixelSize(const BYTE* bytes, std::size_t length, int& width, int& height) {
  const char* format = CPlcImage::DetectFormat(bytes, length);
  if (format == nullptr) return false;
  CPlcImage::InitializeImageLibrary();
  Magick::Image image;
  try {
    image.magick(format);
    // Pinging reads the picture's attributes without decoding its pixels, which is enough for the
    // size. The warning handler has to come before the one for Magick::Exception, its base class,
    // or a mere warning would end in false.
    image.ping(Magick::Blob(bytes, length));
  } catch (const Magick::Warning&) {
    // A warning leaves a usable image; the size check below decides.
  } catch (const Magick::Exception&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
  if (image.columns() == 0 || image.rows() == 0) return false;
  width = static_cast<int>(image.columns());
  height = static_cast<int>(image.rows());
  return true;
}

}  // namespace

void CPlcImage::InitializeImageLibrary() {
  // Several threads may get here at once; call_once lets one run the set-up while the others wait
  // for it to finish.
  static std::once_flag once;
  std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

const char* CPlcImage::DetectFormat(const BYTE* bytes, std::size_t length) {
  if (bytes == nullptr) return nullptr;
  auto starts = [&](std::initializer_list<int> magic) {
    if (length < magic.size()) return false;
    std::size_t i = 0;
    for (int b : magic)
      if (bytes[i++] != static_cast<BYTE>(b)) return false;
    return true;
  };
  if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return "PNG";
  if (starts({0xFF, 0xD8, 0xFF})) return "JPEG";
  if (starts({'G', 'I', 'F', '8'})) return "GIF";
  // Two letters are a weak signature, so a minimum length is asked for as well: a 10-byte text
  // starting with BM gives null.
  if (starts({'B', 'M'}) && length >= 26) return "BMP";
  if (starts({'I', 'I', 0x2A, 0x00}) || starts({'M', 'M', 0x00, 0x2A})) return "TIFF";
  if (starts({0x00, 0x00, 0x01, 0x00}) && length >= 22) return "ICO";
  return nullptr;
}

CPlcImage::CPlcImage(bool icon) : m_bIcon(icon) {}

CPlcImage::CPlcImage(const CPlcImage& other) = default;

CPlcImage& CPlcImage::operator=(const CPlcImage& other) = default;

CPlcImage::~CPlcImage() = default;

CPlcImageLoadCode CPlcImage::LoadFromFile(const wchar_t* path) {
  // Files beyond this are not read whole: their head tells whether they are
  // pictures, and they are too big either way.
  constexpr std::size_t kReadWholeLimit = 64u * 1024u * 1024u;
  const std::string narrow = NarrowPath(path);
  std::vector<BYTE> bytes;
  std::size_t fileSize = 0;
  // The picture's size needs its bytes; a file that cannot be read has no size.
  if (!ReadBytes(narrow, kReadWholeLimit, bytes, fileSize)) return IMAGE_LOAD_UNREADABLE;
  if (fileSize > kReadWholeLimit)
    return DetectFormat(bytes.data(), bytes.size()) == nullptr ? IMAGE_LOAD_UNREADABLE : IMAGE_LOAD_FILE_TOO_BIG;
  int width = 0;
  int height = 0;
  if (!ReadPixelSize(bytes.data(), bytes.size(), width, height)) return IMAGE_LOAD_UNREADABLE;
  // The order of the checks picks the code: an icon of 120 x 80 pixels and 40000 bytes gives
  // IMAGE_LOAD_ICON_TOO_BIG, the same file as an ordinary picture IMAGE_LOAD_FILE_TOO_BIG. Exactly
  // 100 pixels and exactly 30000 bytes still pass.
  if (m_bIcon && (width > MAX_ICON_PIXELS || height > MAX_ICON_PIXELS)) return IMAGE_LOAD_ICON_TOO_BIG;
  if (bytes.size() > static_cast<std::size_t>(MAX_FILE_BYTES)) return IMAGE_LOAD_FILE_TOO_BIG;
  m_bytes = std::move(bytes);
  m_size = static_cast<int>(m_bytes.size());
  m_name = CPath(CString(path)).FileName();
  m_width = width;
  m_height = height;
  return IMAGE_LOAD_OK;
}

bool CPlcImage::SaveToFile(const wchar_t* path) const {
  const std::string narrow = NarrowPath(path);
  if (narrow.empty()) return false;
  std::FILE* file = std::fopen(narrow.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = true;
  if (!m_bytes.empty()) ok = std::fwrite(m_bytes.data(), 1, m_bytes.size(), file) == m_bytes.size();
  // Buffered data may be written out only on closing, so a failed fclose counts as a failed write.
  if (std::fclose(file) != 0) ok = false;
  return ok;
}

bool CPlcImage::LoadFromBase64String(const wchar_t* name, const wchar_t* base64, int width, int height) {
  std::size_t length = 0;
  BYTE* decoded = base64 != nullptr ? decodeBase64(base64, length) : nullptr;
  if (decoded == nullptr || length == 0) {
    // An array may have come back even with length 0, and delete[] accepts null, so one path
    // serves both failures. Name, width and height keep their old values.
    delete[] decoded;
    m_bytes.clear();
    m_size = 0;
    return false;
  }
  m_bytes.assign(decoded, decoded + length);
  delete[] decoded;
  m_size = static_cast<int>(m_bytes.size());
  m_name = name;
  m_width = width;
  m_height = height;
  return true;
}

CString CPlcImage::SerializeBase64() const { return encodeBase64(m_bytes.data(), m_bytes.size()); }

bool CPlcImage::CreateImage(Magick::Image& out) const {
  const char* format = DetectFormat(m_bytes.data(), m_bytes.size());
  if (format == nullptr) return false;
  InitializeImageLibrary();
  try {
    Magick::Image image;
    image.magick(format);
    try {
      image.read(Magick::Blob(m_bytes.data(), m_bytes.size()));
    } catch (const Magick::Warning&) {
      // A warning still leaves the decoded picture.
    }
    if (image.columns() == 0 || image.rows() == 0) return false;
    // Assigned only once decoding has succeeded, so a failed decode leaves out untouched.
    out = image;
  } catch (const Magick::Exception&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
  return true;
}
