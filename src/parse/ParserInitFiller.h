#pragma once
// Visitor that stores an initial-value tree (single values, structure and
// array initialisers) into a CPlcInit as elements and values. The first
// failure stops the walk; what was filled before it stays in the target.

#include <list>
#include <string>

#include "parse/ParserInitArray.h"
#include "platform/Parser.h"

class CPlcInit;
class CPlcInitValue;

namespace parser {

class CParserInitFiller : public CParserInitVisitor {
 public:
  // Error codes of a failed fill.
  static constexpr int FILL_ERR_BAD_CONSTANT = 0x4001;     // 16385: a value that is no valid constant
  static constexpr int FILL_ERR_BAD_MEMBER_NAME = 0x4003;  // 16387: a structure member name that is no name

  explicit CParserInitFiller(CPlcInit& target);
  CParserInitFiller(const CParserInitFiller&) = delete;
  CParserInitFiller& operator=(const CParserInitFiller&) = delete;
  ~CParserInitFiller() override;

  void VisitVariable(const CParserInitVariable& node) override;
  void VisitStruct(const CParserInitStruct& node) override;
  void VisitArray(const CParserInitArray& node) override;

  bool HasError() const { return m_error; }
  int GetErrorCode() const { return m_errorCode; }

 private:
  // True when the name is no literal and is a valid identifier (not a type
  // name or keyword).
  bool CheckNameIsNotConstant(const std::string& name);
  // The component is an array initialiser whose first entry is a structure.
  static bool IsArrayOfStruct(const CParserInitComponent* component);
  void SetError(int code);
  // Fills a nested structure or array initialiser into init with a second filler;
  // its error becomes this filler's error.
  bool FillNested(const CParserInitComponent& component, CPlcInit& init);
  // Fills the entries of an array initialiser whose component is itself an
  // array, from element index `at` on; returns the number of elements used.
  int FillNestedArrayEntry(const CParserInitArray& inner, const CString& countText, unsigned count, int at);

  CPlcInit& m_target;
  std::list<CPlcInitValue*> m_values;  // top receives the next single value
  std::list<int> m_indexes;            // top is the element the next structure fills
  bool m_error = false;
  int m_errorCode = 0;
  CParser m_tokenizer;
};

}  // namespace parser
