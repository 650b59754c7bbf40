#pragma once
// The program organisation unit (POU) of the object model. By itself a
// PROGRAM; also the base of function blocks, functions, methods and method
// prototypes. It holds the unit's local variables and constants, its body
// and language, the IL code the build produces for it, the per-unit build
// state (generated variables, ST temporaries, code hash), the data of an
// encoded source, the creation and modification dates, the unit's own
// messages and its pictures.

#include <cstdint>
#include <functional>
#include <memory>

#include "build/PlcCode.h"
#include "build/PlcSTTempVariableBank.h"
#include "core/PlcBodyCompare.h"
#include "core/PlcBodyText.h"
#include "core/PlcErrors.h"
#include "core/PlcIdent.h"
#include "core/PlcImage.h"
#include "core/PlcObjList.h"
#include "core/PlcObject.h"
#include "core/StdList.h"
#include "platform/CString.h"
#include "platform/Time.h"
#include "types/PlcIECDeclaration.h"

class CPlcVar;
class CPlcImageList;
class CPlcModule;
class CPlcModuleSymbols;
class CXMLDocument;
class CXMLElement;

class CPlcProgram : public CPlcObject, public CPlcObjectWithIECDeclaration {
 public:
  // Name of the variable through which a task reports its diagnostics.
  static constexpr const wchar_t* kTaskDiagVarName = L"$$PLC_TASK_DIAG$$";

  // What the unit reads of the declaration text manager, which lives in a
  // higher layer and installs itself. Without an entry:
  // - a rename leaves an active declaration text as it is;
  // - SetIECDeclarationWithCommit reports an internal error and changes nothing;
  // - GetIECDeclarationString of an inactive declaration gives the stored text.
  struct DeclarationTextServices {
    // The declaration text with the unit's own name replaced by newName.
    CString (*pfnRenameObject)(const CString& text, const CPlcIdent& newName, CPlcObject& unit) = nullptr;
    // The declaration text with the variable oldName renamed to newName.
    CString (*pfnRenameVar)(const CString& text, const CPlcIdent& oldName, const CPlcIdent& newName,
                            CPlcObject* owner) = nullptr;
    // Rebuilds the unit's variable lists from the text; every declared name
    // must pass nameCheck when it is given. Raises parser::CParserException
    // for a text that does not parse.
    void (*pfnCommit)(const CString& text, CPlcProgram& unit,
                      const std::function<bool(const CString&)>& nameCheck) = nullptr;
    // The declaration text generated from the unit's fields.
    CString (*pfnUpdate)(CPlcProgram& unit) = nullptr;
  };
  static void InstallDeclarationTextServices(const DeclarationTextServices& services);
  static const DeclarationTextServices& GetDeclarationTextServices();
  // The declaration text manager's services, the ones in place until a test
  // installs others; defined with the manager (types/IECTextVarManager.cpp).
  static DeclarationTextServices DefaultDeclarationTextServices();

  CPlcProgram();
  // A view of the other unit: every object list of the copy is a reference
  // list over the other's objects and the picture list is shared. The view
  // must not outlive the unit it shows.
  CPlcProgram(const CPlcProgram& other);
  // Wipes the text of an encoded unit before it is released.
  ~CPlcProgram() override;

