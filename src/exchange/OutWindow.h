#pragma once
// COutWindow: the output window of the host, a message sink with five
// operations. The host implements them; the default sink here does nothing
// and returns empty texts. The CODESYS importer only keeps a sink for its
// owner and calls none of its operations.

#include "platform/CString.h"

class COutWindow {
 public:
  COutWindow() = default;
  COutWindow(const COutWindow&) = default;
  COutWindow& operator=(const COutWindow&) = default;
  virtual ~COutWindow() = default;

  // Empties the window.
  virtual void Clear() {}
  // Appends a line of the given kind (0 text, 1 warning, 2 error).
  virtual void AddLine(const wchar_t* /*text*/, int /*kind*/) {}
  // Shows or hides the window.
  virtual void Show(bool /*show*/) {}
  // The window's whole text.
  virtual CString GetText() const { return CString(); }
  // The window's title.
  virtual CString GetTitle() const { return CString(); }
};
