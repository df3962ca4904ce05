// Qt 6 QtSql through its QIBASE driver: what a Qt program sees of these
// columns when it reads them into QVariants and binds QStrings or doubles.
// Protocol: drivers/README.md.

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTextStream>
#include <QVariant>

#include <cmath>
#include <cstdio>

namespace {

QString json(const QString& text)
{
    QString quoted = "\"";
    for (const QChar c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\' + QString(c);
        else if (c.unicode() < 0x20)
            quoted += QString("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
        else
            quoted += c;
    }
    return quoted + "\"";
}

void print(const QString& line)
{
    std::puts(line.toUtf8().constData());
    std::fflush(stdout);
}

QString message(const QSqlError& error) { return error.text().trimmed(); }

// What a program holds in the QVariant: a double, a whole number, or text.
QString heldAs(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return "double";
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return "decimal";
    default: return "text";
    }
}

// A double's shortest round-trip text, as QVariant::toString() gives it,
// but with the sign of a negative zero, which it drops.
QString text(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double && value.toDouble() == 0 && std::signbit(value.toDouble()))
        return "-0";
    return value.toString();
}

// A row of ID and value.
void printRow(const QSqlQuery& query)
{
    const QString id = query.value(0).toString();
    const QVariant value = query.value(1);
    const QString type = json(value.typeName() ? value.typeName() : "invalid");
    if (value.isNull())
        print("{\"id\": " + id + ", \"type\": " + type + ", \"null\": true}");
    else
        print("{\"id\": " + id + ", \"type\": " + type + ", \"as\": \"" + heldAs(value)
              + "\", \"text\": " + json(text(value)) + "}");
}

