// The review as plain text: the period, the events by type, the month table of non-compliant
// events and tests, and the integrity findings (what `pelmar41 review` prints). The log's texts in
// it are UTF-8, their control characters escaped ("\x1b"): safe to print on a terminal.
#pragma once

#include "review/model/ReviewModel.h"

#include <string>

namespace pelmar41::review {

std::string MonthTableText(const ReviewModel& model);
std::string ReviewText(const ReviewModel& model, const std::string& serialNo);

} // namespace pelmar41::review
