// Qt 5 QtSql through its QIBASE driver (Debian's libqt5sql5-ibase): what a
// Qt 5 program sees of these columns when it reads them into QVariants and
// binds QStrings or doubles. Many programs still run on Qt 5, and its driver
// predates Firebird 4's types. Protocol: drivers/README.md.
//
// A file of its own rather than qt_qibase.cpp built twice: Qt 5's QVariant
// has no typeId(), and each adapter shows what a program of its own Qt
// version writes.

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
#include <functional>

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
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float: return "double";
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return "decimal";
    default: return "text";
    }
}

// A double's shortest round-trip text (QVariant::toString() gives it in
// Qt 5 too), with the sign of a negative zero, which it drops.
QString text(const QVariant& value)
{
    if (value.userType() == QMetaType::Double && value.toDouble() == 0 && std::signbit(value.toDouble()))
        return "-0";
    return value.toString();
}

QString typeName(const QVariant& value) { return json(value.typeName() ? value.typeName() : "invalid"); }

// A row of ID and value.
void printRow(const QSqlQuery& query)
{
    const QString id = query.value(0).toString();
    const QVariant value = query.value(1);
    if (value.isNull())
        print("{\"id\": " + id + ", \"type\": " + typeName(value) + ", \"null\": true}");
    else
        print("{\"id\": " + id + ", \"type\": " + typeName(value) + ", \"as\": \"" + heldAs(value)
              + "\", \"text\": " + json(text(value)) + "}");
}

int fail(const QString& what)
{
    print("{\"error\": " + json(what) + "}");
    return 1;
}

int readColumn(QSqlDatabase& db, const QString& column)
{
    const QString select = "SELECT ID, " + column + " FROM CONFORMANCE_VALUES WHERE " + column + " IS NOT NULL";
    QSqlQuery listing(db);
    listing.setForwardOnly(true);
    if (!listing.exec("SELECT ID FROM CONFORMANCE_VALUES WHERE " + column + " IS NOT NULL ORDER BY ID"))
        return fail(message(listing.lastError()));
    QList<int> ids;
    QHash<int, int> place;
    while (listing.next()) {
        place.insert(listing.value(0).toInt(), ids.size());
        ids.append(listing.value(0).toInt());
    }
    listing.finish();
    // Prepared first, so that a type the client cannot describe ends the run here.
    {
        QSqlQuery described(db);
        if (!described.prepare(select + " AND ID >= ? ORDER BY ID"))
            return fail(message(described.lastError()));
    }
    int next = 0;  // the place in ids of the row to read next
    // A cursor that fails on a row is done for: the row it fell on is
    // read alone, and a new cursor goes on after it. Each is a QSqlQuery of
    // its own: Qt 5's driver leaves a failed query's cursor open, and the
    // query refuses its next exec ("Attempt to reopen an open cursor").
    while (next < ids.size()) {
        {
            QSqlQuery fromId(db);
            fromId.setForwardOnly(true);
            if (fromId.prepare(select + " AND ID >= ? ORDER BY ID")) {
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
            }
        }
        if (next >= ids.size())
            break;
        const int id = ids[next];
        next = place.value(id) + 1;
        QSqlQuery byId(db);
        byId.setForwardOnly(true);
        if (byId.prepare(select + " AND ID = ?")) {
            byId.bindValue(0, id);
            if (byId.exec() && byId.next()) {
                printRow(byId);
                continue;
            }
        }
        print("{\"id\": " + QString::number(id) + ", \"error\": "
              + json(byId.lastError().isValid() ? message(byId.lastError()) : "the row is gone") + "}");
    }
    return 0;
}

// Each ID<TAB>LITERAL line of standard input with the literal as the mode
// binds it: the QString itself, or the double QString::toDouble makes of it.
// False when an input line is no such line.
bool eachLine(bool native, const std::function<void(const QString& id, const QVariant& bound)>& run)
{
    QTextStream in(stdin);
    QString line;
    while (in.readLineInto(&line)) {
        if (line.isEmpty())
            continue;
        const int tab = line.indexOf('\t');
        bool numbered = false;
        const QString id = QString::number(line.left(tab).toInt(&numbered));
        if (tab < 0 || !numbered) {
            fail("an input line is not ID<TAB>LITERAL: " + line);
            return false;
        }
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
        run(id, bound);
    }
    return true;
}

QString boundFields(const QVariant& bound)
{
    return "\"bound\": " + json(text(bound)) + ", \"type\": " + typeName(bound) + ", \"as\": \"" + heldAs(bound) + "\"";
}

}  // namespace

int main(int argc, char** argv)
{
    // the driver is a plugin, and plugins are found through the application
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    const bool bindMode = args.value(3) == "text" || args.value(3) == "native";
    const bool reading = args.size() == 3 && mode == "read";
    const bool writing = args.size() == 5 && mode == "write" && bindMode;
    const bool finding = args.size() == 4 && mode == "find" && bindMode;
    const QRegularExpression columnName("^[A-Z][A-Z0-9_]{0,62}$");
    if ((!reading && !writing && !finding) || !columnName.match(args.value(2)).hasMatch())
        return fail("usage: read COLUMN | write COLUMN text|native RUN_ID | find COLUMN text|native");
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
    print("{\"layer\": \"Qt 5 QtSql QIBASE\", \"version\": " + json(qVersion())
          + (client.isEmpty() ? QString() : ", \"client\": " + json(client)) + "}");

    if (reading)
        return readColumn(db, column);

    const bool native = args[3] == "native";
    if (finding) {
        // One transaction for the whole run: the driver has no read-only one.
        db.transaction();
        const QString sql = "SELECT ID FROM CONFORMANCE_VALUES WHERE " + column + " = ?";
        {
            QSqlQuery described(db);
            if (!described.prepare(sql))
                return fail(message(described.lastError()));
        }
        const bool read = eachLine(native, [&](const QString& id, const QVariant& bound) {
            // A query a line: Qt 5's driver keeps the cursor of a prepared
            // query open after its last row, and refuses the next exec
            // ("Attempt to reopen an open cursor").
            QSqlQuery find(db);
            find.setForwardOnly(true);
            if (!find.prepare(sql)) {
                print("{\"id\": " + id + ", \"error\": " + json(message(find.lastError())) + "}");
                return;
            }
            find.bindValue(0, bound);
            if (!find.exec()) {
                print("{\"id\": " + id + ", \"error\": " + json(message(find.lastError())) + "}");
                return;
            }
            int rows = 0;
            bool found = false;
            while (find.next()) {
                ++rows;
                found = found || find.value(0).toString() == id;
            }
            if (find.lastError().isValid())
                print("{\"id\": " + id + ", \"error\": " + json(message(find.lastError())) + "}");
            else
                print("{\"id\": " + id + ", \"found\": " + (found ? "true" : "false")
                      + ", \"rows\": " + QString::number(rows) + ", " + boundFields(bound) + "}");
        });
        db.commit();
        return read ? 0 : 1;
    }

    const bool read = eachLine(native, [&](const QString& id, const QVariant& bound) {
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
            print("{\"id\": " + id + ", \"ok\": true, " + boundFields(bound) + "}");
        } else {
            const QSqlError error = done ? db.lastError() : insert.lastError();
            insert.finish();
            db.rollback();
            print("{\"id\": " + id + ", \"error\": " + json(message(error)) + "}");
        }
    });
    return read ? 0 : 1;
}
