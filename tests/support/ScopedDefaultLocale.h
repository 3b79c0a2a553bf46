#pragma once

#include <gtest/gtest.h>

#include <unicode/locid.h>

// Sets ICU's default locale for one test and puts the previous one back.
class ScopedDefaultLocale {
public:
  explicit ScopedDefaultLocale(const char* name) : previous_(icu::Locale::getDefault()) { set(icu::Locale(name)); }
  ~ScopedDefaultLocale() { set(previous_); }
  ScopedDefaultLocale(const ScopedDefaultLocale&) = delete;
  ScopedDefaultLocale& operator=(const ScopedDefaultLocale&) = delete;

private:
  static void set(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(locale, status);
    EXPECT_TRUE(U_SUCCESS(status));
  }
  icu::Locale previous_;
};
