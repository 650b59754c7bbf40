#pragma once
// Network-by-network compares of graphical unit bodies. The units declare
// what they call here; the graphical models define it (fbd/PlcFBDCompare.cpp,
// ld2/PlcLD2Compare.cpp, sfc/PlcSFCCompare.cpp), so that this layer includes
// nothing of theirs and the linker pulls the definitions in through the
// units' calls.
//
// The pairing of two network lists is shared by the FBD and the LD2 models:
// both network classes carry the number text (`id`), the label, the disabled
// flag, the disable-if-not-defined text and a serialised text.

#include <cstddef>
#include <list>
#include <memory>
#include <vector>

#include "core/CompareDiff.h"
#include "platform/CString.h"

class CPlcProgram;

namespace plc {

// FBD bodies (language FBD). False, with nothing appended, when either text
// gives no body; otherwise count receives the differences found.
bool CompareFBDCodeTexts(const CString& mine, const CString& theirs, enuCompareType type,
                         std::list<CCompareDiffItem>& items, int& count);

// LD2 bodies. False, with nothing appended, when either text is not XML or
// its reading raises.
bool CompareLD2CodeTexts(const CString& mine, const CString& theirs, enuCompareType type,
                         std::list<CCompareDiffItem>& items, int& count);

// The two SFC parse results of a unit's last SFC compare: the step and
// transition bodies that its records point at live in them.
class CSFCCompareResults;
struct SFCCompareResultsDeleter {
  void operator()(CSFCCompareResults* results) const;
};
using SFCCompareResultsPtr = std::unique_ptr<CSFCCompareResults, SFCCompareResultsDeleter>;

// SFC bodies of the two units. False, with nothing appended and keep
// untouched, when either body gives no parse result. Otherwise keep receives
// both results (the previous ones are released) and count the differences,
// 0 after an internal error.
bool CompareSFCCodeTexts(const CPlcProgram& mine, const CPlcProgram& theirs, enuCompareType type,
                         std::list<CCompareDiffField>& fields, std::list<CCompareDiffItem>& items, int& count,
                         SFCCompareResultsPtr& keep);

// A network number text read as an integer: decimal, 0x hexadecimal or 0
// octal (what cannot be read counts 0).
int NetworkNumber(const CString& text);

// One pair of networks: label, disabled flag, disable-if-not-defined text
// and the serialised text of the rest, in this order; one field and 1 per
// difference.
template <typename Network>
int CompareNetworkFields(Network& mine, Network& theirs, std::list<CCompareDiffField>& fields);

// Two network lists paired by position: one NETWORK item per differing pair
// (its fields inside, counting once per field) and one per network on one
// side only (counting 1).
template <typename Network>
int CompareNetworkLists(const std::vector<Network*>& mine, const std::vector<Network*>& theirs,
                        std::list<CCompareDiffItem>& items);

// The compare keys, from the string table.
CString NetworkLabelKey();
CString NetworkDisabledKey();
CString NetworkConditionKey();
CString SourceCodeKey();

// The network's serialised text with an empty label, the disabled flag
// cleared and no disable-if-not-defined text; the network keeps its own.
template <typename Network>
CString SerializeContent(Network& network) {
  const CString label = network.label;
  const bool disabled = network.GetDisabled();
  const CString condition = network.GetDisableIfNotDefString();
  network.label = CString();
  network.SetDisabled(false);
  network.SetDisableIfNotDefString(CString());
  CString text = network.Serialize();
  network.label = label;
  network.SetDisabled(disabled);
  network.SetDisableIfNotDefString(condition);
  return text;
}

template <typename Network>
int CompareNetworkFields(Network& mine, Network& theirs, std::list<CCompareDiffField>& fields) {
  int count = 0;
  if (mine.label != theirs.label) {
    fields.emplace_back(CCompareValue(mine.label), CCompareValue(theirs.label), NetworkLabelKey());
    ++count;
  }
  if (mine.GetDisabled() != theirs.GetDisabled()) {
    fields.emplace_back(CCompareValue(mine.GetDisabled()), CCompareValue(theirs.GetDisabled()), NetworkDisabledKey());
    ++count;
  }
  const CString myCondition = mine.GetDisableIfNotDefString();
  const CString theirCondition = theirs.GetDisableIfNotDefString();
  if (myCondition != theirCondition) {
    fields.emplace_back(CCompareValue(myCondition), CCompareValue(theirCondition), NetworkConditionKey());
    ++count;
  }
  // The texts are compared without the three fields above, so that each of
  // them is reported once: both networks are the compare's own temporary
  // ones, serialised with those fields neutral and then restored.
  const CString myText = SerializeContent(mine);
  const CString theirText = SerializeContent(theirs);
  if (myText != theirText) {
    fields.emplace_back(CCompareValue(myText), CCompareValue(theirText), SourceCodeKey());
    ++count;
  }
  return count;
}

template <typename Network>
int CompareNetworkLists(const std::vector<Network*>& mine, const std::vector<Network*>& theirs,
                        std::list<CCompareDiffItem>& items) {
  int total = 0;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    const int myNumber = NetworkNumber(mine[i]->id);
    if (i < theirs.size()) {
      const int theirNumber = NetworkNumber(theirs[i]->id);
      std::list<CCompareDiffField> fields;
      total += CompareNetworkFields(*mine[i], *theirs[i], fields);
      if (!fields.empty()) {
        std::list<CCompareDiffItem> none;
        items.emplace_back(myNumber, theirNumber, DIFF_NETWORK, fields, none);
      }
    } else {
      items.emplace_back(myNumber, 0, DIFF_NETWORK);
      ++total;
    }
  }
  for (std::size_t i = mine.size(); i < theirs.size(); ++i) {
    items.emplace_back(0, NetworkNumber(theirs[i]->id), DIFF_NETWORK);
    ++total;
  }
  return total;
}

}  // namespace plc
