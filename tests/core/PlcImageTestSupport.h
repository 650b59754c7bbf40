#pragma once
// Pictures made on the fly for the picture and unit reader tests: bitmaps of
// a chosen pixel size in a chosen format, padded to an exact byte count, in a
// scratch folder that is removed again.

#include <Magick++.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/PlcImage.h"
#include "platform/CString.h"
#include "platform/Types.h"

namespace pictures_test {

// The encoded bytes of a one-coloured bitmap; padded with zero bytes to
// padTo when that is longer (the decoders stop at the format's own end).
inline std::vector<BYTE> MakePicture(int width, int height, const char* format = "PNG",
                                     std::size_t padTo = 0) {
  CPlcImage::InitializeImageLibrary();
  Magick::Image image(Magick::Geometry(width, height), Magick::Color("red"));
  image.magick(format);
  Magick::Blob blob;
  image.write(&blob);
  const BYTE* data = static_cast<const BYTE*>(blob.data());
  std::vector<BYTE> bytes(data, data + blob.length());
  if (bytes.size() < padTo) bytes.resize(padTo, 0);
  return bytes;
}

// A folder of its own below the system's temporary folder.
class ScratchFolder {
 public:
  ScratchFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("rkplccmp-pictures-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The folder as text, ending with a separator.
  CString Folder() const { return Wide(path_.string() + "/"); }
  CString File(const std::string& name) const { return Wide((path_ / name).string()); }

  CString Write(const std::string& name, const std::vector<BYTE>& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return File(name);
  }
  CString WriteText(const std::string& name, const std::string& text) const {
    return Write(name, std::vector<BYTE>(text.begin(), text.end()));
  }
  std::vector<BYTE> Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

  static CString Wide(const std::string& narrow) {
    CString text;
    for (unsigned char c : narrow) text += static_cast<wchar_t>(c);
    return text;
  }

 private:
  std::filesystem::path path_;
};

inline std::vector<BYTE> BytesOf(const CPlcImage& image) {
  const BYTE* data = image.GetBuffer();
  return data ? std::vector<BYTE>(data, data + image.GetBufferSize()) : std::vector<BYTE>();
}

}  // namespace pictures_test
