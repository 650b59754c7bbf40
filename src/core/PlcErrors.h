#pragma once
// The messages of one operation (a load, an import, a build): errors,
// warnings, search results (finds) and generic messages. Each record carries a
// module letter, a four-digit code, the position that caused it and a link to
// the object concerned; its text is formatted when it is added, from a header
// and a description looked up by code in the tables the host installs.

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "core/PlcIdent.h"
#include "core/StdList.h"
#include "platform/CString.h"
#include "platform/SourceRef.h"
#include "platform/Types.h"

class CDictionaryMng;
class CPlcVar;

enum MSG_Type : int {
  MSG_ERROR = 0,
  MSG_WARNING = 1,
  MSG_FIND = 2,
};

// Letter of the generic messages (no header, no code).
constexpr wchar_t PLCERR_GENERIC_LETTER = L'\x0003';

// One row of a description table: module letter, code and description (which
// may hold printf placeholders for the second and third parameters).
struct PLCERR_TAB {
  std::uint16_t letter;
  std::uint16_t code;
  const wchar_t* text;
};

// One message record. The texts are owned by the record; absent ones are null.
struct PLCERRREC {
  MSG_Type type = MSG_ERROR;
  int code = 0;
  wchar_t letter = 0;
  CSourceRef srcRef;
  std::unique_ptr<CString> text;
  std::unique_ptr<CString> link;
  std::unique_ptr<CString> param1;
  std::unique_ptr<CString> param2;
  std::unique_ptr<CString> param3;

  PLCERRREC() = default;
  PLCERRREC(const PLCERRREC& other);
  PLCERRREC& operator=(const PLCERRREC& other);
  PLCERRREC(PLCERRREC&&) noexcept = default;
  PLCERRREC& operator=(PLCERRREC&&) noexcept = default;

  // The formatted text ("" when none was made).
  const wchar_t* GetText() const { return text ? text->GetString() : L""; }
};

// Builds the header of a message: position, type word, letter and code. The
// header always ends with ": " so that the message text can follow.
class CErrorString {
 public:
  CErrorString(const wchar_t* text = nullptr);
  CErrorString(const CErrorString&) = default;
  CErrorString& operator=(const CErrorString&) = default;
  virtual ~CErrorString() = default;

  // Line form: "%s(%d) - %s %c%04d: ", "%s(H:%d) - ..." for a header line,
  // "%s - %s %c%04d: " without a line, "%s %c%04d: " without source name.
  void Set(int code, wchar_t letter, const wchar_t* sourceName, int line, MSG_Type type, bool header);
  // Position form: "%s(%s) - %s %c%04d: ", or "%s %c%04d: " without source name.
  void Set(int code, wchar_t letter, const wchar_t* sourceName, const wchar_t* position, MSG_Type type);
  // From a reference: its source name (else its owner object's name); the
  // position form for a code reference, else the line form.
  void Set(int code, wchar_t letter, const CSourceRef& ref, MSG_Type type);
  // As above with the source name taken from the path of a PLC link.
  void Set(int code, wchar_t letter, const CSourceRef& ref, const wchar_t* link, MSG_Type type);
  // A line without code: "%s", "(%s) - %s", "%s(%s) - %s " or "%s - %s".
  void Set(const wchar_t* sourceName, const wchar_t* position, const wchar_t* text);

  const CString& GetText() const { return m_text; }
  operator const wchar_t*() const { return m_text.GetString(); }
  int GetCode() const { return m_code; }
  wchar_t GetLetter() const { return m_letter; }
  const CString& GetSourceName() const { return m_sourceName; }
  int GetLine() const { return m_line; }

 protected:
  // The word of a message type ("error", "warning", "find"); "" for others.
  static const CString& GetStringType(MSG_Type type);

 private:
  void SetFromRef(int code, wchar_t letter, const CSourceRef& ref, const CString& sourceName, MSG_Type type);

  CString m_text;
  int m_code = 0;
  wchar_t m_letter = 0;
  CString m_sourceName;
  int m_line = 0;

  // Filled once, by the first header built, from the string table.
  static CString s_strError;
  static CString s_strWarning;
  static CString s_strFind;
};

class CPlcErrors {
 public:
  using Records = std::list<PLCERRREC>;
  using const_iterator = Records::const_iterator;

  CPlcErrors();
  CPlcErrors(const CPlcErrors& other);
  // The position a message about an object names: the object's stored text
  // position, whose zero-based line is counted from one as the text shows it.
  // An object that was never given a text position keeps line 0 (no line).
  static CSourceRef MessagePosition(const CPlcObject& object);
  CPlcErrors& operator=(const CPlcErrors& other);
  virtual ~CPlcErrors();

