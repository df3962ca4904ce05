/* OpenDBX with its firebird backend: what a C program on OpenDBX sees of
 * these columns (every field comes as text the backend made) and what it
 * stores. Protocol: drivers/README.md.
 *
 * OpenDBX has no bound parameters: a statement is SQL text and nothing
 * else. So, as the isql adapter does, only number text ever reaches a
 * statement: `text` puts the checked literal in a quoted string literal (the
 * engine converts it, as it converts a bound string), and `native` puts the
 * double that strtod makes of it, printed back as its shortest round-trip
 * text, as a C program would print a number into its SQL. The IDs are the
 * runner's integers, printed from an int. */
#include <odbx.h>

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static odbx_t* handle;

/* The backend hands an INTEGER over as a C long, 8 bytes here, of which the
 * engine filled 4: the row's ID comes as text instead, so that the rows are
 * told apart whatever the backend makes of the value column. */
#define ROW_ID "CAST(ID AS VARCHAR(11))"

/* The length of the well-formed UTF-8 sequence at s, or 0: no overlong
 * form, no surrogate, nothing past U+10FFFF (the table of Unicode's
 * well-formed byte sequences). */
static size_t utf8_length(const unsigned char* s)
{
    const unsigned char c = s[0];
    size_t length;
    unsigned char low = 0x80, high = 0xBF; /* the second byte's range */
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        if (c == 0xF4)
            high = 0x8F;
    } else
        return 0;
    if (s[1] < low || s[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((s[i] & 0xC0) != 0x80)
            return 0;
    return length;
}

/* A JSON string of the bytes as the program got them. The backend hands a
 * type it does not know over as the raw bytes of its buffer, which need be
 * no UTF-8: a byte outside a well-formed sequence is written as the
 * character of its value (\u0080 to \u00ff), so the line stays UTF-8. */
static void json_string(const char* text)
{
    const unsigned char* s = (const unsigned char*)text;
    putchar('"');
    while (*s) {
        const unsigned char c = *s;
        const size_t length = utf8_length(s);
        if (c == '"' || c == '\\')
            printf("\\%c", c);
        else if (c < 0x20 || length == 0)
            printf("\\u%04x", c);
        else
            fwrite(s, 1, length, stdout);
        s += length ? length : 1;
    }
    putchar('"');
}

static void end_line(void)
{
    puts("}");
    fflush(stdout);
}

static void row_error(long id, const char* message)
{
    printf("{\"id\": %ld, \"error\": ", id);
    json_string(message);
    end_line();
}

static int fail(const char* message)
{
    printf("{\"error\": ");
    json_string(message);
    end_line();
    return 1;
}

/* OpenDBX's message for a failed call, trimmed of the line ends the
 * engine's status vector leaves. */
static const char* message_of(int code)
{
    static char text[4096];
    const char* message = odbx_error(handle, code);
    snprintf(text, sizeof text, "%s", message ? message : "OpenDBX gave no message");
    size_t length = strlen(text);
    while (length > 0 && isspace((unsigned char)text[length - 1]))
        text[--length] = '\0';
    return text;
}

static const char* type_name(int type)
{
    switch (type) {
    case ODBX_TYPE_BOOLEAN: return "ODBX_TYPE_BOOLEAN";
    case ODBX_TYPE_SMALLINT: return "ODBX_TYPE_SMALLINT";
    case ODBX_TYPE_INTEGER: return "ODBX_TYPE_INTEGER";
    case ODBX_TYPE_BIGINT: return "ODBX_TYPE_BIGINT";
    case ODBX_TYPE_DECIMAL: return "ODBX_TYPE_DECIMAL";
    case ODBX_TYPE_REAL: return "ODBX_TYPE_REAL";
    case ODBX_TYPE_DOUBLE: return "ODBX_TYPE_DOUBLE";
    case ODBX_TYPE_FLOAT: return "ODBX_TYPE_FLOAT";
    case ODBX_TYPE_CHAR: return "ODBX_TYPE_CHAR";
    case ODBX_TYPE_VARCHAR: return "ODBX_TYPE_VARCHAR";
    case ODBX_TYPE_UNKNOWN: return "ODBX_TYPE_UNKNOWN";
    default: return "ODBX_TYPE_OTHER";
    }
}

/* One statement's result set: every row handed to `row` (with the value of
 * column `column`, NULL for SQL NULL). Returns 0, or the failing call's
 * code (negative) with the rows read until then handed over. */
typedef void (*row_fn)(odbx_result_t* result, void* context);

static int run_query(const char* sql, row_fn row, void* context)
{
    int code = odbx_query(handle, sql, 0);
    if (code < 0)
        return code;
    odbx_result_t* result = NULL;
    int failed = 0;
    while ((code = odbx_result(handle, &result, NULL, 0)) != ODBX_RES_DONE) {
        if (code < 0) {
            failed = code;
            break;
        }
        if (code == ODBX_RES_ROWS)
            while ((code = odbx_row_fetch(result)) != ODBX_ROW_DONE) {
                if (code < 0) {
                    failed = code;
                    break;
                }
                if (row)
                    row(result, context);
            }
        odbx_result_finish(result);
        result = NULL;
        if (failed)
            break;
    }
    if (result)
        odbx_result_finish(result);
    return failed;
}

/* Checked number text: digits with an optional sign, point and exponent,
 * or (where `words` is set) the words for NaN and the infinities. Nothing
 * else may become part of a statement. */
static int number_text(const char* s, int words)
{
    const char* p = s;
    if (*p == '+' || *p == '-')
        ++p;
    if (words) {
        static const char* const names[] = {"nan", "snan", "inf", "infinity"};
        for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
            if (strcasecmp(p, names[i]) == 0)
                return 1;
    }
    size_t digits = 0;
    while (isdigit((unsigned char)*p))
        ++p, ++digits;
    if (*p == '.')
        ++p;
    while (isdigit((unsigned char)*p))
        ++p, ++digits;
    if (digits == 0)
        return 0;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!isdigit((unsigned char)*p))
            return 0;
        while (isdigit((unsigned char)*p))
            ++p;
    }
    return *p == '\0';
}

