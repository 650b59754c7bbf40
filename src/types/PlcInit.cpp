/*
 * Holds the initial value of a variable in two forms, a text and a list of elements with repeat
 * counts, and converts between them on demand. A setter changes one form and raises its flag; a
 * getter that needs the other form calls UpdateValuesImpl, which parses the text or writes it anew
 * and clears the flags. At most one flag may be set at a time, because with both set neither form
 * could be derived from the other. Data loaded from an init file takes the place of the elements:
 * while it is present, element setters do nothing and reads decode the raw bytes.
 */
#include "types/PlcInit.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <system_error>

#include "core/RKPlcCmpApp.h"
#include "parse/PPlcInitValues.h"
#include "platform/ProgramError.h"
#include "types/PlcInitElement.h"
#include "types/PlcVar.h"

namespace {

const char kSource[] = "PlcInit";

// Parser result that is tolerated: the text holds no value, the target is not filled.
constexpr int kParseTolerated = plc::CPPlcInitValues::INIT_PARSE_EMPTY;

constexpr int kTypeString = 17;
constexpr int kTypeWString = 22;
constexpr int kClassExternal = 4;

// What the initial value needs to know about its owner variable.
int OwnerTypeCode(const CPlcVar* var) { return static_cast<int>(var->GetType().GetType()); }
bool OwnerIsArray(const CPlcVar* var) { return var->GetArrayDimensions() >= 1; }
bool OwnerIsExternal(const CPlcVar* var) { return static_cast<int>(var->GetClass()) == kClassExternal; }

// Walks the brackets of a text from `from` on, skipping string literals
// ('...' and "..." with $ escapes): step(i, depth, closing) is told each
// bracket at i with the depth after it, until it answers false.
template <typename Step>
void WalkBrackets(const CString& text, int from, wchar_t openCh, wchar_t closeCh, Step step) {
  // Brackets inside literals do not count. In ['$']', 2] the $ skips the quote after it, the first
  // ] is still inside the literal, and only the last ] brings the depth back to 0. A literal that
  // is never closed runs to the end of the text.
  int depth = 0;
  const int n = text.GetLength();
  for (int i = from; i < n; ++i) {
    const wchar_t c = text[i];
    if (c == L'\'' || c == L'"') {
      for (++i; i < n && text[i] != c; ++i)
        if (text[i] == L'$') ++i;
      continue;
    }
    if (c == openCh) {
      if (!step(i, ++depth, false)) return;
    } else if (c == closeCh) {
      if (!step(i, --depth, true)) return;
    }
  }
}

// Index just past the bracket that closes the one at `open`; -1 when it is not closed.
int MatchingClose(const CString& text, int open, wchar_t openCh, wchar_t closeCh) {
  // For "(1),(2)" the result is 3, not 7: the depth returns to 0 at the first closing bracket and
  // the walk stops there.
  int close = -1;
  WalkBrackets(text, open, openCh, closeCh, [&](int i, int depth, bool closing) {
    if (!closing || depth != 0) return true;
    close = i + 1;
    return false;
  });
  return close;
}

// Whether the brackets of a text nest: none is closed before it opens and
// every one is closed.
bool BracketsNest(const CString& text, wchar_t openCh, wchar_t closeCh) {
  // A text without brackets nests. "]1[" stops at once with depth -1, and "[1" ends with depth 1;
  // both give false.
  int last = 0;
  WalkBrackets(text, 0, openCh, closeCh, [&](int, int depth, bool) {
    last = depth;
    return depth >= 0;
  });
  return last == 0;
}

// Removes enclosing bracket pairs: only a pair whose opening bracket is
// closed by the last character encloses the whole text, so nested brackets
// of the content stay balanced.
void StripEnclosingPairs(CString& text, wchar_t openCh, wchar_t closeCh) {
  // "[[1,2]]" loses both pairs and becomes "1,2". "[1],[2]" stays whole although it starts and
  // ends with brackets, because its first bracket closes at 3 and not at 7. Trimming after each
  // round lets the next pair be seen when blanks lay between them.
  while (text.GetLength() >= 2 && text[0] == openCh && text[text.GetLength() - 1] == closeCh &&
         MatchingClose(text, 0, openCh, closeCh) == text.GetLength()) {
    text = text.Mid(1, text.GetLength() - 2);
    text.Trim();
  }
}

// Text of one value as written in an initialiser; empty when the value
// writes nothing (undefined values, addresses).
CString ValueText(const CPlcInitValue& value, wchar_t quote);
CString ElementText(const CPlcInitElement& element, wchar_t quote);

// The element list as initialiser items with run compression: runs of three
// or more equal values are written once with their length, shorter runs value
// by value; a symbolic count is written as it stands.
CString ElementsText(const std::vector<CPlcInitElement>& elements, wchar_t quote) {
  CString out;
  std::size_t i = 0;
  // Each item ends with a comma, and the last one is cut off at the end of ElementsText. The
  // values 5, 5, 5, 7, 7 give "3(5),7,7".
  auto flush = [&out](const CString& text, unsigned long long run) {
    if (text.IsEmpty() || run == 0) return;
    if (run >= 3) {
      out.AppendFormat(L"%llu(%s),", run, text);
    } else {
      for (unsigned long long k = 0; k < run; ++k) out.AppendFormat(L"%s,", text);
    }
  };
  CString runText;
  unsigned long long run = 0;
  bool runOpen = false;
  for (; i < elements.size(); ++i) {
    const CPlcInitElement& e = elements[i];
    const CString text = ElementText(e, quote);
    const CPlcInitMultiplicity& m = e.GetMultiplicity();
    // A symbolic count has no number to add to a run, so the open run is written out first to keep
    // the order of the items.
    if (m.IsSymbolic()) {
      if (runOpen) flush(runText, run);
      runOpen = false;
      run = 0;
      if (!text.IsEmpty() && !m.GetSymbolicValue().IsEmpty())
        out.AppendFormat(L"%s(%s),", m.GetSymbolicValue(), text);
      continue;
    }
    // Neighbours are joined by their written text, and their counts add up: 2(5) followed by 5 is
    // a run of three and comes out as "3(5)".
    if (runOpen && text == runText) {
      run += m.GetNumericValue();
      continue;
    }
    if (runOpen) flush(runText, run);
    runText = text;
    run = m.GetNumericValue();
    runOpen = true;
  }
  if (runOpen) flush(runText, run);
  while (!out.IsEmpty() && out[out.GetLength() - 1] == L',') out.Truncate(out.GetLength() - 1);
  return out;
}

// A nested initial value: one structure element gives "(a := ..)", anything
// else an array "[..]".
CString SubInitText(const CPlcInit& init) {
  // A single structure with count 1 is written bare, as "(a := 1)". The same structure with count
  // 3 needs the array form, "[3((a := 1))]", since the count has to stand somewhere.
  const std::vector<CPlcInitElement>& elements = init.GetInitElements();
  if (elements.size() == 1 && !elements.front().IsScalar() && !elements.front().GetMultiplicity().IsSymbolic() &&
      elements.front().GetMultiplicity().GetNumericValue() == 1)
    return ElementText(elements.front(), L'\'');
  return L"[" + ElementsText(elements, L'\'') + L"]";
}

// A string gets quotes but no escaping, so its content must already hold its $ escapes. Symbols
// and expressions are written without quotes, which keeps a symbol distinct from a string of the
// same letters.
CString ValueText(const CPlcInitValue& value, wchar_t quote) {
  switch (value.Type()) {
    case INITK_NUM:
      return value.Value().ToString();
    case INITK_STR:
      return quote + value.String() + quote;
    case INITK_SYM:
    case INITK_ARITH:
      return value.String();
    case INITK_SUBINIT:
      return value.GetSubInit() ? SubInitText(*value.GetSubInit()) : CString();
    default:
      return CString();
  }
}

CString ElementText(const CPlcInitElement& element, wchar_t quote) {
  if (element.IsScalar()) return ValueText(element.GetAt(0), quote);
  CString out;
  for (int k = 0; k < element.GetCount(); ++k) {
    const CPlcInitValue& v = element.GetAt(k);
    const CString text = ValueText(v, L'\'');
    // Members that write nothing are left out. If no member is left, the result is empty rather
    // than "()", and ElementsText then drops the element.
    if (text.IsEmpty()) continue;
    if (!out.IsEmpty()) out += L", ";
    out.AppendFormat(L"%s := %s", v.Name().GetString(), text);
  }
  return out.IsEmpty() ? out : L"(" + out + L")";
}

}  // namespace