  // Description tables: the first text entered for a key wins.
  void SetErrTab(const PLCERR_TAB* rows, int count);
  // Masked warnings by key "%c%04d" (letter and code, e.g. S0012).
  void AddMaskedWarning(wchar_t letter, int code);
  void AddMaskedWarning(const CString& key);
  // Replaces the masked set by the keys of the list.
  void AddMaskedWarnings(const CStdList<CString>& keys);
  void EnableWarnings(bool enable) { m_bWarningsDisabled = !enable; }
  void SetPrintLine(bool print) { m_bPrintLine = print; }

  // Producers.
  void AddError(int code, wchar_t letter, const CSourceRef* ref, const wchar_t* p1 = nullptr,
                const wchar_t* p2 = nullptr, const wchar_t* p3 = nullptr);
  void AddError(int code, wchar_t letter, const CSourceRef* ref, const CPlcIdent& name);
  void AddWarning(int code, wchar_t letter, const CSourceRef* ref, const wchar_t* p1 = nullptr,
                  const wchar_t* p2 = nullptr, const wchar_t* p3 = nullptr);
  void AddWarning(int code, wchar_t letter, const CSourceRef* ref, const CPlcIdent& name);
  void AddWarning(int code, wchar_t letter, const CSourceRef* ref, const CPlcIdent& name, const CPlcVar* var);
  void AddFind(int code, wchar_t letter, CSourceRef* ref, const wchar_t* text, const wchar_t* sourceName);
  void AddFindVar(int code, wchar_t letter, CSourceRef* ref, const wchar_t* text);
  void AddFindHeaderVar(const CSourceRef* ref, CString text);
  void AddFindDescr(const CSourceRef* ref, CString text);
  void AddFindType(int code, wchar_t letter, CSourceRef* ref);
  PLCERRREC* AddGenericMsg(const wchar_t* text, const CSourceRef* ref);
  PLCERRREC* AddGenericMsg(const wchar_t* text, const CString& link);
  // Appends the errors and warnings of another collection, formatted again
  // with this collection's tables, flags and masks; finds are not copied.
  void AddErrors(const CPlcErrors* other);
  // Takes the description tables, masks, flags and dictionary of other, and
  // none of its records (a collection that formats as other does).
  void CopySettings(const CPlcErrors& other);
  // Moves every record of other to the end of this collection as it stands
  // (not formatted again), with its counts; other is left without records.
  void MoveRecordsFrom(CPlcErrors& other);
  // Adds the description rows of other whose keys this collection lacks.
  void MergeTables(const CPlcErrors& other);

  // Readers.
  int NumErrors() const { return m_nErrors; }
  int NumWarnings() const { return m_nWarnings; }
  int NumFinds() const { return m_nFinds; }
  int NumGenericMsgs() const { return m_nGenericMsgs; }
  int size() const { return static_cast<int>(m_records.size()); }
  bool Empty() const { return m_records.empty(); }
  const_iterator begin() const { return m_records.begin(); }
  const_iterator end() const { return m_records.end(); }
  void GoTop() { m_cursor = m_records.begin(); }
  // The cursor's record (then the cursor moves on); null at the end.
  const PLCERRREC* GetNext();
  // The cursor's record text (then the cursor moves on); "" at the end.
  CString GetNextErrorString();
  PLCERRREC* FindIndex(int index);
  PLCERRREC* FindErrorRecord(const wchar_t* text);
  // Whether an error or generic message has exactly this text.
  bool IsErrorString(const wchar_t* text) const;

  // Frees every record, zeroes the counts, re-enables warnings, switches line
  // printing on and clears the masks; the description tables stay.
  void Reset();

 protected:
  void AddEWRecord(MSG_Type type, int code, wchar_t letter, const CSourceRef* ref, const wchar_t* p1,
                   const wchar_t* p2, const wchar_t* p3);
  CString* SetErrorString(PLCERRREC& record);

 private:
  static std::uint32_t Key(wchar_t letter, int code) {
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(letter)) << 16) + static_cast<std::uint32_t>(code);
  }
  void CopyFrom(const CPlcErrors& other);

  bool m_bWarningsDisabled = false;
  bool m_bPrintLine = true;
  int m_nErrors = 0;
  int m_nWarnings = 0;
  int m_nFinds = 0;
  int m_nGenericMsgs = 0;
  Records::iterator m_cursor;
  Records m_records;
  std::unordered_map<std::uint32_t, CString> m_errTab;
  std::unordered_set<CString> m_maskedWarnings;
  CDictionaryMng* m_pDictionary = nullptr;
};
