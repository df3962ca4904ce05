// SOCI 4 with its firebird backend: what a C++ program holds of these
// columns when it reads them `into` a double or `into` a std::string (the
// two ways a SOCI program reads a number: `--into=double`, the default, or
// `--into=string`), and when it binds std::strings or doubles.
// Protocol: drivers/README.md.

#include <soci/soci.h>
#include <soci/version.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string json(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// std::endl flushes, so each line reaches the reader as soon as it is printed, even if the run
// ends early.
void print(const std::string& line) { std::cout << line << std::endl; }

// Returns 1 so that callers can hand the result straight back as main's exit status.
int fail(const std::string& what)
{
    print("{\"error\": " + json(what) + "}");
    return 1;
}

// An unset variable gives an empty string, which goes into the connect string as an empty value.
std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// What the program holds, as the protocol prints it: a double as its
// shortest round-trip text (a stream's six digits would measure the
// printing, not SOCI), a string as it came.
std::string text(double value)
{
    // Thirty-two characters hold any double in to_chars' shortest round-trip form, which is at
    // most 24. So 0.1 prints as "0.1" and negative zero as "-0".
    char shortest[32];
    return std::string(shortest, std::to_chars(shortest, shortest + sizeof shortest, value).ptr);
}
const std::string& text(const std::string& value) { return value; }
const char* typeName(double) { return "double"; }
const char* typeName(const std::string&) { return "std::string"; }
const char* heldAs(double) { return "double"; }
const char* heldAs(const std::string&) { return "text"; }

// The column name is pasted into the statements: only a plain identifier.
bool isColumnName(const std::string& name)
{
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Accepts 1 to 63 characters, a leading A-Z, then only A-Z, 0-9 and _. "PRICE_2" passes, while
    // "price" and "2PRICE" do not.
    if (name.empty() || name.size() > 63 || !upper(name[0]))
        return false;
    return std::all_of(name.begin(), name.end(), [&](char c) { return upper(c) || digit(c) || c == '_'; });
}

// The literal as std::strtod reads it, all of it; nothing when it does not.
std::optional<double> asDouble(const std::string& literal)
{
    char* rest = nullptr;
    const double number = std::strtod(literal.c_str(), &rest);
    // Refuses the literal when strtod consumed nothing (empty or non-numeric text) or stopped
    // early ("1.5x" leaves "x"). Leading blanks, "inf", "nan" and hex forms such as "0x1p3" are
    // accepted.
    if (rest == literal.c_str() || *rest)
        return std::nullopt;
    return number;
}

