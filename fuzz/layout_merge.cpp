// The layout split and merge of graphical unit documents. An input holding a
// NUL byte is a unit document (before it) and a layout file (after it, written
// to a file as it is, since the merge reads its layout from a file); one
// without is a unit document that is split into a layout file, which is then
// merged back into the split unit.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "exchange/PlcSource.h"

namespace {

const std::string& LayoutPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/rk-fuzz-layout-" +
           std::to_string(getpid()) + ".xml";
  }();
  return path;
}

bool WriteFile(const std::string& path, const void* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RecordProgramErrors(fuzz::kLayoutMergeProgramErrors);
  const std::uint8_t* end = data + size;
  const std::uint8_t* nul = std::find(data, end, std::uint8_t{0});
  CString unitText;
  if (!fuzz::DecodeInput(data, static_cast<std::size_t>(nul - data), unitText)) return 0;
  const std::string& path = LayoutPath();
  const CString widePath(Utf8ToWide(path.data(), path.size()));
  fuzz::AsPlccMain([&] {
    CXMLDocument unitDoc;
    if (!unitDoc.loadXML(unitText.GetString())) return;
    if (nul != end) {
      if (!WriteFile(path, nul + 1, static_cast<std::size_t>(end - nul - 1))) return;
    } else {
      CXMLDocument layoutDoc;
      if (!CPlcSource::XMLSplitGraphicalInfo(unitDoc, layoutDoc)) return;
      layoutDoc.save(widePath.GetString());  // throws CXMLException when it cannot write
    }
    CXMLElement unit = unitDoc.getDocumentElement();
    if (!unit.empty()) CPlcSource::XMLMergeGraphicalInfo(unit, widePath.GetString());
  });
  std::remove(path.c_str());
  return 0;
}