/* A double's shortest text that strtod reads back to it. */
static void shortest(double value, char* text, size_t size)
{
    for (int digits = 1; digits <= 17; ++digits) {
        snprintf(text, size, "%.*g", digits, value);
        if (strtod(text, NULL) == value)
            return;
    }
}

/* ---- read */

struct listing {
    long* ids;
    size_t count, capacity;
};

static void list_id(odbx_result_t* result, void* context)
{
    struct listing* list = context;
    if (list->count == list->capacity) {
        list->capacity = list->capacity ? 2 * list->capacity : 64;
        list->ids = realloc(list->ids, list->capacity * sizeof *list->ids);
        if (!list->ids)
            exit(fail("out of memory"));
    }
    list->ids[list->count++] = strtol(odbx_field_value(result, 0), NULL, 10);
}

struct reading {
    long last; /* the last ID printed */
    int any;
};

static void print_row(odbx_result_t* result, void* context)
{
    struct reading* reading = context;
    const char* id = odbx_field_value(result, 0);
    const char* value = odbx_field_value(result, 1);
    printf("{\"id\": %s, \"type\": ", id);
    json_string(type_name(odbx_column_type(result, 1)));
    if (value == NULL) {
        printf(", \"null\": true");
    } else {
        printf(", \"as\": \"text\", \"text\": ");
        json_string(value);
    }
    end_line();
    reading->last = strtol(id, NULL, 10);
    reading->any = 1;
}

