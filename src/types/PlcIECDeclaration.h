#pragma once
// The IEC declaration text that units, structures, enumerations, subranges,
// typedefs and variable groups keep beside their model. While the text is
// inactive it is only a cache and the declaration is generated from the
// model; once the user commits a text it becomes active and authoritative.

#include <functional>
#include <list>

#include "core/CompareDiff.h"
#include "platform/CString.h"

class CXMLElement;
class CPlcObject;
class CPlcVar;

namespace parser {
class CParserException;
}

// The flag rule of the project XML readers: "true", "yes" or "1" in any
// letter case is true, any other text (the empty text included) false.
bool ReadXMLFlag(const CString& text);

class CPlcIECDeclaration {
 public:
  CPlcIECDeclaration() = default;
  CPlcIECDeclaration(const CPlcIECDeclaration&) = default;
  CPlcIECDeclaration& operator=(const CPlcIECDeclaration&) = default;

  const CString& GetIECDeclarationString() const { return m_strDeclaration; }
  void SetIECDeclarationString(const CString& text) { m_strDeclaration = text; }
  bool GetIECDeclarationValid() const { return m_bValid; }
  void SetIECDeclarationValid(bool valid) { m_bValid = valid; }
  bool GetIECDeclarationActive() const { return m_bActive; }
  void SetIECDeclarationActive(bool active) { m_bActive = active; }
  // The last commit of an authoritative text failed.
  bool GetIECDeclarationHasErrors() const { return m_bActive && !m_bValid; }
  bool IsEmpty() const { return m_strDeclaration.IsEmpty(); }

  // Reads the "iecDeclaration" child of the object's element; without one
  // the record gets its constructed state.
  void CreateFromXMLNode(const CXMLElement& objectElement);

  // At most one field difference keyed "m_IECDecl"; generated (inactive)
  // texts are never compared. Returns the number of differences.
  int Compare(const CPlcIECDeclaration& other, std::list<CCompareDiffField>& fields) const;

 private:
  CString m_strDeclaration;
  bool m_bValid = true;
  bool m_bActive = false;
};

// Second base of every class that carries a declaration text. It has no
// virtual destructor: objects are never deleted through it (the destructor
// is protected so that this cannot compile).
class CPlcObjectWithIECDeclaration {
 public:
  // A variable of this object was renamed from oldName: patch an active text.
  virtual void UpdateVarIECDeclaration(CPlcVar* var, CString oldName) = 0;
  // Commits a text typed by the user; every variable name of the text must
  // pass nameIsValid when it is given.
  virtual bool SetIECDeclarationWithCommit(const CString& text, CString* error,
                                           std::function<bool(const CString&)> nameIsValid) = 0;
  // The declaration to show: the active text, else one generated from the model.
  virtual CString GetIECDeclarationString() = 0;

  const CPlcIECDeclaration& GetIECDeclaration() const { return m_IECDeclaration; }
  CPlcIECDeclaration& AccessIECDeclaration() { return m_IECDeclaration; }
  void SetIECDeclaration(const CPlcIECDeclaration& record) { m_IECDeclaration = record; }

  // The message shown for a declaration text that does not parse: string
  // 1086 with the parser's message and start position.
  static CString FormatCommitError(const parser::CParserException& error);

 protected:
  CPlcObjectWithIECDeclaration() = default;
  CPlcObjectWithIECDeclaration(const CPlcObjectWithIECDeclaration&) = default;
  CPlcObjectWithIECDeclaration& operator=(const CPlcObjectWithIECDeclaration&) = default;
  ~CPlcObjectWithIECDeclaration() = default;

  // Runs commit (which parses the text and rebuilds the model) and records
  // the outcome. Success: the text is stored, valid and active; true. A
  // parser exception: resetModel runs, *error (when given) gets the message,
  // the text is stored, invalid and active; false. Other exceptions pass.
  bool CommitIECDeclaration(const CString& text, CString* error, const std::function<void()>& commit,
                            const std::function<void()>& resetModel);

  // Edits of a text kept through the declaration text manager (the data
  // types). The object's own name becomes newName in a valid, active text;
  // when the text cannot be changed, a program error of source/line and false
  // (the name then stays as it was).
  bool RenameObjectInIECDeclaration(CPlcObject* object, const CString& newName, const char* source, int line);
  // var, a member of owner, was renamed from oldName: patches an active text.
  // A text that does not declare the old name stays as it was.
  void RenameVarInIECDeclaration(const CPlcVar& var, const CString& oldName, const CPlcObject* owner);

  CPlcIECDeclaration m_IECDeclaration;
};
