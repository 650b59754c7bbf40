// An LD2 body stored as the source of a unit in a module text reads back
// whole, dollar signs in its comments included.

#include <gtest/gtest.h>

#include <string>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"
#include "core/PlcResource.h"
#include "ld2/PlcLD2Objects.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"

TEST(LD2ModuleText, BodyOfAUnitReadsBackWhole) {
  CPlcModule module(L"TEST", PLCMODULE_STANDARD);
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  CPPlcModule parser;
  parser.SetModule(&module);
  parser.SetResource(&resource);
  parser.SetMsgParser(&sink);
  parser.SetErrors(&errors);
  const CString path(std::string(RK_TEST_DATA_DIR) + "/ld2/price_comment.st");
  ASSERT_TRUE(parser.PreProcessPlc(path.GetString()));
  EXPECT_EQ(errors.NumErrors(), 0);

  const CPlcObject* object = module.GetProgramsList().FindByName(L"Main");
  ASSERT_NE(object, nullptr);
  const CPlcProgram* unit = object->GetAsPOU();
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->GetSrcType(), TYSOURCE_LD2);

  CPlcLD2Code code;
  ASSERT_TRUE(code.XMLDeserialize(unit->GetSourceCode()));
  ASSERT_EQ(code.networks.GetCount(), 1);
  auto* network = static_cast<CPlcLD2Network*>(code.networks.GetHead());
  EXPECT_EQ(network->comment, L"price in $");
  auto* assignment = static_cast<CPlcLD2Assignment*>(network->assignments.GetHead());
  ASSERT_NE(assignment, nullptr);
  auto* contact = static_cast<CPlcLD2Contact*>(assignment->input.GetHead());
  ASSERT_NE(contact, nullptr);
  EXPECT_EQ(contact->comment, L"price in $");
  // Written again, the body is the text that was stored.
  CString stored = unit->GetSourceCode();
  stored.Trim();
  EXPECT_EQ(code.XMLSerialize(), stored);
}
