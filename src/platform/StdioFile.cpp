/*
 * Sends text as UTF-8 to one of three targets, a C stream, an output file or a caller's string,
 * and reads lines back from the stream alone. Each Open closes first, so at most one target
 * pointer is set, and the write methods pick their path by testing those pointers.
 */
#include "platform/StdioFile.h"

#include <cwchar>
#include <string>

#include "platform/OutputFile.h"

CStdioFile::~CStdioFile() { Close(); }

bool CStdioFile::Open(const wchar_t* path, unsigned flags) {
  Close();
  if (path == nullptr) return false;
  const std::string name = WideToUtf8(path, std::wcslen(path));
  const bool write = (flags & (modeWrite | modeReadWrite)) != 0;
  const char* mode = "rb";
  if (write) {
    // Creating without modeNoTruncate empties an existing file. Otherwise "r+b" needs the file to
    // exist, while "ab" creates a missing one and adds at its end.
    if ((flags & modeCreate) != 0 && (flags & modeNoTruncate) == 0)
      mode = (flags & modeReadWrite) != 0 ? "w+b" : "wb";
    else
      mode = (flags & modeReadWrite) != 0 ? "r+b" : "ab";
  }
  m_file = std::fopen(name.c_str(), mode);
  return m_file != nullptr;
}

bool CStdioFile::Open(COutputFile& output) {
  Close();
  if (!output.IsOpen()) return false;
  m_output = &output;
  return true;
}

bool CStdioFile::Open(std::string& utf8) {
  Close();
  m_text = &utf8;
  return true;
}

void CStdioFile::Close() {
  if (m_file != nullptr) std::fclose(m_file);
  m_file = nullptr;
  m_output = nullptr;
  m_text = nullptr;
  // Swapping with a temporary gives the buffer's room back, which clear() would keep.
  std::string().swap(m_bytes);
}

void CStdioFile::WriteString(const wchar_t* text) {
  if (!IsOpen() || text == nullptr) return;
  if (m_text != nullptr) {
    *m_text += WideToUtf8(text, std::wcslen(text));
    return;
  }
  WideToUtf8(text, std::wcslen(text), m_bytes);
  if (m_output != nullptr) {
    m_output->Write(m_bytes);
    return;
  }
  std::fwrite(m_bytes.data(), 1, m_bytes.size(), m_file);
}

void CStdioFile::WriteUtf8(const char* bytes, std::size_t size) {
  if (!IsOpen() || bytes == nullptr || size == 0) return;
  if (m_text != nullptr) {
    m_text->append(bytes, size);
    return;
  }
  if (m_output != nullptr) {
    m_output->Write(bytes, size);
    return;
  }
  std::fwrite(bytes, 1, size, m_file);
}

bool CStdioFile::ReadString(CString& line) {
  line.Empty();
  if (m_file == nullptr) return false;
  std::string bytes;
  int c = 0;
  bool any = false;
  while ((c = std::fgetc(m_file)) != EOF) {
    any = true;
    if (c == '\n') break;
    bytes.push_back(static_cast<char>(c));
  }
  if (!any) return false;
  // "ab\r\n" and "ab\n" both give "ab"; a lone "\n" gives an empty line and still true.
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  line = CString(Utf8ToWide(bytes.data(), bytes.size()));
  return true;
}
