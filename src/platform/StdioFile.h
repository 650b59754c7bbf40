#pragma once
// A text file written and read line by line, with the interface of the
// MFC class of the same name as far as the library uses it. Text is stored
// as UTF-8; line ends are written as given.

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/CString.h"

class COutputFile;

class CStdioFile {
 public:
  enum OpenFlags : unsigned {
    modeRead = 0x0,
    modeWrite = 0x1,
    modeReadWrite = 0x2,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
  };

  CStdioFile() = default;
  ~CStdioFile();
  CStdioFile(const CStdioFile&) = delete;
  CStdioFile& operator=(const CStdioFile&) = delete;

  // Opens path (a previous file is closed first); false when it cannot be opened.
  bool Open(const wchar_t* path, unsigned flags);
  // Writes into an output file that its owner commits; Close lets go of it.
  bool Open(COutputFile& output);
  // Appends what is written to utf8, as the file would hold it, until Close.
  bool Open(std::string& utf8);
  void Close();
  bool IsOpen() const { return m_file != nullptr || m_output != nullptr || m_text != nullptr; }

  // Writes the text as UTF-8; nothing when the file is not open.
  void WriteString(const wchar_t* text);
  // Writes bytes that are UTF-8 already; nothing when the file is not open.
  void WriteUtf8(const char* bytes, std::size_t size);
  // Reads the next line without its line end; false at the end of the file.
  bool ReadString(CString& line);

 private:
  std::FILE* m_file = nullptr;
  COutputFile* m_output = nullptr;
  std::string* m_text = nullptr;
  // The UTF-8 of the last text written, kept for its room.
  std::string m_bytes;
};
