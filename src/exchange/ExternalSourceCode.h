#pragma once
// CExternalSourceCode turns IEC text exported by CODESYS (.EXP) into the
// module text dialect that the module text reader reads. It works on tokens
// and rewrites the text in place: the export is cut into blocks (global
// variable lists, programs, function blocks, functions, type declarations),
// each block is rewritten (keyword case, statement terminators, pointer and
// string syntax, comments into descriptions, initial values of function
// variables, locations of unit variables, the body language) and loaded
// through the module handler into a scratch module; the scratch modules are
// merged into the imported module.
//
// Two entries: Import builds one module from a whole export; ProcessCodesysCode
// rewrites one unit body (the PLCopen body import of CODESYS files).
//
// Nothing is left out without a word: a stray section, a block without its
// closing keyword, a body of unknown language, a dropped graphical body and a
// block that does not load are reported in the handler's message collection
// with the export's name and line; so are, as warnings, the CONSTANT dropped
// from input, output and in-out sections, each initial value dropped from a
// function and each inheritance clause cut from a function block's header.

#include <memory>
#include <vector>

#include "core/PlcObject.h"
#include "platform/CString.h"
#include "platform/Parser.h"

class COutWindow;
class CPlcModule;
class CPlcProgram;
class CPlcFunctionBlock;
class CPlcFunction;
class CPlcObjList;
class CPlcErrors;
class CPPlcModule;

// State of the conversion scanner, and the phase a conversion starts in.
enum CSParserPhase : int {
  CSPHASE_BLOCK = 0,         // start of a whole block
  CSPHASE_DECLARATIONS = 1,  // inside a VAR section of a unit
  CSPHASE_GLOBALS = 2,       // inside a VAR_GLOBAL section
  CSPHASE_TYPE = 3,          // inside TYPE
  CSPHASE_BODY = 4,          // a unit's header and body
  CSPHASE_STRUCT = 5,        // inside STRUCT
};

class CExternalSourceCode {
 public:
  // With a null sink the importer owns a default sink; a given one is borrowed.
  explicit CExternalSourceCode(COutWindow* sink = nullptr);
  // Copies the blocks and pending substitutions; the sink is shared and
  // stays with the importer that owns it.
  CExternalSourceCode(const CExternalSourceCode& other);
  CExternalSourceCode& operator=(const CExternalSourceCode& other) = delete;
  ~CExternalSourceCode();

  // A new module named name (owned by the caller) built from a whole export,
  // or null when nothing could be imported. The handler's target module is
  // restored afterwards.
  CPlcModule* Import(const wchar_t* text, const wchar_t* name, CPPlcModule* handler);
  // One unit body rewritten; the code unchanged when it cannot be converted.
  CString ProcessCodesysCode(const CString& code);

  COutWindow* GetSink() const { return m_pSink; }
  // Blocks and objects of the last Import that were left out, and the
  // inheritance clauses cut from block headers (not counting dropped
  // graphical bodies and skipped stray sections).
  int GetLeftOutCount() const { return m_nLeftOut; }

  // Places the language pragma of a unit after its header; unit kind 0
  // leaves the text unchanged.
  static bool InsertLanguageQualifier(int unitKind, TYSOURCE language, CString& text);

  // The tokenizer of the conversion: words, IEC strings ("$" escapes) and the
  // listed separators; "(*" and "*)" are tokens and nest, and nothing inside a
  // comment opens a string. With skipComments the comments give no tokens.
  // False when a string or (with skipComments) a comment is not closed.
  static bool Tokenize(const CString& text, CParser& tokens, bool skipComments);

 private:
  struct Substitution {
    int first = 0;
    int last = 0;
    std::unique_ptr<CString> text;  // null: the tokens are deleted
  };
  struct BlockInfo {
    int line = 1;      // first line of the block in the export
    CString keyword;   // its first keyword, upper case
    CString unitName;  // the unit's name, for messages
  };

  bool PreProcess(const CString& text, std::vector<CString>& output);
  bool IdentifyPLCBlocks(const CString& text);
  bool CodeSysConvert(int blockIndex, CSParserPhase phase);
  // Rewrites the terminators of control statements, VAR_TEMP and the one-word
  // FUNCTIONBLOCK keywords, whole tokens outside comments only.
  static CString NormalizeStatementKeywords(const CString& text, const CParser& tokens);
  void AddToSubsitutions(const wchar_t* text, int first, int last);
  // One token replaced: a replacement already recorded for exactly this token
  // is overwritten instead of stacked.
  void ReplaceToken(const CString& text, int index);
  void ResetSubsitutions();
  bool ExecuteSubstitutions(CParser& parser, CString& text);
  void FixTokenCase(CString& token, int tokenIndex);
  bool CleanModule(CPlcModule& module);
  bool CleanProgram(CPlcProgram& unit);
  bool CleanFunctionBlock(CPlcFunctionBlock& unit);
  bool CleanFunction(CPlcFunction& unit);
  bool CleanVariables(CPlcObjList& list);

  // A message of the import: into the handler's collection, when it has one.
  // A notice of what the import leaves out: a warning at the export's line
  // (counted from 1), the text naming the export and the line as well.
  void Report(const CString& text, int line);
  void ReportNotImported(const BlockInfo& info);
  // A warning of the block being converted, at its line (counted from the
  // block's first line), given to the handler's collection only when the
  // conversion succeeds; leftOut counts it among the parts left out.
  void Warn(int code, const BlockInfo& info, int line, const CString& p1, const CString& p2, bool leftOut = false);
  void FlushWarnings();

  std::vector<CString> m_blocks;
  std::vector<BlockInfo> m_blockInfo;
  std::vector<Substitution> m_substitutions;
  struct PendingWarning {
    int code = 0;
    int line = 0;
    bool leftOut = false;
    CString p1;
    CString p2;
  };
  std::vector<PendingWarning> m_pendingWarnings;
  COutWindow* m_pSink = nullptr;
  bool m_bSinkBorrowed = false;
  // Import context, for messages.
  CPlcErrors* m_pErrors = nullptr;
  CString m_strName;
  int m_nLeftOut = 0;
  bool m_bConversionReported = false;
};
