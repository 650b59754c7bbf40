#pragma once
// CPPlcModule reads a whole module written as IEC text into a CPlcModule:
// global variables, functions, function blocks, programs, macros, data types,
// a resource with its tasks, program-to-task assignments and module pragmas,
// in any order. A module XML document is handed to the XML module loader
// first. The grammar only recognises the declarations: every body is skipped
// during the parse and cut out of the text afterwards by the positions its
// header handler recorded, and each macro body is then pre-parsed.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "parse/PPlcMacro.h"
#include "parse/PPlcCode.h"
#include "parse/PPlcPou.h"
#include "parse/PPlcPragma.h"
#include "parse/PPlcResource.h"
#include "parse/PPlcTypedef.h"
#include "parse/PPlcVars.h"
#include "platform/AsyncState.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/Parser.h"

class CPlcModule;
class CPlcResource;
class CPlcErrors;
class CPlcModuleSymbols;
class CPlcObjList;
class CPlcProgram;
class CStdioFile;
class CXMLElement;
class CPlcBinaryVariable;
enum BinarySection : int;
struct TextDecodeNote;

// Root grammar of module text.
extern PRS_ELEM tabDecls[];
extern PRS_ELEM tabDeclsRoot[];

// Message codes of the module text reader.
enum : int {
  MODULE_ERR_SYNTAX = 1,    // C0001: syntax error (also a NUL character in the text)
  MODULE_ERR_XML = 2,       // C0002: an XML document does not read, with the XML parser's reason
  MODULE_ERR_ENCODING = 3,  // C0003: an XML document holds bytes invalid in its encoding
  MODULE_ERR_FILE = 4,      // C0004: the file cannot be read
  MODULE_WARN_CP1252 = 5,   // C0005 (warning): text that is no UTF-8 is read as Windows-1252
  MODULE_ERR_NAME = 4113,   // C4113: a keyword or an elementary type name declared as a name
};

class CPlcSTParserCache;
class CPlcCallListener;

class CPPlcModule : public CStateParser {
 public:
  // Result of the XML module loader.
  enum preprocess_result : int {
    PREPROC_FAILED = 0,   // XML that is no module, or a section failed
    PREPROC_DONE = 1,     // module read
    PREPROC_NOT_XML = 2,  // no XML: read the text as module text
    PREPROC_ERROR = 3,    // no target module, or the PLCopen import failed
  };

  CPPlcModule();
  CPPlcModule(const CPPlcModule&) = delete;
  CPPlcModule& operator=(const CPPlcModule&) = delete;
  ~CPPlcModule() override;

  // Set by the caller: tasks of a RESOURCE block go into the resource's task
  // list, everything else into the module.
  void SetModule(CPlcModule* module) { m_pModule = module; }
  CPlcModule* GetModule() const { return m_pModule; }
  void SetResource(CPlcResource* resource) { m_pResource = resource; }
  CPlcResource* GetResource() const { return m_pResource; }
  void SetMsgParser(CMsgParser* sink) { m_pMsg = sink; }
  CMsgParser* GetMsgParser() const { return m_pMsg; }
  void SetErrors(CPlcErrors* errors) { m_pErrors = errors; }
  CPlcErrors* GetErrors() const { return m_pErrors; }
  // Whether module text is refused when it declares a unit, type or
  // variable named by a keyword or an elementary type (C4113, on by
  // default). Off only for the bundled standard library, whose standard
  // functions include one named like an ST operator (NOT).
  void SetNameCheck(bool check) { m_bCheckNames = check; }
  // The cancellation state the parse is connected to.
  CAsyncState& GetAsyncState() { return m_asyncState; }
  void SetAsyncState(const CAsyncState& state) { m_asyncState.Connect(state); }

