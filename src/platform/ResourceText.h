#pragma once

#include <string>

// The text of a file in the resource bundles registered so far (pages,
// scripts, style sheets kept as data), or empty when none holds `path`.
std::string resourceText(const std::string& path);
