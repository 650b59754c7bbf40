#pragma once
// The chart of an SFC unit, and the interface through which the readers hand
// a chart with its action and condition bodies to their callers.

#include "core/PlcObjList.h"
#include "platform/CString.h"
#include "sfc/PlcSFCObjList.h"

class CPlcProgram;
class CPlcSFCNetwork;
class CSourceRef;

class CPlcSFCCode;

// What reading an SFC body yields: the chart and the step and transition
// bodies. Deleting the result deletes the chart and both body lists.
class CPlcSFCParsingResult {
 public:
  virtual CPlcSFCCode* GetSFCCode() = 0;
  virtual CPlcObjList* GetStepsList() = 0;
  virtual CPlcObjList* GetTransList() = 0;
  virtual ~CPlcSFCParsingResult();
};

class CPlcSFCCode {
 public:
  // Nested SFC step bodies are written this many charts deep at most.
  static constexpr int kMaxNestingDepth = 16;

  CPlcSFCCode();
  // A view of the other chart: reference lists over its networks and bodies.
  CPlcSFCCode(const CPlcSFCCode& other);
  // Releases what this chart owned, then becomes a view of the other.
  CPlcSFCCode& operator=(const CPlcSFCCode& other);
  ~CPlcSFCCode();

  const CPlcSFCObjList& GetNetworks() const { return m_networks; }
  CPlcSFCObjList& AccessNetworks() { return m_networks; }
  // Appends the network; the chart takes ownership.
  void AddNetwork(CPlcSFCNetwork* network);
  const CPlcObjList& GetStepsList() const { return m_steps; }
  CPlcObjList& AccessStepsList() { return m_steps; }
  const CPlcObjList& GetTransList() const { return m_transitions; }
  CPlcObjList& AccessTransList() { return m_transitions; }

  // The XML form when xml is true, else the network text.
  CString Serialize(bool xml);
  // The network texts of all networks, in order.
  CString Serialize();
  void MakeUpper();
  // The N action of the first initial step; an internal error and an empty
  // text when the chart has none.
  CString GetInitPrgName();
  // Whether a network of the chart has an initial step. A chart without one
  // is a chart not finished (the build refuses it with S1538); its writers
  // then mark no step body as the initial one.
  bool HasInitialStep();
  // Writes a readable description of the chart into the file (debugging aid);
  // a file that cannot be opened gets nothing.
  void Dump(const wchar_t* path);

  // Reads an SFC body in any stored form: the XML form, else the text form.
  // The caller deletes the result; null when the text cannot be read (code,
  // position and message are then filled where given).
  static CPlcSFCParsingResult* Deserialize(const wchar_t* text, CPlcProgram* owner, int* messageCode,
                                           CSourceRef* position, CString* message);
  // The chart with its bodies: the XML form when xml is true, else the IEC text form.
  static CString SerializeSFC(CPlcSFCParsingResult* result, bool xml);
  // The IEC text form: the network text, then one STEP block per step body
  // and one TRANSITION block per transition body.
  static CString WriteTextForm(CPlcSFCParsingResult* result);
  // The XML form of the result's chart with the given bodies.
  static CString SerializeSFCwithStepsAndTrans(CPlcSFCParsingResult* result, CPlcObjList* steps,
                                               CPlcObjList* transitions);

 private:
  CString XMLSerialize();
  static CString XMLSerializeSFC(CPlcSFCParsingResult* result);
  static CString XMLSerializeSFCwithStepsAndTrans(CPlcSFCParsingResult* result, CPlcObjList* steps,
                                                  CPlcObjList* transitions);
  static CString OLDSerializeSFC(CPlcSFCParsingResult* result);
  // Deserialize; *noTextReader tells when a text that is not XML could not be
  // read because no reader of the text form is in place.
  static CPlcSFCParsingResult* DeserializeBody(const wchar_t* text, CPlcProgram* owner, int* messageCode,
                                               CSourceRef* position, CString* message, bool* noTextReader);

  CPlcSFCObjList m_networks;
  CPlcObjList m_steps;
  CPlcObjList m_transitions;
};
