#pragma once
// The code listing of an application's compiled units. While a target code
// generator turns each unit's IL instructions into machine code it records
// here which IL instructions belong to which source line (or network) of the
// unit, and which machine instructions, with their addresses, bytes, assembly
// text and comment, each IL instruction produced. A debugger loads the
// listing from its compressed file and asks it where a source line begins
// (the sharp number of its first IL instruction), whether a breakpoint may
// be set there, which lines follow, and which machine instructions, moved to
// the address the code was loaded at, belong to an IL instruction.
//
// CFastCodeGenerationListingUtils writes the listing into a gzip-compressed
// line-oriented text file and reads it back.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "build/NextSTLine.h"
#include "core/PlcAddr.h"
#include "platform/CString.h"
#include "types/PlcType.h"

class CPlcInstr;
class CAsmInstructionData;
class CFastCodeGenerationListingUtils;

// Every machine instruction of a listing by its 64-bit address (not owned).
using CAsmInstructionAddressMap = std::unordered_map<std::uint64_t, CAsmInstructionData*>;

// The host's view of the running application.
class CRuntimeAddresses {
 public:
  virtual ~CRuntimeAddresses() = default;
  // The address at which the application's code was loaded at run time;
  // zero when the host has no such address.
  virtual CPlcAddrBase GetRuntimeCodeAddress() const = 0;
};

// One machine instruction.
class CAsmInstructionData {
 public:
  CAsmInstructionData() = default;
  CAsmInstructionData(CPlcAddrBase address, std::vector<BYTE> binaryCode, const CString& asmInstruction,
                      const CString& comment);
  CAsmInstructionData(const CAsmInstructionData&) = default;
  CAsmInstructionData(CAsmInstructionData&&) noexcept = default;
  CAsmInstructionData& operator=(const CAsmInstructionData&) = default;
  CAsmInstructionData& operator=(CAsmInstructionData&&) noexcept = default;

  CPlcAddrBase GetAddress() const { return m_address; }
  void SetAddress(CPlcAddrBase address) { m_address = address; }
  const CString& GetAsmInstruction() const { return m_asmInstruction; }
  void SetAsmInstruction(const CString& text) { m_asmInstruction = text; }
  const CString& GetComment() const { return m_comment; }
  void SetComment(const CString& text) { m_comment = text; }

  const std::vector<BYTE>& GetBinaryCode() const { return m_binaryCode; }
  void AddByte(BYTE value) { m_binaryCode.push_back(value); }
  // Sets the text of the bytes as the code generator wants it shown.
  void AddByteString(const CString& text) { m_byteString = text; }
  // Replacing or clearing the bytes leaves a byte text once set or computed.
  void ReplaceBinaryCode(const std::vector<BYTE>& bytes) { m_binaryCode = bytes; }
  void ClearBinaryCode() { m_binaryCode.clear(); }
  // The byte text: the stored one, or (when empty) the bytes as "%02X"
  // separated by single blanks, which is then kept.
  const CString& ComputeBinaryCodeString() const;
  const CString& GetByteString() const { return m_byteString; }
  void ClearByteString() { m_byteString.Empty(); }

 private:
  CPlcAddrBase m_address;  // the invalid address until set
  CString m_asmInstruction;
  CString m_comment;
  std::vector<BYTE> m_binaryCode;
  mutable CString m_byteString;
};

// One IL instruction of a unit with the machine instructions it produced.
class CILInstructionData {
 public:
  CILInstructionData() = default;
  // A record owns its machine instructions: it is not copied.
  CILInstructionData(const CILInstructionData&) = delete;
  CILInstructionData& operator=(const CILInstructionData&) = delete;

  // 0: a breakpoint may be set here, 1: not, 2: not stated.
  int GetCanBreak() const { return m_canBreak; }
  void SetCanBreak(bool can) { m_canBreak = can ? 0 : 1; }
  const CString& GetInstruction() const { return m_instruction; }
  void SetInstruction(const CString& text) { m_instruction = text; }
  unsigned GetSharp() const { return m_sharp; }
  void SetSharp(unsigned sharp) { m_sharp = sharp; }
  plc::NextSTLine GetNextLine1() const { return m_nextLine1; }
  plc::NextSTLine GetNextLine2() const { return m_nextLine2; }
  void SetNextLines(plc::NextSTLine next1, plc::NextSTLine next2) {
    m_nextLine1 = next1;
    m_nextLine2 = next2;
  }
  const CString& GetGraphicSrcRef() const { return m_graphicSrcRef; }
  void SetGraphicSrcRef(const CString& text) { m_graphicSrcRef = text; }

