#include "numeric/format_settings.h"
namespace numeric {
FormatSettings& defaultFormatSettings() { static FormatSettings s; return s; }
void reloadDefaultFormatSettingsFromLocale() {}
FormatSettings formatSettingsFromLocale(const char*) { return {}; }
}
