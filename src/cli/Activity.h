#pragma once
// What a plcc command is doing ("reading FILE", "building FILE"), so that
// running out of memory is reported with the work it stopped.

#include <string>

void SetActivity(const std::string& text);
// Empty before any file is touched.
const std::string& Activity();
