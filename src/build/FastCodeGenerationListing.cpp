/*
 * Ties the source lines of program units to their instruction records and the machine code under
 * them, and keeps that listing as gzip-compressed tagged text. During generation a unit is begun,
 * then a source line pushed, then instructions added; the setters without a number or target act
 * on the last record of the current line and do nothing if there is none. Reading a file replays
 * the same setters tag by tag, so the order of lines in the file carries the structure. Units own
 * their records, and records own their machine instructions, while the sharp map, the line lists
 * and the address map shared by the units hold plain pointers to them. For a debugger-style
 * lookup, Seek selects a record first, and GetAsmBlock then returns its machine code moved to the
 * runtime address.
 */
#include "build/FastCodeGenerationListing.h"

#include <zlib.h>

#include <cstring>

#include "build/PlcCode.h"
#include "core/PlcIdent.h"
#include "parse/PPlcPragma.h"
#include "platform/ProgramError.h"
#include "platform/SourceRef.h"

namespace {

const char kSource[] = "FastCodeGenerationListing";

// Keeps a text on one line: line feeds and carriage returns become "$n" and "$r".
CString OneLine(const CString& text) {
  // A text without line breaks is returned as it is; "a\nb" comes out as "a$nb". Reading the file
  // does not turn "$n" back into a line feed, so the change is one-way.
  if (text.FindOneOf(L"\n\r") < 0) return text;
  CString out;
  for (int i = 0; i < text.GetLength(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\n')
      out += L"$n";
    else if (c == L'\r')
      out += L"$r";
    else
      out += c;
  }
  return out;
}

const wchar_t kHexDigits[] = L"0123456789ABCDEF";

// The high half of the byte comes first and a leading zero is kept: 0x0C gives "0C", so each byte
// takes exactly two characters.
void AppendHexByte(CString& text, BYTE value) {
  text += kHexDigits[value >> 4];
  text += kHexDigits[value & 0x0F];
}

}  // namespace

// ---------------------------------------------------------------------------
// CAsmInstructionData

CAsmInstructionData::CAsmInstructionData(CPlcAddrBase address, std::vector<BYTE> binaryCode,
                                         const CString& asmInstruction, const CString& comment)
    : m_address(address), m_asmInstruction(asmInstruction), m_comment(comment), m_binaryCode(std::move(binaryCode)) {}

// Builds the byte text on first use and keeps it: bytes 0x0A and 0xFF give "0A FF". A byte text
// that is already filled is returned without a look at the bytes, so code that replaces the bytes
// must clear it first, as PatchInstruction does.
const CString& CAsmInstructionData::ComputeBinaryCodeString() const {
  if (m_byteString.IsEmpty()) {
    CString text;
    for (std::size_t i = 0; i < m_binaryCode.size(); ++i) {
      if (i != 0) text += L' ';
      AppendHexByte(text, m_binaryCode[i]);
    }
    m_byteString = text;
  }
  return m_byteString;
}

// ---------------------------------------------------------------------------
// CILInstructionData

CAsmInstructionData* CILInstructionData::AppendAsmInstruction(CPlcAddrBase address) {
  // Each entry is allocated on its own, so the returned pointer stays valid while the list grows.
  // The address map of the listing depends on this, as it stores such pointers.
  auto data = std::make_unique<CAsmInstructionData>();
  data->SetAddress(address);
  m_asmInstructions.push_back(std::move(data));
  return m_asmInstructions.back().get();
}

// ---------------------------------------------------------------------------
// CPouInstructionData

CPouInstructionData::CPouInstructionData(const CString& name, CAsmInstructionAddressMap* addressMap)
    : m_name(name), m_addressMap(addressMap) {}

CPouInstructionData::~CPouInstructionData() = default;

// Selects the source line that the following records belong to. A negative line closes the current
// one, after which AddInstruction and AppendRecord add nothing until another line is pushed.
// Pushing a line that already has records continues its list, and its last record becomes the
// current one again.
void CPouInstructionData::PushILInstructionDataListForSourceLine(int line) {
  if (line < 0) {
    m_currentSourceLine = -1;
    m_currentLine = nullptr;
    return;
  }
  // A line gets its entry with its first record, so that far lines cost
  // nothing while they hold none.
  m_currentSourceLine = line;
  const auto it = m_sourceLines.find(line);
  m_currentLine = it != m_sourceLines.end() ? &it->second : nullptr;
}

// Creates the record in m_records, which owns it, and enters the plain pointer in the list of the
// current line. Returns null when no line is open.
CILInstructionData* CPouInstructionData::AppendRecord() {
  if (m_currentSourceLine < 0) return nullptr;
  // The entry of the line is made here, on its first record. m_currentLine points into
  // m_sourceLines, so that container must not move its elements when others are added.
  if (m_currentLine == nullptr) m_currentLine = &m_sourceLines[m_currentSourceLine];
  m_records.push_back(std::make_unique<CILInstructionData>());
  CILInstructionData* record = m_records.back().get();
  m_currentLine->push_back(record);
  return record;
}

// Takes over what the listing needs from the instruction, so nothing here keeps the pointer to it.
// The number comes from the preferred line of its source reference, and the two secondary values
// become the next lines.
void CPouInstructionData::AddInstruction(const CPlcInstr* instr) {
  if (instr == nullptr || m_currentSourceLine < 0) return;
  // The result needs no null test: the check above has already made sure that a source line is
  // open, which is the one condition AppendRecord has.
  CILInstructionData* record = AppendRecord();
  const CSourceRef& ref = instr->GetSourceRef();
  record->SetInstruction(OneLine(instr->ToString()));
  const unsigned sharp = static_cast<unsigned>(ref.GetPreferredLine());
  record->SetSharp(sharp);
  record->SetNextLines(ref.m_nSecondary1, ref.m_nSecondary2);
  // A graphic reference is stored just for a code reference; otherwise the record keeps its
  // initial one, and an empty one is left out of the file.
  if (ref.IsCodeRef()) record->SetGraphicSrcRef(ref.GetCodeRef());
  // The instruction recorded last answers for its number.
  m_sharpMap[sharp] = record;
  if (sharp > m_maxSharp) m_maxSharp = sharp;
}

void CPouInstructionData::AddEmptyInstrRecord() { AppendRecord(); }

// The current record is not stored but taken as the last one of the current line. It is null when
// no line is open and also after a new line was pushed that has no record yet.
CILInstructionData* CPouInstructionData::GetCurrentILInstructionData() const {
  if (m_currentLine == nullptr || m_currentLine->empty()) return nullptr;
  return m_currentLine->back();
}

// Numbers the current record and enters it in the map that Seek uses. The reader calls this right
// after AddEmptyInstrRecord; without the new record it would renumber the one before.
void CPouInstructionData::SetSharp(unsigned sharp) {
  CILInstructionData* record = GetCurrentILInstructionData();
  if (record == nullptr) return;
  record->SetSharp(sharp);
  // The record read first answers for its number.
  m_sharpMap.try_emplace(sharp, record);
  if (sharp > m_maxSharp) m_maxSharp = sharp;
}

void CPouInstructionData::SetInstruction(const CString& text) {
  if (CILInstructionData* record = GetCurrentILInstructionData()) record->SetInstruction(text);
}

void CPouInstructionData::SetNextLines(int next1, int next2) {
  if (CILInstructionData* record = GetCurrentILInstructionData()) record->SetNextLines(next1, next2);
}

void CPouInstructionData::SetGraphicSrcRef(const CString& text) {
  if (CILInstructionData* record = GetCurrentILInstructionData()) record->SetGraphicSrcRef(text);
}

void CPouInstructionData::SetCanBreak(bool can) {
  if (CILInstructionData* record = GetCurrentILInstructionData()) record->SetCanBreak(can);
}

// Finds the record by its number instead of its position, so it can mark one in any line of the
// unit, whichever line is current. An unknown number changes nothing.
void CPouInstructionData::SetCanBreak(bool can, unsigned sharp) {
  CILInstructionData* record = nullptr;
  if (Seek(sharp, record)) record->SetCanBreak(can);
}

// On failure the output pointer is left untouched, so the caller has to test the result before
// using it.
bool CPouInstructionData::Seek(unsigned sharp, CILInstructionData*& record) const {
  const auto it = m_sharpMap.find(sharp);
  if (it == m_sharpMap.end()) return false;
  record = it->second;
  return true;
}

CAsmInstructionData* CPouInstructionData::GetCurrentAsmInstructionData() const {
  const CILInstructionData* record = GetCurrentILInstructionData();
  return record != nullptr ? record->GetLastAsmInstruction() : nullptr;
}

// The new entry starts with an invalid address and is not in the address map yet; SetAddress,
// called next by the reader, gives it both.
void CPouInstructionData::AddEmptyAsmInstructionData() {
  if (CILInstructionData* record = GetCurrentILInstructionData())
    record->AppendAsmInstruction(CPlcAddrBase::GetInvalidAddress());
}

// Returns the entry of the current record for this address, or appends one and enters it in the
// address map. The current entry stays the last one in the list even if an earlier one is found,
// so a caller who wants to set the text or comment of the result passes it as the target.
CAsmInstructionData* CPouInstructionData::SelectAsmInstructionData(CPlcAddrBase address) {
  CILInstructionData* record = GetCurrentILInstructionData();
  if (record == nullptr) return nullptr;
  // A code generator mostly hands out rising addresses: only an address at
  // or below the last one can already be there.
  const CAsmInstructionData* last = record->GetLastAsmInstruction();
  // With a last address of 0x108, a request for 0x10C is appended without a search, while 0x104 is
  // first looked for in the list and appended if it is not there.
  if (last != nullptr && last->GetAddress().A64() >= address.A64()) {
    for (const auto& data : record->GetAsmInstructions())
      if (data->GetAddress() == address) return data.get();
  }
  CAsmInstructionData* data = record->AppendAsmInstruction(address);
  // Here a later entry takes over an address already in the map, while SetAddress below leaves the
  // earlier one in place.
  if (m_addressMap != nullptr) (*m_addressMap)[address.A64()] = data;
  return data;
}

void CPouInstructionData::SetAddress(CPlcAddrBase address) {
  CAsmInstructionData* data = GetCurrentAsmInstructionData();
  if (data == nullptr) return;
  data->SetAddress(address);
  if (m_addressMap != nullptr) m_addressMap->try_emplace(address.A64(), data);
}

void CPouInstructionData::AddByte(BYTE value) {
  if (CAsmInstructionData* data = GetCurrentAsmInstructionData()) data->AddByte(value);
}

void CPouInstructionData::AddByteString(const CString& text) {
  if (CAsmInstructionData* data = GetCurrentAsmInstructionData()) data->AddByteString(text);
}

// A null target means the last machine instruction of the current record. If there is none either,
// the text is dropped.
void CPouInstructionData::SetAsmInstruction(const CString& text, CAsmInstructionData* target) {
  if (target == nullptr) target = GetCurrentAsmInstructionData();
  if (target != nullptr) target->SetAsmInstruction(text);
}

void CPouInstructionData::SetComment(const CString& text, CAsmInstructionData* target) {
  if (target == nullptr) target = GetCurrentAsmInstructionData();
  if (target != nullptr) target->SetComment(text);
}

// Returns null for a line without records, so callers may use front() and back() of the result
// without a further test.
const CPouInstructionData::RecordList* CPouInstructionData::FindLine(unsigned line) const {
  // Callers convert a signed line to unsigned, so a negative line such as -2 arrives as 0xFFFFFFFE
  // and is refused here, before the cast back to a signed key.
  if (line > 0x7FFFFFFFu) return nullptr;
  const auto it = m_sourceLines.find(static_cast<std::int32_t>(line));
  if (it == m_sourceLines.end() || it->second.empty()) return nullptr;
  return &it->second;
}

// Without a graphic reference the first record of the line gives the number. With one, the records
// are tried in order and the first whose reference compares equal as a CPlcIdent gives it. The
// result is -1 if the line has no records or none matches.
int CPouInstructionData::GetFirstSharpNumberFromSourceLine(unsigned line, const wchar_t* graphicRef) const {
  const RecordList* records = FindLine(line);
  if (records == nullptr) return -1;
  if (graphicRef == nullptr) return static_cast<int>(records->front()->GetSharp());
  const CPlcIdent wanted(graphicRef);
  for (const CILInstructionData* record : *records)
    if (CPlcIdent(record->GetGraphicSrcRef()) == wanted) return static_cast<int>(record->GetSharp());
  return -1;
}

// The last record of the line decides here, unlike in the sharp number lookup, which starts from
// the first. A line without records gives two default values.
std::pair<plc::NextSTLine, plc::NextSTLine> CPouInstructionData::GetNextLinesFromSourceLine(unsigned line) const {
  const RecordList* records = FindLine(line);
  if (records == nullptr) return {plc::NextSTLine(), plc::NextSTLine()};
  const CILInstructionData* last = records->back();
  return {last->GetNextLine1(), last->GetNextLine2()};
}

// ---------------------------------------------------------------------------
// CAsmInstructionDataList

CPlcAddrBase CAsmInstructionDataList::GetStartAddress() const {
  // An empty block has no start address: this is reported as a program error, and the invalid
  // address is returned. GetFirstLine and GetFirstComment take an empty block as normal and return
  // an empty text.
  if (m_items.empty()) {
    ProgramError(kSource, __LINE__, L"start address of an empty machine instruction block");
    return CPlcAddrBase::GetInvalidAddress();
  }
  return m_items.front().GetAddress();
}

// Joins the texts with a line feed between them and none at the end, so three instructions give
// two separators. GetComments works the same way, and an empty comment still gets its separator,
// so the two texts stay in step as long as the entries hold no line feeds themselves.
CString CAsmInstructionDataList::GetLines() const {
  CString text;
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    if (i != 0) text += L'\n';
    text += m_items[i].GetAsmInstruction();
  }
  return text;
}

