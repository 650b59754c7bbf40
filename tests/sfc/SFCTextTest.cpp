/*
 * Compares the network text that hand-built SFC objects write with literal strings, down to tabs,
 * trailing blanks and line ends. A step, a transition and a connection are written alone, then a
 * network and a whole chart are written with the objects added to them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "SFCTestSupport.h"
#include "core/PlcProgram.h"
#include "platform/ProgramError.h"
#include "sfc/PlcSFCCode.h"
#include "sfc/PlcSFCObject.h"

using namespace sfctest;

TEST(SFCNetworkText, ObjectsWriteTheirLines) {
  auto* step = MakeStep(L"S1", SFC_ACT_INIT, L"A0");
  step->SetValid(true);
  step->SetPosition(10, 20);
  step->SetComment(L"Start here");
  step->AddInputPin(MakePin(L"IN1", L"C1", SFC_CONNECTION));
  step->AddOutputPin(MakePin(L"OUT1", L"C2", SFC_CONNECTION));
  EXPECT_EQ(step->Serialize(),
            L"\t$ACT:S1^ 10,20,1\n\t\t@P\n\t\tIN1 C:C1\n\t\tOUT1 C:C2\n\t\t@C \"Start here\"\n\t\t@CD A0\n\t $E\n ");

  CPlcSFCTransition transition;
  transition.SetObjectName(L"T1");
  auto* code = MakePin(L"IN1", L"C3");
  // A code condition is written with ! after its text, and the x position 40 follows the wire. The
  // output pin has neither condition nor wire and writes * and 0.
  code->SetCondition(L"bFlag");
  code->SetCode(true);
  code->SetXPos(40);
  transition.AddInputPin(code);
  transition.AddOutputPin(MakePin(L"OUT1"));
  EXPECT_EQ(transition.Serialize(), L"\t$TR:T1* 0,0,0\n\t\t@PCD\n\t\tIN1 bFlag! C:C3 40 \n\t\t@P\n\t\tOUT1 * 0 \n\t $E\n ");

  CPlcSFCConnection connection;
  connection.SetObjectName(L"C1");
  connection.AddPoint(1, 2);
  connection.AddPoint(3, 4);
  connection.AddPoint(5, 6);
  connection.GetStartPin().SetConnection(L"S1", SFC_STEP);
  EXPECT_EQ(connection.Serialize(), L"\t$C:C1* 1,2,3,4,5,6\n\t\t@P\n\t\tACT:S1\n\t\t*\n\t$E\n");

  CPlcSFCNetwork network;
  network.SetObjectName(L"NET1");
  network.SetValid(true);
  network.SetWidth(100);
  network.SetHeight(50);
  network.AddNetworkObject(step);
  CPlcSFCCode chart;
  auto* jumpNetwork = new CPlcSFCNetwork();
  auto* jump = new CPlcSFCJump();
  jump->SetObjectName(L"J1");
  jump->SetReferencedObject(L"S1");
  jump->AddInputPin(MakePin(L"", L"C9"));
  jumpNetwork->AddNetworkObject(jump);
  chart.AddNetwork(jumpNetwork);
  // Sixteen characters are exactly the first line with its line end, so the step inside is not
  // compared here.
  EXPECT_EQ(network.Serialize().Left(16), L"$N:NET1^ 100,50\n");
  EXPECT_EQ(chart.Serialize(false), L"$N:* 0,0\n\t$J:J1* 0,0\n\t\t@N S1\n\t\t@P \n\t\t C:C9\n\n\t$E\n$E\n");
}