static int read_column(const char* column)
{
    char sql[512];
    struct listing list = {0};
    snprintf(sql, sizeof sql, "SELECT " ROW_ID " FROM CONFORMANCE_VALUES WHERE %s IS NOT NULL ORDER BY ID", column);
    int code = run_query(sql, list_id, &list);
    if (code < 0)
        return fail(message_of(code));
    /* Described without rows, so that a type the backend cannot hand over
     * ends the run here, not every row. */
    snprintf(sql, sizeof sql, "SELECT " ROW_ID ", %s FROM CONFORMANCE_VALUES WHERE 1 = 0", column);
    code = run_query(sql, NULL, NULL);
    if (code < 0)
        return fail(message_of(code));

    size_t next = 0;
    /* A cursor that fails on a row is done for: the row it fell on is read
     * alone, and a new cursor goes on after it. */
    while (next < list.count) {
        struct reading reading = {0, 0};
        snprintf(sql, sizeof sql,
                 "SELECT " ROW_ID ", %s FROM CONFORMANCE_VALUES WHERE %s IS NOT NULL AND ID >= %ld ORDER BY ID", column,
                 column, list.ids[next]);
        code = run_query(sql, print_row, &reading);
        if (reading.any)
            while (next < list.count && list.ids[next] <= reading.last)
                ++next;
        if (code >= 0)
            break;
        if (next >= list.count)
            break;
        const long id = list.ids[next++];
        reading.any = 0;
        snprintf(sql, sizeof sql, "SELECT " ROW_ID ", %s FROM CONFORMANCE_VALUES WHERE %s IS NOT NULL AND ID = %ld",
                 column, column, id);
        code = run_query(sql, print_row, &reading);
        if (code < 0)
            row_error(id, message_of(code));
        else if (!reading.any)
            row_error(id, "the row is gone");
    }
    free(list.ids);
    return 0;
}

/* ---- write and find: the literal as SQL text */

struct literal {
    char sql[128]; /* what goes into the statement */
    char bound[128]; /* what was bound, as the protocol prints it */
    const char* type;
    const char* as;
};

/* Fills `out` from the literal, or says on the row's line why it cannot. */
static int make_literal(long id, const char* literal, int native, struct literal* out)
{
    if (strlen(literal) > 100 || !number_text(literal, 1)) {
        row_error(id, "not a number literal; only number text goes into a statement");
        return 0;
    }
    if (!native) {
        snprintf(out->sql, sizeof out->sql, "'%s'", literal);
        snprintf(out->bound, sizeof out->bound, "%s", literal);
        out->type = "string literal";
        out->as = "text";
        return 1;
    }
    const double value = strtod(literal, NULL);
    if (!isfinite(value)) {
        char message[160];
        snprintf(message, sizeof message, "strtod makes %s of %s, and SQL has no numeric literal for it",
                 isnan(value) ? "NaN" : "an infinity", literal);
        row_error(id, message);
        return 0;
    }
    shortest(value, out->sql, sizeof out->sql);
    snprintf(out->bound, sizeof out->bound, "%s", out->sql);
    out->type = "double";
    out->as = "double";
    return 1;
}

static void print_bound(const struct literal* literal)
{
    printf("\"bound\": ");
    json_string(literal->bound);
    printf(", \"type\": ");
    json_string(literal->type);
    printf(", \"as\": \"%s\"", literal->as);
}

struct finding {
    long id;
    long rows;
    int found;
};

static void count_row(odbx_result_t* result, void* context)
{
    struct finding* finding = context;
    ++finding->rows;
    if (strtol(odbx_field_value(result, 0), NULL, 10) == finding->id)
        finding->found = 1;
}

