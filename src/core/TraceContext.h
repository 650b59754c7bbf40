#pragma once
// Debug-dump sinks supplied by the host. Statement and chart objects dump
// themselves into a trace context; what is printed is chosen by a mask.

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "platform/CString.h"

class CTraceContext {
 public:
  CTraceContext() = default;
  CTraceContext(const CTraceContext& other) = default;
  CTraceContext& operator=(const CTraceContext& other) = default;
  // Virtual, so that a sink deleted through this base is destroyed properly.
  virtual ~CTraceContext() = default;

  void SetActiveMask(std::uint32_t mask) { activeMask_ = mask; }
  std::uint32_t GetActiveMask() const { return activeMask_; }
  unsigned GetLevel() const { return level_; }
  const CString& GetIndent() const { return indent_; }

  // Prints the formatted text, preceded by the indent, when the message's mask
  // is 0 or holds every bit of the active mask. No line end is added.
  template <typename... A>
  void Print(std::uint32_t mask, const wchar_t* fmt, const A&... args) {
    if (!IsPrinted(mask)) return;
    CString text;
    text.Format(fmt, args...);
    Emit(text);
  }
  // The same for callers that hold a va_list.
  void PrintV(std::uint32_t mask, const wchar_t* fmt, va_list args);

  // One level deeper: two more blanks of indent.
  void IncreaseLevel();
  // One level back (never below 0).
  void DecreaseLevel();

  virtual bool Create(const wchar_t* name);
  virtual void Output(const wchar_t* text);
  virtual void Close();

 protected:
  bool IsPrinted(std::uint32_t mask) const { return mask == 0 || (activeMask_ & mask) == activeMask_; }
  void Emit(const CString& text);

 private:
  std::uint32_t activeMask_ = 0;
  unsigned level_ = 0;
  CString indent_;
};

// A trace context that writes into a text file (UTF-8).
class CTraceToFile : public CTraceContext {
 public:
  CTraceToFile() = default;
  ~CTraceToFile() override;
  CTraceToFile(const CTraceToFile&) = delete;
  CTraceToFile& operator=(const CTraceToFile&) = delete;

  // Creates (or truncates) the file; false when it cannot be opened.
  bool Create(const wchar_t* name) override;
  // Writes the text when the file is open, else nothing.
  void Output(const wchar_t* text) override;
  void Close() override;
  bool IsOpen() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
};