CString CAsmInstructionDataList::GetComments() const {
  CString text;
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    if (i != 0) text += L'\n';
    text += m_items[i].GetComment();
  }
  return text;
}

CString CAsmInstructionDataList::GetFirstLine() const {
  return m_items.empty() ? CString() : m_items.front().GetAsmInstruction();
}

CString CAsmInstructionDataList::GetFirstComment() const {
  return m_items.empty() ? CString() : m_items.front().GetComment();
}

// Counts the stored code bytes, not the characters of the byte text: entries of 4 and 2 bytes give
// 6.
std::size_t CAsmInstructionDataList::GetCodeSize() const {
  std::size_t size = 0;
  for (const CAsmInstructionData& item : m_items) size += item.GetBinaryCode().size();
  return size;
}

// ---------------------------------------------------------------------------
// CFastCodeGenerationListing

CFastCodeGenerationListing::CFastCodeGenerationListing() { Reset(); }

CFastCodeGenerationListing::~CFastCodeGenerationListing() { Reset(); }

// Returns the listing to its empty state, in which Initialize will read a file again. Pointers to
// units, records and machine instructions handed out before are invalid afterwards.
void CFastCodeGenerationListing::Reset() {
  // The plain pointers and the two maps are emptied before m_pous, which owns what they point to,
  // so none of them is left dangling.
  m_currentPou = nullptr;
  m_currentIL = nullptr;
  m_pouMap.clear();
  m_addressMap.clear();
  m_pous.clear();
  m_codeId = 0xFFFFFFFFu;
  m_debugMemId = 0xFFFFFFFFu;
  m_fullMemId = 0xFFFFFFFFu;
  m_relocationAddress = CPlcAddrBase::GetInvalidAddress();
  m_initialized = false;
}