// Reads every non-NULL value of `column` into a T. A cursor that fails on
// a row is done for: the row it fell on is read alone, and a new cursor
// goes on after it.
template <typename T> void readInto(soci::session& sql, const std::string& column)
{
    const std::string select = "SELECT ID, " + column + " FROM CONFORMANCE_VALUES WHERE " + column + " IS NOT NULL";
    // ids holds the listed IDs in ascending order, and place maps each ID to its index there. This
    // lets a fetched ID tell where reading resumes.
    std::vector<int> ids;
    std::map<int, std::size_t> place;
    {
        int id = 0;
        soci::statement listing
            = (sql.prepare << "SELECT ID FROM CONFORMANCE_VALUES WHERE " + column + " IS NOT NULL ORDER BY ID",
               soci::into(id));
        listing.execute();
        while (listing.fetch()) {
            place[id] = ids.size();
            ids.push_back(id);
        }
    }
    int id = 0, from = 0;
    T value{};
    // The query excludes NULLs, but SOCI throws when a NULL is fetched into a variable that has no
    // indicator, so every into of the value carries one.
    soci::indicator indicator = soci::i_ok;
    // Captures id, value and indicator by reference. The statements below fetch into those same
    // variables, so the lambda prints the row just fetched.
    const auto printRow = [&] {
        const std::string row = "{\"id\": " + std::to_string(id) + ", \"type\": " + json(typeName(value));
        if (indicator == soci::i_null)
            print(row + ", \"null\": true}");
        else
            print(row + ", \"as\": \"" + heldAs(value) + "\", \"text\": " + json(text(value)) + "}");
    };
    // Prepared once before any row, so that a type the client cannot
    // describe ends the run here rather than failing every row alike.
    {
        // Building the statement prepares it. A soci_error here leaves readInto and reaches main's
        // outer catch, which ends the run with status 1. The statement is never executed, so from
        // being 0 is harmless.
        soci::statement check
            = (sql.prepare << select + " AND ID = :id", soci::into(id), soci::into(value, indicator), soci::use(from));
    }
    std::size_t next = 0;  // the place in ids of the row to read next
    while (next < ids.size()) {
        // use(from) binds the variable rather than its value, so from must hold the starting ID
        // before execute().
        from = ids[next];
        try {
            soci::statement fromId = (sql.prepare << select + " AND ID >= :from_id ORDER BY ID", soci::into(id),
                                      soci::into(value, indicator), soci::use(from));
            fromId.execute();
            // In SOCI a failed fetch throws rather than returning false. Leaving this loop
            // normally therefore means the cursor reached the end, and the break finishes the
            // read.
            while (fromId.fetch()) {
                printRow();
                // With ids 3, 7 and 9 and row 7 just fetched, next becomes 2 and points at 9. If
                // the cursor then throws, 9 is the row it fell on.
                next = place[id] + 1;
            }
            break;
        } catch (const soci::soci_error&) {
            // the row it fell on is read below
        }
        // After a throw, next still indexes the first unprinted row. That row is read alone here,
        // and the next cursor starts at the ID after it.
        const int alone = ids[next];
        next = place[alone] + 1;
        try {
            soci::statement byId = (sql.prepare << select + " AND ID = :id", soci::into(id),
                                    soci::into(value, indicator), soci::use(alone));
            byId.execute();
            // No row means the row was deleted, or set to NULL, after the listing.
            if (byId.fetch())
                printRow();
            else
                print("{\"id\": " + std::to_string(alone) + ", \"error\": \"the row is gone\"}");
        } catch (const soci::soci_error& error) {
            print("{\"id\": " + std::to_string(alone) + ", \"error\": " + json(error.get_error_message()) + "}");
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string into = "double";
    // rfind at position 0 tests for the prefix, and substr(7) drops "--into=", so "--into=string"
    // leaves "string". Only the first argument may carry the option.
    if (!args.empty() && args[0].rfind("--into=", 0) == 0) {
        into = args[0].substr(7);
        args.erase(args.begin());
    }
    const std::string mode = !args.empty() ? args[0] : "", column = args.size() > 1 ? args[1] : "";
    // After the option, read takes 2 arguments, find takes 3 and write takes 4. binding is true
    // only when a third argument exists, so args[2] is safe to read below.
    const bool binding = args.size() > 2 && (args[2] == "text" || args[2] == "native");
    const bool reading = args.size() == 2 && mode == "read";
    const bool writing = args.size() == 4 && mode == "write" && binding;
    const bool finding = args.size() == 3 && mode == "find" && binding;
    if ((!reading && !writing && !finding) || !isColumnName(column) || (into != "double" && into != "string"))
        return fail("usage: [--into=double|--into=string] read COLUMN | write COLUMN text|native RUN_ID | find COLUMN "
                    "text|native (COLUMN: an identifier of A-Z, 0-9 and _, starting with a letter)");

    try {
        soci::session sql("firebird",
                          "service=" + env("NUMBENCH_DB") + " user=" + env("ISC_USER")
                              + " password=" + env("ISC_PASSWORD"));
        std::string client;
        // Starts as i_null, so the client field is printed only when the query delivered a
        // non-NULL value.
        soci::indicator clientNull = soci::i_null;
        sql << "SELECT MON$CLIENT_VERSION FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION",
            soci::into(client, clientNull);
        while (!client.empty() && client.back() == ' ')
            client.pop_back();
        // SOCI_VERSION packs major*100000 + minor*100 + patch, so 400201 prints as "4.2.1".
        print("{\"layer\": \"SOCI firebird\", \"version\": "
              + json(std::to_string(SOCI_VERSION / 100000) + "." + std::to_string(SOCI_VERSION / 100 % 1000) + "."
                     + std::to_string(SOCI_VERSION % 100))
              + (clientNull == soci::i_ok ? ", \"client\": " + json(client) : "") + "}");

        if (reading) {
            if (into == "double")
                readInto<double>(sql, column);
            else
                readInto<std::string>(sql, column);
            return 0;
        }

        const bool native = args[2] == "native";
        // One transaction for every lookup, never committed, and the lookup
        // prepared once for the type it binds.
        std::optional<soci::transaction> lookups;
        std::optional<soci::statement> lookup;
        int foundId = 0;
        std::string textValue;
        double numberValue = 0;
        if (finding) {
            // Begins the single transaction that all lookups share. A soci::transaction that is
            // never committed rolls back when destroyed, and that is how this one ends.
            lookups.emplace(sql);
            const std::string select = "SELECT ID FROM CONFORMANCE_VALUES WHERE " + column + " = :value";
            // The statement binds numberValue or textValue by reference. Assigning them before
            // each execute() changes what is sent without preparing again.
            if (native)
                lookup.emplace((sql.prepare << select, soci::into(foundId), soci::use(numberValue)));
            else
                lookup.emplace((sql.prepare << select, soci::into(foundId), soci::use(textValue)));
        }
        // Only write has a fourth argument, so find must not index args[3].
        const std::string runId = finding ? "" : args[3];
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line.empty())
                continue;
            const auto tab = line.find('\t');
            int id = 0;
            // std::min keeps the parse inside the line when there is no tab. The ID must fill
            // everything before the tab: "12\tx" passes, while "12a\tx", " 12\tx" and "+12\tx" end
            // the run.
            const auto [end, parsed] = std::from_chars(line.data(), line.data() + std::min(tab, line.size()), id);
            if (tab == std::string::npos || parsed != std::errc{} || end != line.data() + tab)
                return fail("an input line is not ID<TAB>LITERAL: " + line);
            const std::string literal = line.substr(tab + 1);
            if (finding) {
                const std::optional<double> number = native ? asDouble(literal) : std::nullopt;
                if (native && !number) {
                    print("{\"id\": " + std::to_string(id) + ", \"error\": " + json("std::strtod refuses " + literal)
                          + "}");
                    continue;
                }
                textValue = literal;
                numberValue = number.value_or(0);
                try {
                    int rows = 0;
                    bool found = false;
                    lookup->execute();
                    while (lookup->fetch()) {
                        ++rows;
                        // rows counts every match, while found records whether one of them carries
                        // this line's own ID. A literal can therefore match several rows, or only
                        // other rows.
                        found = found || foundId == id;
                    }
                    print("{\"id\": " + std::to_string(id) + ", \"found\": " + (found ? "true" : "false")
                          + ", \"rows\": " + std::to_string(rows)
                          + ", \"bound\": " + json(native ? text(numberValue) : literal)
                          + ", \"type\": " + json(native ? "double" : "std::string") + ", \"as\": \""
                          + (native ? "double" : "text") + "\"}");
                } catch (const soci::soci_error& error) {
                    print("{\"id\": " + std::to_string(id) + ", \"error\": " + json(error.get_error_message()) + "}");
                }
                continue;
            }
            try {
                // Each line gets its own transaction. If the insert or the commit throws, the
                // destructor rolls back, the catch prints the error and the loop moves on to the
                // next line.
                soci::transaction transaction(sql);
                std::string bound = literal, type = "std::string";
                const std::string insert
                    = "INSERT INTO CONFORMANCE_WRITES (RUN_ID, ID, " + column + ") VALUES (?, ?, ?)";
                if (native) {
                    const std::optional<double> number = asDouble(literal);
                    if (!number) {
                        print("{\"id\": " + std::to_string(id)
                              + ", \"error\": " + json("std::strtod refuses " + literal) + "}");
                        // continue leaves the try block, so the transaction's destructor rolls
                        // back the still-empty transaction.
                        continue;
                    }
                    bound = text(*number);
                    type = "double";
                    sql << insert, soci::use(runId), soci::use(id), soci::use(*number);
                } else {
                    sql << insert, soci::use(runId), soci::use(id), soci::use(literal);
                }
                transaction.commit();
                print("{\"id\": " + std::to_string(id) + ", \"ok\": true, \"bound\": " + json(bound)
                      + ", \"type\": " + json(type) + ", \"as\": \"" + (native ? "double" : "text") + "\"}");
            } catch (const soci::soci_error& error) {
                print("{\"id\": " + std::to_string(id) + ", \"error\": " + json(error.get_error_message()) + "}");
            }
        }
        return 0;
    } catch (const soci::soci_error& error) {
        // Reached when connecting, the client-version query or readInto's preparation fails. The
        // run then ends with status 1.
        return fail(error.get_error_message());
    }
}
