#pragma once
// A picture of a unit or a variable group: the bytes of the picture file as
// they were read (never re-encoded on their way through the model), its name,
// pixel size and icon flag. The project file keeps the bytes as base64 text.

#include <cstddef>
#include <vector>

#include "platform/CString.h"
#include "platform/Types.h"

namespace Magick {
class Image;
}

// Result of loading a picture file.
enum CPlcImageLoadCode : int {
  IMAGE_LOAD_OK = 0,
  IMAGE_LOAD_UNREADABLE = 1,    // no pixel size could be read, or the file cannot be opened
  IMAGE_LOAD_ICON_TOO_BIG = 2,  // an icon wider or higher than 100 pixels
  IMAGE_LOAD_FILE_TOO_BIG = 3,  // more than 30000 bytes
};

class CPlcImage {
 public:
  static constexpr int MAX_FILE_BYTES = 30000;
  static constexpr int MAX_ICON_PIXELS = 100;

  explicit CPlcImage(bool icon);
  CPlcImage(const CPlcImage& other);
  CPlcImage& operator=(const CPlcImage& other);
  ~CPlcImage();

  CString GetName() const { return m_name; }
  // The picture file's bytes; null when there are none.
  const BYTE* GetBuffer() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }
  int GetBufferSize() const { return m_size; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  bool isIcon() const { return m_bIcon; }

  // Reads a picture file: its pixel size first, then its bytes. On any code
  // but IMAGE_LOAD_OK the picture is unchanged.
  CPlcImageLoadCode LoadFromFile(const wchar_t* path);
  // Writes the bytes unchanged (binary, created or truncated); false when
  // the file cannot be opened or written.
  bool SaveToFile(const wchar_t* path) const;
  // Takes base64 text as the picture's bytes. Text that does not decode, or
  // decodes to nothing, leaves the picture without bytes and gives false.
  bool LoadFromBase64String(const wchar_t* name, const wchar_t* base64, int width, int height);
  CString SerializeBase64() const;
  // Decodes the bytes into a bitmap. False when there are no bytes or they
  // are no picture of a known format.
  bool CreateImage(Magick::Image& out) const;

  // The bitmap formats a picture may have ("PNG", "BMP", "GIF", "JPEG",
  // "TIFF", "ICO"), told by the file's leading bytes; null for any other
  // content. Only these decoders ever see the bytes.
  static const char* DetectFormat(const BYTE* bytes, std::size_t length);
  // Makes the image library ready once per process.
  static void InitializeImageLibrary();

 private:
  CString m_name;
  std::vector<BYTE> m_bytes;
  int m_size = 0;
  bool m_bIcon;
  int m_height = 0;
  int m_width = 0;
};
