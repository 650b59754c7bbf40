#pragma once
// Macro expansion and conditional code of IL and ST unit text.
//
// CodePreprocessor rewrites a unit's text before it is translated: every call
// of a macro of the unit's language is replaced by the macro's body, with the
// actual parameters put in and the macro's local variables given names of
// their own ("T" becomes "T$0", "T$1", ... per expansion), and every
// conditional block ("{IFDEF: condition}" code "{ENDIF}") stays or disappears
// according to its condition. Expanded macros may call macros again, which the
// next pass expands; at most 20 passes are made.
//
// The rewritten text carries marker words: " $$INITMACRO$n " and
// " $$ENDMACRO$n " around each expanded body, and " $$IFD$n " where a block
// disappeared, n being a line of the text the user wrote. Once the text is
// tokenised, AdjustPreprocessorReferences gives every token its line in the
// user's text and removes the markers, so that messages point at the user's
// lines. The markers begin with two dollar signs and stand apart from the
// text around them, so they are never part of an identifier.

#include <cstddef>

#include "parse/PPlcCodeForMacroCalls.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/Parser.h"
#include "platform/SourceRef.h"

class CPlcProgram;
class CPlcModuleSymbols;

// Message codes of macro processing (besides the scan's 32 and 33).
enum : int {
  MACRO_ERR_TOO_MANY_PASSES = 34,
  MACRO_ERR_IFDEF_NOT_ALLOWED = 35,
  MACRO_ERR_IFDEF_CONDITION = 36,
  MACRO_ERR_IFDEF_RECURSIVE = 37,
};

class CPlcMacroProcess {
 public:
  // Passes of substitution made at most.
  static constexpr int kMaxPasses = 20;
  // Length, in characters, the rewritten text may reach: this many characters
  // or kMaxTextGrowth times the unit's own text, whichever is larger. Macros
  // that call themselves more than once grow the text geometrically; such a
  // text ends with the pass-limit message long before it fills the memory.
  static constexpr std::size_t kMinTextLimit = std::size_t{4} * 1024 * 1024;
  static constexpr std::size_t kMaxTextGrowth = 64;
  // The smallest text limit in use (kMinTextLimit unless changed; process
  // wide). Tests lower it to reach the limit quickly and put it back.
  static void SetMinTextLimit(std::size_t characters) { s_nMinTextLimit = characters; }
  static std::size_t GetMinTextLimit() { return s_nMinTextLimit; }

  CPlcMacroProcess();
  CPlcMacroProcess(const CPlcMacroProcess&) = delete;
  CPlcMacroProcess& operator=(const CPlcMacroProcess&) = delete;
  virtual ~CPlcMacroProcess();

  // Fills text with the unit's source text, rewritten. Returns the number of
  // macro calls and conditional blocks processed over all passes (0: nothing
  // to do), or -1 on failure (the text must not be used then; the message is
  // held). bPreprocessAlways makes it run when the unit's language has no
  // macro, and allows conditional blocks.
  int CodePreprocessor(CPlcProgram* unit, CString* text, CPlcModuleSymbols* symbols, bool bPreprocessAlways);

  // The message held after a failure: code, position and token text (for the
  // condition messages, the condition).
  int GetErrorCode() const { return m_scanner.GetMsgParser().GetCode(); }
  CSourceRef GetErrorRef() const { return m_scanner.GetMsgParser().GetSourceRef(); }
  CString GetErrorString() const { return m_scanner.GetMsgParser().GetToken(); }
  const CMsgParser& GetMsgParser() const { return m_scanner.GetMsgParser(); }

  // Corrects the line of every token of a tokenised text and removes the
  // marker tokens; only for tokenizers whose options have both of their two
  // lowest bits set.
  static void AdjustPreprocessorReferences(CParser* tokenizer);

 private:
  bool ExpandMacroCall(const MacroCodeElement& element, const CString& text, CString& output, int& position,
                       int& instance);
  bool ExpandIfDef(const MacroCodeElement& element, const CString& text, CString& output, int& position);
  // Code 34 without a position; the text is emptied.
  void FailTooManyPasses();

  CPPlcCodeForMacroCalls m_scanner;
  CPlcProgram* m_pUnit = nullptr;
  CPlcModuleSymbols* m_pSymbols = nullptr;
  CString* m_pText = nullptr;
  bool m_bPreprocessAlways = false;
  std::size_t m_nTextLimit = kMinTextLimit;
  static inline std::size_t s_nMinTextLimit = kMinTextLimit;
  bool m_bTextTooLong = false;
};
