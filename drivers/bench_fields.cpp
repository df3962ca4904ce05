// The bench's own data layer: a db::Query and the fields it makes for each
// column (FloatField, BCDField, FMTBCDField), read as the grid shows them
// and written as the grid's editor or a program's setter writes them.
// Protocol: drivers/README.md.

#include "db/connection.h"
#include "db/connection_settings.h"
#include "db/database_error.h"
#include "db/field.h"
#include "db/field_type.h"
#include "db/query.h"
#include "numeric/format_settings.h"
#include "source_version.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <variant>

namespace {

std::string json(std::string_view text)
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

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "", column = argc > 2 ? argv[2] : "";
    const bool reading = argc == 3 && mode == "read";
    const bool writing
        = argc == 5 && mode == "write" && (std::string(argv[3]) == "text" || std::string(argv[3]) == "native");
    if ((!reading && !writing) || (column != "DF34" && column != "DF16" && column != "N25" && column != "N16"))
        return fail("usage: read COLUMN | write COLUMN text|native RUN_ID (COLUMN: DF34, DF16, N25, N16)");
    // the number settings of a program that never looked at the locale: '.' for the decimal point
    const numeric::FormatSettings settings{};

    try {
        db::Connection connection;
        connection.setProtocol(std::string(db::DatabaseProtocol));
        connection.setHostName(env("NUMBENCH_DB_HOST"));
        connection.setPort(std::atoi(env("NUMBENCH_DB_PORT").c_str()));
        connection.setDatabase(env("NUMBENCH_DB_PATH"));
        connection.setUser(db::serverUser());
        connection.setPassword(db::databasePassword());
        connection.setClientCodepage(std::string(db::DatabaseCharset));
        connection.setLibraryLocation(env("NUMBENCH_FBCLIENT"));

        db::Query about;
        about.setConnection(&connection);
        about.setSql("SELECT MON$CLIENT_VERSION FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        about.open();
        const std::string client = about.isEmpty() ? "" : about.field(0).displayText(settings);
        about.close();
        print(std::string("{\"layer\": \"numbench db fields\", \"version\": ") + json(NUMBENCH_SOURCE_VERSION)
              + (client.empty() ? "" : ", \"client\": " + json(client)) + "}");

        if (reading) {
            db::Query query;
            query.setConnection(&connection);
            query.setSql("SELECT ID, " + column + " FROM CONFORMANCE_VALUES WHERE " + column
                         + " IS NOT NULL ORDER BY ID");
            query.open();
            const db::Field& id = query.fieldByName("ID");
            const db::Field& value = query.fieldByName(column);
            const std::string type = json(db::fieldTypeName(value.dataType()));
            for (query.first(); !query.eof(); query.next()) {
                const std::string row = "{\"id\": " + std::to_string(std::get<std::int64_t>(id.value()));
                try {
                    if (value.isNull())
                        print(row + ", \"type\": " + type + ", \"null\": true}");
                    else
                        print(row + ", \"type\": " + type + ", \"text\": " + json(value.displayText(settings)) + "}");
                } catch (const std::exception& error) {
                    print(row + ", \"error\": " + json(error.what()) + "}");
                }
            }
            return 0;
        }

        const bool native = std::string(argv[3]) == "native";
        // a dataset on the table with no rows in it, so that opening reads none
        db::Query table;
        table.setConnection(&connection);
        table.setSql("SELECT RUN_ID, ID, " + column + " FROM CONFORMANCE_WRITES WHERE 1 = 0");
        table.open();
        db::Field& value = table.fieldByName(column);
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line.empty())
                continue;
            const auto tab = line.find('\t');
            int id = 0;
            const auto [end, parsed] = std::from_chars(line.data(), line.data() + std::min(tab, line.size()), id);
            if (tab == std::string::npos || parsed != std::errc{} || end != line.data() + tab)
                return fail("an input line is not ID<TAB>LITERAL: " + line);
            const std::string literal = line.substr(tab + 1), row = "{\"id\": " + std::to_string(id);
            try {
                table.append();
                table.fieldByName("RUN_ID").setText(argv[4], settings);
                table.fieldByName("ID").setText(std::to_string(id), settings);
                std::string bound = literal, type = "std::string";
                if (native) {
                    auto* floating = dynamic_cast<db::FloatField*>(&value);
                    if (!floating)
                        throw std::runtime_error(std::string("a ") + std::string(db::fieldTypeName(value.dataType()))
                                                 + " field has no double setter");
                    char* rest = nullptr;
                    const double number = std::strtod(literal.c_str(), &rest);
                    if (rest == literal.c_str() || *rest)
                        throw std::runtime_error("std::strtod refuses " + literal);
                    floating->setAsDouble(number);
                    // the shortest text that reads back as the same double: the value itself
                    char shortest[32];
                    bound.assign(shortest, std::to_chars(shortest, shortest + sizeof shortest, number).ptr);
                    type = "double";
                } else {
                    value.setText(literal, settings);
                }
                table.post();
                print(row + ", \"ok\": true, \"bound\": " + json(bound) + ", \"type\": " + json(type) + "}");
            } catch (const std::exception& error) {
                table.cancel();
                print(row + ", \"error\": " + json(error.what()) + "}");
            }
        }
        return 0;
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}
