#pragma once
// numbench-report --plot FILE: the precision map of the table a script
// builds, written as a picture. The window's dialog draws the same chart
// from the same probes.

#include "db/database_creation.h"
#include "roundtrip/report.h"

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace report_tool {

struct PlotRequest {
    std::string path;  // .svg or .png
    db::CreationScripts scripts;  // builds INVITEMS
    std::map<std::string, roundtrip::Masks> masks;  // by column; columns not named get none
    numeric::FormatSettings formatSettings;  // how probes are typed and shown
    std::optional<std::string> localeName;  // the chart's numbers; the user's locale when not given
};

// True when `path` names a picture the plot can write: checked before the
// probes run, so that a wrong name costs no time.
bool plotFileKnown(const std::string& path);

// Builds a scratch database from the scripts, probes every numeric column
// of INVITEMS and writes the chart. Returns 0, or 2 with the reason on
// `err` (no database, a file that cannot be written). A script the scratch
// database refuses goes on as its ScriptRefused, for the caller to name.
int plotCommand(const PlotRequest& request, const std::string& clientLibrary, std::ostream& err);

}  // namespace report_tool
