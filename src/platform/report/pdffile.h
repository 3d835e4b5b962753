#pragma once
#include "reportpages.h"

namespace report {

// Saves every page of the report as a PDF file, replacing one that is there.
// Written to a temporary file beside it first, so a stopped or failed save
// (memory or disk running out, a write failing) leaves no half a PDF and the
// old file as it was: false when progress stopped it; throws ReportError
// when the file can't be written, saying why, as soon as a write fails.
bool writePdfFile(const PagedReport& report, const QString& path, const PaintProgress& progress = {});

}  // namespace report
