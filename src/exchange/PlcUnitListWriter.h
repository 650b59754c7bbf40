#pragma once
// Unit list files of a build written as IEC text: installs the IEC text
// writer as the writer of the unit compiler's list files (a program with
// SaveProgram, a function block with SaveFunctionBlock, a function or a
// method with SaveFunction, each with its code and without pragmas).

void InstallUnitListWriter();
