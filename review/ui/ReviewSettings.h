// The review's settings as the program keeps them: the gap length in days (Review/GapDays,
// default 3), and today as the last plausible date of a record.
#pragma once

#include "review/model/ReviewModel.h"

namespace pelmar41::review {

ReviewSettings ReviewSettingsForToday(std::int32_t lineOffset);

} // namespace pelmar41::review
