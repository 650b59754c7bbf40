#pragma once
// Pragmas: "{" KEY ":" VALUE "}" between the tokens of module text,
// declarations and IL lines. CPPlcPragma is the parse handler of the two
// pragma tables; every declaration handler and the IL line handler embed one,
// limit the keys it accepts with a filter, and apply what it collected to
// their objects. Its static operations make and read the line-reference and
// graphic-reference texts that every producer of IL writes, so the formats
// here are byte-exact: "{L:%d}", "{LNXT:%d|%d|%d}" and "%d$name".

#include <cstdint>

#include "build/NextSTLine.h"
#include "core/PlcObject.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/SourceRef.h"
#include "types/PlcInit.h"

class CPlcObject;
class CPlcProgram;
class CPlcModule;

// Pragma kinds (bit values; the keys compare exactly and case-sensitively).
enum PLC_PRAGMAS : std::uint32_t {
  PLC_PRAGMAS_NONE = 0,
  PLC_PRAGMAS_CODE = 1,         // "CODE": language of the unit body that follows
  PLC_PRAGMAS_DE = 2,           // "DE": description
  PLC_PRAGMAS_R = 4,            // "R": graph descriptor (IL) or description (module text)
  PLC_PRAGMAS_G = 8,            // "G": group
  PLC_PRAGMAS_L = 16,           // "L": source line of the previous IL instruction
  PLC_PRAGMAS_SRC = 32,         // "SRC": source name of the following IL instructions
  PLC_PRAGMAS_LN = 64,          // "LN": line display of a task
  PLC_PRAGMAS_SWAP = 128,       // "SWAP": accepted, no effect
  PLC_PRAGMAS_IO = 256,         // "IO": IO variable with its description
  PLC_PRAGMAS_INIT = 512,       // "INIT": binary initialisation file of a variable
  PLC_PRAGMAS_ALLOCATE = 1024,  // "ALLOCATE": forced allocation in the module
  PLC_PRAGMAS_HIDDEN = 2048,    // "HIDDEN": hidden flag
  PLC_PRAGMAS_IORETAIN = 4096,  // "IORETAIN": retained IO variable with its description
  PLC_PRAGMAS_IMAGE = 8192,     // "IMAGE": image setting of a task
  PLC_PRAGMAS_LNXT = 16384,     // "LNXT": source line and the two following ST lines
};

// The two pragma tables: a pragma anywhere, and a pragma at the start of a
// line (the group of the global variables that follow).
extern PRS_ELEM tabPragmas[];
extern PRS_ELEM tabPragmasGrp[];

// Element ids of the pragma tables.
enum : int {
  PRAGMA_ELEM_KEY = 1,
  PRAGMA_ELEM_VALUE = 2,
};

// Message codes.
enum : int {
  PRAGMA_ERR_KEY = 5632,    // a key not in the table or outside the filter
  PRAGMA_ERR_VALUE = 5633,  // a value a key does not take
};

// The filters the handlers of the grammars use.
enum : std::uint32_t {
  PRAGMA_FILTER_ALL = 0,
  PRAGMA_FILTER_MODULE = PLC_PRAGMAS_ALLOCATE,  // 1024
  PRAGMA_FILTER_VARIABLE = PLC_PRAGMAS_DE | PLC_PRAGMAS_IO | PLC_PRAGMAS_INIT | PLC_PRAGMAS_HIDDEN |
                           PLC_PRAGMAS_IORETAIN,  // 6914
  PRAGMA_FILTER_GROUP = PLC_PRAGMAS_G,            // 8
  PRAGMA_FILTER_TASK = PLC_PRAGMAS_DE | PLC_PRAGMAS_LN | PLC_PRAGMAS_SWAP | PLC_PRAGMAS_HIDDEN |
                       PLC_PRAGMAS_IMAGE,         // 10434
  PRAGMA_FILTER_TYPE = PLC_PRAGMAS_DE | PLC_PRAGMAS_HIDDEN,                      // 2050
  PRAGMA_FILTER_MACRO = PLC_PRAGMAS_CODE | PLC_PRAGMAS_DE | PLC_PRAGMAS_HIDDEN,  // 2051
};

class CPPlcPragma : public CStateParser {
 public:
  // Line and graphic reference texts.
  static const CString LINE_REF_STRING;             // "L"
  static const CString LINE_REF_PREFIX;             // "{L:"
  static const CString LINE_REF_FORMAT;             // "{L:%d}"
  static const CString LINE_AND_NEXT_REF_STRING;    // "LNXT"
  static const CString LINE_AND_NEXT_REF_PREFIX;    // "{LNXT:"
  static const CString LINE_AND_NEXT_REF_FORMAT;    // "{LNXT:%d|%d|%d}"

  // Where a unit keeps the position after which its body begins. The unit
  // class installs the accessor; without it the position is not recorded.
  struct UnitServices {
    CSourceRef* (*pfnDeclarationEnd)(CPlcProgram& unit) = nullptr;
  };
  static void InstallUnitServices(const UnitServices& services);
  static const UnitServices& GetUnitServices();

