#pragma once
// CPPlcModule reads a whole module written as IEC text into a CPlcModule:
// global variables, functions, function blocks, programs, macros, data types,
// a resource with its tasks, program-to-task assignments and module pragmas,
// in any order. A module XML document is handed to the XML module loader
// first. The grammar only recognises the declarations: every body is skipped
// during the parse and cut out of the text afterwards by the positions its
// header handler recorded, and each macro body is then pre-parsed.

#include "parse/PPlcMacro.h"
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

// Root grammar of module text.
extern PRS_ELEM tabDecls[];
extern PRS_ELEM tabDeclsRoot[];

// Message codes of the module text reader.
enum : int {
  MODULE_ERR_FILE = 4,  // C0004: the file cannot be read
};

class CPPlcModule : public CStateParser {
 public:
  // Result of the XML module loader.
  enum preprocess_result : int {
    FAILED = 0,
    DONE = 1,
    NOT_XML = 2,
    ERROR = 3,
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
  // The cancellation state the parse is connected to.
  CAsyncState& GetAsyncState() { return m_asyncState; }
  void SetAsyncState(const CAsyncState& state) { m_asyncState.Connect(state); }

  // Reads the file and parses it as module text or a module XML document.
  bool PreProcessPlc(const wchar_t* path);
  // Only reads the file into text.
  bool PreProcessLoadFile(const wchar_t* path, CString& text);
  // XML first, then IEC module text; name is the source name of every position.
  bool PreProcessModule(const wchar_t* text, const wchar_t* name);
  // IEC module text.
  bool PreProcessPlcString(const wchar_t* text, const wchar_t* name);
  // Loads a module from a module XML document: NOT_XML when the text is no XML.
  preprocess_result PreProcessModuleXMLFile(const wchar_t* text, const wchar_t* name);

  CStateParser* GetStateParser(const wchar_t* table) override;

  CCodeParser& GetEngine() { return m_engine; }
  CParser& GetTokenizer() { return m_tokenizer; }

 private:
  // Cuts the bodies of the units and macros this parse added out of text.
  bool ReadSource(const CString& text);
  void ReportFileError(const wchar_t* path) const;

  CPlcModule* m_pModule = nullptr;
  CPlcResource* m_pResource = nullptr;
  CMsgParser* m_pMsg = nullptr;
  CPlcErrors* m_pErrors = nullptr;
  CAsyncState m_asyncState;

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
};
