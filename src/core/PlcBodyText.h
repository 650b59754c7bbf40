#pragma once
// The body text of a unit. It is held as wide text. A body that from some
// point on is only read (the IL a build generated and has parsed, which a
// build keeps for every unit) may be compacted to one byte per character
// when every character fits in one: a quarter of the room of wide text.
// Readers by reference of a compacted body get a wide copy made on the first
// such read and kept until the text changes; several threads may read one
// body at once. Copy reads it without keeping a wide copy.

#include <atomic>
#include <string>

#include "platform/CString.h"

class CPlcBodyText {
 public:
  CPlcBodyText() = default;
  CPlcBodyText(const CPlcBodyText& other);
  CPlcBodyText& operator=(const CPlcBodyText& other);
  ~CPlcBodyText();

  const CString& Get() const { return m_bCompact ? Expanded() : m_wide; }
  CString Copy() const;
  bool IsEmpty() const { return m_bCompact ? m_narrow.empty() : m_wide.IsEmpty(); }
  bool IsCompact() const { return m_bCompact; }

  void Set(const CString& text);
  // Takes the text's buffer over.
  void Set(CString&& text);
  // Empties the text; the wide storage stays for the next text.
  void Clear();
  // The wide text, to be changed in place; a compacted text is widened first.
  CString& Access();
  // Compacts the text when every character is below 0x100 (else it stays
  // wide); the wide storage is given back.
  void Compact();
  // Overwrites the compacted bytes and the wide copy of them with fill, then
  // widens the text (what is left to wipe is the wide text Access returns).
  void WipeCompact(unsigned char fill);

 private:
  const CString& Expanded() const;
  void DropCompact();

  CString m_wide;
  // The compacted text: each byte is one character's code.
  std::string m_narrow;
  // The wide copy of the compacted text that readers by reference were given.
  mutable std::atomic<CString*> m_pExpanded{nullptr};
  bool m_bCompact = false;
};
