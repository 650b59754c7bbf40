#pragma once
// CPlcSTSourceMap tells a debugger which variables each line of an ST body
// refers to and where on the line they stand, so that the host can show or
// watch the values of the line the program stops at.
//
// ProcessSource expands the unit's macros, parses the body into its
// statement tree and walks every expression of every statement: each operand
// that is not a literal is recorded with its line, its character range on
// that line and its reference text, with the instance path in front of the
// variables that belong to the unit. The indexes of an array access written
// with plain operands (a[i, j]) are recorded one by one before the access.
//
// Lines are the zero-based lines of the text the user wrote (macro bodies
// count on the line of their call); ranges count characters from the start
// of the line of the expanded text that holds the operand, end exclusive.

#include <map>
#include <vector>

#include "build/CharRange.h"
#include "build/PlcSTObject.h"
#include "core/StdList.h"
#include "platform/CString.h"

class CPlcProgram;
class CPlcModuleSymbols;

// One occurrence of a variable on a line.
class CSTSourceVarInfo {
 public:
  CSTSourceVarInfo(unsigned long row, const CharRange& position, const CString& name)
      : m_row(row), m_position(position), m_name(name) {}
  CSTSourceVarInfo(const CSTSourceVarInfo&) = default;
  CSTSourceVarInfo(CSTSourceVarInfo&&) noexcept = default;
  CSTSourceVarInfo& operator=(const CSTSourceVarInfo&) = default;
  CSTSourceVarInfo& operator=(CSTSourceVarInfo&&) noexcept = default;

  unsigned long GetRow() const { return m_row; }
  const CharRange& GetPosition() const { return m_position; }
  // The reference text, with the instance path where the variable belongs to the unit.
  const CString& GetName() const { return m_name; }

 private:
  unsigned long m_row;
  CharRange m_position;
  CString m_name;
};

class CPlcSTSourceMap {
 public:
  using VarList = CStdList<CSTSourceVarInfo>;
  // Lines in increasing order.
  using LineMap = std::map<unsigned long, VarList>;
  using const_iterator = LineMap::const_iterator;

  CPlcSTSourceMap() = default;
  CPlcSTSourceMap(const CPlcSTSourceMap&) = default;
  CPlcSTSourceMap(CPlcSTSourceMap&&) noexcept = default;
  CPlcSTSourceMap& operator=(const CPlcSTSourceMap&) = default;
  CPlcSTSourceMap& operator=(CPlcSTSourceMap&&) noexcept = default;
  ~CPlcSTSourceMap() = default;

  // Describes the ST body of unit, replacing what the map held. The actions
  // and transitions of a chart (programs owned by a unit written in SFC)
  // see the chart's variables. instancePath names the instance whose
  // variables are meant ("Main.Inst"); empty for none. bPreprocessAlways is
  // handed to the macro expansion. False, with the map empty, when the
  // macros cannot be expanded or the body does not parse; no message reaches
  // the caller. The module symbols keep the scope they had.
  bool ProcessSource(const CPlcProgram* unit, CPlcModuleSymbols* symbols, bool bPreprocessAlways,
                     CString instancePath);

  // The occurrences of a line in source order, or null when it has none.
  const VarList* GetVarListFromSourceLine(unsigned long line) const;
  // Number of lines that have occurrences.
  unsigned size() const { return static_cast<unsigned>(m_lineMap.size()); }
  const_iterator begin() const { return m_lineMap.begin(); }
  const_iterator end() const { return m_lineMap.end(); }

 private:
  // An index operand with its offsets in the expanded text.
  struct Token {
    CString text;
    int begin;
    int end;
  };

  void Clear();
  void AddStatementsToMap(const CPlcSTObjList& statements);
  void AddExpressionToMap(const CPlcSTObjList& expression);
  // Appends an occurrence unless the text is a literal.
  void AddVarToMap(const CString& text, unsigned long line, const CharRange& range);
  // The index operands of an array access written out (a[i, j].m[k]): the
  // pieces of each bracket group, split at commas and white space, with
  // their offsets from offset, where the access begins. False when a group
  // cannot be placed; the tokens found before stay in tokens.
  static bool TokenizeSourceExpression(const CString& text, int offset, std::vector<Token>& tokens);
  // The index of the line of sourceText that holds offset.
  int LineIndexOf(int offset) const;

  LineMap m_lineMap;
  CString m_sourceText;
  std::vector<int> m_lineStarts;
  const CPlcProgram* m_pContextUnit = nullptr;
  CString m_instancePrefix;
};
