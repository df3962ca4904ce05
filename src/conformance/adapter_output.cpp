/*
 * Turns an adapter's standard output into an AdapterOutput, reading one JSON object per line. A
 * line holding "layer" fills the header fields, and a line holding "id" becomes a Reading stored
 * under that id. Any other line stops the reading with fatalError set, and the rows read before it
 * are kept. Blank lines are skipped.
 */
#include "conformance/adapter_output.h"

#include "numeric/field_text.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <utility>

namespace conformance {

namespace {

std::string text(const QJsonValue& value) { return value.toString().toStdString(); }

// The words of "as" (drivers/README.md); nothing when the word is none of them.
std::optional<Reading::HandedAs> handedAs(const QString& word)
{
    // Matching is exact and case-sensitive; a word missing from this table makes handedAs return
    // nothing, and parseAdapterOutput treats that as fatal.
    static const std::pair<const char*, Reading::HandedAs> words[] = {
        {"double", Reading::HandedAs::Double},
        {"decimal", Reading::HandedAs::Decimal},
        {"scaled-integer", Reading::HandedAs::ScaledInteger},
        {"text", Reading::HandedAs::Text},
    };
    for (const auto& [name, as] : words)
        if (word == QLatin1String(name))
            return as;
    return std::nullopt;
}

}  // namespace

AdapterOutput parseAdapterOutput(std::string_view out)
{
    AdapterOutput output;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string_view::npos)
            end = out.size();
        const std::string_view line = out.substr(start, end - start);
        // Past the last newline this moves beyond out.size() and ends the loop; a final line
        // without a newline is still read because end falls back to out.size().
        start = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        QJsonParseError error{};
        const QJsonDocument document
            = QJsonDocument::fromJson(QByteArray(line.data(), static_cast<qsizetype>(line.size())), &error);
        // A JSON parse error also lands here, since the document is then not an object; only the
        // first 200 bytes of the line are quoted.
        if (!document.isObject()) {
            output.fatalError = "it printed a line that is not a JSON object: " + std::string(line.substr(0, 200));
            break;
        }
        const QJsonObject object = document.object();
        if (object.contains("layer")) {
            output.layer = text(object["layer"]);
            output.version = text(object["version"]);
            output.client = text(object["client"]);
            continue;
        }
        // An object with "error" but no "id" is the adapter's own report of why it gave up, so its
        // text becomes fatalError as it stands.
        if (!object.contains("id")) {
            output.fatalError = object.contains("error")
                ? text(object["error"])
                : "it printed a line without an id: " + std::string(line.substr(0, 200));
            break;
        }
        Reading reading;
        reading.type = text(object["type"]);
        if (object.contains("as")) {
            const std::optional<Reading::HandedAs> as = handedAs(object["as"].toString());
            if (!as) {
                output.fatalError = "it printed an \"as\" that is none of double, decimal, scaled-integer, text: "
                    + std::string(line.substr(0, 200));
                break;
            }
            reading.as = *as;
        }
        if (object.contains("error")) {
            reading.kind = Reading::Kind::Error;
            reading.text = text(object["error"]);
        } else if (object["null"].toBool()) {
            reading.kind = Reading::Kind::Null;
        } else {
            // With neither "text" nor "bound" present the value is undefined and text() yields an
            // empty string.
            const QJsonValue value = object.contains("text") ? object["text"] : object["bound"];
            // the protocol asks for text; a JSON number is taken as the double it is
            reading.text = value.isDouble() ? numeric::shortestRoundTrip(value.toDouble()) : text(value);
        }
        // a lookup's line: whether the value's own row came back
        reading.found = object["found"].toBool();
        reading.rows = object["rows"].toInt();
        // A repeated id replaces the earlier reading; a missing or non-integer id is stored under
        // 0.
        output.rows[object["id"].toInt()] = std::move(reading);
    }
    return output;
}

}  // namespace conformance