static int each_line(const char* mode, const char* column, int native, const char* run_id)
{
    char line[4096], sql[1024];
    char quoted_run[256];
    size_t q = 0;
    /* the run's name is the runner's text: its quotes doubled */
    for (const char* p = run_id; *p && q + 2 < sizeof quoted_run; ++p) {
        if (*p == '\'')
            quoted_run[q++] = '\'';
        quoted_run[q++] = *p;
    }
    quoted_run[q] = '\0';

    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\r\n")] = '\0';
        if (line[0] == '\0')
            continue;
        char* tab = strchr(line, '\t');
        char* end = NULL;
        const long id = strtol(line, &end, 10);
        if (!tab || end != tab || end == line) {
            char message[4200];
            snprintf(message, sizeof message, "an input line is not ID<TAB>LITERAL: %s", line);
            return fail(message);
        }
        struct literal literal;
        if (!make_literal(id, tab + 1, native, &literal))
            continue;
        if (strcmp(mode, "find") == 0) {
            struct finding finding = {id, 0, 0};
            snprintf(sql, sizeof sql, "SELECT " ROW_ID " FROM CONFORMANCE_VALUES WHERE %s = %s", column, literal.sql);
            const int code = run_query(sql, count_row, &finding);
            if (code < 0) {
                row_error(id, message_of(code));
                continue;
            }
            printf("{\"id\": %ld, \"found\": %s, \"rows\": %ld, ", id, finding.found ? "true" : "false", finding.rows);
        } else {
            snprintf(sql, sizeof sql, "INSERT INTO CONFORMANCE_WRITES (RUN_ID, ID, %s) VALUES ('%s', %ld, %s)", column,
                     quoted_run, id, literal.sql);
            const int code = run_query(sql, NULL, NULL);
            if (code < 0) {
                row_error(id, message_of(code));
                continue;
            }
            printf("{\"id\": %ld, \"ok\": true, ", id);
        }
        print_bound(&literal);
        end_line();
    }
    return 0;
}

static int valid_column(const char* name)
{
    size_t length = strlen(name);
    if (length < 1 || length > 63 || !(name[0] >= 'A' && name[0] <= 'Z'))
        return 0;
    for (size_t i = 1; i < length; ++i)
        if (!((name[i] >= 'A' && name[i] <= 'Z') || isdigit((unsigned char)name[i]) || name[i] == '_'))
            return 0;
    return 1;
}

static void client_version(odbx_result_t* result, void* context)
{
    snprintf(context, 256, "%s", odbx_field_value(result, 0) ? odbx_field_value(result, 0) : "");
}

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    const char* column = argc > 2 ? argv[2] : "";
    const char* bind = argc > 3 ? argv[3] : "";
    const int binds = strcmp(bind, "text") == 0 || strcmp(bind, "native") == 0;
    const int usable = (strcmp(mode, "read") == 0 && argc == 3) || (strcmp(mode, "write") == 0 && argc == 5 && binds)
        || (strcmp(mode, "find") == 0 && argc == 4 && binds);
    if (!usable || !valid_column(column))
        return fail("usage: read COLUMN | write COLUMN text|native RUN_ID | find COLUMN text|native");

    const char* host = getenv("NUMBENCH_DB_HOST");
    const char* port = getenv("NUMBENCH_DB_PORT");
    const char* path = getenv("NUMBENCH_DB_PATH");
    const char* user = getenv("ISC_USER");
    const char* password = getenv("ISC_PASSWORD");
    int code = odbx_init(&handle, "firebird", host ? host : "", port ? port : "");
    if (code < 0)
        return fail(message_of(code));
    code = odbx_bind(handle, path ? path : "", user ? user : "", password ? password : "", ODBX_BIND_SIMPLE);
    if (code < 0)
        return fail(message_of(code));

    char client[256] = "";
    run_query("SELECT MON$CLIENT_VERSION FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION",
              client_version, client);
    for (size_t length = strlen(client); length > 0 && client[length - 1] == ' ';)
        client[--length] = '\0';
    printf("{\"layer\": \"OpenDBX\", \"version\": ");
    json_string(NUMBENCH_OPENDBX_VERSION);
    if (client[0]) {
        printf(", \"client\": ");
        json_string(client);
    }
    end_line();

    const int status = strcmp(mode, "read") == 0
        ? read_column(column)
        : each_line(mode, column, strcmp(bind, "native") == 0, argc > 4 ? argv[4] : "");
    odbx_unbind(handle);
    odbx_finish(handle);
    return status;
}
