// The report as the HTML page's model: each map drawn from the source's own
// vertexes and lines, each located finding with its places anchored there.
#pragma once

#include "page/page.h"
#include "report/report.h"

namespace kolvard {

PageModel pageModel(const Report& report);

// kolvard-report --html: the page of the report, written to path through
// files; a failed file operation ends the run.
void writePage(FileSystem& files, const std::string& path, const Report& report);

}  // namespace kolvard
