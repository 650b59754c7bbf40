// The listing file reader through its gzip handler: the bytes are written to
// a file as they are, so that a compressed input reaches the stream and a
// plain one (read as it is) reaches the records directly.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "build/FastCodeGenerationListing.h"
#include "FuzzSupport.h"

namespace {

const std::string& ListingPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/rk-fuzz-listing-" +
           std::to_string(getpid()) + ".gz";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RecordProgramErrors();
  const std::string& path = ListingPath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return 0;
  fuzz::AsPlccMain([&] {
    CFastCodeGenerationListing listing;
    if (CFastCodeGenerationListingUtils::Deserialize(listing, CString(Utf8ToWide(path.data(), path.size()))))
      listing.PrettyPrint();
  });
  std::remove(path.c_str());
  return 0;
}
