#pragma once
// Internal consistency failures. They are not compiler messages: the caller
// reports and then completes with its neutral result.

#include <functional>
#include <string>
#include <vector>

struct ProgramErrorRecord {
  std::string file;
  int line = 0;
  std::wstring text;
};

using ProgramErrorHandler = std::function<void(const ProgramErrorRecord&)>;

// Reports an internal inconsistency and returns.
void ProgramError(const char* file, int line, const wchar_t* text = nullptr);

// The host (or a test) may install a handler; without one the report goes to stderr.
// Returns the previous handler.
ProgramErrorHandler SetProgramErrorHandler(ProgramErrorHandler handler);

// Collects every report made while it lives (for tests); restores the previous handler.
class ProgramErrorCapture {
 public:
  ProgramErrorCapture();
  ~ProgramErrorCapture();
  ProgramErrorCapture(const ProgramErrorCapture&) = delete;
  ProgramErrorCapture& operator=(const ProgramErrorCapture&) = delete;
  const std::vector<ProgramErrorRecord>& Records() const { return records_; }
  std::size_t Count() const { return records_.size(); }
  void Clear() { records_.clear(); }

 private:
  std::vector<ProgramErrorRecord> records_;
  ProgramErrorHandler previous_;
};