void CFastCodeGenerationListing::AddID(std::uint32_t codeId, std::uint32_t debugMemId, std::uint32_t fullMemId) {
  m_codeId = codeId;
  m_debugMemId = debugMemId;
  m_fullMemId = fullMemId;
}

// The shorter form leaves the relocation address as it is; this one also sets the address the code
// was generated for, which Relocate needs to move anything.
void CFastCodeGenerationListing::AddID(std::uint32_t codeId, std::uint32_t debugMemId, std::uint32_t fullMemId,
                                       CPlcAddrBase relocationAddress) {
  AddID(codeId, debugMemId, fullMemId);
  m_relocationAddress = relocationAddress;
}

// Creates a unit even if the name is known. The name map then leads to the new one, while the
// older stays alive in m_pous, so pointers into it from the address map remain valid.
CPouInstructionData* CFastCodeGenerationListing::MkPouInstructionData(const CString& name) {
  m_pous.push_back(std::make_unique<CPouInstructionData>(name, &m_addressMap));
  CPouInstructionData* pou = m_pous.back().get();
  m_pouMap[name] = pou;
  return pou;
}

// Unlike the reader, generation continues a unit it already knows, so its code may be added in
// several stretches. The writing calls of the listing have no effect until a unit has been begun.
void CFastCodeGenerationListing::BeginPouInstructionData(const CString& name) {
  const auto it = m_pouMap.find(name);
  m_currentPou = it != m_pouMap.end() ? it->second : MkPouInstructionData(name);
}