  const std::vector<std::unique_ptr<CAsmInstructionData>>& GetAsmInstructions() const { return m_asmInstructions; }
  // Appends a machine instruction and returns it.
  CAsmInstructionData* AppendAsmInstruction(CPlcAddrBase address);
  CAsmInstructionData* GetLastAsmInstruction() const {
    return m_asmInstructions.empty() ? nullptr : m_asmInstructions.back().get();
  }

 private:
  int m_canBreak = 2;
  CString m_instruction;
  unsigned m_sharp = 0;
  plc::NextSTLine m_nextLine1;
  plc::NextSTLine m_nextLine2;
  std::vector<std::unique_ptr<CAsmInstructionData>> m_asmInstructions;
  CString m_graphicSrcRef;
};

// The IL records of one unit, by source line and by sharp number. Every
// operation on "the current record" acts on the last record of the current
// source line and does nothing when there is none.
class CPouInstructionData {
 public:
  // Records of one source line, in order (owned by the unit's record list).
  using RecordList = std::vector<CILInstructionData*>;
  // Only lines that hold records have an entry, in increasing order.
  using SourceLineMap = std::map<std::int32_t, RecordList>;

  CPouInstructionData(const CString& name, CAsmInstructionAddressMap* addressMap);
  // The unit owns its records: it is neither copied nor assigned, so that no
  // two units ever own the same records.
  CPouInstructionData(const CPouInstructionData&) = delete;
  CPouInstructionData& operator=(const CPouInstructionData&) = delete;
  ~CPouInstructionData();

  const CString& GetName() const { return m_name; }

  // A negative line leaves no current line.
  void PushILInstructionDataListForSourceLine(int line);
  int GetCurrentSourceLine() const { return m_currentSourceLine; }
  // Records the IL instruction on the current line (nothing without one).
  void AddInstruction(const CPlcInstr* instr);
  // A new record: breakpoint not stated, sharp 0, no next lines, empty texts.
  void AddEmptyInstrRecord();
  // Gives the current record its sharp number; a number already registered
  // keeps its earlier record.
  void SetSharp(unsigned sharp);
  void SetInstruction(const CString& text);
  void SetNextLines(int next1, int next2);
  void SetGraphicSrcRef(const CString& text);
  void SetCanBreak(bool can);
  void SetCanBreak(bool can, unsigned sharp);
  bool HasCurrentILInstructionData() const { return GetCurrentILInstructionData() != nullptr; }
  CILInstructionData* GetCurrentILInstructionData() const;
  // True with the record when the number is registered; else false and
  // record untouched.
  bool Seek(unsigned sharp, CILInstructionData*& record) const;

  // Machine instructions of the current record.
  void AddEmptyAsmInstructionData();
  // The machine instruction at the address: an existing one of the current
  // record with exactly that address when the address is not above its last
  // one, else a new one appended and entered in the address map.
  CAsmInstructionData* SelectAsmInstructionData(CPlcAddrBase address);
  void SetAddress(CPlcAddrBase address);
  void AddByte(BYTE value);
  void AddByteString(const CString& text);
  void SetAsmInstruction(const CString& text, CAsmInstructionData* target = nullptr);
  void SetComment(const CString& text, CAsmInstructionData* target = nullptr);
  CAsmInstructionData* GetCurrentAsmInstructionData() const;

  // The sharp number of the line's first record (graphicRef null) or of its
  // first record whose graphical reference equals graphicRef as an
  // identifier; -1 when there is none.
  int GetFirstSharpNumberFromSourceLine(unsigned line, const wchar_t* graphicRef) const;
  // The next lines of the line's last record; (-1, -1) when it has none.
  std::pair<plc::NextSTLine, plc::NextSTLine> GetNextLinesFromSourceLine(unsigned line) const;
  unsigned GetMaxSharp() const { return m_maxSharp; }
  unsigned GetNumberOfILInstructions() const { return static_cast<unsigned>(m_sharpMap.size()); }

  const SourceLineMap& GetSourceLines() const { return m_sourceLines; }
  const std::vector<std::unique_ptr<CILInstructionData>>& GetRecords() const { return m_records; }

