// GoogleTest checks and readings over a UtilitySession.
#pragma once

#include "utility_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvik::gui {

// The program starts and shows its main dialog without any message box.
::testing::AssertionResult StartsWorking(UtilitySession &session);

// The program shows exactly this message box during start-up, owned by its
// main dialog; it is answered with OK and the dialog then shows.
::testing::AssertionResult StartsWithMessage(UtilitySession &session, const std::string &expectedText);

// The program ends within the time limit after the action that closed it.
::testing::AssertionResult Exits(const UtilitySession &session);

std::vector<std::vector<std::string>> MapRows(const UtilitySession &session);
std::vector<std::string> MapHeadings(const UtilitySession &session);
std::vector<std::string> AxisTexts(const UtilitySession &session);

// The log's markers and transactions from the mark on, described.
std::vector<std::string> TrafficSince(const UtilitySession &session, std::size_t mark);

}  // namespace halvik::gui
