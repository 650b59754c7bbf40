/*
 * Collects the results of a parse and runs the parse itself around one shared state.
 * RunDeclarationParse resets that state, points it at the caller's helper and factory, sets up the
 * scanner and runs the grammar. Errors met on the way are recorded, not thrown; the first is
 * thrown as CParserException once the scanner is torn down. A failed parse can leave partial
 * results in the helper.
 */
#include "parse/ParserDeclarationHelper.h"

#include <cstring>

#include "parse/ParserDeclState.h"
#include "platform/ProgramError.h"

namespace parser {

namespace {
const char kSource[] = "ParserDeclarationHelper";
}

void CParserDeclarationHelper::SetTopInitComponent(CParserInitComponent* init) {
  // A null is reported and the earlier value kept; the other setters here follow the same rule.
  if (!init) {
    ProgramError(kSource, __LINE__, L"null initial value");
    return;
  }
  topInit_ = init;
}

void CParserDeclarationHelper::AddDeclVarBlock(CParserDeclVarBlock* block) {
  if (!block) {
    ProgramError(kSource, __LINE__, L"null VAR block");
    return;
  }
  varBlocks_.push_back(block);
}

void CParserDeclarationHelper::SetDeclPou(CParserDeclPou* pou) {
  if (!pou) {
    ProgramError(kSource, __LINE__, L"null POU");
    return;
  }
  pou_ = pou;
}

void CParserDeclarationHelper::SetDeclUserDataDef(CParserDeclUserDataDefinition* definition) {
  if (!definition) {
    ProgramError(kSource, __LINE__, L"null data definition");
    return;
  }
  dataDefinition_ = definition;
}

void CParserDeclarationHelper::SetDeclUserTypeDef(CParserDeclUserTypeDef* typeDef) {
  if (!typeDef) {
    ProgramError(kSource, __LINE__, L"null typedef");
    return;
  }
  typeDef_ = typeDef;
}

void CParserDeclarationHelper::SetDeclUserSubrange(CParserDeclUserSubrange* subrange) {
  if (!subrange) {
    ProgramError(kSource, __LINE__, L"null subrange");
    return;
  }
  subrange_ = subrange;
}

void CParserDeclarationHelper::SetVarBlock(CParserDeclVariable* variable, CParserDeclVarBlock* block) {
  if (!variable || !block) {
    ProgramError(kSource, __LINE__, L"null variable or VAR block");
    return;
  }
  variable->SetVarBlock(block);
}

void CParserDeclarationHelper::SetElements(CParserDeclUserDataDefinition* definition, CParserDeclVarBlock* block) {
  if (!definition || !block) {
    ProgramError(kSource, __LINE__, L"null data definition or element block");
    return;
  }
  definition->SetElements(block);
}

const char* CParserDeclarationHelper::StoreText(const char* text, std::size_t length) {
  // A null text is stored as an empty string and its length ignored, since reading length bytes
  // from "" would run past its end.
  texts_.emplace_back(text ? text : "", text ? length : 0);
  // Short strings can hold their characters inside the object, so the pointer lasts only while
  // texts_ leaves its elements in place.
  return texts_.back().c_str();
}

const char* CParserDeclarationHelper::StoreText(std::string text) {
  texts_.push_back(std::move(text));
  return texts_.back().c_str();
}

// ---- shared parse state ----

SDeclParseState& DeclParseState() {
  // Made on the first call and shared by all callers; no lock protects it.
  static SDeclParseState state;
  return state;
}

void DeclRecordError(const std::string& message, int32_t lineStart, int32_t lineEnd, int32_t colStart,
                     int32_t colEnd, int32_t code) {
  SDeclParseState& state = DeclParseState();
  if (state.hasError) return;
  state.hasError = true;
  state.errorMessage = message;
  state.errorLineStart = lineStart;
  state.errorLineEnd = lineEnd;
  state.errorColStart = colStart;
  state.errorColEnd = colEnd;
  state.errorCodeRaised = code;
}

void DeclRecordErrorAtToken(const std::string& message) {
  int firstLine = 0, firstColumn = 0, lastLine = 0, lastColumn = 0;
  DeclGetTokenLocation(firstLine, firstColumn, lastLine, lastColumn);
  DeclRecordError(message, firstLine, lastLine, firstColumn, lastColumn, DeclParseState().errorCode);
}

void RunDeclarationParse(const char* text, DeclStartSelector selector, CParserDeclarationHelper& helper,
                         CParserDeclFactory& factory) {
  SDeclParseState& state = DeclParseState();
  if (state.running) {
    // A parse from inside another would corrupt the running one.
    ProgramError(kSource, __LINE__, L"declaration parse started during another one");
    // Thrown before the state is touched, so the running parse keeps its helper, position and
    // error.
    throw CParserException("declaration parser busy", 0, 0, 0, 0, DECL_ERR_SYNTAX);
  }
  // Also clears the error of the previous parse, which would otherwise block recording and make
  // this parse fail.
  state = SDeclParseState();
  state.helper = &helper;
  state.factory = &factory;
  state.startSelector = selector;
  state.running = true;
  DeclResetTokenLocation();

  // Teardown and the reset of the shared state happen whatever leaves the parse.
  struct Cleanup {
    SDeclParseState& state;
    ~Cleanup() {
      DeclScanTeardown();
      state.helper = nullptr;
      state.factory = nullptr;
      state.running = false;
      state.eolMode = false;
      state.startSelector = 0;
    }
  };
  bool failed = false;
  CParserException error("", 0, 0, 0, 0, 0);
  {
    // Built before the scanner set-up, so the teardown also runs when set-up fails;
    // DeclScanTeardown must cope with that.
    Cleanup cleanup{state};
    const char* input = text ? text : "";
    if (DeclScanSetup(input, std::strlen(input))) {
      const int result = DeclRunGrammar();
      // Covers a grammar that stops without recording anything. The reverse holds too: a recorded
      // error fails the parse even when result is 0.
      if (result != 0 && !state.hasError) DeclRecordErrorAtToken("syntax error");
    } else {
      DeclRecordError("memory exhausted", 1, 1, 1, 1, DECL_ERR_SYNTAX);
    }
    failed = state.hasError;
    if (failed)
      error = CParserException(state.errorMessage, state.errorLineStart, state.errorLineEnd, state.errorColStart,
                               state.errorColEnd, state.errorCodeRaised);
  }
  // The cleanup has run by now, so a handler can start a new parse at once without meeting the
  // busy check.
  if (failed) throw error;
}

}  // namespace parser
