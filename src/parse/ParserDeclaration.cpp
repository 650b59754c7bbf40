/*
 * Runs a parse for each kind of text and turns its outcome into a result or an error record. Each
 * ParseString passes its start selector to RunParse, which makes a fresh helper for the parse to
 * fill and catches the parser's exception. On success the front clears the error flag and message
 * and reads its result from the helper. Positions and code stay from an earlier failure, so they
 * count only while GetError is true.
 */
#include "parse/ParserDeclaration.h"

#include "parse/ParserDeclState.h"
#include "platform/Support.h"

namespace parser {

template <class T>
std::string CParserAbstractDeclaration<T>::CStringToUtf8(const CString& text) {
  // Stopping at the first zero matches the parse, which measures its input with strlen.
  const wchar_t* wide = text.GetString();
  std::size_t length = 0;
  while (length < static_cast<std::size_t>(text.GetLength()) && wide[length] != L'\0') ++length;
  return WideToUtf8(wide, length);
}

template <class T>
bool CParserAbstractDeclaration<T>::RunParse(const char* text, int selector, bool copyPosition) {
  // Replaces the state of the previous parse, so pointers from GetParseState end here, while the
  // nodes stay in the factory.
  parseState_ = std::make_unique<CParserDeclarationHelper>();
  // Only a CParserException becomes an error record; any other exception passes to the caller.
  try {
    RunDeclarationParse(text, static_cast<DeclStartSelector>(selector), *parseState_, *factory_);
  } catch (const CParserException& e) {
    error_ = true;
    errorMessage_ = Utf8ToCString(e.GetErrorMessage());
    if (copyPosition) {
      lineStart_ = e.GetLineStart();
      lineEnd_ = e.GetLineEnd();
      colStart_ = e.GetColStart();
      colEnd_ = e.GetColEnd();
      errorCode_ = e.GetErrorCode();
    }
    return false;
  }
  // The flag is only set here; CParserInitialization clears it before its own parse.
  if (parseState_->GetEmptyInit()) empty_ = true;
  return true;
}

DeclarationResult CParserDeclaration::ParseString(const char* text) {
  if (!RunParse(text, DECL_START_DECL, true)) return DeclarationResult(nullptr, DeclVarBlockList());
  error_ = false;
  errorMessage_.Empty();
  return DeclarationResult(State().GetDeclPou(), State().GetDeclVarBlocks());
}

CParserDeclUserDataDefinition* CParserUserDataDefinition::ParseString(const char* text) {
  if (!RunParse(text, DECL_START_TYPE, true)) return nullptr;
  error_ = false;
  errorMessage_.Empty();
  return State().GetDeclUserDataDef();
}

CParserDeclUserTypeDef* CParserTypeDefinition::ParseString(const char* text) {
  if (!RunParse(text, DECL_START_TYPEDEF, true)) return nullptr;
  error_ = false;
  errorMessage_.Empty();
  return State().GetDeclUserTypeDef();
}

CParserDeclUserSubrange* CParserSubrange::ParseString(const char* text) {
  if (!RunParse(text, DECL_START_SUBRANGE, true)) return nullptr;
  error_ = false;
  errorMessage_.Empty();
  return State().GetDeclUserSubrange();
}

CParserInitComponent* CParserInitialization::ParseString(const char* text) {
  // Each parse decides afresh whether its text was empty, so one empty text
  // does not make every later parse on this front return null.
  empty_ = false;
  // The error record keeps its positions and code: only flag and message change.
  if (!RunParse(text, DECL_START_INIT, false)) return nullptr;
  error_ = false;
  errorMessage_.Empty();
  // This null comes without an error, so GetError tells it from a failed parse.
  if (empty_) return nullptr;
  return State().GetTopInitComponent();
}

// The template bodies are in this source, so a front with a new result type needs a line here or
// linking fails.
template class CParserAbstractDeclaration<DeclarationResult>;
template class CParserAbstractDeclaration<CParserDeclUserDataDefinition*>;
template class CParserAbstractDeclaration<CParserDeclUserTypeDef*>;
template class CParserAbstractDeclaration<CParserDeclUserSubrange*>;
template class CParserAbstractDeclaration<CParserInitComponent*>;

}  // namespace parser