// ---------------------------------------------------------------------------

CString CInitFileInfo::ToString() const {
  CString text;
  text.Format(L"%s+%d", path, offset);
  return text;
}

CPlcInit::CPlcInit(CPlcVar* owner) : m_owner(owner) {}

CPlcInit::CPlcInit(const CPlcInit& other) { *this = other; }

// The owner is not assigned: the target keeps its own variable, and later conversions follow that
// variable's type and class.
CPlcInit& CPlcInit::operator=(const CPlcInit& other) {
  if (this == &other) return *this;
  // The source may live inside one of this value's elements (a sub-init):
  // copy what it holds before anything here is freed.
  std::vector<CPlcInitElement> elements = other.m_elements;
  const CSharedString initString = other.m_initString;
  const CInitFileInfo initFile = other.GetInitFileInfo();
  const bool valuesChanged = other.m_valuesChanged;
  const bool stringChanged = other.m_stringChanged;
  std::uint8_t* data = nullptr;
  const int length = other.FileData() ? other.m_pFile->dataLength : 0;
  const int elementSize = other.m_pFile ? other.m_pFile->elementSize : 0;
  if (other.FileData()) {
    data = new std::uint8_t[length > 0 ? length : 1];
    std::copy(other.FileData(), other.FileData() + length, data);
  }

  Empty();
  m_elements = std::move(elements);
  m_initString = initString;
  m_valuesChanged = valuesChanged;
  m_stringChanged = stringChanged;
  // Empty() frees the data but keeps the m_pFile block with its old path. An existing block must
  // therefore be overwritten even when the source names no file; without one, a block is made only
  // if there is something to put in it.
  if (m_pFile || data || !initFile.path.IsEmpty() || initFile.offset != 0) AccessFile().initFile = initFile;
  if (data) {
    m_pFile->data = data;
    m_pFile->dataLength = length;
    m_pFile->elementSize = elementSize;
    if (!m_pFile->element) m_pFile->element = std::make_unique<CPlcInitElement>();
  }
  ResetCursor();
  return *this;
}

