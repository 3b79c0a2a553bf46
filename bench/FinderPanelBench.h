#pragma once

#include <string>

#include "toolkit/FinderWebViewDelegate.h"

// A finder view's delegate that only counts what it hears.
struct QuietFinderDelegate : FinderWebViewDelegate {
  void resourceMessage(const FinderResourceMessage&) override { ++messages; }
  FinderPolicyAnswer navigationPolicy(const FinderNavigationAction&) override { return FinderPolicyAnswer::use; }
  FinderPolicyAnswer responsePolicy(const FinderNavigationResponse&) override { return FinderPolicyAnswer::use; }
  FinderPolicyAnswer popupRequested(const std::string&) override { return FinderPolicyAnswer::ignore; }
  void loadStarted() override {}
  void loadFinished() override { ++finished; }
  void loadFailed(const FinderLoadFailure&) override { ++finished; }
  void titleChanged() override {}
  int finished = 0;
  int messages = 0;
};

// finder-page's modes on the finder panel as the main window makes it (see
// FinderPanelBench.cpp).
int runFinderReportsBench(int rounds);
int runFirstTabBench(const char* program, int runs);
// One fresh process of runFirstTabBench: "first-tab-finder" or "first-tab-bare".
int runFirstTabChild(const std::string& mode);