 private:
  CILInstructionData* AppendRecord();
  const RecordList* FindLine(unsigned line) const;

  CString m_name;
  CAsmInstructionAddressMap* m_addressMap;
  SourceLineMap m_sourceLines;
  std::unordered_map<unsigned, CILInstructionData*> m_sharpMap;
  std::int32_t m_currentSourceLine = -1;
  // The entry of the current line once it holds records; null before.
  RecordList* m_currentLine = nullptr;
  std::vector<std::unique_ptr<CILInstructionData>> m_records;
  unsigned m_maxSharp = 0;
};

// A block of machine instructions handed to the debugger.
class CAsmInstructionDataList {
 public:
  void AddAsmInstructionData(const CAsmInstructionData& data) { m_items.push_back(data); }
  bool IsEmpty() const { return m_items.empty(); }
  // The address of the first item; for an empty list an internal error and
  // the invalid address.
  CPlcAddrBase GetStartAddress() const;
  // The items' assembly texts or comments joined by line feeds.
  CString GetLines() const;
  CString GetComments() const;
  CString GetFirstLine() const;
  CString GetFirstComment() const;
  // The number of code bytes of all items.
  std::size_t GetCodeSize() const;
  bool SupportsRealDebug() const { return m_realDebugSupport; }
  void SetRealDebugSupport(bool on) { m_realDebugSupport = on; }
  TYVAR GetCurrentResultType() const { return m_currentResultType; }
  void SetCurrentResultType(TYVAR type) { m_currentResultType = type; }
  const std::vector<CAsmInstructionData>& GetItems() const { return m_items; }

 private:
  bool m_realDebugSupport = false;
  TYVAR m_currentResultType = TYVAR_UNDEF;
  std::vector<CAsmInstructionData> m_items;
};

class CFastCodeGenerationListing {
 public:
  CFastCodeGenerationListing();
  CFastCodeGenerationListing(const CFastCodeGenerationListing&) = delete;
  CFastCodeGenerationListing& operator=(const CFastCodeGenerationListing&) = delete;
  ~CFastCodeGenerationListing();

  // Deletes every unit; identifiers all ones, relocation address invalid.
  void Reset();
  void AddID(std::uint32_t codeId, std::uint32_t debugMemId, std::uint32_t fullMemId);
  void AddID(std::uint32_t codeId, std::uint32_t debugMemId, std::uint32_t fullMemId,
             CPlcAddrBase relocationAddress);

  // Filling, unit by unit.
  void BeginPouInstructionData(const CString& name);
  CPouInstructionData* GetCurrentPouInstructionData() const { return m_currentPou; }
  void PushSourceLine(int line);
  void AddInstruction(const CPlcInstr* instr);
  void SetCanBreak(bool can);
  void SetCanBreak(bool can, unsigned sharp);
  // Replaces the four code bytes (most significant first) of the machine
  // instruction at the address, and oldText by newText in its assembly text.
  void PatchInstruction(CPlcAddrBase address, unsigned oldWord, unsigned newWord, const CString& oldText,
                        const CString& newText);
  void EndPouInstructionData() { m_currentPou = nullptr; }

  // Debugger side.
  bool TestApplicationInfo(std::uint32_t codeId, std::uint32_t debugMemId) const;
  // Reads the listing file unless the listing is complete already.
  bool Initialize(const CString& path);
  bool IsInitialized() const { return m_initialized; }
  // -2 for an unknown unit; -1 when the reference has no record.
  int GetSharpNumber(const CString& unit, const CString& reference) const;
  std::pair<plc::NextSTLine, plc::NextSTLine> GetNextLines(const CString& unit, const CString& reference) const;
  unsigned GetNumberOfILInstructions(const CString& unit) const;
  unsigned GetMaxSharp(const CString& unit) const;
  // Makes the record of the sharp number current for GetAsmBlock.
  bool Seek(const CString& unit, int sharp);
  CAsmInstructionDataList GetAsmBlock(const CRuntimeAddresses* runtime, bool force) const;
  CPlcAddrBase GetAsmBlockStartAddress(const CRuntimeAddresses* runtime) const;
  // One line per machine instruction: address, bytes, assembly text, comment.
  CString PrettyPrint() const;

