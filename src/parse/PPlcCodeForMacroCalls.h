#pragma once
// The scan of IL and ST unit text that finds macro calls and conditional
// blocks before macro expansion. Grammar (root sCodeRoot):
//   sCodeElem     := sIfDef | sMacroCall | any other token
//   sIfDef        := "{" "IFDEF" ":" condition "}" code-without-"{" "{" "ENDIF" "}"
//   sMacroCall    := macro-name [ "(" param { "," param } ")" ]
// A macro name is the name of a candidate macro of the scan's language; each
// call and each block becomes a MacroCodeElement with its character offsets,
// its lines in the user's numbering and the texts the expansion needs.
// Blocks do not nest and their code holds no "{": a pragma in braces or a
// nested header ends the skipped code and the scan fails. The number of
// actual parameters of each call is checked (codes 32 and 33).

#include <memory>
#include <vector>

#include "core/PlcObject.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/Parser.h"
#include "platform/SourceRef.h"

class CPlcMacro;
class CPlcObjList;

// One macro call or conditional block found by the scan.
struct MacroCodeElement {
  bool isMacroCall = true;     // a macro call, else a conditional block
  CPlcMacro* macro = nullptr;  // the macro called; not owned
  std::vector<CString> parameters;  // each actual parameter exactly as written
  int callStart = -1;   // offset of the macro name's first character
  int callEnd = -1;     // offset of the closing ")", or of the name's last character
  int startLine = -1;   // line of the macro name (user's numbering)
  int endLine = -1;     // line of the closing ")" or of the name
  CString condition;    // each token of the block's condition followed by one blank
  int ifdefStart = -1;      // offset of the header's "{"
  int ifdefHeaderEnd = -1;  // offset of the "}" that closes the header
  int ifdefLine = -1;       // line of the header's "{"
  int endifStart = -1;      // offset of the end mark's "{"
  int endifEnd = -1;        // offset of the end mark's "}"
  int endifEndLine = -1;    // line of the end mark's "}"
};

// Grammar of the scan.
extern PRS_ELEM sCodeRoot[];
extern PRS_ELEM sCodeElem[];
extern PRS_ELEM sIfDef[];
extern PRS_ELEM sIfDefCond[];
extern PRS_ELEM sMacroCall[];
extern PRS_ELEM sMacroParList[];
extern PRS_ELEM sMacroParam[];

// Element ids of the scan grammar.
enum : int {
  SCAN_ELEM_OTHER = 1,       // any other token
  SCAN_ELEM_MACRO_NAME = 2,  // a macro name
  SCAN_ELEM_PARAM = 3,       // a token inside an actual parameter
  SCAN_ELEM_CONDITION = 4,   // a token of a block's condition
};

// Message codes of the scan.
enum : int {
  SCAN_ERR_TOO_MANY_PARAMS = 32,
  SCAN_ERR_PARAM_COUNT = 33,
};

class CPPlcCodeForMacroCalls : public CStateParser {
 public:
  CPPlcCodeForMacroCalls();
  CPPlcCodeForMacroCalls(const CPPlcCodeForMacroCalls&) = delete;
  CPPlcCodeForMacroCalls& operator=(const CPPlcCodeForMacroCalls&) = delete;
  ~CPPlcCodeForMacroCalls() override;

  // One scan: sets the language (IL or ST: only macros of it are recognised,
  // and its tokenizer is used), the candidate macros, the text and a line
  // offset of 0, parses, then clears the stop flag and the current element.
  // The elements of earlier scans are deleted first. True when the text was
  // accepted; otherwise the message holder tells why.
  bool Scan(const CString& text, TYSOURCE language, const CPlcObjList* candidates, CPlcObject* unit);

  // The finished records, in text order.
  const std::vector<std::unique_ptr<MacroCodeElement>>& GetElements() const { return m_elements; }
  // Deletes every element and empties the list.
  void ClearElements() { m_elements.clear(); }

  CMsgParser& GetMsgParser() { return m_msg; }
  const CMsgParser& GetMsgParser() const { return m_msg; }

  // Engine callbacks.
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) override;
  bool StateElem(const wchar_t* text, int id) override;

 private:
  CSourceRef CurrentPosition() const;
  CPlcMacro* FindCandidate(const wchar_t* token) const;

  CMsgParser m_msg;
  CCodeParser m_engine;
  CParser m_stTokenizer;
  CParser m_ilTokenizer;
  bool m_bTokenizersReady = false;  // both tokenizers are set up on the first scan
  TYSOURCE m_language = TYSOURCE_IL;
  const CPlcObjList* m_pCandidates = nullptr;  // not owned
  int m_nLineOffset = 0;
  CString m_strText;
  std::unique_ptr<MacroCodeElement> m_pCurrent;
  std::vector<std::unique_ptr<MacroCodeElement>> m_elements;
  int m_nParamStart = -1;
  int m_nDepth = 0;
  int m_nNotify = 0;
  int m_nIfdefIndex = 0;
  int m_nEndifIndex = 0;
  int m_nBraceIndex = 0;
  CSourceRef m_bracePos;
  bool m_bStop = false;
};
