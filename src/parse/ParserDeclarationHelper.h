#pragma once
// State of one declaration parse: the results that the grammar stores, the
// identifier records of the declaration line being read and the texts that
// the scanner and the grammar actions produce (they live as long as this).

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "parse/ParserDeclFactory.h"

namespace parser {

// One identifier of a declaration line: its name and where it stands.
struct SParserDeclIdentifier {
  std::string name;
  uint32_t line = 0;
  uint32_t column = 0;
  uint32_t absolutePosition = 0;
};

class CParserDeclarationHelper {
 public:
  CParserDeclarationHelper() = default;
  CParserDeclarationHelper(const CParserDeclarationHelper&) = delete;
  CParserDeclarationHelper& operator=(const CParserDeclarationHelper&) = delete;

  CParserInitComponent* GetTopInitComponent() const { return topInit_; }
  bool GetEmptyInit() const { return emptyInit_; }
  const std::vector<CParserDeclVarBlock*>& GetDeclVarBlocks() const { return varBlocks_; }
  CParserDeclPou* GetDeclPou() const { return pou_; }
  CParserDeclUserDataDefinition* GetDeclUserDataDef() const { return dataDefinition_; }
  CParserDeclUserTypeDef* GetDeclUserTypeDef() const { return typeDef_; }
  CParserDeclUserSubrange* GetDeclUserSubrange() const { return subrange_; }

  // Setters used by the grammar; a null argument is an internal error and stores nothing.
  void SetTopInitComponent(CParserInitComponent* init);
  void SetEmptyInit(bool empty) { emptyInit_ = empty; }
  void AddDeclVarBlock(CParserDeclVarBlock* block);
  void SetDeclPou(CParserDeclPou* pou);
  void SetDeclUserDataDef(CParserDeclUserDataDefinition* definition);
  void SetDeclUserTypeDef(CParserDeclUserTypeDef* typeDef);
  void SetDeclUserSubrange(CParserDeclUserSubrange* subrange);
  void SetVarBlock(CParserDeclVariable* variable, CParserDeclVarBlock* block);
  void SetElements(CParserDeclUserDataDefinition* definition, CParserDeclVarBlock* block);

  // Identifier records of the declaration line being read.
  void ClearIdentifiers() { identifiers_.clear(); }
  void AddIdentifier(const SParserDeclIdentifier& record) { identifiers_.push_back(record); }
  const std::vector<SParserDeclIdentifier>& GetIdentifiers() const { return identifiers_; }

  // Keeps a copy of the text for the rest of this parse state's life.
  const char* StoreText(const char* text, std::size_t length);
  const char* StoreText(std::string text);

 private:
  CParserInitComponent* topInit_ = nullptr;
  bool emptyInit_ = false;
  std::deque<std::string> texts_;  // a deque never moves its elements
  std::vector<SParserDeclIdentifier> identifiers_;
  std::vector<CParserDeclVarBlock*> varBlocks_;
  CParserDeclPou* pou_ = nullptr;
  CParserDeclUserDataDefinition* dataDefinition_ = nullptr;
  CParserDeclUserTypeDef* typeDef_ = nullptr;
  CParserDeclUserSubrange* subrange_ = nullptr;
};

}  // namespace parser