int fail(const QString& what)
{
    print("{\"error\": " + json(what) + "}");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // the driver is a plugin, and plugins are found through the application
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The column name is pasted into the statements: only a plain identifier.
    static const QRegularExpression columnName("\\A[A-Z][A-Z0-9_]{0,62}\\z");
    const bool binding = args.size() > 3 && (args[3] == "text" || args[3] == "native");
    const bool reading = args.size() == 3 && args[1] == "read";
    const bool writing = args.size() == 5 && args[1] == "write" && binding;
    const bool finding = args.size() == 4 && args[1] == "find" && binding;
    if ((!reading && !writing && !finding) || !columnName.match(args[2]).hasMatch())
        return fail("usage: read COLUMN | write COLUMN text|native RUN_ID | find COLUMN text|native "
                    "(COLUMN: an identifier of A-Z, 0-9 and _, starting with a letter)");
    const QString column = args[2];

    QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE");
    db.setHostName(qEnvironmentVariable("NUMBENCH_DB_HOST"));
    db.setPort(qEnvironmentVariableIntValue("NUMBENCH_DB_PORT"));
    db.setDatabaseName(qEnvironmentVariable("NUMBENCH_DB_PATH"));
    db.setUserName(qEnvironmentVariable("ISC_USER"));
    db.setPassword(qEnvironmentVariable("ISC_PASSWORD"));
    if (!db.open())
        return fail(message(db.lastError()));

    QSqlQuery about(db);
    QString client;
    if (about.exec("SELECT MON$CLIENT_VERSION FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")
        && about.next())
        client = about.value(0).toString().trimmed();
    about.finish();
    print("{\"layer\": \"Qt QtSql QIBASE\", \"version\": " + json(qVersion())
          + (client.isEmpty() ? QString() : ", \"client\": " + json(client)) + "}");

    if (reading) {
        const QString select = "SELECT ID, " + column + " FROM CONFORMANCE_VALUES WHERE " + column + " IS NOT NULL";
        QSqlQuery listing(db);
        listing.setForwardOnly(true);
        if (!listing.exec("SELECT ID FROM CONFORMANCE_VALUES WHERE " + column + " IS NOT NULL ORDER BY ID"))
            return fail(message(listing.lastError()));
        QList<int> ids;
        QHash<int, qsizetype> place;
        while (listing.next()) {
            place.insert(listing.value(0).toInt(), ids.size());
            ids.append(listing.value(0).toInt());
        }
        listing.finish();
        // Prepared once each, so that a type the client cannot describe ends the run here.
        QSqlQuery fromId(db), byId(db);
        fromId.setForwardOnly(true);
        byId.setForwardOnly(true);
        if (!fromId.prepare(select + " AND ID >= ? ORDER BY ID"))
            return fail(message(fromId.lastError()));
        if (!byId.prepare(select + " AND ID = ?"))
            return fail(message(byId.lastError()));
        qsizetype next = 0;  // the place in ids of the row to read next
        // A cursor that fails on a row is done for: the row it fell on is
        // read alone, and a new cursor goes on after it.
        while (next < ids.size()) {
            fromId.bindValue(0, ids[next]);
            if (fromId.exec()) {
                while (fromId.next()) {
                    printRow(fromId);
                    next = place.value(fromId.value(0).toInt()) + 1;
                }
                // next() says false both at the end and when a fetch failed
                if (!fromId.lastError().isValid())
                    break;
            }
            fromId.finish();
            const int id = ids[next];
            next = place.value(id) + 1;
            byId.bindValue(0, id);
            if (byId.exec() && byId.next())
                printRow(byId);
            else
                print("{\"id\": " + QString::number(id) + ", \"error\": "
                      + json(byId.lastError().isValid() ? message(byId.lastError()) : "the row is gone") + "}");
            byId.finish();
        }
        return 0;
    }

    const bool native = args[3] == "native";
    // One transaction for every lookup (QtSql starts no read-only one), a
    // statement prepared once.
    QSqlQuery lookup(db);
    if (finding) {
        lookup.setForwardOnly(true);
        if (!db.transaction())
            return fail(message(db.lastError()));
        if (!lookup.prepare("SELECT ID FROM CONFORMANCE_VALUES WHERE " + column + " = ?"))
            return fail(message(lookup.lastError()));
    }
    QTextStream in(stdin);
    QString line;
    while (in.readLineInto(&line)) {
        if (line.isEmpty())
            continue;
        const int tab = line.indexOf('\t');
        bool numbered = false;
        const QString id = QString::number(line.left(tab).toInt(&numbered));
        if (tab < 0 || !numbered)
            return fail("an input line is not ID<TAB>LITERAL: " + line);
        const QString literal = line.mid(tab + 1);
        QVariant bound(literal);
        if (native) {
            bool ok = false;
            const double number = literal.toDouble(&ok);
            if (!ok) {
                print("{\"id\": " + id + ", \"error\": " + json("QString::toDouble refuses " + literal) + "}");
                continue;
            }
            bound = number;
        }
        const QString what = ", \"bound\": " + json(text(bound)) + ", \"type\": " + json(bound.typeName())
            + ", \"as\": \"" + heldAs(bound) + "\"}";
        if (finding) {
            lookup.bindValue(0, bound);
            int rows = 0;
            bool found = false;
            if (lookup.exec()) {
                while (lookup.next()) {
                    ++rows;
                    found = found || lookup.value(0).toString() == id;
                }
            }
            // next() says false both at the end and when a fetch failed
            if (lookup.lastError().isValid())
                print("{\"id\": " + id + ", \"error\": " + json(message(lookup.lastError())) + "}");
            else
                print("{\"id\": " + id + ", \"found\": " + (found ? "true" : "false")
                      + ", \"rows\": " + QString::number(rows) + what);
            lookup.finish();
            continue;
        }
        db.transaction();
        QSqlQuery insert(db);
        bool done = insert.prepare("INSERT INTO CONFORMANCE_WRITES (RUN_ID, ID, " + column + ") VALUES (?, ?, ?)");
        if (done) {
            insert.addBindValue(args[4]);
            insert.addBindValue(id.toInt());
            insert.addBindValue(bound);
            done = insert.exec();
        }
        if (done && db.commit()) {
            print("{\"id\": " + id + ", \"ok\": true" + what);
        } else {
            const QSqlError error = done ? db.lastError() : insert.lastError();
            insert.finish();
            db.rollback();
            print("{\"id\": " + id + ", \"error\": " + json(message(error)) + "}");
        }
    }
    if (finding)
        db.rollback();
    return 0;
}
