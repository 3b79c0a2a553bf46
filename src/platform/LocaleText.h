#pragma once

#include <string_view>

#include "platform/LocalizedComparator.h"

// Searching and comparing UTF-8 text for people, under the current default
// locale (icu::Locale::getDefault()). Safe on any thread.

// Whether `needle` occurs in `haystack` ignoring case: both are fully case
// folded ("ß" matches "SS"; in Turkish and Azerbaijani "İ" matches "i" and "I"
// matches "ı"). Accents count, and a match never ends inside a character, so
// "cafe" is not found in "café". An empty needle is found everywhere.
bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle);

// Negative, zero or positive as `a` sorts before, with or after `b` in the
// default locale's order, ignoring case but not accents. For sorting a whole
// list, a LocalizedComparator is cheaper.
int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);
