#pragma once
// Date-times are days since 1899-12-30 00:00, the fraction being the time of day, local time.

using TDateTime = double;
