// The bench's own data layer: a db::Query and the fields it makes for each
// column (FloatField, BCDField, FMTBCDField), read as a program gets them
// from the fields (a double from a float field, the exact decimal from a
// BCD or FMTBCD one) or, with `--display-text`, as the grid shows them; and
// written as the grid's editor or a program's setter writes them.
// Protocol: drivers/README.md.

#include "db/connection.h"
#include "db/connection_settings.h"
#include "db/database_error.h"
#include "db/field.h"
#include "db/field_type.h"
#include "db/query.h"
#include "db/statement.h"
#include "db/value_codec.h"
#include "numeric/field_text.h"
#include "numeric/format_settings.h"
#include "source_version.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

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

// What a program gets from a field's value, as the protocol prints it:
// `as` and `text`.
std::pair<const char*, std::string> held(const db::FieldValue& value)
{
    return std::visit(
        [](const auto& v) -> std::pair<const char*, std::string> {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, double>)
                return {"double", numeric::shortestRoundTrip(v)};
            else if constexpr (std::is_same_v<V, numeric::Decimal>)
                return {"decimal", v.toString()};
            else if constexpr (std::is_same_v<V, std::int64_t>)
                return {"decimal", std::to_string(v)};
            else if constexpr (std::is_same_v<V, std::string>)
                return {"text", v};
            else
                throw std::runtime_error("the field holds no number");
        },
        value);
}

// The column name is pasted into the statements: only a plain identifier.
bool isColumnName(const std::string& name)
{
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (name.empty() || name.size() > 63 || !upper(name[0]))
        return false;
    return std::all_of(name.begin(), name.end(), [&](char c) { return upper(c) || digit(c) || c == '_'; });
}

// The input line's id and literal; throws on a line of another form.
std::pair<int, std::string> inputLine(const std::string& line)
{
    const auto tab = line.find('\t');
    int id = 0;
    const auto [end, parsed] = std::from_chars(line.data(), line.data() + std::min(tab, line.size()), id);
    if (tab == std::string::npos || parsed != std::errc{} || end != line.data() + tab)
        throw std::invalid_argument("an input line is not ID<TAB>LITERAL: " + line);
    return {id, line.substr(tab + 1)};
}

