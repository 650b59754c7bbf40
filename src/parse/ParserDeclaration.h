#pragma once
// The five fronts of the IEC declaration parser, one per kind of text. A
// caller owns a CParserDeclFactory, parses with a front over it and reads the
// result nodes (valid while the factory lives) or the error record.
//
// The parser keeps its parse state in one process-wide set of variables: two
// parses must never run at the same time, nor one inside another.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "parse/ParserDeclException.h"
#include "parse/ParserDeclFactory.h"
#include "parse/ParserDeclarationHelper.h"
#include "platform/CString.h"

namespace parser {

template <class T>
class CParserAbstractDeclaration {
 public:
  explicit CParserAbstractDeclaration(CParserDeclFactory& factory) : factory_(&factory) {}
  CParserAbstractDeclaration(const CParserAbstractDeclaration&) = delete;
  CParserAbstractDeclaration& operator=(const CParserAbstractDeclaration&) = delete;
  virtual ~CParserAbstractDeclaration() = default;

  // Parses narrow UTF-8 text; the null result when the parse failed.
  virtual T ParseString(const char* text) = 0;
  // Converts the text to UTF-8 (it ends at its first zero character) and parses it.
  T ParseString(const CString& text) { return ParseString(CStringToUtf8(text).c_str()); }
  T ParseString(const std::string& text) { return ParseString(text.c_str()); }

  bool GetError() const { return error_; }
  const CString& GetErrorMessage() const { return errorMessage_; }
  int32_t GetErrorCode() const { return errorCode_; }
  int32_t GetLineStart() const { return lineStart_; }
  int32_t GetLineEnd() const { return lineEnd_; }
  int32_t GetColStart() const { return colStart_; }
  int32_t GetColEnd() const { return colEnd_; }
  // State of the last parse (null before the first).
  const CParserDeclarationHelper* GetParseState() const { return parseState_.get(); }

 protected:
  // Runs one parse with the selector. True on success; on a parser error the
  // error record is set (with positions and code when copyPosition) and false returned.
  bool RunParse(const char* text, int selector, bool copyPosition);
  CParserDeclarationHelper& State() { return *parseState_; }

  std::unique_ptr<CParserDeclarationHelper> parseState_;
  CParserDeclFactory* factory_;
  bool empty_ = false;
  bool error_ = false;
  CString errorMessage_;
  int32_t lineStart_ = 0;
  int32_t lineEnd_ = 0;
  int32_t colStart_ = 0;
  int32_t colEnd_ = 0;
  int32_t errorCode_ = 0;

 private:
  static std::string CStringToUtf8(const CString& text);
};

using DeclVarBlockList = std::vector<CParserDeclVarBlock*>;
using DeclarationResult = std::pair<const CParserDeclPou*, DeclVarBlockList>;

// POU header (optional) and VAR blocks: the header node and the blocks, result
// blocks of FUNCTION and METHOD headers first, then the blocks in text order.
class CParserDeclaration : public CParserAbstractDeclaration<DeclarationResult> {
 public:
  explicit CParserDeclaration(CParserDeclFactory& factory) : CParserAbstractDeclaration(factory) {}
  using CParserAbstractDeclaration::ParseString;
  DeclarationResult ParseString(const char* text) override;
};

// One STRUCT, STRUCT OVERLAP or enumeration definition.
class CParserUserDataDefinition : public CParserAbstractDeclaration<CParserDeclUserDataDefinition*> {
 public:
  explicit CParserUserDataDefinition(CParserDeclFactory& factory) : CParserAbstractDeclaration(factory) {}
  using CParserAbstractDeclaration::ParseString;
  CParserDeclUserDataDefinition* ParseString(const char* text) override;
};

// One typedef.
class CParserTypeDefinition : public CParserAbstractDeclaration<CParserDeclUserTypeDef*> {
 public:
  explicit CParserTypeDefinition(CParserDeclFactory& factory) : CParserAbstractDeclaration(factory) {}
  using CParserAbstractDeclaration::ParseString;
  CParserDeclUserTypeDef* ParseString(const char* text) override;
};

// One subrange type.
class CParserSubrange : public CParserAbstractDeclaration<CParserDeclUserSubrange*> {
 public:
  explicit CParserSubrange(CParserDeclFactory& factory) : CParserAbstractDeclaration(factory) {}
  using CParserAbstractDeclaration::ParseString;
  CParserDeclUserSubrange* ParseString(const char* text) override;
};

// One initial value; null (and IsEmpty) for a text that holds none.
class CParserInitialization : public CParserAbstractDeclaration<CParserInitComponent*> {
 public:
  explicit CParserInitialization(CParserDeclFactory& factory) : CParserAbstractDeclaration(factory) {}
  using CParserAbstractDeclaration::ParseString;
  CParserInitComponent* ParseString(const char* text) override;
  bool IsEmpty() const { return empty_; }
};

extern template class CParserAbstractDeclaration<DeclarationResult>;
extern template class CParserAbstractDeclaration<CParserDeclUserDataDefinition*>;
extern template class CParserAbstractDeclaration<CParserDeclUserTypeDef*>;
extern template class CParserAbstractDeclaration<CParserDeclUserSubrange*>;
extern template class CParserAbstractDeclaration<CParserInitComponent*>;

}  // namespace parser