void CFastCodeGenerationListing::PushSourceLine(int line) {
  if (m_currentPou != nullptr) m_currentPou->PushILInstructionDataListForSourceLine(line);
}

void CFastCodeGenerationListing::AddInstruction(const CPlcInstr* instr) {
  if (m_currentPou != nullptr) m_currentPou->AddInstruction(instr);
}

void CFastCodeGenerationListing::SetCanBreak(bool can) {
  if (m_currentPou != nullptr) m_currentPou->SetCanBreak(can);
}

void CFastCodeGenerationListing::SetCanBreak(bool can, unsigned sharp) {
  if (m_currentPou != nullptr) m_currentPou->SetCanBreak(can, sharp);
}

// Replaces one four-byte instruction that was recorded earlier, found by its generated address in
// whatever unit holds it. An address not in the map is ignored.
void CFastCodeGenerationListing::PatchInstruction(CPlcAddrBase address, unsigned oldWord, unsigned newWord,
                                                  const CString& oldText, const CString& newText) {
  const auto it = m_addressMap.find(address.A64());
  if (it == m_addressMap.end()) return;
  CAsmInstructionData* data = it->second;
  // The words are split with the highest byte first, so 0x12345678 is compared with the bytes 12
  // 34 56 78. The stored code must be exactly these four bytes; anything else is reported as a
  // program error.
  const std::vector<BYTE> oldBytes{static_cast<BYTE>(oldWord >> 24), static_cast<BYTE>(oldWord >> 16),
                                   static_cast<BYTE>(oldWord >> 8), static_cast<BYTE>(oldWord)};
  if (data->GetBinaryCode() != oldBytes)
    ProgramError(kSource, __LINE__, L"patched instruction does not hold the expected code");
  data->ReplaceBinaryCode({static_cast<BYTE>(newWord >> 24), static_cast<BYTE>(newWord >> 16),
                           static_cast<BYTE>(newWord >> 8), static_cast<BYTE>(newWord)});
  // The byte text is made again from the new bytes, so that the file carries them.
  data->ClearByteString();
  CString text = data->GetAsmInstruction();
  // Just the given part of the text is exchanged, for example an operand, and the rest of the
  // instruction text stays.
  text.Replace(oldText, newText);
  data->SetAsmInstruction(text);
}

// Compares the code and debug memory numbers; the third number, m_fullMemId, plays no part in the
// result.
bool CFastCodeGenerationListing::TestApplicationInfo(std::uint32_t codeId, std::uint32_t debugMemId) const {
  return codeId == m_codeId && debugMemId == m_debugMemId;
}

bool CFastCodeGenerationListing::Initialize(const CString& path) {
  // A listing that was read or written successfully is not read again, whatever the path. After a
  // failed read the flag stays false, so the next call tries once more.
  if (m_initialized) return true;
  m_initialized = CFastCodeGenerationListingUtils::Deserialize(*this, path);
  return m_initialized;
}

const CPouInstructionData* CFastCodeGenerationListing::FindPouInstructionData(const CString& name) const {
  const auto it = m_pouMap.find(name);
  return it != m_pouMap.end() ? it->second : nullptr;
}

// Walks m_pous rather than the name map, which gives the units in the order they were created. The
// file and PrettyPrint both take their order from here.
std::vector<const CPouInstructionData*> CFastCodeGenerationListing::GetPouInstructionDataInOrder() const {
  std::vector<const CPouInstructionData*> pous;
  pous.reserve(m_pouMap.size());
  // A unit read again under a name already known replaced the earlier record
  // in the name map; only the record the map holds is walked.
  for (const auto& pou : m_pous)
    if (FindPouInstructionData(pou->GetName()) == pou.get()) pous.push_back(pou.get());
  return pous;
}

// Turns a textual source reference into a sharp number. The result -2 means that the unit is
// unknown, and -1 that the reference cannot be read or has no matching record.
int CFastCodeGenerationListing::GetSharpNumber(const CString& unit, const CString& reference) const {
  const CPouInstructionData* pou = FindPouInstructionData(unit);
  if (pou == nullptr) return -2;
  const int line = CPPlcPragma::GetLineFromPragmaLineRef(reference);
  if (line != -1) return pou->GetFirstSharpNumberFromSourceLine(static_cast<unsigned>(line), nullptr);
  // Not a line reference, so it is tried as a graphic one. The network number then serves as the
  // source line; without an object the first record of the network counts, and with one the whole
  // reference must match that of a record.
  const int network = CPPlcPragma::GetNetworkFromPragmaGraphDesc(reference);
  if (network == -1) return -1;
  if (CPPlcPragma::GetObjectFromPragmaGraphDesc(reference).IsEmpty())
    return pou->GetFirstSharpNumberFromSourceLine(static_cast<unsigned>(network), nullptr);
  return pou->GetFirstSharpNumberFromSourceLine(static_cast<unsigned>(network), reference);
}

