#include "numeric/format_settings.h"

#include <climits>
#include <clocale>
#include <locale.h>

namespace numeric {

namespace {

// newlocale() for the categories we read, falling back category by category so
// that a half-installed locale (say LC_MONETARY naming a missing one) still
// gives us what it can.
locale_t openLocale(int mask, const char* name) { return newlocale(mask, name, locale_t(0)); }

// Values a locale leaves empty (the C locale has no thousands separator and
// no currency decimals) keep the defaults users of the dataset layer know.
void readNumeric(locale_t loc, FormatSettings& fs)
{
    locale_t previous = uselocale(loc);
    const lconv* lc = localeconv();
    std::string decimal = lc->decimal_point ? lc->decimal_point : "";
    std::string thousands = lc->thousands_sep ? lc->thousands_sep : "";
    uselocale(previous);
    if (!decimal.empty())
        fs.decimalSeparator = decimal;
    if (!thousands.empty())
        fs.thousandSeparator = thousands;
    // Grouping that looks like the decimal point would make typed text ambiguous.
    if (fs.thousandSeparator == fs.decimalSeparator)
        fs.thousandSeparator.clear();
}

void readMonetary(locale_t loc, FormatSettings& fs)
{
    locale_t previous = uselocale(loc);
    const lconv* lc = localeconv();
    std::string symbol = lc->currency_symbol ? lc->currency_symbol : "";
    char precedes = lc->p_cs_precedes, separated = lc->p_sep_by_space, decimals = lc->frac_digits;
    uselocale(previous);
    fs.currencyString = symbol;
    if (precedes != CHAR_MAX && separated != CHAR_MAX)
        fs.currencyFormat = (precedes ? 0 : 1) + (separated ? 2 : 0);
    if (decimals != CHAR_MAX && decimals >= 0)
        fs.currencyDecimals = decimals;
}

}  // namespace

FormatSettings& defaultFormatSettings()
{
    static FormatSettings settings = formatSettingsFromLocale("");
    return settings;
}

void reloadDefaultFormatSettingsFromLocale() { defaultFormatSettings() = formatSettingsFromLocale(""); }

FormatSettings formatSettingsFromLocale(const char* localeName)
{
    FormatSettings fs;
    if (locale_t loc = openLocale(LC_NUMERIC_MASK, localeName)) {
        readNumeric(loc, fs);
        freelocale(loc);
    }
    if (locale_t loc = openLocale(LC_MONETARY_MASK, localeName)) {
        readMonetary(loc, fs);
        freelocale(loc);
    }
    return fs;
}

std::size_t groupingSeparatorAt(std::string_view text, std::size_t pos, std::string_view separator)
{
    if (separator.empty() || pos >= text.size())
        return 0;
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with(separator))
        return separator.size();
    static constexpr std::string_view blanks[] = {" ", "\u00A0", "\u202F"};
    static constexpr std::string_view apostrophes[] = {"'", "\u2019"};
    const auto alternative = [&](const auto& family) -> std::size_t {
        bool member = false;
        for (std::string_view s : family)
            member = member || s == separator;
        if (!member)
            return 0;
        for (std::string_view s : family)
            if (rest.starts_with(s))
                return s.size();
        return 0;
    };
    if (std::size_t n = alternative(blanks))
        return n;
    return alternative(apostrophes);
}

}  // namespace numeric
