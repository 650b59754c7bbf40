/*
 * Sends each report to one process-wide handler, or to stderr as UTF-8 when none is installed.
 */
#include "platform/ProgramError.h"

#include <cstdio>
#include <mutex>

#include "platform/CString.h"

namespace {
std::mutex g_mutex;
ProgramErrorHandler g_handler;
}  // namespace

void ProgramError(const char* file, int line, const wchar_t* text) {
  ProgramErrorRecord rec;
  rec.file = file ? file : "";
  rec.line = line;
  rec.text = text ? text : L"";
  ProgramErrorHandler handler;
  {
    // Copied under the lock but called after its release, so a handler may itself report or
    // install another without deadlocking on this non-recursive mutex.
    std::lock_guard<std::mutex> lock(g_mutex);
    handler = g_handler;
  }
  if (handler) {
    handler(rec);
    return;
  }
  std::string narrow = WideToUtf8(rec.text.data(), rec.text.size());
  std::fprintf(stderr, "internal error: %s(%d)%s%s\n", rec.file.c_str(), line, narrow.empty() ? "" : ": ",
               narrow.c_str());
}

ProgramErrorHandler SetProgramErrorHandler(ProgramErrorHandler handler) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ProgramErrorHandler prev = std::move(g_handler);
  g_handler = std::move(handler);
  return prev;
}

ProgramErrorCapture::ProgramErrorCapture() {
  previous_ = SetProgramErrorHandler([this](const ProgramErrorRecord& r) { records_.push_back(r); });
}

// Nested captures must end in reverse order of creation, since previous_ may hold an outer
// capture's lambda, which points to that object.
ProgramErrorCapture::~ProgramErrorCapture() { SetProgramErrorHandler(std::move(previous_)); }