std::pair<plc::NextSTLine, plc::NextSTLine> CFastCodeGenerationListing::GetNextLines(const CString& unit,
                                                                                   const CString& reference) const {
  const CPouInstructionData* pou = FindPouInstructionData(unit);
  const int line = CPPlcPragma::GetLineFromPragmaLineRef(reference);
  if (pou == nullptr || line == -1) return {plc::NextSTLine(), plc::NextSTLine()};
  return pou->GetNextLinesFromSourceLine(static_cast<unsigned>(line));
}

unsigned CFastCodeGenerationListing::GetNumberOfILInstructions(const CString& unit) const {
  const CPouInstructionData* pou = FindPouInstructionData(unit);
  return pou != nullptr ? pou->GetNumberOfILInstructions() : 0;
}

unsigned CFastCodeGenerationListing::GetMaxSharp(const CString& unit) const {
  const CPouInstructionData* pou = FindPouInstructionData(unit);
  return pou != nullptr ? pou->GetMaxSharp() : 0;
}

// Selects the record that GetAsmBlock and GetAsmBlockStartAddress work on, so it has to come
// before them. If the unit or number is not found, the earlier selection stays in force.
bool CFastCodeGenerationListing::Seek(const CString& unit, int sharp) {
  const CPouInstructionData* pou = FindPouInstructionData(unit);
  CILInstructionData* record = nullptr;
  if (pou == nullptr || !pou->Seek(static_cast<unsigned>(sharp), record)) return false;
  m_currentIL = record;
  return true;
}

// Without runtime addresses the zero address is returned, which Relocate takes as a sign to leave
// addresses as generated.
CPlcAddrBase CFastCodeGenerationListing::RuntimeBase(const CRuntimeAddresses* runtime) const {
  return runtime != nullptr ? runtime->GetRuntimeCodeAddress() : CPlcAddrBase::GetZeroAddress();
}

// Example: for code generated at 0x1000 and loaded at 0x8000, the address 0x1040 has the offset
// 0x40 and becomes 0x8040. If either base is missing, the address is returned unchanged.
CPlcAddrBase CFastCodeGenerationListing::Relocate(CPlcAddrBase address, CPlcAddrBase runtimeBase) const {
  if (m_relocationAddress.IsInvalidAddress() || runtimeBase.IsZeroAddress()) return address;
  // The code moves as one piece: the offset within it is the 32-bit
  // difference from the address it was generated for.
  return runtimeBase + (address - m_relocationAddress);
}

CAsmInstructionDataList CFastCodeGenerationListing::GetAsmBlock(const CRuntimeAddresses* runtime, bool force) const {
  CAsmInstructionDataList block;
  if (m_currentIL == nullptr) return block;
  // GetCanBreak returns 0 for a record that may hold a breakpoint. Others give an empty block
  // unless the caller forces it.
  if (!force && m_currentIL->GetCanBreak() != 0) return block;
  block.SetRealDebugSupport(true);
  const CPlcAddrBase base = RuntimeBase(runtime);
  for (const auto& data : m_currentIL->GetAsmInstructions()) {
    // The address is changed in a copy, so the listing keeps the generated addresses and can be
    // asked again with another runtime base.
    CAsmInstructionData copy(*data);
    copy.SetAddress(Relocate(data->GetAddress(), base));
    block.AddAsmInstructionData(copy);
  }
  return block;
}

// Needs no breakable record, unlike GetAsmBlock, and answers with the invalid address when there
// is no selection or no code, without reporting an error.
CPlcAddrBase CFastCodeGenerationListing::GetAsmBlockStartAddress(const CRuntimeAddresses* runtime) const {
  if (m_currentIL == nullptr || m_currentIL->GetAsmInstructions().empty()) return CPlcAddrBase::GetInvalidAddress();
  return Relocate(m_currentIL->GetAsmInstructions().front()->GetAddress(), RuntimeBase(runtime));
}

// Writes one line per machine instruction with its generated, not relocated, address. Bytes 0x0A
// and 0xFF at 0x1000 give "1000 0AFF ", then the instruction text, " ; " and the comment.
CString CFastCodeGenerationListing::PrettyPrint() const {
  CString text;
  for (const CPouInstructionData* pou : GetPouInstructionDataInOrder()) {
    for (const auto& [line, records] : pou->GetSourceLines()) {
      for (const CILInstructionData* record : records) {
        for (const auto& data : record->GetAsmInstructions()) {
          text.AppendFormat(L"%X ", data->GetAddress().A32());
          for (BYTE value : data->GetBinaryCode()) AppendHexByte(text, value);
          text += L' ';
          text += data->GetAsmInstruction();
          text += L" ; ";
          text += data->GetComment();
          text += L'\n';
        }
      }
    }
  }
  return text;
}

// ---------------------------------------------------------------------------
// CFastCodeGenerationListingUtils

