/*
 * Collects the messages of one operation as records in a list, each holding its text finished at
 * the time it is added. Errors and warnings go through AddEWRecord, which takes the position and
 * link from the reference and has SetErrorString join a CErrorString header to the description
 * looked up by letter and code. Finds and generic messages build their text themselves and use no
 * description table. The counters are kept beside the list, so code that adds, moves or clears
 * records has to change both. Reading with GetNext uses one shared cursor, which GoTop must set to
 * the first record before a pass.
 */
#include "core/PlcErrors.h"

#include <iterator>

#include "core/PlcObject.h"
#include "core/RKPlcCmpApp.h"
#include "platform/Dictionary.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"
#include "build/PlcCode.h"
#include "types/PlcSubrange.h"

namespace {

// Gives each record its own string; an absent text stays null, which callers tell apart from an
// empty one.
std::unique_ptr<CString> CopyText(const std::unique_ptr<CString>& text) {
  return text ? std::make_unique<CString>(*text) : nullptr;
}

// A null pointer becomes an absent parameter, while L"" becomes a present but empty one;
// SetErrorString treats the two differently for the second and third parameters.
std::unique_ptr<CString> NewText(const wchar_t* text) { return text ? std::make_unique<CString>(text) : nullptr; }

const wchar_t* TextOf(const std::unique_ptr<CString>& text) { return text ? text->GetString() : nullptr; }

// A parameter as a message line quotes it: parameters are often pieces of the
// input (a token, a name, a stretch of text), and a message shows at most one
// line of it, of at most kQuotedLength characters; a cut is marked "...".
constexpr std::size_t kQuotedLength = 256;

// Skips leading line breaks, then keeps the text up to the next break. "\r\nfoo\r\nbar" gives
// begin 2 and end 5, so the result is "foo...". For "\nfoo" only the leading break goes and no
// dots follow, because end reaches the end of the text. A text of nothing but line breaks gives
// "".
CString Quoted(const CString& text) {
  const std::wstring& chars = text.str();
  std::size_t begin = chars.find_first_not_of(L"\r\n");
  if (begin == std::wstring::npos) begin = chars.size();
  std::size_t end = chars.find_first_of(L"\r\n", begin);
  bool cut = begin != 0 || end != std::wstring::npos;
  if (end == std::wstring::npos) end = chars.size();
  // The limit applies to the kept line, not to the whole text: a line of 300 characters is shown
  // as its first 256 and "...", 259 in all.
  if (end - begin > kQuotedLength) {
    end = begin + kQuotedLength;
    cut = true;
  }
  if (!cut) return text;
  CString quoted(chars.substr(begin, end - begin));
  if (end < chars.size()) quoted += L"...";
  return quoted;
}

// The name, as written, of the object a reference belongs to; "" without one.
CString OwnerName(const CSourceRef& ref) { return ref.m_pObject ? ref.m_pObject->GetName().Get() : CString(); }

// A find record of ref, linked to the object it points at.
PLCERRREC FindRecord(int code, wchar_t letter, const CSourceRef& ref) {
  PLCERRREC record;
  record.type = MSG_FIND;
  record.code = code;
  record.letter = letter;
  record.srcRef = ref;
  // Without an object the link stays null.
  if (ref.m_pObject) record.link = std::make_unique<CString>(ref.m_pObject->GetPLCLink(record.srcRef));
  return record;
}

}  // namespace

// ---- PLCERRREC --------------------------------------------------------------

PLCERRREC::PLCERRREC(const PLCERRREC& other)
    : type(other.type),
      code(other.code),
      letter(other.letter),
      srcRef(other.srcRef),
      text(CopyText(other.text)),
      link(CopyText(other.link)),
      param1(CopyText(other.param1)),
      param2(CopyText(other.param2)),
      param3(CopyText(other.param3)) {}

