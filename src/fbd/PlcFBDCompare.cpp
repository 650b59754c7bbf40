// The FBD body compare of the units: both texts read into temporary bodies
// and their networks paired by position.

#include <memory>
#include <vector>

#include "core/PlcBodyCompare.h"
#include "fbd/PlcFBDCode.h"

namespace plc {

namespace {

// Copies the pointers only: the networks stay owned by the body, so the result must not be used
// after the body is gone.
std::vector<CPlcFBDNetwork*> Networks(const CPlcFBDCode& code) {
  std::vector<CPlcFBDNetwork*> result;
  for (CPlcFBDNetwork* network : code.networks) result.push_back(network);
  return result;
}

}  // namespace

int CompareFBDNetwork(CPlcFBDNetwork& mine, CPlcFBDNetwork& theirs, std::list<CCompareDiffField>& fields) {
  return CompareNetworkFields(mine, theirs, fields);
}

int CompareFBDNetworks(const CPlcFBDCode& mine, const CPlcFBDCode& theirs, std::list<CCompareDiffItem>& items) {
  return CompareNetworkLists(Networks(mine), Networks(theirs), items);
}

bool CompareFBDCodeTexts(const CString& mine, const CString& theirs, enuCompareType /*type*/,
                         std::list<CCompareDiffItem>& items, int& count) {
  // No message is asked for, so a text that does not parse shows up only as a null body.
  std::unique_ptr<CPlcFBDCode> myCode(CPlcFBDCode::Deserialize(mine.GetString(), nullptr, L"ErrParsFBD.txt", NET_FBD));
  // A false return here or below leaves items and count as the caller passed them, since the
  // comparison runs only once both texts have been read.
  if (!myCode) return false;
  std::unique_ptr<CPlcFBDCode> theirCode(
      CPlcFBDCode::Deserialize(theirs.GetString(), nullptr, L"ErrParsFBD.txt", NET_FBD));
  if (!theirCode) return false;
  count = CompareFBDNetworks(*myCode, *theirCode, items);
  return true;
}

}  // namespace plc