  // Virtual operations of the object base.
  CPlcObject* CreateCopy() const override;
  void Accept(plc::CPlcObjectVisitor& visitor) override;
  using CPlcObject::SetName;
  void SetName(const CPlcIdent& name) override;
  void SetReadOnly(bool readOnly) override;
  bool IsEncoded() const override { return m_bEncoded; }
  void GetAllChildrenObjects(CPlcObjList& target, bool recursive) override;
  // Object base, variables and constants by name, encoded flag, language and
  // body (graphical bodies network by network), then the declaration text
  // (PlcProgramCompare.cpp). The step and transition bodies an SFC compare
  // points at live with this unit until its next SFC compare.
  int Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
              std::list<CCompareDiffItem>& items) const override;

  // Virtual operations added by the units, in table order.
  virtual CPlcVar* AccessTaskDiagVar();
  virtual const CPlcVar* GetTaskDiagVar() const;
  // An independent deep copy (see the source for what is not assigned).
  virtual CPlcProgram& operator=(const CPlcProgram& other);
  // The storage keyword of the language (display false) or its display text.
  virtual const wchar_t* GetSourceTypeString(bool display) const;
  virtual bool IsUneditableCode() const;
  virtual unsigned long GetGraphicalSignature() const;
  // Collects variable pointers into target, which must be a reference list
  // (it is emptied first); returns the number of entries.
  virtual int GetVariableList(CPlcObjList& target, bool withConstants, bool withExternals, bool thisOnly,
                              bool withGenerated) const;
  virtual bool DeleteVar(CPlcVar* var);
  virtual void ResetVariables();
  virtual bool AddVar(CPlcVar* var);

  // Declaration text (second base).
  void UpdateVarIECDeclaration(CPlcVar* var, CString oldName) override;
  bool SetIECDeclarationWithCommit(const CString& text, CString* error,
                                   std::function<bool(const CString&)> nameCheck) override;
  CString GetIECDeclarationString() override;

  // Body and language.
  const CString& GetSourceCode() const { return m_strSourceCode.Get(); }
  // The body as a string of its own; reading a compacted body this way keeps
  // no wide copy of it in the unit.
  CString CopySourceCode() const { return m_strSourceCode.Copy(); }
  void SetSourceCode(const CString& text) { m_strSourceCode.Set(text); }
  // Takes the text's buffer over; the text is left empty.
  void SetSourceCode(CString&& text) { m_strSourceCode.Set(std::move(text)); }
  // Keeps the body in one byte per character when every character fits in
  // one, for a body that is only read from now on (the build calls it once a
  // unit's IL is parsed); an encoded body stays as it is.
  void CompactSourceCode() {
    if (!m_bEncoded) m_strSourceCode.Compact();
  }
  const CString& GetEncodedSourceCode() const { return m_strEncodedSourceCode; }
  void SetEncodedSourceCode(const CString& text) { m_strEncodedSourceCode = text; }
  // From the storage keyword ("IL" .. "ABSTRACT", exact case); any other text
  // leaves the language unchanged.
  void SetSourceType(const CString& keyword);
  void SetSourceType(TYSOURCE type) { m_srcType = type; }
  TYSOURCE GetSrcType() const { return m_srcType; }
  bool IsLegacyGraphicalSource() const;
  bool IsXMLGraphicalSource() const;
  bool IsSFCChild() const;
  // "]]>" of an ST body becomes "]] >" so that the text fits a CDATA section.
  void EscapeXMLCharSequence();
  // Empties the body; the text of an encoded unit is overwritten first.
  void FreeSourceCode();

  // Compiled code.
  const CPlcCode& GetCode() const { return m_code; }
  CPlcCode& AccessCode() { return m_code; }
  // Set once the unit's IL has been parsed into its code by a build.
  bool IsCompiled() const { return m_bCompiled; }
  void SetCompiled(bool compiled) { m_bCompiled = compiled; }
  // An SFC body inside a chart whose source the chart translation has
  // already replaced by its IL; copied with the unit.
  bool IsNestedSFCBody() const { return m_bNestedSFCBody; }
  void SetNestedSFCBody(bool nested) { m_bNestedSFCBody = nested; }
  // Where the body begins in the module text the unit was read from: the
  // line (counted from 1) that holds the last token of the declaration part,
  // and the column just after that token (counted from 0). Line 1 of the body
  // is that line. 0 when the unit was not read from module text (a document
  // holds its bodies apart from any line of the file).
  int GetBodyTextLine() const { return m_nBodyTextLine; }
  int GetBodyTextColumn() const { return m_nBodyTextColumn; }
  void SetBodyTextStart(int line, int column) {
    m_nBodyTextLine = line;
    m_nBodyTextColumn = column;
  }

  // Variable lists.
  const CPlcObjList& GetVarList() const { return m_variables; }
  CPlcObjList& AccessVarList() { return m_variables; }
  const CPlcObjList& GetConstList() const { return m_constants; }
  CPlcObjList& AccessConstList() { return m_constants; }
  // Variables the ST compiler generated.
  const CPlcObjList& GetTempVarsList() const { return m_stTempVars; }
  CPlcObjList& AccessTempVarsList() { return m_stTempVars; }
  // Further variables the build generated, the task diagnostic variable among them.
  const CPlcObjList& GetGeneratedVarsList() const { return m_generatedVars; }
  CPlcObjList& AccessGeneratedVarsList() { return m_generatedVars; }
  // Variables of the direct addresses (%IX0.0 ...) the IL parser met in the body.
  const CPlcObjList& GetDirectVarList() const { return m_directVars; }
  CPlcObjList& AccessDirectVarList() { return m_directVars; }
  const CPlcObjList& GetTmpConsts() const { return m_tmpConsts; }
  CPlcObjList& AccessTmpConsts() { return m_tmpConsts; }
  bool AddToTmpConsts(CPlcVar* var);
  // The first variable (kind 2) under the name's key among those that
  // GetVariableList lists with constants; null when none.
  CPlcVar* FindVariable(const CPlcIdent& name) const;
  // The first object of that name in the lists GetVariableList(with constants)
  // would give, searched list by list in the same order without building a list.
  virtual CPlcObject* FindInVariableLists(const CPlcIdent& name) const;

  // Build state.
  unsigned int GetHashCode();
  void SetHashCode(unsigned int value);
  bool IsHashCodeValid() const { return m_bHashValid; }
  st::CPlcSTTempVariableBank& GetTempVariableBank() { return m_tempBank; }
  const st::CPlcSTTempVariableBank& GetTempVariableBank() const { return m_tempBank; }
  void ClearTempVariableBank() { m_tempBank.Clear(); }
  // Removes and deletes the ST temporaries that the bank reports disposable.
  void DisposeUselessTemporaryVariables();
  bool GetWaitSwitch() const { return m_bWaitSwitch; }
  void SetWaitSwitch(bool on) { m_bWaitSwitch = on; }
  bool IsGeneratedBody() const { return m_bGeneratedBody; }
  void SetGeneratedBody(bool on) { m_bGeneratedBody = on; }
  const CPlcErrors& GetErrors() const { return m_errors; }
  CPlcErrors& AccessErrors() { return m_errors; }

  // Frame figures set by the environment.
  std::uint16_t GetFrameCallerSizeField() const { return m_frameCallerSize; }
  void SetFrameCallerSizeField(std::uint16_t size) { m_frameCallerSize = size; }
  std::uint16_t GetFrameLocalSizeField() const { return m_frameLocalSize; }
  void SetFrameLocalSizeField(std::uint16_t size) { m_frameLocalSize = size; }

  // Encoded sources (flags and stored texts only).
  void SetEncoded(bool encoded, const wchar_t* alg, const wchar_t* info);
  const CString& GetEncodeAlg() const { return m_strEncodeAlg; }
  const CString& GetEncodeInfo() const { return m_strEncodeInfo; }

  // Dates.
  CTime GetCreationDate() const { return m_creationDate; }
  CTime GetLastModifiedDate() const { return m_lastModifiedDate; }
  void SetCreationDate(CTime date) { m_creationDate = date; }
  void SetLastModifiedDate(CTime date) { m_lastModifiedDate = date; }
  bool CompareCreationDate(const CPlcProgram& other) const { return m_creationDate == other.m_creationDate; }
  bool CompareLastModifiedDate(const CPlcProgram& other) const {
    return m_lastModifiedDate == other.m_lastModifiedDate;
  }

  // Pictures: the list is shared with the unit's copies.
  const std::shared_ptr<CPlcImageList>& GetImageList() const { return m_images; }
  // Picture operations (PlcProgramXML.cpp). XMLSaveImages writes the
  // "images" element (none without pictures); CreateAllImages writes each
  // picture's bytes to folder followed by its name and refuses names that
  // would leave the folder.
  bool XMLSaveImages(CXMLElement& unitElement);
  CStdVector<CString> GetImagesNameList() const;
  const CPlcImage* GetIcon() const;
  const CPlcImage* GetImage(const wchar_t* name) const;
  bool CreateAllImages(const wchar_t* folder) const;
  CPlcImageLoadCode AddImageFromFile(CString path, bool icon);
  bool RemoveImage(const wchar_t* name);

  // Reads the program element of the native project XML (PlcProgramXML.cpp).
  // Without a module nothing is read and false is returned; the refusal and
  // the pictures left out go to errors when it is given.
  bool CreateFromXMLNode(const CXMLElement& element, const CPlcModule* module, CPlcErrors* errors = nullptr);

  CString GetFullPOUName() const { return GetFullObjPath(); }

  // PLCopen XML (TC6); defined in the exchange layer (PlcProgramPLCopen.cpp).
  // Reads a "pou" element into this new program; false (the unit is then
  // dropped by the caller) for a unit without name or body or with a body in
  // a language that is not imported. symbols and module serve ladder bodies;
  // foreignProducer converts textual bodies of CODESYS and TwinCAT files;
  // sourceName becomes the source name of the unit and its variables.
  bool CreateFromPLCopenXML(const CXMLElement& pou, CPlcErrors* errors, CPlcModuleSymbols* symbols,
                            CPlcModule* module, bool foreignProducer, const wchar_t* sourceName);
  // The unit's "pou" element, not attached; empty when the body is neither IL
  // nor ST. Methods and prototypes give their "Method" element.
  virtual CXMLElement SaveToPLCopenXML(CXMLDocument& document);
  // One variable section element (sectionName) with the flags "constant" and
  // "retain" and the variables of list; not attached.
  CXMLElement SaveVarsToPLCOpenXML(const CPlcObjList& list, const wchar_t* sectionName, bool constant, bool retain,
                                   CXMLDocument& document) const;
  // The "ST" or "IL" element holding the body in a CDATA section; empty for
  // any other language.
  CXMLElement SetTextualCodePLCopenXML(CXMLDocument& document) const;
  // The body from the language element of a PLCopen "body", for the language
  // already set on the unit: IL and ST text, LD2 from a ladder body.
  void CreatePouCodeFromPLCopenXML(const CXMLElement& language, CPlcErrors* errors, CPlcModuleSymbols* symbols,
                                   CPlcModule* module, bool foreignProducer);
  // Whether the plain-text interface of a unit ("InterfaceAsPlainText", in
  // the vendor block of the element's "addData" when viaVendorBlock, else a
  // direct child) has the word ABSTRACT on its first line.
  static bool IsAbstractPou(const CXMLElement& element, bool viaVendorBlock);
  // False, with X0004 naming the block's type, when a "block" of the ladder
  // body lacks input or output variables.
  bool CheckAllBlocksValidity(const CXMLElement& ld, CPlcErrors* errors);

  // For tests: called with the bytes of an encoded unit's body right after
  // they were overwritten and before the text is emptied.
  using WipeObserver = std::function<void(const unsigned char* bytes, std::size_t count)>;
  static void SetWipeObserverForTest(WipeObserver observer);

  // Puts what the object base and the type visitor read of the units into
  // them, where nothing is installed (they start out filled; every unit
  // constructor fills again what was removed since).
  static void InstallServices();

 protected:
  // The unit classes' source names and lines for internal errors.
  static constexpr const char* kErrorSource = "PlcProgram";

  // Appends every object of source to target (a reference list).
  static void AppendAll(CPlcObjList& target, const CPlcObjList& source);
  // The names of a list's objects hashed in list order onto seed (graphical signatures).
  static std::uint32_t HashNames(const CPlcObjList& list, std::uint32_t seed);
  // Reset of target, then deep copies of source owned by owner.
  static void DeepCopyList(CPlcObjList& target, const CPlcObjList& source, CPlcObject* owner);
  // AddTail, and the owner becomes this unit when the list takes the variable.
  bool AddOwned(CPlcObjList& list, CPlcVar* var);
  const CPlcVar* FindTaskDiagVarIn(const CPlcObjList& list) const;
  // Appends the pictures of the unit element's "images/image" children.
  void LoadImages(const CXMLElement& unitElement, CPlcErrors* errors = nullptr);

 private:
  void WipeSourceCode();
  // The body compares of the graphical languages; a body that cannot be read
  // on either side is compared as text.
  int CompareFBDCode(const CPlcProgram& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                     std::list<CCompareDiffItem>& items) const;
  int CompareLD2Code(const CPlcProgram& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                     std::list<CCompareDiffItem>& items) const;
  int CompareSFCCode(const CPlcProgram& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                     std::list<CCompareDiffItem>& items) const;
  // The source texts, exactly: one "sourceCode" field when they differ.
  int CompareSourceText(const CPlcProgram& other, std::list<CCompareDiffField>& fields) const;

  CPlcBodyText m_strSourceCode;
  CString m_strEncodedSourceCode;
  CPlcCode m_code;
  CPlcObjList m_variables;
  CPlcObjList m_constants;
  TYSOURCE m_srcType;
  CPlcObjList m_stTempVars;
  CPlcObjList m_generatedVars;
  std::uint16_t m_frameCallerSize;
  std::uint16_t m_frameLocalSize;
  bool m_bWaitSwitch;
  bool m_bGeneratedBody;
  st::CPlcSTTempVariableBank m_tempBank;
  bool m_bHashValid;
  std::uint32_t m_hash;
  CString m_strEncodeAlg;
  CString m_strEncodeInfo;
  CPlcObjList m_tmpConsts;
  CTime m_creationDate;
  CTime m_lastModifiedDate;
  CPlcErrors m_errors;
  bool m_bEncoded;
  std::shared_ptr<CPlcImageList> m_images;
  bool m_bCompiled = false;
  bool m_bNestedSFCBody = false;
  int m_nBodyTextLine = 0;
  int m_nBodyTextColumn = 0;
  CPlcObjList m_directVars{false, false, nullptr};
  // The parse results of the last SFC body compare (see Compare).
  mutable plc::SFCCompareResultsPtr m_sfcCompareResults;
};
