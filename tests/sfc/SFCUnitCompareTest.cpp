// The SFC body compare of units when a chart reader hands back a result
// without step or transition bodies: an internal error and no count, the
// differences already found staying appended.

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>

#include "core/CompareDiff.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "platform/ProgramError.h"
#include "sfc/PlcSFCBodyServices.h"
#include "sfc/PlcSFCCode.h"
#include "sfc/PlcSFCObject.h"

namespace {

// A parse result with a chart of one network and, on request, no body lists.
class PartialResult : public CPlcSFCParsingResult {
 public:
  PartialResult(bool steps, bool transitions, const wchar_t* networkName) {
    auto* network = new CPlcSFCNetwork();
    network->SetObjectName(networkName);
    chart_.AddNetwork(network);
    if (steps) steps_ = std::make_unique<CPlcObjList>(false, false, nullptr);
    if (transitions) transitions_ = std::make_unique<CPlcObjList>(false, false, nullptr);
  }
  CPlcSFCCode* GetSFCCode() override { return &chart_; }
  CPlcObjList* GetStepsList() override { return steps_.get(); }
  CPlcObjList* GetTransList() override { return transitions_.get(); }

 private:
  CPlcSFCCode chart_;
  std::unique_ptr<CPlcObjList> steps_;
  std::unique_ptr<CPlcObjList> transitions_;
};

// Reads the text form "steps transitions name" (each flag 0 or 1) into a partial result.
class PartialReader : public CPlcSFCBodyServices {
 public:
  SFCBodyConversion ReadSFCText(const CString& text, CPlcProgram*, int*, CSourceRef*, CString*,
                                CPlcSFCParsingResult** result) const override {
    *result = new PartialResult(text[0] == L'1', text[2] == L'1', text.Mid(4).GetString());
    return SFCBodyConversion::Done;
  }
};

struct ReaderScope {
  explicit ReaderScope(const CPlcSFCBodyServices* services) { CPlcSFCBodyServices::Install(services); }
  ~ReaderScope() { CPlcSFCBodyServices::Install(nullptr); }
};

TEST(SFCUnitCompare, MissingBodyListsAreInternalErrors) {
  struct Case {
    const wchar_t* mine;
    const wchar_t* theirs;
    int line;
  };
  const Case cases[] = {{L"0 1 A", L"1 1 B", 1284}, {L"1 1 A", L"1 0 B", 1293}};
  PartialReader reader;
  ReaderScope scope(&reader);
  for (const Case& c : cases) {
    CPlcProgram a, b;
    a.SetName(L"P");
    b.SetName(L"P");
    a.SetSourceType(TYSOURCE_SFC);
    b.SetSourceType(TYSOURCE_SFC);
    a.SetSourceCode(c.mine);
    b.SetSourceCode(c.theirs);
    ProgramErrorCapture errors;
    std::list<CCompareDiffField> fields;
    std::list<CCompareDiffItem> items;
    EXPECT_EQ(a.Compare(b, COMPARE_FLAT, fields, items), 0) << c.line;
    ASSERT_EQ(errors.Count(), 1u) << c.line;
    EXPECT_EQ(errors.Records()[0].file, "PlcProgram");
    EXPECT_EQ(errors.Records()[0].line, c.line);
    // The differing first networks were appended before the failure.
    ASSERT_EQ(fields.size(), 1u) << c.line;
    EXPECT_EQ(fields.front().GetKey(), CString(L"sfcSourceCode"));
  }
}

}  // namespace