CPlcInit::~CPlcInit() { FreeFileData(); }

const CPlcInit::CFileParts& CPlcInit::NoFile() {
  static const CFileParts none;
  return none;
}

// Releases the bytes and the values decoded from them, but keeps the block, its path and its
// scratch element. A reference obtained from GetFileValues must not be used to read values after
// this.
void CPlcInit::FreeFileData() {
  if (!m_pFile) return;
  delete[] m_pFile->data;
  m_pFile->data = nullptr;
  m_pFile->dataLength = 0;
  m_pFile->elementSize = 0;
  m_pFile->values.clear();
  m_pFile->values.shrink_to_fit();
}

// ---------------------------------------------------------------------------
// Text form

void CPlcInit::SetInitString(const wchar_t* text) {
  if (m_valuesChanged) {
    ProgramError(kSource, __LINE__, L"init string set while element changes are pending");
    // The newest change wins: the pending element changes are dropped.
    m_valuesChanged = false;
  }
  const CString newText(text);
  // An identical text raises no flag, which spares a new parse.
  if (newText.Compare(m_initString.Get()) == 0) return;
  m_initString.Set(newText);
  // While file data is loaded the text is stored without being marked as pending, since the data
  // and not the text supplies the values.
  m_stringChanged = FileData() == nullptr;
}

CString CPlcInit::GetInitString() const {
  // Pending element changes are written into the text here, so even this const getter may replace
  // the stored string.
  if (m_valuesChanged) UpdateValuesImpl();
  return m_initString.Get();
}

void CPlcInit::NormalizeInitString() {
  if (m_owner) NormalizeStoredString();
}

void CPlcInit::NormalizeStoredString() const {
  CString text = m_initString.Get();
  NormalizeInitString(text, m_owner, false);
  m_initString.Set(text);
}

int CPlcInit::CountConsecutiveFinalChars(const CString& text, wchar_t c) {
  int n = 0;
  for (int i = text.GetLength() - 1; i >= 0 && text[i] == c; --i) ++n;
  return n;
}