  CPPlcPragma();
  CPPlcPragma(const CPPlcPragma& other) = default;
  CPPlcPragma& operator=(const CPPlcPragma& other) = default;
  ~CPPlcPragma() override;

  // Set-up: unit and module null (or the one given), kind 0, filter 0 (every
  // key), error 5632, encoded false, hidden false.
  void Init() { Init(nullptr, nullptr); }  // inline: the IL handler calls it twice per line
  void Init(CPlcProgram* unit);
  void Init(CPlcModule* module);
  // The keys accepted, as PLC_PRAGMAS bits; 0 accepts every key.
  void SetFilter(std::uint32_t bits) { m_nFilter = bits; }
  std::uint32_t GetFilter() const { return m_nFilter; }

  // Applies the last pragma to an object being declared (description, group,
  // task flags, IO flags, hidden flag); kinds that act at parse time or are
  // read through the getters change nothing.
  void ApplyPragmaContent(CPlcObject& object) const;

  // Callbacks of the grammar engine.
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  bool StateElem(const wchar_t* text, int id) override;
  // The comparisons of the pragma rows change nothing here (one call for
  // each instead of the default's two).
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) override;
  using CStateParser::TokenCompareNotify;

  // What the last pragma gave.
  PLC_PRAGMAS GetType() const { return m_kind; }
  TYSOURCE GetCodeType() const { return m_language; }
  bool GetEncoded() const { return m_bEncoded; }
  void SetEncoded(bool encoded) { m_bEncoded = encoded; }
  int GetError() const { return m_nError; }
  int GetCodeLine() const { return m_nLine; }
  void GetCodeLineAndNext(int& line, plc::NextSTLine& next1, plc::NextSTLine& next2) const {
    line = m_nLine;
    next1 = m_nNext1;
    next2 = m_nNext2;
  }
  bool GetCurrLineDisplay() const { return m_bLineDisplay; }
  bool GetHidden() const { return m_bHidden; }
  bool GetImage() const { return m_bImage; }
  const CString& GetSourceMod() const { return m_strSourceName; }
  const CString& GetObjDescr() const { return m_strDescription; }
  const CString& GetObjGroup() const { return m_strGroup; }
  void GetInitFileInfo(CInitFileInfo& info) const {
    info.path = m_strInitFile;
    info.offset = static_cast<int>(m_nInitOffset);
  }
  CPlcProgram* GetUnit() const { return m_pUnit; }
  CPlcModule* GetModule() const { return m_pModule; }

  // Key and value as the element rows give them (also usable without an engine).
  bool SetType(const wchar_t* key);
  bool SetValue(const wchar_t* value);

  // Line and graphic references.
  static CString MkPragmaLineRef(int line);
  static CString MkPragmaLineNextRef(int line, plc::NextSTLine next1, plc::NextSTLine next2);
  static CString MkPragmaLineNextRef(const CString& inner);
  static CString MkPragmaGraphDescFromInt(int network);
  static int GetNetworkFromPragmaGraphDesc(const wchar_t* descriptor);
  static CString GetObjectFromPragmaGraphDesc(const wchar_t* descriptor);
  // The line when the text, read as "{L:%d}" from its first character, gives it; else -1.
  static int GetLineFromPragmaLineRef(const wchar_t* text);
  // True with the three numbers when the text starts with the line-and-next
  // form and all three are read; else false and -1 for each.
  static bool GetLineNextFromPragmaLineNextRef(const wchar_t* text, int& line, plc::NextSTLine& next1,
                                              plc::NextSTLine& next2);
  static bool ContainsPragmaLineRef(const wchar_t* text);
  static bool ContainsPragmaLineNextRef(const wchar_t* text);

 private:
  void Init(CPlcModule* module, CPlcProgram* unit) {
    m_pUnit = unit;
    m_pModule = module;
    m_kind = PLC_PRAGMAS_NONE;
    m_nFilter = 0;
    m_nError = PRAGMA_ERR_KEY;
    m_bEncoded = false;
    m_bHidden = false;
  }
  // Puts a refusal's code into the engine's message sink.
  void Refuse(int code, bool lock) const;
  static CString Unquoted(const wchar_t* value);
  // The three numbers of a line-and-next value (-1 for each when one is missing).
  void ReadLineAndNext(const wchar_t* text);

  CPlcProgram* m_pUnit = nullptr;
  CPlcModule* m_pModule = nullptr;
  PLC_PRAGMAS m_kind = PLC_PRAGMAS_NONE;
  TYSOURCE m_language = TYSOURCE_IL;
  bool m_bEncoded = false;
  std::int32_t m_nError = PRAGMA_ERR_KEY;
  std::int32_t m_nLine = 0;
  std::int32_t m_nNext1 = -1;
  std::int32_t m_nNext2 = -1;
  bool m_bLineDisplay = false;
  bool m_bHidden = false;
  bool m_bImage = false;
  std::uint32_t m_nFilter = 0;
  CString m_strSourceName;
  CString m_strDescription;
  CString m_strGroup;
  CString m_strInitFile;
  std::uint32_t m_nInitOffset = 0;
};
