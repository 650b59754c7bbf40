#pragma once
// The English descriptions plcc installs for the codes a module read and a
// build may give (the driver and the unit compiler install their own too).

class CPlcErrors;

void InstallPlccMessages(CPlcErrors& errors);
