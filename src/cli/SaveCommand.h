#pragma once

#include <string>

// plcc save FILE OUT [--lib]: reads FILE as check does and writes the
// module's own objects as a native project (or library) document in UTF-8.
// 0 when written; 1 when FILE does not load or a graphical body can be
// neither written nor converted (no OUT then).
int RunSave(const std::string& path, const std::string& out, bool library);