namespace {

// Texts go into the file through here. The format is read line by line, so a line feed left inside
// a text would make its remainder look like a new tag.
std::string Narrow(const CString& text) {
  const CString line = OneLine(text);
  return WideToUtf8(line.GetString(), static_cast<std::size_t>(line.GetLength()));
}

CString Wide(const std::string& text) { return CString(Utf8ToWide(text.data(), text.size())); }

// Fills the buffer from the last digit backwards and pads with zeros: 0x2A with 8 digits gives
// "0000002A". At most 16 digits fit the buffer, which is enough for 64 bits.
void AppendHex(std::string& out, std::uint64_t value, int digits) {
  char text[16];
  for (int i = digits - 1; i >= 0; --i) {
    text[i] = "0123456789ABCDEF"[value & 0x0F];
    value >>= 4;
  }
  out.append(text, static_cast<std::size_t>(digits));
}

void AppendLine(std::string& out, char tag, const std::string& value) {
  out += tag;
  out += ' ';
  out += value;
  out += '\n';
}

// Bytes of multi-byte UTF-8 characters are outside this set, so splitting a line at blanks cannot
// cut such a character apart.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Hexadecimal digits only, at most max.
bool ReadHex(const std::string& text, std::uint64_t max, std::uint64_t& value) {
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    const int digit = HexValue(c);
    // Tested before the shift, so that no high digit is lost. With max 0xFFFFFFFF a ninth digit
    // after 0x10000000 is refused, since that value is above 0x0FFFFFFF; leading zeros do no harm.
    if (digit < 0 || value > (max >> 4)) return false;
    value = (value << 4) | static_cast<std::uint64_t>(digit);
    if (value > max) return false;
  }
  return true;
}

