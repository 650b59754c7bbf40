#include "core/TraceContext.h"

#include <cwchar>
#include <string>

void CTraceContext::PrintV(std::uint32_t mask, const wchar_t* fmt, va_list args) {
  if (!IsPrinted(mask)) return;
  CString text;
  text.FormatV(fmt, args);
  Emit(text);
}

void CTraceContext::Emit(const CString& text) {
  Output(indent_);
  Output(text);
}

void CTraceContext::IncreaseLevel() {
  ++level_;
  indent_ += L"  ";
}

void CTraceContext::DecreaseLevel() {
  if (level_ > 0) --level_;
  indent_ = indent_.Left(static_cast<int>(2 * level_));
}

bool CTraceContext::Create(const wchar_t*) { return false; }
void CTraceContext::Output(const wchar_t*) {}
void CTraceContext::Close() {}

CTraceToFile::~CTraceToFile() {
  if (file_) std::fclose(file_);
}

bool CTraceToFile::Create(const wchar_t* name) {
  Close();
  if (!name || !*name) return false;
  std::string path = WideToUtf8(name, std::wcslen(name));
  file_ = std::fopen(path.c_str(), "w");
  return file_ != nullptr;
}

void CTraceToFile::Output(const wchar_t* text) {
  if (!file_ || !text) return;
  std::string narrow = WideToUtf8(text, std::wcslen(text));
  std::fwrite(narrow.data(), 1, narrow.size(), file_);
}

void CTraceToFile::Close() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
}