PLCERRREC& PLCERRREC::operator=(const PLCERRREC& other) {
  if (this != &other) {
    // The full copy is made before anything in this record changes, so if memory runs out while
    // copying, the record keeps its old contents. The move then only hands over the new strings.
    PLCERRREC copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// ---- CErrorString -----------------------------------------------------------

CString CErrorString::s_strError;
CString CErrorString::s_strWarning;
CString CErrorString::s_strFind;

CErrorString::CErrorString(const wchar_t* text) : m_text(text) {
  // A function-local static is initialised once, even with several threads, so the three words are
  // loaded by the first construction and later ones skip it. The Set methods rely on this: they
  // need an object, so the words are there before a header is formatted.
  static const bool loaded = [] {
    s_strError = LoadTranslatedString(1005);
    s_strWarning = LoadTranslatedString(1006);
    s_strFind = LoadTranslatedString(1007);
    return true;
  }();
  (void)loaded;
}

// Returns references to static strings, so the pointers that the Set methods take from them
// outlive the formatting. A value outside the enum gives the empty string.
const CString& CErrorString::GetStringType(MSG_Type type) {
  static const CString empty;
  switch (type) {
    case MSG_ERROR: return s_strError;
    case MSG_WARNING: return s_strWarning;
    case MSG_FIND: return s_strFind;
  }
  return empty;
}

CSourceRef CPlcErrors::MessagePosition(const CPlcObject& object) {
  CSourceRef position = object.GetSourceRef();
  const bool placed = position.m_nLine != 0 || position.m_nStart != 0 || position.m_nEnd != 0;
  // The limit keeps the addition from overflowing a signed 32-bit line number.
  if (placed && position.m_nLine < INT32_MAX) position.m_nLine += 1;
  return position;
}

void CErrorString::Set(int code, wchar_t letter, const wchar_t* sourceName, int line, MSG_Type type, bool header) {
  m_code = code;
  m_letter = letter;
  m_sourceName = sourceName;
  m_line = line;
  const wchar_t* word = GetStringType(type);
  if (m_sourceName.IsEmpty()) {
    m_text.Format(L"%s %c%04d: ", word, letter, code);
  } else if (line == 0) {
    m_text.Format(L"%s - %s %c%04d: ", m_sourceName.GetString(), word, letter, code);
  } else if (header) {
    m_text.Format(L"%s(H:%d) - %s %c%04d: ", m_sourceName.GetString(), line, word, letter, code);
  } else {
    m_text.Format(L"%s(%d) - %s %c%04d: ", m_sourceName.GetString(), line, word, letter, code);
  }
}

// Does not touch m_line, so GetLine gives what an earlier line form stored, or 0 in a new object.
// A null position leaves the parentheses empty.
void CErrorString::Set(int code, wchar_t letter, const wchar_t* sourceName, const wchar_t* position, MSG_Type type) {
  m_code = code;
  m_letter = letter;
  m_sourceName = sourceName;
  const wchar_t* word = GetStringType(type);
  if (m_sourceName.IsEmpty()) {
    m_text.Format(L"%s %c%04d: ", word, letter, code);
  } else {
    m_text.Format(L"%s(%s) - %s %c%04d: ", m_sourceName.GetString(), position ? position : L"", word, letter, code);
  }
}

// Both reference overloads end here and differ only in where the source name comes from, so the
// choice between position form and line form is made in one place.
void CErrorString::SetFromRef(int code, wchar_t letter, const CSourceRef& ref, const CString& sourceName,
                              MSG_Type type) {
  if (ref.IsCodeRef()) {
    Set(code, letter, sourceName, ref.GetCodeRef().GetString(), type);
  } else {
    Set(code, letter, sourceName, static_cast<int>(ref.GetPreferredLine()), type, ref.IsHeader());
  }
}

void CErrorString::Set(int code, wchar_t letter, const CSourceRef& ref, MSG_Type type) {
  const CString sourceName = ref.GetSourceName().IsEmpty() ? OwnerName(ref) : ref.GetSourceName();
  SetFromRef(code, letter, ref, sourceName, type);
}

// There is no fallback to the owner's name here: a link with an empty path gives a header without
// any position.
void CErrorString::Set(int code, wchar_t letter, const CSourceRef& ref, const wchar_t* link, MSG_Type type) {
  SetFromRef(code, letter, ref, CPlcObject::ParsePLCLink(link).path, type);
}

// Sets the text only; code, letter, source name and line keep their values. The form with both
// name and position ends in a blank, which becomes part of the find texts built from it.
void CErrorString::Set(const wchar_t* sourceName, const wchar_t* position, const wchar_t* text) {
  const CString name(sourceName);
  const CString pos(position);
  const wchar_t* body = text ? text : L"";
  if (name.IsEmpty() && pos.IsEmpty()) {
    // The body is passed as an argument and not as the format, so a percent sign in it is shown as
    // it stands.
    m_text.Format(L"%s", body);
  } else if (name.IsEmpty()) {
    m_text.Format(L"(%s) - %s", pos.GetString(), body);
  } else if (!pos.IsEmpty()) {
    m_text.Format(L"%s(%s) - %s ", name.GetString(), pos.GetString(), body);
  } else {
    m_text.Format(L"%s - %s", name.GetString(), body);
  }
}

// ---- CPlcErrors -------------------------------------------------------------

CPlcErrors::CPlcErrors() : m_pDictionary(GetGlobalDictionary()) { Reset(); }

CPlcErrors::CPlcErrors(const CPlcErrors& other) { CopyFrom(other); }

CPlcErrors& CPlcErrors::operator=(const CPlcErrors& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

CPlcErrors::~CPlcErrors() = default;

// Shared by the copy constructor and the assignment, which rules out self-assignment first.
// Records are copied in depth through the copy constructor of PLCERRREC, so the two collections
// share no strings.
void CPlcErrors::CopyFrom(const CPlcErrors& other) {
  m_bWarningsDisabled = other.m_bWarningsDisabled;
  m_bPrintLine = other.m_bPrintLine;
  m_nErrors = other.m_nErrors;
  m_nWarnings = other.m_nWarnings;
  m_nFinds = other.m_nFinds;
  m_nGenericMsgs = other.m_nGenericMsgs;
  m_records = other.m_records;
  // The cursor stands at the record that matches the source's cursor.
  const auto index = std::distance(other.m_records.begin(), Records::const_iterator(other.m_cursor));
  // An iterator belongs to one list, so the cursor is carried over as a distance: with the
  // source's cursor at its second record the index is 1. A cursor at the end gives the number of
  // records and so lands at the end here too. This must follow the copying of m_records, which
  // replaces the old elements.
  m_cursor = m_records.begin();
  std::advance(m_cursor, index);
  m_errTab = other.m_errTab;
  m_maskedWarnings = other.m_maskedWarnings;
  m_pDictionary = other.m_pDictionary;
}

// The tables and masks are replaced as a whole, unlike in MergeTables, which only adds rows.
// Records, counters and cursor stay as they are.
void CPlcErrors::CopySettings(const CPlcErrors& other) {
  if (this == &other) return;
  m_bWarningsDisabled = other.m_bWarningsDisabled;
  m_bPrintLine = other.m_bPrintLine;
  m_errTab = other.m_errTab;
  m_maskedWarnings = other.m_maskedWarnings;
  m_pDictionary = other.m_pDictionary;
}

// Splicing relinks the list nodes without copying them, so pointers to records obtained from other
// stay valid, but the records now live as long as this collection keeps them.
void CPlcErrors::MoveRecordsFrom(CPlcErrors& other) {
  if (this == &other) return;
  m_nErrors += other.m_nErrors;
  m_nWarnings += other.m_nWarnings;
  m_nFinds += other.m_nFinds;
  m_nGenericMsgs += other.m_nGenericMsgs;
  // A cursor at the end stays there, as it does when a record is added.
  m_records.splice(m_records.end(), other.m_records);
  other.m_nErrors = other.m_nWarnings = other.m_nFinds = other.m_nGenericMsgs = 0;
  // The old cursor may stand on a record that now belongs to this list, so it has to be set anew.
  other.m_cursor = other.m_records.end();
}

void CPlcErrors::MergeTables(const CPlcErrors& other) {
  if (this == &other) return;
  // emplace does nothing for a key already present, so this collection's own descriptions win.
  for (const auto& row : other.m_errTab) m_errTab.emplace(row.first, row.second);
}

void CPlcErrors::Reset() {
  m_records.clear();
  m_nErrors = m_nWarnings = m_nFinds = m_nGenericMsgs = 0;
  // Clearing the list invalidates a cursor that stood on a record, so it is set again afterwards.
  // At the end position GetNext gives null until GoTop is called.
  m_cursor = m_records.end();
  m_bWarningsDisabled = false;
  m_bPrintLine = true;
  m_maskedWarnings.clear();
}

void CPlcErrors::SetErrTab(const PLCERR_TAB* rows, int count) {
  if (!rows) return;
  for (int i = 0; i < count; ++i) {
    // The key holds the letter in the upper 16 bits and the code in the lower: S (0x53) with code
    // 12 gives 0x0053000C. Rows can be installed in several calls, and a later row with the same
    // key is ignored.
    m_errTab.emplace(Key(static_cast<wchar_t>(rows[i].letter), rows[i].code), CString(rows[i].text));
  }
}

void CPlcErrors::AddMaskedWarning(wchar_t letter, int code) {
  CString key;
  // This must stay the same format as the one AddWarning builds for its lookup, since masks are
  // compared as text.
  key.Format(L"%c%04d", letter, code);
  m_maskedWarnings.insert(key);
}

// The key is taken as given, without padding: "S12" does not mask the warning whose key is
// "S0012".
void CPlcErrors::AddMaskedWarning(const CString& key) { m_maskedWarnings.insert(key); }

void CPlcErrors::AddMaskedWarnings(const CStdList<CString>& keys) {
  // An empty list therefore lifts all masks.
  m_maskedWarnings.clear();
  for (const CString& key : keys) m_maskedWarnings.insert(key);
}

// ---- errors and warnings ----------------------------------------------------

void CPlcErrors::AddEWRecord(MSG_Type type, int code, wchar_t letter, const CSourceRef* ref, const wchar_t* p1,
                             const wchar_t* p2, const wchar_t* p3) {
  // Checked before the counters change, so a refused type adds neither a count nor a record.
  if (type != MSG_ERROR && type != MSG_WARNING) {
    ProgramError("PlcErrors", 99);
    return;
  }
  if (type == MSG_ERROR) ++m_nErrors;
  else ++m_nWarnings;

  PLCERRREC record;
  record.type = type;
  record.code = code;
  record.letter = letter;
  if (ref) {
    record.srcRef = *ref;
    // A nonzero m_nSrcLine takes precedence: with m_nSrcLine 40 and m_nLine 7 the record holds 40.
    // This comes before the link is made, so the link is built from the replaced line, and before
    // line printing can set m_nLine to 0.
    if (record.srcRef.m_nSrcLine != 0) record.srcRef.m_nLine = record.srcRef.m_nSrcLine;
    if (record.srcRef.m_pObject) record.link = std::make_unique<CString>(record.srcRef.m_pObject->GetPLCLink(record.srcRef));
    // Without line printing only a source line from the pragmas still shows.
    if (!m_bPrintLine) record.srcRef.m_nLine = 0;
  }
  record.param1 = NewText(p1);
  record.param2 = NewText(p2);
  record.param3 = NewText(p3);
  SetErrorString(record);
  CSourceRef& copied = record.srcRef;
  // The owner's name is filled in after the text is finished. It serves those who read the
  // record's position later and plays no part in the header.
  if (copied.GetSourceName().IsEmpty() && copied.GetPathName().IsEmpty() && copied.m_pObject) {
    copied.SetSourceName(copied.m_pObject->GetName().GetString());
  }
  m_records.push_back(std::move(record));
}

// Builds header, first parameter and description into one line. Header "MAIN(7) - error S0012: ",
// parameter "x" and description "Unknown name" give "MAIN(7) - error S0012:  x => Unknown name";
// the two blanks come from the header's end and the format. The returned string belongs to the
// record.
CString* CPlcErrors::SetErrorString(PLCERRREC& record) {
  CErrorString header;
  if (record.link) {
    header.Set(record.code, record.letter, record.srcRef, record.link->GetString(), record.type);
  } else {
    header.Set(record.code, record.letter, record.srcRef, record.type);
  }
  auto text = std::make_unique<CString>();
  const auto found = m_errTab.find(Key(record.letter, record.code));
  // Without a table row the message is still recorded; its parameters do not show in the text but
  // stay in the record.
  if (found == m_errTab.end()) {
    text->Format(L"%s: description not found", header.GetText().GetString());
  } else {
    CString description = m_pDictionary ? m_pDictionary->Translate(found->second.GetString()) : found->second;
    // The first parameter decides the form: when it is absent or empty, the description follows
    // the header directly and the other parameters are not used.
    if (!record.param1 || record.param1->IsEmpty()) {
      text->Format(L"%s %s", header.GetText().GetString(), description.GetString());
    } else if (record.param3 && !record.param2) {
      // Placeholders are filled in order, so a third parameter without a second has no defined
      // place. It is reported as a program error and the text stays empty.
      ProgramError("PlcErrors", 541);
    } else {
      // The description is a format for the second and third parameters only.
      CString formatted;
      if (record.param3) {
        // The description, after translation, is the printf format here, so its placeholders must
        // be string ones and no more than the parameters passed. The Quoted temporaries live until
        // the end of the statement, which keeps their pointers valid during the call.
        formatted.Format(description.GetString(), Quoted(*record.param2).GetString(),
                         Quoted(*record.param3).GetString());
      } else if (record.param2) {
        formatted.Format(description.GetString(), Quoted(*record.param2).GetString());
      } else {
        // With only a first parameter the description is not run through Format, so a percent sign
        // in it is kept.
        formatted = description;
      }
      text->Format(L"%s %s => %s", header.GetText().GetString(), Quoted(*record.param1).GetString(),
                   formatted.GetString());
    }
  }
  record.text = std::move(text);
  return record.text.get();
}

void CPlcErrors::AddError(int code, wchar_t letter, const CSourceRef* ref, const wchar_t* p1, const wchar_t* p2,
                          const wchar_t* p3) {
  AddEWRecord(MSG_ERROR, code, letter, ref, p1, p2, p3);
}

void CPlcErrors::AddError(int code, wchar_t letter, const CSourceRef* ref, const CPlcIdent& name) {
  AddEWRecord(MSG_ERROR, code, letter, ref, name.GetString(), nullptr, nullptr);
}

void CPlcErrors::AddWarning(int code, wchar_t letter, const CSourceRef* ref, const wchar_t* p1, const wchar_t* p2,
                            const wchar_t* p3) {
  // Filtering comes before AddEWRecord, so a suppressed warning is not counted either. Errors have
  // no such filter.
  if (m_bWarningsDisabled) return;
  if (!m_maskedWarnings.empty()) {
    CString key;
    key.Format(L"%c%04d", letter, code);
    if (m_maskedWarnings.count(key) != 0) return;
  }
  AddEWRecord(MSG_WARNING, code, letter, ref, p1, p2, p3);
}

void CPlcErrors::AddWarning(int code, wchar_t letter, const CSourceRef* ref, const CPlcIdent& name) {
  // Goes through the filtering overload and not straight to AddEWRecord, so that masks apply here
  // as well.
  AddWarning(code, letter, ref, name.GetString(), nullptr, nullptr);
}

void CPlcErrors::AddWarning(int code, wchar_t letter, const CSourceRef* ref, const CPlcIdent& name,
                            const CPlcVar* var) {
  // The variable is named by what it holds when it is the accumulator.
  CString varText;
  if (var) {
    if (const auto* accu = dynamic_cast<const CPlcAccumulator*>(var)) varText = accu->GetSourceName().Get();
    else varText = var->GetName().Get();
  }
  // With an empty name the variable's text moves up to the first place, because SetErrorString
  // drops the later parameters when the first is empty. With a name but no variable, the second
  // parameter is present and empty, so the description is still formatted.
  if (name.GetString() && *name.GetString()) {
    AddWarning(code, letter, ref, name.GetString(), varText.GetString(), nullptr);
  } else {
    AddWarning(code, letter, ref, varText.GetString(), nullptr, nullptr);
  }
}

// ---- finds ------------------------------------------------------------------

void CPlcErrors::AddFind(int code, wchar_t letter, CSourceRef* ref, const wchar_t* text, const wchar_t* sourceName) {
  ++m_nFinds;
  PLCERRREC record;
  record.type = MSG_FIND;
  record.code = code;
  record.letter = letter;
  const CString source(sourceName);
  CErrorString line;
  if (ref) {
    record.srcRef = *ref;
    if (ref->m_pObject) {
      record.link = std::make_unique<CString>(ref->m_pObject->GetPLCLink(record.srcRef));
      // For a code reference the given source name goes before the owner's name, and the text
      // takes the form "name(position) - text ". This needs an object; without one the record's
      // text stays empty.
      if (ref->IsCodeRef()) {
        const CString name = source.IsEmpty() ? OwnerName(*ref) : source;
        line.Set(name.GetString(), ref->GetCodeRef().GetString(), text);
      }
    }
  }
  record.param1 = NewText(text);
  record.text = std::make_unique<CString>();
  // Text references use the plain m_nLine, as in "MAIN(7) - x". When text is null, the still empty
  // line is stored instead.
  if (ref && !ref->IsCodeRef() && text) {
    const CString name = !source.IsEmpty() ? source : (ref->m_pObject ? OwnerName(*ref) : source);
    record.text->Format(L"%s(%d) - %s", name.GetString(), static_cast<int>(ref->m_nLine), text);
  } else {
    *record.text = line.GetText();
  }
  m_records.push_back(std::move(record));
}

void CPlcErrors::AddFindVar(int code, wchar_t letter, CSourceRef* ref, const wchar_t* /*text*/) {
  // The IsVar test is also what justifies the static_cast below, so it must stay in front of it.
  if (!ref || !ref->m_pObject || !ref->m_pObject->IsVar()) return;
  const CPlcVar* var = static_cast<const CPlcVar*>(ref->m_pObject);
  PLCERRREC record;
  record.type = MSG_FIND;
  record.code = code;
  record.letter = letter;
  record.srcRef = *ref;
  record.link = std::make_unique<CString>(static_cast<const CPlcObject*>(var)->GetPLCLink(record.srcRef));
  const CString name = var->GetName().Get();
  record.srcRef.SetNameInfo(name.GetString());
  const CString& codeRef = record.srcRef.GetCodeRef();
  const CPlcObject* owner = var->GetOwner();
  CString text;
  // The owner's kind is tested before the address, so struct and enum elements and macro
  // parameters are listed by name, and other variables by address.
  if (owner && (owner->IsStruct() || owner->IsEnum())) {
    text.Format(L"%s(ELEM) - %s", codeRef.GetString(), name.GetString());
  } else if (owner && owner->IsMacro()) {
    text.Format(L"%s(PAR) - %s", codeRef.GetString(), name.GetString());
  } else {
    const CString address = var->GetAddressString(true);
    if (var->GetParentGroup() != nullptr) {
      // The group text of a grouped variable is its group's name.
      text.Format(L"%s(GV) - %s", var->GetGroup().GetString(), address.GetString());
    } else if (!address.IsEmpty()) {
      text.Format(L"%s(LV) - %s", codeRef.GetString(), address.GetString());
    }
  }
  // Only a variable with no group and no address, whose owner is no struct, enum or macro, gets
  // here without text. It is dropped, which is why the find is counted after this test and not at
  // the start.
  if (text.IsEmpty()) return;
  record.text = std::make_unique<CString>(text);
  ++m_nFinds;
  m_records.push_back(std::move(record));
}

void CPlcErrors::AddFindType(int code, wchar_t letter, CSourceRef* ref) {
  if (!ref) {
    ProgramError("PlcErrors", 318);
    return;
  }
  ++m_nFinds;
  PLCERRREC record = FindRecord(code, letter, *ref);
  if (const CPlcObject* owner = ref->m_pObject) {
    // Stays in the text when the object is of another kind or the cast fails. A variable "Count"
    // of type INT gives "Count (Type) - INT".
    CString typeName(L"Null type");
    if (owner->IsVar() || owner->IsTypedef()) {
      if (const auto* var = dynamic_cast<const CPlcVar*>(owner)) typeName = var->GetType().GetName().Get();
    } else if (owner->IsSubrange()) {
      if (const auto* sub = dynamic_cast<const CPlcSubrange*>(owner)) typeName = sub->GetBaseType().GetName().Get();
    }
    record.text = std::make_unique<CString>();
    record.text->Format(L"%s (%s) - %s", owner->GetName().Get().GetString(), L"Type", typeName.GetString());
  } else {
    // A reference without an object still adds a counted find, with an empty text.
    record.text = std::make_unique<CString>();
  }
  m_records.push_back(std::move(record));
}

void CPlcErrors::AddFindHeaderVar(const CSourceRef* ref, CString text) {
  if (!ref) {
    ProgramError("PlcErrors", 329);
    return;
  }
  ++m_nFinds;
  PLCERRREC record = FindRecord(0, L'S', *ref);
  // The text is a by-value parameter, so trimming leaves the caller's string alone.
  text.Trim();
  record.text = std::make_unique<CString>();
  record.text->Format(L"%s(H:%d) - %s", ref->GetPathName().GetString(), static_cast<int>(ref->m_nLine),
                      text.GetString());
  m_records.push_back(std::move(record));
}

void CPlcErrors::AddFindDescr(const CSourceRef* ref, CString text) {
  if (!ref) {
    ProgramError("PlcErrors", 359);
    return;
  }
  ++m_nFinds;
  PLCERRREC record = FindRecord(0, L'S', *ref);
  text.Trim();
  record.text = std::make_unique<CString>();
  // Uses "DE" where AddFindHeaderVar puts "H:" and the line, so the line is found only in the
  // record's position.
  record.text->Format(L"%s(DE) - %s", ref->GetPathName().GetString(), text.GetString());
  m_records.push_back(std::move(record));
}

// ---- generic messages -------------------------------------------------------

PLCERRREC* CPlcErrors::AddGenericMsg(const wchar_t* text, const CSourceRef* ref) {
  // Generic messages carry the type MSG_ERROR, so IsErrorString finds them, but they are told
  // apart by code 0 and the generic letter and have their own counter.
  PLCERRREC record;
  record.type = MSG_ERROR;
  record.code = 0;
  record.letter = PLCERR_GENERIC_LETTER;
  record.text = std::make_unique<CString>(text);
  if (ref) {
    record.srcRef = *ref;
    if (record.srcRef.m_nSrcLine != 0) record.srcRef.m_nLine = record.srcRef.m_nSrcLine;
    if (record.srcRef.m_pObject) {
      record.link = std::make_unique<CString>(record.srcRef.m_pObject->GetPLCLink(record.srcRef));
      // A generic message at a header position of an object counts as an error as well, so it
      // raises both counters.
      if (record.srcRef.IsHeader()) ++m_nErrors;
    }
  }
  ++m_nGenericMsgs;
  m_records.push_back(std::move(record));
  // List elements do not move when others are added, so the pointer stays valid until the record
  // itself is freed, for example by Reset.
  return &m_records.back();
}

PLCERRREC* CPlcErrors::AddGenericMsg(const wchar_t* text, const CString& link) {
  PLCERRREC record;
  record.type = MSG_ERROR;
  record.code = 0;
  record.letter = PLCERR_GENERIC_LETTER;
  record.text = std::make_unique<CString>(text);
  // The link comes ready-made from the caller, so the position keeps its default values and the
  // error count is not raised.
  record.link = std::make_unique<CString>(link);
  ++m_nGenericMsgs;
  m_records.push_back(std::move(record));
  return &m_records.back();
}

// ---- merging ----------------------------------------------------------------

void CPlcErrors::AddErrors(const CPlcErrors* other) {
  if (!other) return;
  if (other == this) {
    // Appending to the list while walking it would never reach its end, so the collection is
    // copied first and the copy is read.
    const CPlcErrors copy(*this);
    AddErrors(&copy);
    return;
  }
  for (const PLCERRREC& record : other->m_records) {
    switch (record.type) {
      case MSG_ERROR:
        // The parameters are passed on separately so that the description of this collection's own
        // table is applied to them.
        if (record.param1 && record.param2) {
          AddEWRecord(MSG_ERROR, record.code, record.letter, &record.srcRef, TextOf(record.param1),
                      TextOf(record.param2), TextOf(record.param3));
        } else if (record.param1) {
          AddEWRecord(MSG_ERROR, record.code, record.letter, &record.srcRef, TextOf(record.param1), nullptr,
                      nullptr);
        } else {
          // Without a first parameter the finished text is taken over as it stands and the message
          // arrives as a generic one, counted as such.
          AddGenericMsg(record.GetText(), &record.srcRef);
        }
        break;
      case MSG_WARNING:
        // Passing through AddWarning applies this collection's masks and its warning switch, so
        // some warnings of the other may not arrive.
        AddWarning(record.code, record.letter, &record.srcRef, TextOf(record.param1), nullptr, nullptr);
        break;
      case MSG_FIND:
        break;
    }
  }
}

// ---- readers ----------------------------------------------------------------

const PLCERRREC* CPlcErrors::GetNext() {
  // A cursor at the end stays there when records are added, so new records are seen only after
  // GoTop.
  if (m_cursor == m_records.end()) return nullptr;
  const PLCERRREC* record = &*m_cursor;
  ++m_cursor;
  return record;
}

CString CPlcErrors::GetNextErrorString() {
  const PLCERRREC* record = GetNext();
  // A record without text also gives "", so an empty result alone does not prove that the end was
  // reached; GetNext tells the two apart.
  return record ? CString(record->GetText()) : CString();
}

PLCERRREC* CPlcErrors::FindIndex(int index) {
  if (index < 0 || index >= size()) return nullptr;
  auto it = m_records.begin();
  // The list is walked from its start, so the cost grows with the index; begin and end suit a full
  // pass better.
  std::advance(it, index);
  return &*it;
}

PLCERRREC* CPlcErrors::FindErrorRecord(const wchar_t* text) {
  const CString wanted(text);
  for (PLCERRREC& record : m_records) {
    // Returns the first exact match of whatever type; records that have no text are passed over.
    if (record.text && *record.text == wanted) return &record;
  }
  return nullptr;
}

bool CPlcErrors::IsErrorString(const wchar_t* text) const {
  const CString wanted(text);
  for (const PLCERRREC& record : m_records) {
    // Warnings and finds with the same text do not count here, unlike in FindErrorRecord.
    if (record.type == MSG_ERROR && record.text && *record.text == wanted) return true;
  }
  return false;
}