  std::uint32_t GetCodeId() const { return m_codeId; }
  std::uint32_t GetDebugMemId() const { return m_debugMemId; }
  std::uint32_t GetFullMemId() const { return m_fullMemId; }
  CPlcAddrBase GetRelocationAddress() const { return m_relocationAddress; }
  const CPouInstructionData* FindPouInstructionData(const CString& name) const;
  // The units of the name map in the order their records were created.
  std::vector<const CPouInstructionData*> GetPouInstructionDataInOrder() const;

 private:
  friend class CFastCodeGenerationListingUtils;

  // A new unit record, appended to the units and entered in the name map.
  CPouInstructionData* MkPouInstructionData(const CString& name);
  CPlcAddrBase Relocate(CPlcAddrBase address, CPlcAddrBase runtimeBase) const;
  CPlcAddrBase RuntimeBase(const CRuntimeAddresses* runtime) const;

  std::unordered_map<CString, CPouInstructionData*> m_pouMap;
  CAsmInstructionAddressMap m_addressMap;
  std::uint32_t m_codeId = 0xFFFFFFFFu;
  std::uint32_t m_debugMemId = 0xFFFFFFFFu;
  std::uint32_t m_fullMemId = 0xFFFFFFFFu;
  CPlcAddrBase m_relocationAddress;
  CPouInstructionData* m_currentPou = nullptr;
  CILInstructionData* m_currentIL = nullptr;
  bool m_initialized = false;
  std::vector<std::unique_ptr<CPouInstructionData>> m_pous;
};

// Saves a listing into a gzip-compressed text file and reads it back. Every
// line is a key or one-character tag, a blank and the value; narrow text is
// UTF-8.
class CFastCodeGenerationListingUtils {
 public:
  static constexpr const char* CODE_ID = "ci";
  static constexpr const char* DEBUG_MEM_ID = "dmi";
  static constexpr const char* FULL_MEM_ID = "fmi";
  static constexpr const char* RELOCATION_ADDRESS = "ra";
  static constexpr char POU_PREFIX = 'p';
  static constexpr char LINE_PREFIX = 'l';
  static constexpr char SHARP_PREFIX = '#';
  static constexpr char INSTRUCTION_PREFIX = 'i';
  static constexpr char BREAK_PREFIX = 'b';
  static constexpr char NEXT_LINES_PREFIX = 'n';
  static constexpr char GRAPHIC_SRC_REF = 'r';
  static constexpr char ADDRESS_PREFIX = 'a';
  static constexpr char BYTES_PREFIX = 'y';
  static constexpr char ASM_PREFIX = 's';
  static constexpr char COMMENT_PREFIX = 'c';
  static constexpr bool COMPRESS = true;

  // A source of text lines.
  class FileHandler {
   public:
    virtual ~FileHandler() = default;
    virtual bool Open(const CString& path) = 0;
    // The next line with its line feed; false at the end of the data or
    // when the data cannot be read further.
    virtual bool ReadLine(std::string& line) = 0;
    // False when the data were damaged or could not be read to their end.
    virtual bool Close() = 0;
  };

  // Lines of a gzip file (a file that is not compressed reads as it is).
  class CompressedFileHandler : public FileHandler {
   public:
    CompressedFileHandler() = default;
    CompressedFileHandler(const CompressedFileHandler&) = delete;
    CompressedFileHandler& operator=(const CompressedFileHandler&) = delete;
    ~CompressedFileHandler() override;
    bool Open(const CString& path) override;
    bool ReadLine(std::string& line) override;
    bool Close() override;

   private:
    void* m_file = nullptr;  // gzFile
    bool m_failed = false;
    std::vector<char> m_buffer;
  };

  // Writes the file and marks the listing initialized; false (listing not
  // marked) when the file cannot be created or written.
  static bool Serialize(CFastCodeGenerationListing& listing, const CString& path);
  // Adds what the file holds to the listing; false when the file cannot be
  // read or holds a line it does not accept (what was read before stays).
  static bool Deserialize(CFastCodeGenerationListing& listing, const CString& path);

 private:
  static std::vector<std::string> Serialize(const CPouInstructionData& pou);
  static bool Deserialize(CFastCodeGenerationListing& listing, FileHandler* handler);
  // One line of a unit: its tokens and the text after its first token.
  static bool Deserialize(const std::vector<std::string>& tokens, const std::string* value,
                          CPouInstructionData* pou);
};