  // Reads the file and parses it as module text or a module XML document.
  bool PreProcessPlc(const wchar_t* path);
  // Whether the last PreProcessPlc read its file as module text (not as an
  // XML document).
  bool ReadAsModuleText() const { return m_bReadAsModuleText; }
  // After PreProcessModuleXMLFile gave PREPROC_NOT_XML: when the text looked
  // like XML and did not parse, reports C0002 with the XML parser's reason
  // and line and gives true (the text is then no module text either).
  bool ReportXMLFailure(const wchar_t* name) const;
  // Only reads the file into text.
  bool PreProcessLoadFile(const wchar_t* path, CString& text);
  // XML first, then IEC module text; name is the source name of every position.
  bool PreProcessModule(const wchar_t* text, const wchar_t* name);
  // IEC module text.
  bool PreProcessPlcString(const wchar_t* text, const wchar_t* name);
  // Loads a module from a native project ("main") or library ("lib")
  // document, or hands a PLCopen document on (PlcModuleXML.cpp).
  preprocess_result PreProcessModuleXMLFile(const wchar_t* text, const wchar_t* name);
  preprocess_result PreProcessPLCopenXML(CXMLElement& root);
  // A PLCopen document given as the bytes of its file, parsed as they are
  // when they are plain UTF-8 (a byte-order mark at most, no NUL, no lone
  // carriage return) markup whose root is a "project" in a PLCopen
  // namespace: then PREPROC_DONE or PREPROC_ERROR, as PreProcessModuleXMLFile
  // gives them for the decoded text (the module's source text is not kept).
  // PREPROC_NOT_XML for anything else, a text that does not parse included:
  // the caller decodes the file and reads it the usual way, which says what
  // is wrong. Saves widening the whole file and narrowing it again.
  preprocess_result PreProcessPLCopenBytes(std::string_view bytes, const wchar_t* name);
  // Reads the sections of a main or lib root in their fixed order.
  preprocess_result PreProcessModulePlcPrjSections(CXMLElement& root, bool isLibrary);
  // One section: the first root child named section as a whole, or, with a
  // child name, every such element child of every section of that name.
  bool PreProcessModulePlcPrjSection(CXMLElement& root, CString section, CString child);
  // The element dispatch; problems become messages, the result is true.
  bool PreProcessPlcXMLString(CXMLElement& element, CPlcModule* module);
  // The numbers of binary objects: -1 for no text, and -1 with message
  // C<code> when characters follow the number.
  int ParseInteger(const wchar_t* text, int code);

  CStateParser* GetStateParser(const wchar_t* table) override;

  CCodeParser& GetEngine() { return m_engine; }
  CParser& GetTokenizer() { return m_tokenizer; }

 private:
  // Cuts the bodies of the units and macros this parse added out of text.
  bool ReadSource(const CString& text);
  // PreProcessPlcString on a text whose line ends are normalized. The text
  // is lent to the tokenizer during the parse and given back after it.
  bool ParsePlcText(CString& source, const wchar_t* name);
  void ReportFileError(const wchar_t* path) const;
  // A text read from a file is handed on as a NUL-terminated string, so a NUL
  // inside it would silently cut off the rest: C0001 at its line, and false.
  bool CheckNoNul(const CString& text, const wchar_t* path) const;
  // Reports what the decoding of the file met: bytes invalid in an XML
  // document's encoding (an error: false), or text read as Windows-1252
  // (a warning, only when warnFallback).
  bool CheckDecoding(const TextDecodeNote& note, const wchar_t* path, bool warnFallback) const;


  // Loader steps (PlcModuleXML.cpp).
  void ReadResourceSection(const CXMLElement& resources);
  void ReadTasksSection(const CXMLElement& tasks);
  void ReadBinariesSection(const CXMLElement& binaries);
  void ReadLibraryExtras(const CXMLElement& root);
  void ReadBinarySymbols(const CXMLElement& section, BinarySection kind, std::vector<CPlcBinaryVariable>& symbols);

  CPlcModule* m_pModule = nullptr;
  CPlcResource* m_pResource = nullptr;
  CMsgParser* m_pMsg = nullptr;
  CPlcErrors* m_pErrors = nullptr;
  CAsyncState m_asyncState;
  bool m_bCheckNames = true;