// Sets the field as the grid's editor (text) or a program's double setter
// (native) does; returns what was bound, as the protocol prints it: bound,
// type and as.
std::array<std::string, 3> setField(db::Field& value, const std::string& literal, bool native,
                                    const numeric::FormatSettings& settings)
{
    if (!native) {
        value.setText(literal, settings);
        // a float field holds a double whatever it was given: text set into
        // it is parsed to one before anything is stored
        return {literal, "std::string", dynamic_cast<db::FloatField*>(&value) ? "double" : "text"};
    }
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
    return {std::string(shortest, std::to_chars(shortest, shortest + sizeof shortest, number).ptr), "double", "double"};
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool displayText = !args.empty() && args[0] == "--display-text";
    if (displayText)
        args.erase(args.begin());
    const std::string mode = !args.empty() ? args[0] : "", column = args.size() > 1 ? args[1] : "";
    const bool binding = args.size() > 2 && (args[2] == "text" || args[2] == "native");
    const bool reading = args.size() == 2 && mode == "read";
    const bool writing = args.size() == 4 && mode == "write" && binding;
    const bool finding = args.size() == 3 && mode == "find" && binding;
    if ((!reading && !writing && !finding) || !isColumnName(column))
        return fail("usage: [--display-text] read COLUMN | write COLUMN text|native RUN_ID | find COLUMN text|native "
                    "(COLUMN: an identifier of A-Z, 0-9 and _, starting with a letter)");
    // the number settings of a program that never looked at the locale: '.' for the decimal point
    const numeric::FormatSettings settings{};
    numeric::defaultFormatSettings() = settings;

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
            const std::string select
                = "SELECT ID, " + column + " FROM CONFORMANCE_VALUES WHERE " + column + " IS NOT NULL";
            db::Query query;
            query.setConnection(&connection);
            query.setSql(select + " ORDER BY ID");
            query.open();
            query.readAllKeys();
            const db::Field& value = query.fieldByName(column);
            const std::string type = json(db::fieldTypeName(value.dataType()));
            const auto line = [&](std::int64_t id, bool null, const db::FieldValue& held_, const std::string& shown) {
                const std::string row = "{\"id\": " + std::to_string(id) + ", \"type\": " + type;
                if (null) {
                    print(row + ", \"null\": true}");
                } else if (displayText) {
                    print(row + ", \"as\": \"text\", \"text\": " + json(shown) + "}");
                } else {
                    const auto [as, text] = held(held_);
                    print(row + ", \"as\": \"" + as + "\", \"text\": " + json(text) + "}");
                }
            };

            // The query reads its rows a page at a time, and a row the engine
            // cannot hand over fails its whole page: such a row is read alone,
            // by its key, into a buffer of the query's layout that the field
            // reads as it reads its own rows.
            db::Transaction transaction(connection, db::Transaction::Mode::ReadOnly);
            std::vector<std::int64_t> ids;
            {
                db::Statement listing(connection, transaction,
                                      "SELECT ID FROM CONFORMANCE_VALUES WHERE " + column + " IS NOT NULL ORDER BY ID");
                std::vector<std::byte> out(listing.output().size());
                const auto& key = listing.output().columns().at(0);
                listing.fetchAll(transaction, nullptr, out.data(), [&](std::byte* row) {
                    ids.push_back(db::ValueCodec::readInt64(key, row));
                    return row;
                });
            }
            std::unique_ptr<db::Statement> alone;
            const auto readAlone = [&](std::int64_t id) {
                if (!alone)
                    alone = std::make_unique<db::Statement>(connection, transaction, select + " AND ID = ?");
                std::vector<std::byte> in(alone->input().size()), out(query.rowLayout().size());
                const auto& key = alone->input().columns().at(0);
                db::ValueCodec::setNull(key, in.data(), false);
                db::ValueCodec::setInt64(key, in.data(), id);
                alone->execute(transaction, in.data(), out.data(), nullptr, &query.rowLayout());
                const db::FieldValue got = value.valueIn(out.data());
                line(id, std::holds_alternative<std::monostate>(got), got,
                     displayText ? value.displayTextIn(out.data()) : std::string());
            };

            for (int row = 0; row < query.recordCount() && row < static_cast<int>(ids.size()); ++row) {
                const std::int64_t id = ids[static_cast<size_t>(row)];
                try {
                    query.setRecNo(row + 1);
                    line(id, value.isNull(), value.value(), displayText ? value.displayText(settings) : std::string());
                } catch (const std::exception&) {
                    try {
                        readAlone(id);
                    } catch (const std::exception& error) {
                        print("{\"id\": " + std::to_string(id) + ", \"error\": " + json(error.what()) + "}");
                    }
                }
            }
            transaction.commit();
            return 0;
        }

        const bool native = args[2] == "native";
        if (finding) {
            // The value is set into a field of the column, as the grid's editor
            // or a program sets it, and the field's value is bound to the
            // lookup's parameter, as the bench's row writer binds it. The
            // field is one of the table of writes (CONFORMANCE_VALUES may be
            // a view, whose fields take no value), never posted.
            db::Query table;
            table.setConnection(&connection);
            table.setSql("SELECT RUN_ID, ID, " + column + " FROM CONFORMANCE_WRITES WHERE 1 = 0");
            table.open();
            db::Field& value = table.fieldByName(column);
            const db::ValueCodec codec(connection.client());
            db::Transaction transaction(connection, db::Transaction::Mode::ReadOnly);
            db::Statement lookup(connection, transaction, "SELECT ID FROM CONFORMANCE_VALUES WHERE " + column + " = ?");
            const auto& parameter = lookup.input().columns().at(0);
            const auto& key = lookup.output().columns().at(0);
            std::string line;
            while (std::getline(std::cin, line)) {
                if (line.empty())
                    continue;
                const auto [id, literal] = inputLine(line);
                const std::string row = "{\"id\": " + std::to_string(id);
                try {
                    table.append();
                    const auto [bound, type, as] = setField(value, literal, native, settings);
                    const db::FieldValue held_ = value.value();
                    table.cancel();
                    std::vector<std::byte> in(lookup.input().size()), out(lookup.output().size());
                    db::ValueCodec::setNull(parameter, in.data(), false);
                    if (const auto* number = std::get_if<double>(&held_))
                        codec.writeDouble(parameter, in.data(), *number);
                    else if (const auto* exact = std::get_if<numeric::Decimal>(&held_))
                        db::ValueCodec::writeDecimal(parameter, in.data(), *exact);
                    else if (const auto* whole = std::get_if<std::int64_t>(&held_))
                        db::ValueCodec::writeInt64(parameter, in.data(), *whole);
                    else
                        throw std::runtime_error("the field holds no number");
                    int rows = 0;
                    bool found = false;
                    lookup.fetchAll(transaction, in.data(), out.data(), [&](std::byte* got) {
                        ++rows;
                        found = found || db::ValueCodec::readInt64(key, got) == id;
                        return got;
                    });
                    print(row + ", \"found\": " + (found ? "true" : "false") + ", \"rows\": " + std::to_string(rows)
                          + ", \"bound\": " + json(bound) + ", \"type\": " + json(type) + ", \"as\": \"" + as + "\"}");
                } catch (const std::exception& error) {
                    table.cancel();
                    print(row + ", \"error\": " + json(error.what()) + "}");
                }
            }
            transaction.commit();
            return 0;
        }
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
            const auto [id, literal] = inputLine(line);
            const std::string row = "{\"id\": " + std::to_string(id);
            try {
                table.append();
                table.fieldByName("RUN_ID").setText(args[3], settings);
                table.fieldByName("ID").setText(std::to_string(id), settings);
                const auto [bound, type, as] = setField(value, literal, native, settings);
                table.post();
                print(row + ", \"ok\": true, \"bound\": " + json(bound) + ", \"type\": " + json(type) + ", \"as\": \""
                      + as + "\"}");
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
