#pragma once
// Helpers for the code listing tests: IL instructions with source positions,
// temporary listing files, and the plain text inside a gzip file.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include "build/FastCodeGenerationListing.h"
#include "build/PlcCode.h"
#include "platform/CString.h"

namespace listing_test {

// An IL instruction as the IL parser leaves it: name, operands, the line of
// its source (line pragma or text line) and the two following lines.
inline std::unique_ptr<CPlcInstr> Instr(const wchar_t* name, std::initializer_list<const wchar_t*> operands,
                                        int line, int next1 = -1, int next2 = -1) {
  auto instr = std::make_unique<CPlcInstr>();
  instr->SetName(name);
  for (const wchar_t* text : operands) {
    auto* operand = new CPlcOprRef();
    operand->SetName(text);
    instr->AddOperand(operand);
  }
  CSourceRef& ref = instr->AccessSourceRef();
  ref.m_nSrcLine = line;
  ref.m_nSecondary1 = next1;
  ref.m_nSecondary2 = next2;
  return instr;
}

// An instruction generated from a graphical object ("R" pragma).
inline std::unique_ptr<CPlcInstr> GraphicInstr(const wchar_t* name, int network, const wchar_t* reference) {
  auto instr = Instr(name, {}, network, network + 1, -1);
  instr->AccessSourceRef().SetCodeRef(reference);
  instr->AccessSourceRef().SetGraphic(true);
  return instr;
}

// A file path unique to this process and test, removed at the end.
class TempFile {
 public:
  explicit TempFile(const char* tag) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = ::testing::TempDir() + "rk_listing_" + std::to_string(::getpid()) + "_" + info->name() + "_" + tag +
            ".gz";
  }
  ~TempFile() { std::remove(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& Path() const { return path_; }
  CString Wide() const { return CString(Utf8ToWide(path_.data(), path_.size())); }

 private:
  std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The text a gzip file holds.
inline std::string Decompress(const std::string& path) {
  std::string text;
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  char buffer[4096];
  int n = 0;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  gzclose(file);
  return text;
}

// Writes the text as a gzip file.
inline void Compress(const std::string& path, const std::string& text) {
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
  gzclose(file);
}

}  // namespace listing_test
