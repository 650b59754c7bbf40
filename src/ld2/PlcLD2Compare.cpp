// The LD2 body compare of the units: both texts loaded into temporary bodies
// and their networks paired by position.

#include <vector>

#include "core/PlcBodyCompare.h"
#include "ld2/PlcLD2Objects.h"

namespace plc {

namespace {

std::vector<CPlcLD2Network*> Networks(const CPlcLD2Code& code) {
  std::vector<CPlcLD2Network*> result;
  for (CPlcLD2Object* object : code.networks) result.push_back(static_cast<CPlcLD2Network*>(object));
  return result;
}

// Loads the text into code; false when it is not XML or its reading raises
// (the networks read before are deleted with the body).
bool Load(CPlcLD2Code& code, const CString& text) {
  try {
    return code.XMLDeserialize(text.GetString());
  } catch (CLD2Exception* error) {
    delete error;
    return false;
  }
}

}  // namespace

int CompareLD2Network(CPlcLD2Network& mine, CPlcLD2Network& theirs, std::list<CCompareDiffField>& fields) {
  return CompareNetworkFields(mine, theirs, fields);
}

int CompareLD2Networks(const CPlcLD2Code& mine, const CPlcLD2Code& theirs, std::list<CCompareDiffItem>& items) {
  return CompareNetworkLists(Networks(mine), Networks(theirs), items);
}

bool CompareLD2CodeTexts(const CString& mine, const CString& theirs, enuCompareType /*type*/,
                         std::list<CCompareDiffItem>& items, int& count) {
  CPlcLD2Code myCode;
  CPlcLD2Code theirCode;
  if (!Load(myCode, mine) || !Load(theirCode, theirs)) return false;
  count = CompareLD2Networks(myCode, theirCode, items);
  return true;
}

}  // namespace plc