// Brings a text into one standard form by taking off the enclosing quotes or brackets and putting
// one pair back, so that repeated calls do not pile up pairs. Without a variable the type is
// unknown and the text is left alone.
void CPlcInit::NormalizeInitString(CString& text, const CPlcVar* var, bool paren) {
  if (text.IsEmpty() || !var) return;
  text.Trim();
  const int type = OwnerTypeCode(var);
  const bool isArray = OwnerIsArray(var);
  const bool isString = !isArray && type == kTypeString;
  const bool isWString = !isArray && type == kTypeWString;

  if (isString || isWString) {
    const wchar_t q = isString ? L'\'' : L'"';
    // The final quotes are counted before Trim removes them all. For 'it$'' there are two; Trim
    // leaves it$, whose single $ shows that one of the quotes was content, so it is put back
    // before the text is wrapped again.
    const int n = CountConsecutiveFinalChars(text, q);
    text.Trim(q);
    // The last quote of the content was written escaped ($ and the quote).
    if (n >= 2 && CountConsecutiveFinalChars(text, L'$') % 2 == 1) text += q;
  }
  // A list or structure text whose brackets do not nest is kept as it
  // stands (the build reports it): a pair put around it would not enclose
  // it either, and every reading and writing would add one more.
  const bool wrapArray = isArray && BracketsNest(text, L'[', L']');
  // Parentheses are touched only when the caller asks for it. NormalizeStoredString passes false,
  // so a stored structure text keeps its parentheses as they were entered.
  const bool wrapParen = !isArray && paren && !isString && !isWString && BracketsNest(text, L'(', L')');
  if (wrapArray) {
    StripEnclosingPairs(text, L'[', L']');
  } else if (wrapParen) {
    StripEnclosingPairs(text, L'(', L')');
  }

  // "[]" for an INT array would come out as brackets around nothing, so it is reduced to the empty
  // text. A scalar string goes on, because its quoted empty text is a value.
  if (text.IsEmpty() && type != kTypeString && type != kTypeWString) return;

  if (isString)
    text = L"'" + text + L"'";
  else if (isWString)
    text = L"\"" + text + L"\"";
  else if (wrapArray)
    text = L"[" + text + L"]";
  else if (wrapParen)
    text = L"(" + text + L")";

  text.TrimRight();
  text.Replace(L"\r\n", L"\n");
}

// Rebuilds the text from the elements. Without an owner the single quote is used, as the double
// quote depends on the owner's type.
void CPlcInit::CreateInitValString() const {
  m_initString.Empty();
  if (m_elements.empty()) return;
  const wchar_t quote = m_owner && OwnerTypeCode(m_owner) == kTypeWString ? L'"' : L'\'';
  m_initString.Set(ElementsText(m_elements, quote));
}

// ---------------------------------------------------------------------------
// Element form

void CPlcInit::SetInitValue(const CPlcInitValue& value, int index) {
  // index counts elements, not single values: in a list of 3(0) and 1, index 1 is the value 1.
  if (m_stringChanged) {
    ProgramError(kSource, __LINE__, L"element set while an init string change is pending");
    // Bring the elements up to date first so that the text's other values
    // are kept; a text that does not parse is dropped (the newest change wins).
    if (FileData() == nullptr) UpdateValuesImpl();
    m_stringChanged = false;
  }
  if (FileData()) return;
  if (index < 0) {
    ProgramError(kSource, __LINE__, L"negative element index");
    return;
  }
  if (m_elements.empty() && index == 0) {
    // The first value of a scalar (every literal constant): one element, made in place.
    m_elements.emplace_back(value);
  } else {
    // Writing past the end fills the gap with default elements: index 4 in a list of two gives
    // five elements, with 2 and 3 left at their default.
    if (static_cast<std::size_t>(index) >= m_elements.size()) m_elements.resize(static_cast<std::size_t>(index) + 1);
    m_elements[index].Set(value);
  }
  m_valuesChanged = true;
  ResetCursor();
}

void CPlcInit::SetScalarValue(const CPlcInitValue& value, int index) { SetInitValue(value, index); }

void CPlcInit::SetScalarValue(const CPLCNumericValue& value, int index) { SetInitValue(CPlcInitValue(value), index); }

void CPlcInit::SetScalarValue(const wchar_t* text, int index) {
  SetInitValue(CPlcInitValue(text, INITK_STR), index);
}

// Sets the number of elements as GetCount counts them. GetNumElems, which adds up the repeat
// counts, can return a larger number afterwards.
void CPlcInit::SetNumElems(int count) {
  if (FileData()) return;
  if (count < 0) {
    ProgramError(kSource, __LINE__, L"negative element count");
    return;
  }
  // The pending text is parsed before the resize. Otherwise the resize would act on outdated
  // elements and the new text's values would be lost.
  if (m_stringChanged) {
    ProgramError(kSource, __LINE__, L"element count set while an init string change is pending");
    UpdateValuesImpl();
    m_stringChanged = false;
  }
  m_elements.resize(static_cast<std::size_t>(count));
  m_valuesChanged = true;
  ResetCursor();
}

int CPlcInit::GetCount() const {
  // Only whole elements count: 10 bytes with an element size of 4 give 2. The check for size 0
  // prevents a division by zero.
  if (FileData()) return m_pFile->elementSize == 0 ? 0 : m_pFile->dataLength / m_pFile->elementSize;
  if (m_stringChanged) UpdateValuesImpl();
  return static_cast<int>(m_elements.size());
}

