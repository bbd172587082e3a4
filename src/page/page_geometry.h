// What the page's writer draws with: a place's path data and its key.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "page/page.h"

namespace kolvard {

// Drawing data of one anchor, appended to a mark's path; a grouped mark
// draws sectors as their boxes.
void appendAnchor(std::string& out, const PlanAnchor& anchor, bool grouped = false);
// What a place is drawn on, as a key: the segment, the sector, the point.
std::tuple<int, std::int64_t, std::int64_t, std::int64_t, std::int64_t> anchorKey(const Place& place);

}  // namespace kolvard
