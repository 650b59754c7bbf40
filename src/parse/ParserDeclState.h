#pragma once
// The one set of shared state of the declaration scanner and grammar. Two
// declaration parses never run at the same time, nor one inside another.

#include <cstdint>
#include <string>
#include <vector>

#include "parse/ParserDeclException.h"

namespace parser {

class CParserDeclarationHelper;
class CParserDeclFactory;

// Start selectors: the first token of every parse, never read from the text.
enum DeclStartSelector : int {
  DECL_START_INIT = 359,
  DECL_START_DECL = 360,
  DECL_START_TYPE = 361,
  DECL_START_SUBRANGE = 362,
  DECL_START_TYPEDEF = 363,
};

struct SDeclParseState {
  CParserDeclarationHelper* helper = nullptr;
  CParserDeclFactory* factory = nullptr;
  bool running = false;
  int startSelector = 0;   // returned by the scanner's next call, then cleared
  bool eolMode = false;    // line ends, comments and pragmas reach the grammar
  int32_t errorCode = DECL_ERR_SYNTAX;  // code of the next error
  // Scanner position.
  int line = 1;
  uint32_t column = 1;
  uint32_t lineStart = 0;
  uint32_t blockKeywordPosition = 0;
  // First error of the parse (later ones are dropped).
  bool hasError = false;
  std::string errorMessage;
  int32_t errorLineStart = 0, errorLineEnd = 0, errorColStart = 0, errorColEnd = 0, errorCodeRaised = 0;
};

SDeclParseState& DeclParseState();

// Records the parse's first error.
void DeclRecordError(const std::string& message, int32_t lineStart, int32_t lineEnd, int32_t colStart,
                     int32_t colEnd, int32_t code);
// Records an error at the location of the last token read, with the current error code.
void DeclRecordErrorAtToken(const std::string& message);

// Runs one parse of the UTF-8 text with the selector; results go to the helper,
// nodes to the factory. Throws CParserException after the parse for its first error.
void RunDeclarationParse(const char* text, DeclStartSelector selector, CParserDeclarationHelper& helper,
                         CParserDeclFactory& factory);

// Code the scanner returns for an unexpected byte: outside the token table, so
// the grammar sees the symbol "$undefined" and stops.
constexpr int DECL_TOKEN_UNEXPECTED = 257;

// One token as the scanner delivers it (for diagnostics and tests).
struct SDeclToken {
  int code = 0;
  std::string text;  // the token's value, empty for tokens without one
  int firstLine = 0, firstColumn = 0, lastLine = 0, lastColumn = 0;
};
// Scans the whole text in the given End-Of-Line mode, without the grammar, up
// to the end or the first unexpected byte (DECL_TOKEN_UNEXPECTED). Must not
// run during a parse.
std::vector<SDeclToken> DeclScanAll(const char* text, bool eolMode);

// Scanner set-up and teardown (defined with the scanner).
bool DeclScanSetup(const char* text, std::size_t length);
void DeclScanTeardown();
// Location of the last token read (defined with the grammar).
void DeclGetTokenLocation(int& firstLine, int& firstColumn, int& lastLine, int& lastColumn);
void DeclResetTokenLocation();
int DeclRunGrammar();

}  // namespace parser