// Counts the values after expansion: 3(5) and 7 give 4, where GetCount gives 2. A symbolic count
// has no known number and adds 1. The sum is built in a wider type and capped at the largest int.
int CPlcInit::GetNumElems() const {
  if (FileData()) return GetCount();
  if (m_stringChanged) UpdateValuesImpl();
  long long sum = 0;
  for (const CPlcInitElement& e : m_elements) {
    const CPlcInitMultiplicity& m = e.GetMultiplicity();
    sum += m.IsSymbolic() ? 1 : m.GetNumericValue();
  }
  return sum > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(sum);
}

// Counts the elements as they stand without parsing a pending text, so a caller such as Merge has
// to update first. A 0 can mean an empty list or a symbolic count.
int CPlcInit::GetSingleInitElementsNumber() const {
  long long sum = 0;
  for (const CPlcInitElement& e : m_elements) {
    const CPlcInitMultiplicity& m = e.GetMultiplicity();
    if (m.IsSymbolic()) {
      ProgramError(kSource, __LINE__, L"symbolic repeat count where a number is required");
      return 0;
    }
    sum += m.GetNumericValue();
  }
  return sum > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(sum);
}

const CPlcInitElement& CPlcInit::operator[](int i) const {
  if (!FileData()) {
    if (m_stringChanged) UpdateValuesImpl();
    // An index outside the list gives the shared empty element, so callers may probe past the end.
    if (i < 0 || static_cast<std::size_t>(i) >= m_elements.size()) return CPlcInitElement::EmptyElement();
    return m_elements[i];
  }
  if (!m_pFile->element) {
    ProgramError(kSource, __LINE__, L"init file loaded without file element");
    return CPlcInitElement::EmptyElement();
  }
  const int size = m_pFile->elementSize;
  if (size != 1 && size != 2 && size != 4 && size != 8) {
    ProgramError(kSource, __LINE__, L"unsupported init file element size");
    return CPlcInitElement::EmptyElement();
  }
  CPlcInitValue value(FileNumber(i));
  // File values have no elements of their own, so each call refills the same scratch element. The
  // returned reference shows the new value after the next call; copy the element to keep it.
  CPlcInitElement& element = *m_pFile->element;
  element = CPlcInitElement();
  element.Set(value);
  return element;
}

CPLCNumericValue CPlcInit::FileNumber(int i) const {
  const int size = m_pFile ? m_pFile->elementSize : 0;
  std::uint64_t bits = 0;
  // An index out of range reads no memory and gives the number 0.
  if (i >= 0 && i < GetCount()) {
    const std::uint8_t* p = FileData() + static_cast<std::size_t>(i) * static_cast<std::size_t>(size);
    // The bytes are stored lowest first and are gathered from the highest down: 34 12 (hex) gives
    // 12 hex, then 1234 hex.
    for (int k = size - 1; k >= 0; --k) bits = (bits << 8) | p[k];
  }
  CPLCNumericValue number;
  // Eight bytes are taken as a signed number and smaller sizes as an unsigned one, so the single
  // byte FF gives 255.
  if (size == 8)
    number = static_cast<__int64>(bits);
  else
    number = static_cast<unsigned int>(bits);
  return number;
}

const std::vector<CPlcInitValue>& CPlcInit::GetFileValues() const {
  if (!FileData()) return NoFile().values;
  std::vector<CPlcInitValue>& values = m_pFile->values;
  // The list is decoded once and reused until FreeFileData clears it together with the data.
  if (!values.empty()) return values;
  const int size = m_pFile->elementSize;
  if (size != 1 && size != 2 && size != 4 && size != 8) {
    ProgramError(kSource, __LINE__, L"unsupported init file element size");
    return values;
  }
  const int count = GetCount();
  values.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) values.emplace_back(FileNumber(i));
  return values;
}

