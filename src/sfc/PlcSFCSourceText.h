#pragma once
// The IEC text of one action or condition body as the module text writer
// writes a unit's code: its CODE pragma, then the body. Declared here for the
// SFC text form and defined with the writer (src/exchange), so that the chart
// reaches the writer through an ordinary link-time reference.

#include "platform/CString.h"

class CPlcProgram;

CString SFCBodySourceText(CPlcProgram* body);