  CPPlcVarDecls m_vars;
  CPPlcProgram m_program;
  CPPlcFunction m_function;
  CPPlcFunctionBlock m_functionBlock;
  CPPlcMacro m_macro;
  CPPlcTypedef m_typedef;
  CPPlcResource m_resourceParser;
  CPPlcTask m_taskParser;
  CPPlcPragma m_pragma;

  CCodeParser m_engine;
  CParser m_tokenizer;

  // Where the headers of the units added by the current parse ended.
  CPlcUnitTextRanges m_unitRanges;
  // The module's macro count before the current parse: the macros after it are new.
  int m_nMacrosBefore = 0;
  // Why the last text that looked like XML did not parse (empty when it did).
  CString m_xmlFailure;
  int m_xmlFailureLine = 0;
  bool m_bReadAsModuleText = false;

 public:
  // ---- Compiling units (PPlcModuleParseCode.cpp) ----------------------------
  // Compiles the units of the list in list order (a function block with its
  // methods after it): each body becomes IL text with source pragmas, the
  // unit's source is replaced by that text, and the IL is parsed into the
  // unit's code. symbols may be null (tables are made for the call). True
  // when every unit was compiled or skipped.
  bool ParseCode(CPlcObjList* units, CPlcModuleSymbols* symbols);
  // The same for one unit that no list of the call holds (a build's threads
  // compile units that another thread may be adding to its lists).
  bool ParseUnit(CPlcProgram* unit, CPlcModuleSymbols* symbols);
  // C16398 on a unit that has no language, as the compile reports it.
  static void ReportNoLanguage(CPlcErrors& errors, const CPlcProgram& unit);
  // Gives the instructions without a source line the line after the last
  // line seen (1 before any).
  static void AdjustInstrSourceLines(CPlcObjList* instructions);
  // Writes the unit as IEC text into the file.
  static void WriteLstFile(CPlcProgram* unit, CStdioFile* file);

  // The writer of unit list files. The library's own IEC writer lives in a
  // higher layer and installs itself (InstallUnitListWriter in
  // exchange/PlcUnitListWriter.h); without it a list file gets the unit's
  // kind, name and generated code. The writer puts the unit's text into
  // text, whose room is reused from one unit to the next.
  using UnitListWriter = void (*)(CPlcProgram& unit, CString& text);
  static void SetUnitListWriter(UnitListWriter writer);
  static UnitListWriter GetUnitListWriter();

  void SetPlcModuleSymbols(CPlcModuleSymbols* symbols) { m_pSymbols = symbols; }
  CPlcModuleSymbols* GetPlcModuleSymbols() const { return m_pSymbols; }
  void SetStdOpList(const CPlcObjList* operators) { m_pStdOpList = operators; }
  void SetProgramsList(const CPlcObjList* programs) { m_pProgramsList = programs; }
  void AddPouSourceType(const CPlcProgram& unit);
  const std::map<CString, TYSOURCE>& GetPouSourceTypeMap() const { return m_pouSourceTypes; }
  void ClearPouSourceTypeMap() { m_pouSourceTypes.clear(); }

  // List files (null: not written).
  void SetFBDLstFile(CStdioFile* file) { m_pFBDLst = file; }
  void SetSTLstFile(CStdioFile* file) { m_pSTLst = file; }
  void SetSFCLstFile(CStdioFile* file) { m_pSFCLst = file; }
  void SetMACROLstFile(CStdioFile* file) { m_pMACROLst = file; }
  // Told of the calls of every ST body this context translates (not owned; null: nobody).
  void SetCallListener(CPlcCallListener* listener) { m_pCallListener = listener; }
  void SetLDLstFile(CStdioFile* file) { m_pLDLst = file; }

