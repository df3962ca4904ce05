// SOCI 4 with its firebird backend: what a C++ program sees of these columns
// when it reads them into soci::row and prints them with operator<<, and
// when it binds std::strings or doubles. Protocol: drivers/README.md.

#include <soci/soci.h>
#include <soci/version.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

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

void print(const std::string& line) { std::cout << line << std::endl; }

int fail(const std::string& what)
{
    print("{\"error\": " + json(what) + "}");
    return 1;
}

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// the backend's own name for what it hands over
const char* typeName(soci::data_type type)
{
    switch (type) {
    case soci::dt_string: return "dt_string";
    case soci::dt_date: return "dt_date";
    case soci::dt_double: return "dt_double";
    case soci::dt_integer: return "dt_integer";
    case soci::dt_long_long: return "dt_long_long";
    case soci::dt_unsigned_long_long: return "dt_unsigned_long_long";
    case soci::dt_blob: return "dt_blob";
    case soci::dt_xml: return "dt_xml";
    }
    return "unknown";
}

// The value in the C++ type its data type stands for, printed as a C++
// program prints it: operator<< on a stream with its defaults. False for a
// type no number comes as.
bool naturalText(const soci::row& row, std::size_t i, std::string& text)
{
    std::ostringstream out;
    switch (row.get_properties(i).get_data_type()) {
    case soci::dt_double: out << row.get<double>(i); break;
    case soci::dt_integer: out << row.get<int>(i); break;
    case soci::dt_long_long: out << row.get<long long>(i); break;
    case soci::dt_unsigned_long_long: out << row.get<unsigned long long>(i); break;
    case soci::dt_string: out << row.get<std::string>(i); break;
    default: return false;
    }
    text = out.str();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "", column = argc > 2 ? argv[2] : "";
    const bool reading = argc == 3 && mode == "read";
    const bool writing
        = argc == 5 && mode == "write" && (std::string(argv[3]) == "text" || std::string(argv[3]) == "native");
    if ((!reading && !writing) || (column != "DF34" && column != "DF16" && column != "N25" && column != "N16"))
        return fail("usage: read COLUMN | write COLUMN text|native RUN_ID (COLUMN: DF34, DF16, N25, N16)");

    try {
        soci::session sql("firebird",
                          "service=" + env("NUMBENCH_DB") + " user=" + env("ISC_USER")
                              + " password=" + env("ISC_PASSWORD"));
        std::string client;
        soci::indicator clientNull = soci::i_null;
        sql << "SELECT MON$CLIENT_VERSION FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION",
            soci::into(client, clientNull);
        while (!client.empty() && client.back() == ' ')
            client.pop_back();
        print("{\"layer\": \"SOCI firebird\", \"version\": "
              + json(std::to_string(SOCI_VERSION / 100000) + "." + std::to_string(SOCI_VERSION / 100 % 1000) + "."
                     + std::to_string(SOCI_VERSION % 100))
              + (clientNull == soci::i_ok ? ", \"client\": " + json(client) : "") + "}");

        if (reading) {
            soci::row row;
            soci::statement select = (sql.prepare << "SELECT ID, " + column + " FROM CONFORMANCE_VALUES WHERE " + column
                                              + " IS NOT NULL ORDER BY ID",
                                      soci::into(row));
            select.execute();
            while (select.fetch()) {
                const std::string id = std::to_string(row.get<int>(0));
                const std::string type = json(typeName(row.get_properties(1).get_data_type()));
                std::string text;
                if (row.get_indicator(1) == soci::i_null)
                    print("{\"id\": " + id + ", \"type\": " + type + ", \"null\": true}");
                else if (naturalText(row, 1, text))
                    print("{\"id\": " + id + ", \"type\": " + type + ", \"text\": " + json(text) + "}");
                else
                    print("{\"id\": " + id + ", \"error\": \"no C++ number type for "
                          + typeName(row.get_properties(1).get_data_type()) + "\"}");
            }
            return 0;
        }

        const bool native = std::string(argv[3]) == "native";
        const std::string runId = argv[4];
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line.empty())
                continue;
            const auto tab = line.find('\t');
            int id = 0;
            const auto [end, parsed] = std::from_chars(line.data(), line.data() + std::min(tab, line.size()), id);
            if (tab == std::string::npos || parsed != std::errc{} || end != line.data() + tab)
                return fail("an input line is not ID<TAB>LITERAL: " + line);
            const std::string literal = line.substr(tab + 1);
            try {
                soci::transaction transaction(sql);
                std::string bound = literal, type = "std::string";
                const std::string insert
                    = "INSERT INTO CONFORMANCE_WRITES (RUN_ID, ID, " + column + ") VALUES (?, ?, ?)";
                if (native) {
                    char* rest = nullptr;
                    const double number = std::strtod(literal.c_str(), &rest);
                    if (rest == literal.c_str() || *rest) {
                        print("{\"id\": " + std::to_string(id)
                              + ", \"error\": " + json("std::strtod refuses " + literal) + "}");
                        continue;
                    }
                    // the shortest text that reads back as the same double: the value itself
                    char shortest[32];
                    bound.assign(shortest, std::to_chars(shortest, shortest + sizeof shortest, number).ptr);
                    type = "double";
                    sql << insert, soci::use(runId), soci::use(id), soci::use(number);
                } else {
                    sql << insert, soci::use(runId), soci::use(id), soci::use(literal);
                }
                transaction.commit();
                print("{\"id\": " + std::to_string(id) + ", \"ok\": true, \"bound\": " + json(bound)
                      + ", \"type\": " + json(type) + "}");
            } catch (const soci::soci_error& error) {
                print("{\"id\": " + std::to_string(id) + ", \"error\": " + json(error.get_error_message()) + "}");
            }
        }
        return 0;
    } catch (const soci::soci_error& error) {
        return fail(error.get_error_message());
    }
}