// Finds the element that covers single value i once repeat counts are expanded. A cursor remembers
// the last hit, so a walk with i rising by 1 does not search from the start each time. It works on
// the parsed elements only: a pending text or file data is not looked at.
const CPlcInitElement& CPlcInit::GetSingleInitElement(int i) const {
  const int count = static_cast<int>(m_elements.size());
  auto span = [this](int e) {
    const CPlcInitMultiplicity& m = m_elements[e].GetMultiplicity();
    return m.IsSymbolic() ? 1 : static_cast<int>(m.GetNumericValue());
  };
  // The cursor pays only over several elements: one element (every literal
  // constant) is found at once, without the block the cursor lives in.
  if (!m_pFile && count > 1) m_pFile = std::make_unique<CFileParts>();
  CFileParts* cursor = m_pFile.get();
  if (cursor != nullptr && i >= 0 && cursor->cursorIndex >= 0 && i == cursor->cursorIndex + 1 &&
      cursor->cursorElement < count) {
    cursor->cursorIndex = i;
    // With 3(5) and 7, index 2 is still below 0 + 3 and gives 5. Index 3 is not, so the start
    // moves to 3 and the second element, 7, is returned.
    if (i < cursor->cursorStart + span(cursor->cursorElement)) return m_elements[cursor->cursorElement];
    // The start has to grow by the span of the element being left, so this must happen before the
    // element number moves on.
    cursor->cursorStart += span(cursor->cursorElement);
    ++cursor->cursorElement;
    if (cursor->cursorElement < count) return m_elements[cursor->cursorElement];
    // Past the last element the cursor is made invalid, and the next call searches from the
    // beginning.
    cursor->cursorIndex = -1;
    cursor->cursorElement = 0;
    cursor->cursorStart = 0;
    return CPlcInitElement::EmptyElement();
  }
  if (i < 0) return CPlcInitElement::EmptyElement();
  int start = 0;
  for (int e = 0; e < count; ++e) {
    const int n = span(e);
    if (i < start + n) {
      if (cursor != nullptr) {
        cursor->cursorIndex = i;
        cursor->cursorElement = e;
        cursor->cursorStart = start;
      }
      return m_elements[e];
    }
    start += n;
  }
  if (cursor != nullptr) {
    cursor->cursorIndex = -1;
    cursor->cursorElement = 0;
    cursor->cursorStart = 0;
  }
  return CPlcInitElement::EmptyElement();
}

// ---------------------------------------------------------------------------
// State

bool CPlcInit::IsEmpty() const {
  if (m_valuesChanged && m_stringChanged) {
    ProgramError(kSource, __LINE__, L"both forms of the initial value changed");
    return false;
  }
  if (FileData()) return m_pFile->dataLength == 0 && m_pFile->elementSize == 0;
  // A pending text is judged as it stands, without parsing it.
  if (m_stringChanged) return m_initString.IsEmpty();
  return m_elements.empty();
}

void CPlcInit::Empty() {
  m_valuesChanged = false;
  m_stringChanged = false;
  m_initString.Empty();
  m_elements.clear();
  FreeFileData();
  ResetCursor();
}

bool CPlcInit::IsZero() const {
  // A value that was never given counts as zero too.
  if (IsEmpty()) return true;
  if (FileData()) {
    for (int k = 0; k < m_pFile->dataLength; ++k)
      if (FileData()[k] != 0) return false;
    return true;
  }
  if (m_stringChanged) UpdateValuesImpl();
  for (const CPlcInitElement& e : m_elements)
    if (!e.IsZero()) return false;
  return true;
}