  // Compile options (meanings as the build driver's options).
  bool bSTExtensions = false;
  bool bSFCResetHold = false;
  bool bStrictExternals = true;
  bool bVarInOutByRef = false;
  bool bLD2Option = false;
  bool bPreprocessAlways = false;
  bool bSkipCompiledPrograms = false;

  // Elapsed ticks of the compile, accumulated over every unit.
  enum CompileCounter : int {
    COMPILE_TICKS_RESERVED = 0,
    COMPILE_TICKS_IL,
    COMPILE_TICKS_ST,
    COMPILE_TICKS_LD,
    COMPILE_TICKS_FBD,
    COMPILE_TICKS_SFC,
    COMPILE_TICKS_LD2,
    COMPILE_TICKS_IL_PARSE,
    COMPILE_TICKS_ST_PARSE,
    COMPILE_TICKS_ST_GENERATE,
    COMPILE_TICKS_ST_STATEMENTS,
    COMPILE_TICKS_ST_TEMPORARIES,
    COMPILE_TICKS_COUNT
  };
  std::uint64_t GetCompileTicks(CompileCounter counter) const {
    return counter >= 0 && counter < COMPILE_TICKS_COUNT ? m_compileTicks[counter] : 0;
  }
  // The IL line handler of the compile (its instruction counter runs on
  // from unit to unit).
  CPPlcCode& GetILCodeParser() { return m_ilCode; }

 private:
  bool CompileUnit(CPlcProgram* unit, CPlcModuleSymbols* symbols);
  // ParseCode's work: each unit with, for a function block, its methods; each left compact.
  bool CompileUnits(std::span<CPlcObject* const> units, CPlcModuleSymbols* symbols);
  bool TranslateIL(CPlcProgram* unit, CPlcModuleSymbols* symbols);
  // ST body into IL through the ST translator; the source stays ST on failure.
  bool TranslateST(CPlcProgram* unit, CPlcModuleSymbols* symbols);
  // FBD and classic LD bodies through the FBD translator.
  bool TranslateFBD(CPlcProgram* unit, CPlcModuleSymbols* symbols, bool ld);
  // LD2 units (PPlcModuleLD2.cpp): the translator's IL replaces the body.
  bool TranslateLD2(CPlcProgram* unit, CPlcModuleSymbols* symbols);
  bool TranslateSFC(CPlcProgram* unit, CPlcModuleSymbols* symbols);
  bool ParseIL(CPlcProgram* unit);
  void ReportNoTranslator(const CPlcProgram& unit);
  // A macro whose body parse failed for want of a language (neither IL nor ST)
  // is named with the message of a unit without language: an error where the
  // read fails, a warning where the macro is kept (the XML form).
  void ReportMacroWithoutLanguage(const CPlcMacro& macro, bool error);
  void WriteMacroBlock(const CPlcProgram& unit, const CString& text);
  void InstallCompileMessages();

  // Compile context.
  CStdioFile* m_pFBDLst = nullptr;
  CStdioFile* m_pSTLst = nullptr;
  CStdioFile* m_pSFCLst = nullptr;
  CStdioFile* m_pMACROLst = nullptr;
  CStdioFile* m_pLDLst = nullptr;
  std::uint64_t m_compileTicks[COMPILE_TICKS_COUNT] = {};
  CPPlcCode m_ilCode;
  // The IL tokenizer of the compile: quote ', escape \, lines and offsets
  // recorded (the line correction after macro expansion needs both).
  class CILTokenizer : public CParser {
   public:
    CILTokenizer();
  };
  CILTokenizer m_ilTokenizer;
  // The ST parsers of the compile's ST translations, kept from unit to unit.
  std::unique_ptr<CPlcSTParserCache> m_pSTParsers;
  CPlcCallListener* m_pCallListener = nullptr;
  CPlcModuleSymbols* m_pSymbols = nullptr;
  const CPlcObjList* m_pStdOpList = nullptr;
  const CPlcObjList* m_pProgramsList = nullptr;
  std::map<CString, TYSOURCE> m_pouSourceTypes;
};
