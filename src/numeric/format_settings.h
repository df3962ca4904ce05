#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace numeric {

// The process-wide number format settings (the dataset layer's DefaultFormatSettings).
struct FormatSettings {
    std::string decimalSeparator = ".";  // one character (UTF-8)
    std::string thousandSeparator = ",";  // may be empty or multi-byte (e.g. U+202F)
    std::string currencyString;
    int currencyFormat = 0;  // 0 = symbol before, no space; 1 after; 2 before with space; 3 after with space
    int currencyDecimals = 2;
};

// The live process-wide object. Readers take it afresh at every call so that a
// locale change while the program runs shows at the next formatting.
FormatSettings& defaultFormatSettings();

// Fills the process-wide settings from the environment's LC_NUMERIC and
// LC_MONETARY without touching the global C locale. Called at start and
// whenever the user's locale changes.
void reloadDefaultFormatSettingsFromLocale();

// The settings a named locale (e.g. "de_DE.UTF-8") gives; "" means the
// environment's. Values the locale leaves unset keep FormatSettings' defaults.
FormatSettings formatSettingsFromLocale(const char* localeName);

// The length of the grouping separator that `text` holds at `pos`, 0 for
// none. Typed text may use what the keyboard gives for the locale's
// separator: any of the blanks U+0020, U+00A0 and U+202F where the locale
// groups with one of them, and the ASCII ' for U+2019.
std::size_t groupingSeparatorAt(std::string_view text, std::size_t pos, std::string_view separator);

}  // namespace numeric