// Covers symbolic repeat counts and symbolic values of the elements as they stand. A pending text
// is not parsed, and nested initial values are not entered.
bool CPlcInit::HasSymbolicInit() const {
  for (const CPlcInitElement& e : m_elements) {
    if (e.GetMultiplicity().IsSymbolic()) return true;
    for (int k = 0; k < e.GetCount(); ++k)
      if (e.GetAt(k).Type() == INITK_SYM) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Init file

bool CPlcInit::LoadInitFile(CInitFileInfo& info, int bits) {
  // The old value is dropped before anything is checked, so a failed load leaves no values behind,
  // though the path and offset stay recorded.
  Empty();
  CFileParts& parts = AccessFile();
  parts.initFile = info;
  FreeFileData();
  const CInitFileInfo& initFile = parts.initFile;
  if (initFile.path.IsEmpty()) return false;
  if (initFile.offset < 0) return false;

  const std::string path = WideToUtf8(initFile.path.GetString(), static_cast<std::size_t>(initFile.path.GetLength()));
  // Only a regular file holds initial values: a directory has no data, and
  // opening a pipe or a device named by the module text could block forever.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  // An offset equal to the file size is accepted and gives zero bytes of data; one beyond it
  // fails.
  if (size < 0 || size < initFile.offset) return false;
  const std::streamoff length = size - initFile.offset;
  if (length > std::numeric_limits<int>::max()) return false;
  file.seekg(initFile.offset, std::ios::beg);
  const int n = static_cast<int>(length);
  std::uint8_t* data = new std::uint8_t[n > 0 ? n : 1];
  if (n > 0 && !file.read(reinterpret_cast<char*>(data), n)) {
    delete[] data;
    return false;
  }
  // The buffer is handed over only after a complete read, so a failed read never leaves partly
  // filled data in the value.
  parts.data = data;
  parts.dataLength = n;
  // 16 bits give 2 bytes, and anything below 8 bits takes a full byte. Other sizes are accepted
  // here, but 24 bits give 3, which operator[] and GetFileValues refuse when the values are read.
  parts.elementSize = bits < 8 ? 1 : bits / 8;
  if (!parts.element) parts.element = std::make_unique<CPlcInitElement>();
  m_valuesChanged = false;
  return true;
}

// ---------------------------------------------------------------------------
// Texts and comparisons

bool CPlcInit::ToString(CString& out, int maxLen) const {
  if (HasInitFile()) {
    out.Format(L"%s+%d", m_pFile->initFile.path, m_pFile->initFile.offset);
  } else {
    if (m_valuesChanged) UpdateValuesImpl();
    out = m_initString.Get();
  }
  // A limit of 0 or less means no limit: the whole text is returned, with false.
  if (maxLen <= 0) return false;
  out = out.Left(maxLen);
  if (out.GetLength() == maxLen) {
    out += L"...";
    return true;
  }
  return false;
}

bool CPlcInit::CompareElements(const CPlcInit& other) const {
  if (m_elements.size() != other.m_elements.size()) return false;
  for (std::size_t i = 0; i < m_elements.size(); ++i)
    if (!m_elements[i].CompareValues(other.m_elements[i])) return false;
  return true;
}

int CPlcInit::Compare(const CPlcInit& other, enuCompareType, std::list<CCompareDiffField>& fields,
                      std::list<CCompareDiffItem>&, int nameId) const {
  // The stored texts are compared as they are, so pending element changes on either side have to
  // be written out first, for instance by GetInitString.
  if (m_initString.Get().Compare(other.m_initString.Get()) == 0) return 0;
  fields.emplace_back(CCompareValue(m_initString.Get()), CCompareValue(other.m_initString.Get()),
                      LoadTranslatedString(nameId != 0 ? static_cast<UINT>(nameId) : 1062u));
  return 1;
}

// ---------------------------------------------------------------------------
// Merge and compression

void CPlcInit::Merge(const CPlcInit& other) {
  if (FileData()) return;
  // Both lists must be current before they are counted, because GetSingleInitElementsNumber does
  // not parse a pending text.
  if (m_stringChanged) UpdateValuesImpl();
  if (other.m_stringChanged) other.UpdateValuesImpl();
  const int a = GetSingleInitElementsNumber();
  const int b = other.GetSingleInitElementsNumber();
  const std::vector<CPlcInitElement>& theirs = other.m_elements;

  std::vector<CPlcInitElement> merged;
  // Cutting the lists into segments would break up runs, so a segment equal to the one before it
  // is added to that one's count.
  auto append = [&merged](CPlcInitElement element, unsigned count) {
    if (count == 0) return;
    if (!merged.empty() && merged.back().CompareValues(element) &&
        !merged.back().GetMultiplicity().IsSymbolic()) {
      merged.back().SetMultiplicity(CPlcInitMultiplicity(merged.back().GetMultiplicity().GetNumericValue() + count));
      return;
    }
    element.SetMultiplicity(CPlcInitMultiplicity(count));
    merged.push_back(std::move(element));
  };

  // Walk both lists in segments of single indexes where neither side changes
  // element; every single index of a segment gives the same merged element.
  // Without symbolic counts (a and b are 0 otherwise) every count is 1 or more.
  auto count = [](const CPlcInitElement& e) { return static_cast<int>(e.GetMultiplicity().GetNumericValue()); };
  std::size_t nextI = 0, nextJ = 0;  // next element of this, of other
  std::size_t curI = 0, curJ = 0;    // current element of this, of other
  int leftI = 0, leftJ = 0;          // single indexes left in the current elements
  // Take 3(p), q here and 2(x) in other, so a is 4 and b is 2. The first segment has length min(3,
  // 2) = 2 and merges p with x; the rest of p follows with length 1, then q with length 1. Past
  // the end of the shorter list the longer one's elements are copied unchanged.
  const int total = a > b ? a : b;
  for (int pos = 0; pos < total;) {
    if (pos < a && leftI == 0) {
      if (nextI >= m_elements.size()) break;
      curI = nextI++;
      leftI = count(m_elements[curI]);
    }
    if (pos < b && leftJ == 0) {
      if (nextJ >= theirs.size()) break;
      curJ = nextJ++;
      leftJ = count(theirs[curJ]);
    }
    int step;
    if (pos < a && pos < b) {
      step = leftI < leftJ ? leftI : leftJ;
      CPlcInitElement e(m_elements[curI]);
      e.Merge(theirs[curJ]);
      append(std::move(e), static_cast<unsigned>(step));
      leftI -= step;
      leftJ -= step;
    } else if (pos < a) {
      step = leftI;
      append(m_elements[curI], static_cast<unsigned>(step));
      leftI = 0;
    } else {
      step = leftJ;
      append(theirs[curJ], static_cast<unsigned>(step));
      leftJ = 0;
    }
    // An element with count 0 would not move pos forward, and the loop would never end.
    if (step <= 0) break;
    pos += step;
  }
  m_elements = std::move(merged);
  ResetCursor();
  // The elements are now the newer form. The text is out of date and is written anew when it is
  // next asked for.
  m_valuesChanged = true;
  m_stringChanged = false;
}

// Joins equal neighbours by adding their counts: 2(5), 3(5), 7 becomes 5(5), 7. Equal elements
// that are not adjacent stay apart, since their positions matter.
void CPlcInit::CompressInitElements() {
  if (FileData()) return;
  if (m_stringChanged) UpdateValuesImpl();
  if (m_elements.size() < 2) return;
  std::vector<CPlcInitElement> kept;
  kept.reserve(m_elements.size());
  for (CPlcInitElement& e : m_elements) {
    if (!kept.empty()) {
      CPlcInitElement& last = kept.back();
      const CPlcInitMultiplicity& lm = last.GetMultiplicity();
      const CPlcInitMultiplicity& em = e.GetMultiplicity();
      // A symbolic count cannot be added to; such elements stay apart.
      if (!lm.IsSymbolic() && !em.IsSymbolic() && last.CompareValues(e)) {
        last.SetMultiplicity(CPlcInitMultiplicity(lm.GetNumericValue() + em.GetNumericValue()));
        continue;
      }
    }
    kept.push_back(std::move(e));
  }
  m_elements = std::move(kept);
  ResetCursor();
  m_valuesChanged = true;
  m_stringChanged = false;
}

// ---------------------------------------------------------------------------
// Keeping the two forms in step

int CPlcInit::UpdateValues() { return UpdateValuesImpl(); }

// Brings the older form up to date with the newer one. It is const because getters call it. The
// result is 0 when nothing is left to do or the text was accepted, else the parser's result.
int CPlcInit::UpdateValuesImpl() const {
  if (m_valuesChanged && m_stringChanged) {
    ProgramError(kSource, __LINE__, L"both forms of the initial value changed");
    return 0;
  }
  if (m_owner && OwnerIsExternal(m_owner)) {
    // An external declaration refers to a variable defined elsewhere: it has no initial value of its own.
    m_elements.clear();
    m_initString.Empty();
    m_valuesChanged = false;
    m_stringChanged = false;
    ResetCursor();
    return 0;
  }
  if ((!m_valuesChanged && !m_stringChanged) || FileData()) return 0;
  if (m_valuesChanged) {
    // A value that names an init file gets no text from its elements; ToString shows the path and
    // offset instead.
    if (!HasInitFile()) CreateInitValString();
    m_valuesChanged = false;
    m_stringChanged = false;
    return 0;
  }
  // The string changed.
  if (m_owner) NormalizeStoredString();
  ResetCursor();
  // This test has to follow normalisation, which turns a text of blanks for an INT into an empty
  // one. An empty text is a valid state without elements and is not given to the parser.
  if (m_initString.IsEmpty()) {
    m_elements.clear();
    m_valuesChanged = false;
    m_stringChanged = false;
    return 0;
  }
  m_elements.clear();
  int result;
  {
    // Parsing goes into a separate value without an owner, so the parser's setters do not touch
    // this value's flags. The elements found are taken over even when the parser reports an error.
    CPlcInit parsed;
    CString errorText;
    result = plc::CPPlcInitValues::ParseInitString(m_initString.Get().GetString(), &errorText, &parsed);
    m_elements = parsed.m_elements;
  }
  if (result == 0 || result == kParseTolerated) {
    m_valuesChanged = false;
    m_stringChanged = false;
    return 0;
  }
  // The string flag stays set after a failure. The text is kept, and the next access that needs
  // the elements parses it again and gets the same chance to report.
  return result;
}

// ---------------------------------------------------------------------------
// Dump

void CPlcInit::Dump(CString& out, int indent) const {
  // Numbers the expanded values: 3(5) and 7 are listed as [0] to [3]. An element with a symbolic
  // count is skipped and uses up no number.
  int single = 0;
  for (const CPlcInitElement& e : m_elements) {
    const CPlcInitMultiplicity& m = e.GetMultiplicity();
    if (m.IsSymbolic()) continue;
    CString text;
    e.Dump(text, indent + 8);
    for (unsigned k = 0; k < m.GetNumericValue(); ++k) {
      CString label;
      label.Format(L"%*s[%d]", indent, L"", single++);
      out.AppendFormat(L"%-*s", indent + 8, label);
      out += text;
    }
  }
}
