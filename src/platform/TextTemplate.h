#pragma once

#include <map>
#include <string>
#include <string_view>

// Fills the slots of a text kept as data (a page, a script): every
// "@NAME@" whose NAME is in `values` becomes its value, in one pass, so a
// value that itself holds "@NAME@" stays as it is. Other text, unknown slots
// included, is left alone.
std::string fillTemplate(std::string_view text, const std::map<std::string, std::string, std::less<>>& values);
