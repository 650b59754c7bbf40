// The SFC body compare of the units: both bodies parsed, the first networks
// of the two charts compared as text and the step and transition bodies by
// name. The parse results stay with the unit that ran the compare, since the
// step and transition records point at their bodies.

#include <memory>

#include "core/PlcBodyCompare.h"
#include "core/PlcProgram.h"
#include "core/RKPlcCmpApp.h"
#include "platform/ProgramError.h"
#include "sfc/PlcSFCCode.h"
#include "sfc/PlcSFCObject.h"

namespace plc {

class CSFCCompareResults {
 public:
  std::unique_ptr<CPlcSFCParsingResult> mine;
  std::unique_ptr<CPlcSFCParsingResult> theirs;
};

void SFCCompareResultsDeleter::operator()(CSFCCompareResults* results) const { delete results; }

namespace {

constexpr const char* kErrorSource = "PlcProgram";

std::unique_ptr<CPlcSFCParsingResult> Parse(const CPlcProgram& unit) {
  int messageCode = 0;
  CSourceRef* position = nullptr;
  // The reader only records the unit as owner of the bodies it creates.
  return std::unique_ptr<CPlcSFCParsingResult>(CPlcSFCCode::Deserialize(
      unit.GetSourceCode().GetString(), const_cast<CPlcProgram*>(&unit), &messageCode, position, nullptr));
}

// The text of the chart's first network; a chart without one gives the empty text.
CString FirstNetworkText(CPlcSFCCode& chart) {
  const CPlcSFCObjList& networks = chart.GetNetworks();
  if (networks.IsEmpty()) return CString();
  CPlcSFCObject* first = networks[0];
  return first != nullptr ? first->Serialize() : CString();
}

}  // namespace

bool CompareSFCCodeTexts(const CPlcProgram& mine, const CPlcProgram& theirs, enuCompareType type,
                         std::list<CCompareDiffField>& fields, std::list<CCompareDiffItem>& items, int& count,
                         SFCCompareResultsPtr& keep) {
  std::unique_ptr<CPlcSFCParsingResult> myResult = Parse(mine);
  if (!myResult) return false;
  std::unique_ptr<CPlcSFCParsingResult> theirResult = Parse(theirs);
  if (!theirResult) return false;

  keep.reset(new CSFCCompareResults());
  keep->mine = std::move(myResult);
  keep->theirs = std::move(theirResult);
  CPlcSFCParsingResult& a = *keep->mine;
  CPlcSFCParsingResult& b = *keep->theirs;

  count = 0;
  CPlcSFCCode* myChart = a.GetSFCCode();
  CPlcSFCCode* theirChart = b.GetSFCCode();
  if (myChart == nullptr || theirChart == nullptr) {
    ProgramError(kErrorSource, 1270);
    return true;
  }
  // Only the first network enters the comparison: the translation reads no other.
  const CString myText = FirstNetworkText(*myChart);
  const CString theirText = FirstNetworkText(*theirChart);
  int total = 0;
  if (myText != theirText) {
    fields.emplace_back(CCompareValue(myText), CCompareValue(theirText), LoadTranslatedString(1090));
    ++total;
  }

  const CPlcObjList* mySteps = a.GetStepsList();
  const CPlcObjList* theirSteps = b.GetStepsList();
  if (mySteps == nullptr || theirSteps == nullptr) {
    ProgramError(kErrorSource, 1284);
    return true;
  }
  if (!mySteps->IsEmpty() || !theirSteps->IsEmpty())
    total += mySteps->CompareList(*theirSteps, type, false, DIFF_SFC_STEP, items);

  const CPlcObjList* myTransitions = a.GetTransList();
  const CPlcObjList* theirTransitions = b.GetTransList();
  if (myTransitions == nullptr || theirTransitions == nullptr) {
    ProgramError(kErrorSource, 1293);
    return true;
  }
  if (!myTransitions->IsEmpty() || !theirTransitions->IsEmpty())
    total += myTransitions->CompareList(*theirTransitions, type, false, DIFF_SFC_TRANSITION, items);

  count = total;
  return true;
}

}  // namespace plc