// Decimal digits only, at most max.
bool ReadUnsigned(const std::string& text, std::uint64_t max, std::uint64_t& value) {
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Rearranged so that the multiplication cannot overflow. With max 2147483647 and 214748364
    // read so far, a 7 is accepted, but an 8 is refused because (max - 8) / 10 is 214748363.
    if (value > (max - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

// An optional sign and decimal digits, in the range of a 32-bit int.
bool ReadSigned(const std::string& text, std::int32_t& value) {
  bool negative = false;
  std::string digits = text;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    negative = digits[0] == '-';
    digits.erase(0, 1);
  }
  std::uint64_t magnitude = 0;
  // The negative range is larger by one: 2147483648 is accepted after a minus sign and refused
  // without it. A sign alone leaves no digits and fails.
  if (!ReadUnsigned(digits, negative ? 0x80000000u : 0x7FFFFFFFu, magnitude)) return false;
  // Negated in 64 bits, because the magnitude 2147483648 does not fit a 32-bit int before the sign
  // is applied.
  value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                   : static_cast<std::int32_t>(magnitude);
  return true;
}

}  // namespace

// Returns the unit line first and then one block of text for each source line with records. The
// order of tags is what the reader relies on: the line before its records, the number before the
// other values of a record, and the address before the bytes, text and comment of a machine
// instruction.
std::vector<std::string> CFastCodeGenerationListingUtils::Serialize(const CPouInstructionData& pou) {
  std::vector<std::string> blocks;
  std::string unitLine;
  AppendLine(unitLine, POU_PREFIX, Narrow(pou.GetName()));
  blocks.push_back(std::move(unitLine));
  for (const auto& [line, records] : pou.GetSourceLines()) {
    if (records.empty()) continue;
    std::string block;
    AppendLine(block, LINE_PREFIX, std::to_string(line));
    for (const CILInstructionData* record : records) {
      AppendLine(block, SHARP_PREFIX, std::to_string(record->GetSharp()));
      AppendLine(block, INSTRUCTION_PREFIX, Narrow(record->GetInstruction()));
      // The stored value is reversed here, 0 being "yes"; the reader passes "yes" to SetCanBreak
      // as true.
      AppendLine(block, BREAK_PREFIX, record->GetCanBreak() == 0 ? "yes" : "no");
      AppendLine(block, NEXT_LINES_PREFIX,
                 std::to_string(static_cast<int>(record->GetNextLine1())) + " " +
                     std::to_string(static_cast<int>(record->GetNextLine2())));
      if (!record->GetGraphicSrcRef().IsEmpty())
        AppendLine(block, GRAPHIC_SRC_REF, Narrow(record->GetGraphicSrcRef()));
      for (const auto& data : record->GetAsmInstructions()) {
        std::string address;
        AppendHex(address, data->GetAddress().A64(), 16);
        AppendLine(block, ADDRESS_PREFIX, address);
        AppendLine(block, BYTES_PREFIX, Narrow(data->ComputeBinaryCodeString()));
        AppendLine(block, ASM_PREFIX, Narrow(data->GetAsmInstruction()));
        AppendLine(block, COMMENT_PREFIX, Narrow(data->GetComment()));
      }
    }
    blocks.push_back(std::move(block));
  }
  return blocks;
}

// Writes the header and the units to a compressed file, and returns true only if writing, flushing
// and closing all succeeded.
bool CFastCodeGenerationListingUtils::Serialize(CFastCodeGenerationListing& listing, const CString& path) {
  std::string header;
  header += CODE_ID;
  header += ' ';
  AppendHex(header, listing.m_codeId, 8);
  header += '\n';
  header += DEBUG_MEM_ID;
  header += ' ';
  AppendHex(header, listing.m_debugMemId, 8);
  header += '\n';
  header += FULL_MEM_ID;
  header += ' ';
  AppendHex(header, listing.m_fullMemId, 8);
  header += '\n';
  header += RELOCATION_ADDRESS;
  header += ' ';
  AppendHex(header, listing.m_relocationAddress.A64(), 16);
  header += '\n';

  gzFile file = gzopen(WideToUtf8(path.GetString(), static_cast<std::size_t>(path.GetLength())).c_str(), "wb");
  if (file == nullptr) return false;
  // zlib accepts a new buffer size only before the first read or write, so this must stay directly
  // after the opening.
  gzbuffer(file, 1u << 17);
  bool ok = gzputs(file, header.c_str()) >= 0;
  // Unit by unit, so that the whole text is never held at once.
  for (const CPouInstructionData* pou : listing.GetPouInstructionDataInOrder()) {
    if (!ok) break;
    for (const std::string& block : Serialize(*pou)) {
      if (gzputs(file, block.c_str()) < 0) {
        ok = false;
        break;
      }
    }
  }
  if (ok) ok = gzflush(file, Z_SYNC_FLUSH) == Z_OK;
  int error = Z_OK;
  // The error state has to be asked for before gzclose, which frees the handle. Closing may still
  // fail on the last write, so its result counts as well.
  gzerror(file, &error);
  if (error != Z_OK) ok = false;
  if (gzclose(file) != Z_OK) ok = false;
  // The listing in memory already equals the file, so a later Initialize must not read it in a
  // second time.
  if (ok) listing.m_initialized = true;
  return ok;
}

CFastCodeGenerationListingUtils::CompressedFileHandler::~CompressedFileHandler() { Close(); }

bool CFastCodeGenerationListingUtils::CompressedFileHandler::Open(const CString& path) {
  Close();
  m_failed = false;
  m_buffer.clear();
  m_file = gzopen(WideToUtf8(path.GetString(), static_cast<std::size_t>(path.GetLength())).c_str(), "rb");
  if (m_file != nullptr) gzbuffer(static_cast<gzFile>(m_file), 1u << 17);
  return m_file != nullptr;
}

// Gives the next line with its line feed. A false result means either the end or a failure; Close
// tells the two apart, because m_failed keeps the failure.
bool CFastCodeGenerationListingUtils::CompressedFileHandler::ReadLine(std::string& line) {
  line.clear();
  if (m_file == nullptr || m_failed) return false;
  gzFile file = static_cast<gzFile>(m_file);
  if (m_buffer.empty()) m_buffer.resize(1u << 16);
  // A line longer than the buffer arrives in pieces. A full piece has 65535 characters plus the
  // closing NUL, so the test for a NUL byte below does not apply to it and the loop fetches the
  // next piece.
  for (;;) {
    // gzgets gives no length: a NUL byte inside a line would silently join
    // it with the next one, so such a line is refused as damaged data.
    if (gzgets(file, m_buffer.data(), static_cast<int>(m_buffer.size())) == nullptr) {
      int error = Z_OK;
      gzerror(file, &error);
      if (error != Z_OK) m_failed = true;
      if (!line.empty() && !m_failed) return true;  // a last line without its line feed
      return false;
    }
    const std::size_t length = std::strlen(m_buffer.data());
    line.append(m_buffer.data(), length);
    if (length > 0 && m_buffer[length - 1] == '\n') return true;
    if (length + 1 < m_buffer.size() && !gzeof(file)) {
      // Less than a full buffer and neither a line feed nor the end: a NUL byte.
      m_failed = true;
      return false;
    }
  }
}

// May be called repeatedly: once the file is closed, it just repeats the outcome. Open and the
// destructor rely on this.
bool CFastCodeGenerationListingUtils::CompressedFileHandler::Close() {
  if (m_file == nullptr) return !m_failed;
  // gzclose reports a stream that ended in the middle (Z_BUF_ERROR).
  const int result = gzclose(static_cast<gzFile>(m_file));
  m_file = nullptr;
  if (result != Z_OK) m_failed = true;
  return !m_failed;
}

bool CFastCodeGenerationListingUtils::Deserialize(CFastCodeGenerationListing& listing, const CString& path) {
  CompressedFileHandler handler;
  if (!handler.Open(path)) return false;
  // Both steps run before their results are combined. The reader takes a damaged stream for a
  // normal end, and it is the result of Close that makes the whole call fail then.
  const bool read = Deserialize(listing, &handler);
  const bool closed = handler.Close();
  return read && closed;
}

// Fills the listing line by line and stops at the first line it cannot accept, an empty one
// included. What was read up to there stays in the listing.
bool CFastCodeGenerationListingUtils::Deserialize(CFastCodeGenerationListing& listing, FileHandler* handler) {
  std::string line;
  std::vector<std::string> tokens;
  CPouInstructionData* pou = nullptr;
  while (handler->ReadLine(line)) {
    // The line feed ends the line; a carriage return before it as well
    // (no text of the file holds one: they are written "$r").
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    tokens.clear();
    std::size_t firstEnd = std::string::npos;
    for (std::size_t i = 0; i < line.size();) {
      while (i < line.size() && IsBlank(line[i])) ++i;
      if (i == line.size()) break;
      const std::size_t start = i;
      while (i < line.size() && !IsBlank(line[i])) ++i;
      if (tokens.empty()) firstEnd = i;
      tokens.emplace_back(line, start, i - start);
    }
    if (tokens.empty()) return false;
    // A text is the rest of the line after the first token and one blank,
    // so blanks and tabs in it read back as written.
    std::string value;
    // With a tag t, the line "t  a b" has the value " a b": one blank is the separator, the second
    // belongs to the text. A line "t " has an empty value.
    const bool hasValue = firstEnd < line.size();
    if (hasValue) value.assign(line, firstEnd + 1, std::string::npos);

    const std::string& key = tokens[0];
    // The header keys are compared as whole words before the tags, which are told apart by a
    // single character.
    if (key == CODE_ID || key == DEBUG_MEM_ID || key == FULL_MEM_ID) {
      std::uint64_t id = 0;
      if (tokens.size() != 2 || !ReadHex(tokens[1], 0xFFFFFFFFu, id)) return false;
      std::uint32_t& target = key == CODE_ID        ? listing.m_codeId
                              : key == DEBUG_MEM_ID ? listing.m_debugMemId
                                                    : listing.m_fullMemId;
      target = static_cast<std::uint32_t>(id);
    } else if (key == RELOCATION_ADDRESS) {
      std::uint64_t address = 0;
      if (tokens.size() != 2 || !ReadHex(tokens[1], ~std::uint64_t{0}, address)) return false;
      listing.m_relocationAddress = CPlcAddrBase(address);
    } else if (key[0] == POU_PREFIX) {
      if (value.empty()) return false;
      // Later lines belong to this unit until the next unit line. Before the first one pou is
      // null, and the call below refuses such lines.
      pou = listing.MkPouInstructionData(Wide(value));
    } else if (!Deserialize(tokens, hasValue ? &value : nullptr, pou)) {
      return false;
    }
  }
  return true;
}

// Handles one tagged line inside a unit. A tag that arrives before the line, record or machine
// instruction it belongs to is refused, so a file with its lines out of order fails instead of
// being attached to the wrong place.
bool CFastCodeGenerationListingUtils::Deserialize(const std::vector<std::string>& tokens, const std::string* value,
                                                  CPouInstructionData* pou) {
  if (pou == nullptr || tokens.empty() || tokens[0].size() != 1) return false;
  const CString text = value != nullptr ? Wide(*value) : CString();
  switch (tokens[0][0]) {
    case LINE_PREFIX: {
      std::uint64_t line = 0;
      if (tokens.size() < 2 || !ReadUnsigned(tokens[1], 0x7FFFFFFFu, line)) return false;
      pou->PushILInstructionDataListForSourceLine(static_cast<int>(line));
      return true;
    }
    case SHARP_PREFIX: {
      std::uint64_t sharp = 0;
      if (tokens.size() != 2 || pou->GetCurrentSourceLine() < 0 || !ReadUnsigned(tokens[1], 0xFFFFFFFFu, sharp))
        return false;
      // The empty record must exist first, since SetSharp and the tags that follow write to the
      // last record of the line.
      pou->AddEmptyInstrRecord();
      pou->SetSharp(static_cast<unsigned>(sharp));
      return true;
    }
    case INSTRUCTION_PREFIX:
      if (!pou->HasCurrentILInstructionData()) return false;
      pou->SetInstruction(text);
      return true;
    case BREAK_PREFIX:
      if (tokens.size() != 2 || !pou->HasCurrentILInstructionData()) return false;
      pou->SetCanBreak(tokens[1] == "yes");
      return true;
    case NEXT_LINES_PREFIX: {
      std::int32_t next1 = 0;
      std::int32_t next2 = 0;
      if (tokens.size() != 3 || !pou->HasCurrentILInstructionData() || !ReadSigned(tokens[1], next1) ||
          !ReadSigned(tokens[2], next2))
        return false;
      pou->SetNextLines(next1, next2);
      return true;
    }
    case GRAPHIC_SRC_REF:
      if (!pou->HasCurrentILInstructionData()) return false;
      pou->SetGraphicSrcRef(text);
      return true;
    case ADDRESS_PREFIX: {
      std::uint64_t address = 0;
      if (tokens.size() != 2 || !pou->HasCurrentILInstructionData() ||
          !ReadHex(tokens[1], ~std::uint64_t{0}, address))
        return false;
      // The same pattern as for records: the new entry becomes the last one, and the address,
      // bytes, text and comment then go to it.
      pou->AddEmptyAsmInstructionData();
      pou->SetAddress(CPlcAddrBase(address));
      return true;
    }
    case BYTES_PREFIX: {
      if (pou->GetCurrentAsmInstructionData() == nullptr) return false;
      std::vector<BYTE> bytes;
      // The tokens are converted before the first byte is stored, so a line with a bad one adds
      // nothing. A tag without bytes is accepted, as an instruction with no code is written that
      // way.
      for (std::size_t i = 1; i < tokens.size(); ++i) {
        std::uint64_t byte = 0;
        if (!ReadHex(tokens[i], 0xFFFFFFFFu, byte)) return false;
        bytes.push_back(static_cast<BYTE>(byte & 0xFF));
      }
      for (BYTE byte : bytes) pou->AddByte(byte);
      return true;
    }
    case ASM_PREFIX:
      if (pou->GetCurrentAsmInstructionData() == nullptr) return false;
      pou->SetAsmInstruction(text);
      return true;
    case COMMENT_PREFIX:
      if (pou->GetCurrentAsmInstructionData() == nullptr) return false;
      pou->SetComment(text);
      return true;
    default:
      return false;
  }
}
