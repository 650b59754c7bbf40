#pragma once
// Initial value of a variable, structure member, subrange bound or
// enumeration element. The value is kept in two forms side by side: the IEC
// initialiser text (what follows ":=") and a list of elements with repeat
// counts. Either form may be changed; the other one is brought up to date
// lazily when it is read. A value may also come from a binary init file.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/CompareDiff.h"
#include "platform/CString.h"
#include "platform/SharedString.h"
#include "types/PlcInitElement.h"

class CPlcVar;
class CXMLDocument;
class CXMLElement;

// Result of the resolution of the symbolic parts of an initial value.
enum InitResult {
  INIT_OK = 0,
  INIT_UNRESOLVED = 1,
  INIT_CIRCULAR = 2,
  INIT_EXPR_ERROR = 3,
  INIT_BAD_MULTIPLICITY = 4,
  INIT_BAD_STRING = 5,
};

// Binary init file reference: a path and the byte offset where the values start.
class CInitFileInfo {
 public:
  CInitFileInfo() = default;
  CInitFileInfo(const wchar_t* filePath, int byteOffset) : path(filePath), offset(byteOffset) {}

  // "%s+%d" with path and offset.
  CString ToString() const;

  CString path;
  int offset = 0;
};

class CPlcInit {
 public:
  explicit CPlcInit(CPlcVar* owner = nullptr);
  CPlcInit(const CPlcInit& other);
  CPlcInit& operator=(const CPlcInit& other);
  ~CPlcInit();

  void BindVar(CPlcVar* owner) { m_owner = owner; }
  CPlcVar* GetBoundVar() const { return m_owner; }

  // Text form.
  void SetInitString(const wchar_t* text);
  CString GetInitString() const;
  void NormalizeInitString();
  static void NormalizeInitString(CString& text, const CPlcVar* var, bool paren);

  // Element form (index = element index).
  void SetScalarValue(const CPLCNumericValue& value, int index);
  void SetScalarValue(const wchar_t* text, int index);
  void SetScalarValue(const CPlcInitValue& value, int index);
  void SetInitValue(const CPlcInitValue& value, int index);
  void SetNumElems(int count);

  int GetCount() const;
  int GetNumElems() const;
  int GetSingleInitElementsNumber() const;
  // Element i (without init file) or the value of single index i read from
  // the init file; the static empty element when there is nothing there.
  const CPlcInitElement& operator[](int i) const;
  // The element list as it is stored, without bringing it up to date.
  const std::vector<CPlcInitElement>& GetInitElements() const { return m_elements; }
  std::vector<CPlcInitElement>& GetInitElements() {
    ResetCursor();
    return m_elements;
  }

  bool IsEmpty() const;
  void Empty();
  bool IsZero() const;
  bool HasSymbolicInit() const;

  // Init file.
  bool HasInitFile() const { return m_pFile && !m_pFile->initFile.path.IsEmpty(); }
  CString GetInitFileSpec() const { return GetInitFileInfo().ToString(); }
  const CInitFileInfo& GetInitFileInfo() const { return m_pFile ? m_pFile->initFile : NoFile().initFile; }
  bool LoadInitFile(CInitFileInfo& info, int bits);
  // Values were read from an init file.
  bool HasFileData() const { return FileData() != nullptr; }
  // The values read from the init file, one object per element in file
  // order; they belong to this initial value and stay valid until it
  // changes. Empty without file data.
  const std::vector<CPlcInitValue>& GetFileValues() const;

  bool ToString(CString& out, int maxLen) const;
  bool CompareElements(const CPlcInit& other) const;
  // One field difference (key: string-table text nameId, or "m_initString")
  // when the stored init strings differ; returns the number of differences.
  int Compare(const CPlcInit& other, enuCompareType type, std::list<CCompareDiffField>& fields,
              std::list<CCompareDiffItem>& items, int nameId) const;

  void Merge(const CPlcInit& other);
  void CompressInitElements();
  // Brings the stale form up to date; 0 or the parser's code.
  int UpdateValues();

  // Resolves the symbolic parts (constant names, constant expressions,
  // symbolic repeat counts), nested values included, through the caller's
  // resolvers. dependencies maps each defined name (as written) to the names
  // its expressions depend on; name, when given, qualifies member names.
  // On failure the values resolved before stay resolved.
  InitResult ProcessInit(std::function<CPlcInitValue(const wchar_t*)> symbolResolver,
                         std::function<int(const wchar_t*)> multiplicityResolver,
                         std::map<CString, std::set<CString>>& dependencies, const wchar_t* name);

  void Dump(CString& out, int indent) const;

  // PLCopen XML: appends the value elements ("simpleValue", "arrayValue",
  // "structValue") of the element list to parent (an "initialValue" element
  // or a "value" holder). Reads the model only; shapes that cannot be
  // written are reported as internal errors and left out.
  void RecursiveSaveValueToPLCopenXML(CXMLDocument& document, const CXMLElement& parent) const;
  void SaveStructValueToPLCopenXML(CXMLDocument& document, const CPlcInitElement& element,
                                   const CXMLElement& parent) const;
  void SaveArrayValueToPLCopenXML(CXMLDocument& document, const std::vector<CPlcInitElement>& elements,
                                  const CXMLElement& parent) const;
  // type chooses the quotes of a string (double quotes for WSTRING).
  void SaveSimpleValueToPLCopenXML(CXMLDocument& document, const CPlcInitValue& value, const CXMLElement& parent,
                                   int type) const;

  // Both flags are exposed for the writers that decide which form to use.
  bool AreValuesChanged() const { return m_valuesChanged; }
  bool IsStringChanged() const { return m_stringChanged; }

 private:
  int UpdateValuesImpl() const;
  void CreateInitValString() const;
  static int CountConsecutiveFinalChars(const CString& text, wchar_t c);
  const CPlcInitElement& GetSingleInitElement(int i) const;
  void FreeFileData();
  // Normalises the stored text for the bound variable.
  void NormalizeStoredString() const;
  // The value of single index i of the init file (0 outside it); the
  // element size must be 1, 2, 4 or 8.
  CPLCNumericValue FileNumber(int i) const;

  // The init file reference and what was read from it, and the cursor of
  // sequential single-index lookups over several elements, which almost
  // every value does without: made with the first of them.
  struct CFileParts {
    CInitFileInfo initFile;
    // The bytes read from the file (owned), or null.
    std::uint8_t* data = nullptr;
    // The element that operator[] returns for a value read from the file.
    std::unique_ptr<CPlcInitElement> element;
    int dataLength = 0;
    int elementSize = 0;
    // The file's values as objects, made on the first GetFileValues.
    std::vector<CPlcInitValue> values;
    // Cursor: the single index last looked up, its element and the first single index of that element.
    int cursorIndex = -1;
    int cursorElement = 0;
    int cursorStart = 0;
  };
  static const CFileParts& NoFile();
  CFileParts& AccessFile() {
    if (!m_pFile) m_pFile = std::make_unique<CFileParts>();
    return *m_pFile;
  }
  const std::uint8_t* FileData() const { return m_pFile ? m_pFile->data : nullptr; }
  void ResetCursor() const {
    if (m_pFile) m_pFile->cursorIndex = -1;
  }

  // Mutable for the cursor, which lookups move.
  mutable std::unique_ptr<CFileParts> m_pFile;
  mutable std::vector<CPlcInitElement> m_elements;
  CPlcVar* m_owner = nullptr;
  // The text form, shared by copies (most values of a build are made as
  // elements and never written as text: they store none).
  mutable CSharedString m_initString;
  mutable bool m_valuesChanged = false;
  mutable bool m_stringChanged = false;
};
