#!/usr/bin/env python3
"""The adapters of Free Pascal SQLdb, Qt 5 QIBASE, OpenDBX and the npm
package firebird against a Firebird 4 server.

Runs under scripts/with-test-server.sh (NUMBENCH_TEST_SERVER, ISC_USER,
ISC_PASSWORD). Each adapter reads, writes and finds a few values of every
numeric type the engine has, on Firebird 4's client and on Debian's
Firebird 3 one. Every line it prints must be what drivers/README.md says,
and each layer's answers are pinned as measured, so that a layer that
changes shows up here first.

Environment: NUMBENCH_FIREBIRD_ROOT (the runtime), NUMBENCH_DRIVERS_BUILD
(the build's drivers/, with the compiled adapters), NUMBENCH_DRIVERS (the
drivers/ folder), NODE_PATH (the build's drivers/node_modules).
"""
import concurrent.futures
import glob
import json
import os
import signal
import subprocess
import sys
import unittest

ROOT = os.environ.get('NUMBENCH_FIREBIRD_ROOT', '')
DRIVERS = os.environ.get('NUMBENCH_DRIVERS', '')
DRIVERS_BUILD = os.environ.get('NUMBENCH_DRIVERS_BUILD', '')
ISQL = os.path.join(ROOT, 'bin', 'isql')

# Every adapter is started as the runner starts it.
ADAPTERS = {
    'sqldb': lambda: [os.path.join(DRIVERS_BUILD, 'conformance_sqldb_firebird')],
    'qt5': lambda: [os.path.join(DRIVERS_BUILD, 'conformance_qt5_qibase')],
    'opendbx': lambda: [os.path.join(DRIVERS_BUILD, 'conformance_opendbx_firebird')],
    'npm-firebird': lambda: ['node', os.path.join(DRIVERS, 'npm_firebird.js')],
}

# One column of each numeric type the engine has, under the names a real
# schema might give them.
COLUMNS = [
    ('DF34', 'DECFLOAT(34)'), ('DF16', 'DECFLOAT(16)'),
    ('N25', 'NUMERIC(25,15)'), ('N16', 'NUMERIC(16,4)'),
    ('N4_1', 'NUMERIC(4,1)'), ('N9_2', 'NUMERIC(9,2)'), ('N18_4', 'NUMERIC(18,4)'),
    ('N38_10', 'NUMERIC(38,10)'), ('D9_3', 'DECIMAL(9,3)'),
    ('DP', 'DOUBLE PRECISION'), ('FL', 'FLOAT'),
    ('SI', 'SMALLINT'), ('II', 'INTEGER'), ('BI', 'BIGINT'), ('I128', 'INT128'),
]
THIRD = '0.3333333333333333333333333333333333'
# What the database holds: (id, column, value as SQL), one column a row.
VALUES = [
    (1, 'DF34', '0.1'), (2, 'DF34', THIRD), (3, 'DF34', "'-0'"),
    (11, 'DF16', '-4302.515708216903'), (12, 'DF16', '1E-383'),
    (21, 'N25', '9007199254.740995'), (22, 'N25', '-1234567890.123456789012345'),
    (31, 'N16', '999999999999.9999'), (32, 'N16', '0.1'), (33, 'N16', '-7064699.9031'),
    (41, 'N4_1', '-999.9'), (42, 'N4_1', '0.5'),
    (51, 'N9_2', '9999999.99'), (52, 'N9_2', '-0.01'),
    (61, 'N18_4', '922337203685477.5807'), (62, 'N18_4', '0.0001'),
    (71, 'N38_10', '9999999999999999999999999999.9999999999'), (72, 'N38_10', '0.1'),
    (81, 'D9_3', '123456.789'),
    (91, 'DP', '0.1'), (92, 'DP', '1E+300'), (93, 'DP', '-0E0'),
    (101, 'FL', '0.1'), (102, 'FL', '16777217'),
    (111, 'SI', '-32768'), (112, 'SI', '7'),
    (121, 'II', '2147483647'),
    (131, 'BI', '9007199254740993'), (132, 'BI', '-9223372036854775808'),
    (141, 'I128', '170141183460469231731687303715884105727'), (142, 'I128', '-1'),
]
# What each adapter writes, in both modes, into every column it is run on.
LITERALS = [(1, '0.1'), (2, '9007199254740993'), (3, '-2.5'), (4, 'NaN')]
# What each adapter looks for, per column: ids of VALUES, with the engine's
# own text of the value stored there (filled in at set-up).
FIND_COLUMNS = ['DF34', 'N25', 'N16', 'N9_2', 'N38_10', 'DP', 'BI', 'I128']

RUN_LIMIT = 60  # seconds for one adapter run


def clients():
    fb3 = sorted(glob.glob('/usr/lib/*-linux-gnu/libfbclient.so.2'))
    if not fb3:
        raise RuntimeError("no Debian Firebird 3 client (libfbclient2): run scripts/setup.sh")
    return {
        'fb4': {'NUMBENCH_FBCLIENT': os.path.join(ROOT, 'lib', 'libfbclient.so.2'),
                'FIREBIRD': ROOT, 'LD_LIBRARY_PATH': os.path.join(ROOT, 'lib')},
        'fb3': {'NUMBENCH_FBCLIENT': fb3[0], 'LD_LIBRARY_PATH': os.path.dirname(fb3[0])},
    }


def isql(database, script, connect=True):
    env = dict(os.environ, FIREBIRD=ROOT, LD_LIBRARY_PATH=os.path.join(ROOT, 'lib'))
    args = [ISQL, '-q', '-b', '-m'] + ([database] if connect else [])
    done = subprocess.run(args, input=script, env=env, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise RuntimeError('isql failed:\n' + done.stdout + done.stderr)
    return done.stdout


class Run:
    """One adapter run: its exit status and the objects it printed."""

    def __init__(self, adapter, client, args, stdin='', login=None):
        self.adapter, self.client, self.args = adapter, client, args
        env = dict(os.environ)
        env.pop('FIREBIRD', None)
        env.update(CLIENTS[client])
        env.update(DB_ENV)
        env.update(login or LOGINS.get(adapter, {}))
        try:
            done = subprocess.run(ADAPTERS[adapter]() + args, input=stdin.encode(), env=env, capture_output=True,
                                  timeout=RUN_LIMIT)
            self.status, raw, self.stderr = done.returncode, done.stdout, done.stderr
            self.timed_out = False
        except subprocess.TimeoutExpired as e:
            self.status, raw, self.stderr = None, e.stdout or b'', e.stderr or b''
            self.timed_out = True
        self.raw = raw
        self.text = raw.decode('utf-8', 'replace')
        self.lines, self.bad_lines = [], []
        for line in self.text.splitlines():
            try:
                self.lines.append(json.loads(line))
            except ValueError:
                self.bad_lines.append(line)

    def __str__(self):
        return '%s on %s %s: status %s\n%s%s' % (self.adapter, self.client, ' '.join(self.args), self.status,
                                                self.text, self.stderr.decode('utf-8', 'replace'))

    def rows(self):
        return {o['id']: o for o in self.lines[1:] if 'id' in o}

    def run_error(self):
        return self.lines[-1]['error'] if len(self.lines) > 1 and 'id' not in self.lines[-1] else None


def create_database(database):
    isql(None, "CREATE DATABASE '%s' DEFAULT CHARACTER SET UTF8;\nCOMMIT;\n" % database, connect=False)
    columns = ', '.join('%s %s' % c for c in COLUMNS)
    script = [
        'CREATE TABLE CONFORMANCE_VALUES (ID INTEGER NOT NULL PRIMARY KEY, %s);' % columns,
        'CREATE TABLE CONFORMANCE_WRITES (RUN_ID VARCHAR(64) NOT NULL, ID INTEGER NOT NULL, %s,'
        ' PRIMARY KEY (RUN_ID, ID));' % columns,
        'COMMIT;',
    ] + ['INSERT INTO CONFORMANCE_VALUES (ID, %s) VALUES (%d, %s);' % (c, i, v) for i, c, v in VALUES]
    isql(database, '\n'.join(script + ['COMMIT;', '']))


def engine_texts(database):
    """The engine's own text of every value, as the runner gives it to find."""
    texts = {}
    for column, _ in COLUMNS:
        listing = isql(database, 'SET LIST ON;\nSELECT ID, CAST(%s AS VARCHAR(64)) AS V FROM CONFORMANCE_VALUES'
                                 ' WHERE %s IS NOT NULL ORDER BY ID;\n' % (column, column))
        current = None
        for line in listing.splitlines():
            name, _, value = line.partition(' ')
            if name == 'ID':
                current = int(value.strip())
            elif name == 'V':
                texts[current] = value.strip()
    return texts


def stored_writes(database):
    """What the engine stored of each write, as its own isql prints it."""
    stored = {}
    for column, _ in COLUMNS:
        listing = isql(database, 'SET LIST ON;\nSELECT RUN_ID, ID, CAST(%s AS VARCHAR(64)) AS STORED'
                                 ' FROM CONFORMANCE_WRITES WHERE %s IS NOT NULL;\n' % (column, column))
        record = {}
        for line in listing.splitlines():
            name, _, value = line.partition(' ')
            if name in ('RUN_ID', 'ID', 'STORED'):
                record[name] = value.strip()
            if name == 'STORED':
                stored[record['RUN_ID'], int(record['ID'])] = record['STORED']
    return stored


def run_id(adapter, client, column, bind):
    return '%s/%s/%s/%s' % (adapter, client, column, bind)


def setUpModule():
    global CLIENTS, DB_ENV, DATABASE, READS, WRITES, FINDS, STORED, ENGINE_TEXT, LOGINS
    for name, value in (('NUMBENCH_FIREBIRD_ROOT', ROOT), ('NUMBENCH_DRIVERS', DRIVERS),
                        ('NUMBENCH_DRIVERS_BUILD', DRIVERS_BUILD),
                        ('NUMBENCH_TEST_SERVER', os.environ.get('NUMBENCH_TEST_SERVER')),
                        ('NUMBENCH_SHORT_USER', os.environ.get('NUMBENCH_SHORT_USER'))):
        if not value:
            raise RuntimeError(name + ' is not set: the test runs under scripts/with-test-server.sh from CTest')
    if not os.path.isdir(os.path.join(os.environ.get('NODE_PATH', ''), 'firebird')):
        raise RuntimeError('no npm package firebird at NODE_PATH: run scripts/setup-drivers.sh BUILD_DIR')
    CLIENTS = clients()

    server = os.environ['NUMBENCH_TEST_SERVER']  # 127.0.0.1/PORT:DIR
    host_port, directory = server.split(':', 1)
    host, port = host_port.split('/')
    path = os.path.join(directory, 'new-layers.fdb')
    DATABASE = '%s:%s' % (host_port, path)
    DB_ENV = {'NUMBENCH_DB': DATABASE, 'NUMBENCH_DB_HOST': host, 'NUMBENCH_DB_PORT': port,
              'NUMBENCH_DB_PATH': path}
    create_database(DATABASE)
    ENGINE_TEXT = engine_texts(DATABASE)
    # The npm package firebird cuts a password to 20 bytes (pinned below), so
    # it logs in as the server's second login, whose password is shorter.
    short_user = os.environ['NUMBENCH_SHORT_USER']
    isql(DATABASE, 'GRANT ALL ON CONFORMANCE_VALUES TO USER %s;\nGRANT ALL ON CONFORMANCE_WRITES TO USER %s;\n'
                   'COMMIT;\n' % (short_user, short_user))
    LOGINS = {'npm-firebird': {'ISC_USER': short_user, 'ISC_PASSWORD': os.environ['NUMBENCH_SHORT_PASSWORD']}}

    runs = {}
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        for adapter in ADAPTERS:
            for client in CLIENTS:
                for column, _ in COLUMNS:
                    runs['read', adapter, client, column] = pool.submit(Run, adapter, client, ['read', column])
                    for bind in ('text', 'native'):
                        stdin = ''.join('%d\t%s\n' % literal for literal in LITERALS)
                        runs['write', adapter, client, column, bind] = pool.submit(
                            Run, adapter, client, ['write', column, bind, run_id(adapter, client, column, bind)],
                            stdin)
                        if column in FIND_COLUMNS:
                            stdin = ''.join('%d\t%s\n' % (i, ENGINE_TEXT[i]) for i, c, _ in VALUES if c == column)
                            runs['find', adapter, client, column, bind] = pool.submit(
                                Run, adapter, client, ['find', column, bind], stdin)
    READS = {key[1:]: run.result() for key, run in runs.items() if key[0] == 'read'}
    WRITES = {key[1:]: run.result() for key, run in runs.items() if key[0] == 'write'}
    FINDS = {key[1:]: run.result() for key, run in runs.items() if key[0] == 'find'}
    STORED = stored_writes(DATABASE)


def every_run():
    return list(READS.values()) + list(WRITES.values()) + list(FINDS.values())


HELD_AS = {'double', 'decimal', 'scaled-integer', 'text'}


def dies_by(run):
    """The signal that ends a run, as measured (Crashes pins it): OpenDBX
    aborts in a NUMERIC(18,4) cursor. What it printed before counts."""
    if run.adapter == 'opendbx' and run.args[:2] == ['read', 'N18_4']:
        return signal.SIGABRT
    return None


class Protocol(unittest.TestCase):
    """What drivers/README.md says an adapter prints."""

    def check_ending(self, run):
        error = run.run_error()
        signal_ = dies_by(run)
        if error is not None:
            self.assertEqual(set(run.lines[-1]), {'error'}, run)
            self.assertTrue(isinstance(error, str) and error, run)
        if signal_:
            self.assertEqual(run.status, -signal_, run)
        else:
            self.assertEqual(run.status, 0 if error is None else 1, run)

    def test_every_run_ends_and_prints_json_lines_under_a_header(self):
        for run in every_run():
            with self.subTest(run=run.adapter + ' ' + run.client + ' ' + ' '.join(run.args)):
                self.assertFalse(run.timed_out, run)
                self.assertEqual(run.bad_lines, [], run)
                run.raw.decode('utf-8')
                self.assertTrue(run.text.endswith('\n'), run)
                header = run.lines[0]
                self.assertLessEqual(set(header), {'layer', 'version', 'client'}, run)
                self.assertTrue(isinstance(header.get('layer'), str) and header['layer'], run)
                self.assertTrue(isinstance(header.get('version'), str) and header['version'], run)
                self.check_ending(run)

    def test_read_lines_are_rows_of_the_column_in_id_order(self):
        for (adapter, client, column), run in READS.items():
            with self.subTest(adapter=adapter, client=client, column=column):
                ids = [o['id'] for o in run.lines[1:] if 'id' in o]
                self.assertEqual(ids, sorted(ids), run)
                if run.run_error() is None:
                    self.assertEqual(set(ids), {i for i, c, _ in VALUES if c == column}, run)
                else:
                    self.assertEqual(ids, [], run)
                for o in run.lines[1:len(run.lines) - (run.run_error() is not None)]:
                    self.assertIn(set(o), ({'id', 'type', 'as', 'text'}, {'id', 'type', 'null'}, {'id', 'error'}), run)
                    if 'text' in o:
                        self.assertIsInstance(o['text'], str, run)
                        self.assertIn(o['as'], HELD_AS, run)
                    if 'error' in o:
                        self.assertTrue(o['error'], run)

    def test_write_lines_answer_each_input_line_in_order(self):
        for (adapter, client, column, bind), run in WRITES.items():
            with self.subTest(adapter=adapter, client=client, column=column, bind=bind):
                answered = [o for o in run.lines[1:] if 'id' in o]
                if run.run_error() is None:
                    self.assertEqual([o['id'] for o in answered], [i for i, _ in LITERALS], run)
                for o in answered:
                    if 'error' in o:
                        self.assertEqual(set(o), {'id', 'error'}, run)
                        self.assertNotIn((run_id(adapter, client, column, bind), o['id']), STORED, run)
                    else:
                        self.assertEqual(set(o), {'id', 'ok', 'bound', 'type', 'as'}, run)
                        self.assertIn(o['as'], HELD_AS, run)
                        self.assertIn((run_id(adapter, client, column, bind), o['id']), STORED, run)

    def test_find_lines_answer_each_input_line_in_order(self):
        for (adapter, client, column, bind), run in FINDS.items():
            with self.subTest(adapter=adapter, client=client, column=column, bind=bind):
                answered = [o for o in run.lines[1:] if 'id' in o]
                if run.run_error() is None:
                    self.assertEqual([o['id'] for o in answered], [i for i, c, _ in VALUES if c == column], run)
                for o in answered:
                    if 'error' not in o:
                        self.assertEqual(set(o), {'id', 'found', 'rows', 'bound', 'type', 'as'}, run)
                        self.assertIsInstance(o['found'], bool, run)
                        self.assertIsInstance(o['rows'], int, run)
                        # every value of the fixture is in one row only
                        self.assertLessEqual(o['rows'], 1 if o['found'] else o['rows'], run)

    def test_text_mode_binds_the_literal_as_given(self):
        literal = dict(LITERALS)
        for (adapter, client, column, bind), run in WRITES.items():
            if bind != 'text':
                continue
            for o in run.lines[1:]:
                if o.get('ok'):
                    with self.subTest(adapter=adapter, client=client, column=column, id=o['id']):
                        self.assertEqual(o['bound'], literal[o['id']], run)

    def test_the_password_is_never_printed(self):
        passwords = [os.environ['ISC_PASSWORD'].encode(), os.environ['NUMBENCH_SHORT_PASSWORD'].encode()]
        for run in every_run():
            for password in passwords:
                with self.subTest(run=run.adapter + ' ' + run.client + ' ' + ' '.join(run.args)):
                    self.assertNotIn(password, run.raw)
                    self.assertNotIn(password, run.stderr)

    def test_a_column_name_that_is_no_identifier_is_a_usage_error(self):
        for adapter in ADAPTERS:
            for args in (['read', 'n16'], ['read', 'N16; DROP TABLE X'], ['find', 'N16', 'binary'],
                         ['write', 'N16', 'text']):
                with self.subTest(adapter=adapter, args=args):
                    run = Run(adapter, 'fb4', args)
                    self.assertEqual(run.status, 1, run)
                    self.assertIn('usage', run.lines[-1].get('error', ''), run)


class Clients(unittest.TestCase):
    """Each layer runs on the client library the run is about."""

    def test_header_names_the_client_library(self):
        for adapter in ADAPTERS:
            for client, expected in (('fb4', 'Firebird 4.0'), ('fb3', 'Firebird 3.0')):
                with self.subTest(adapter=adapter, client=client):
                    self.assertIn(expected, READS[adapter, client, 'N16'].lines[0].get('client', ''))


class PinnedReads(unittest.TestCase):
    """What each layer hands a program, as measured; a change is news."""

    # (adapter, client, column, id, type, as, text); text None: the layer said NULL
    ROWS = [
        # SQLdb: a NUMERIC over a 16- to 64-bit integer is a TBCDField, a
        # Currency made through a double; over INT128 a TFMTBCDField that is
        # NULL for every value, with no error
        ('sqldb', 'fb4', 'N16', 31, 'TBCDField', 'decimal', '1000000000000'),
        ('sqldb', 'fb4', 'N16', 33, 'TBCDField', 'decimal', '-7064699.9031'),
        ('sqldb', 'fb3', 'N16', 32, 'TBCDField', 'decimal', '0.1'),
        ('sqldb', 'fb4', 'N4_1', 41, 'TBCDField', 'decimal', '-999.9'),
        ('sqldb', 'fb4', 'N9_2', 51, 'TBCDField', 'decimal', '9999999.99'),
        ('sqldb', 'fb4', 'D9_3', 81, 'TBCDField', 'decimal', '123456.789'),
        ('sqldb', 'fb4', 'N18_4', 62, 'TBCDField', 'decimal', '0.0001'),
        ('sqldb', 'fb4', 'N25', 21, 'TFMTBCDField', None, None),
        ('sqldb', 'fb4', 'N38_10', 72, 'TFMTBCDField', None, None),
        ('sqldb', 'fb4', 'DP', 91, 'TFloatField', 'double', '0.1'),
        ('sqldb', 'fb4', 'DP', 93, 'TFloatField', 'double', '-0'),
        ('sqldb', 'fb4', 'FL', 101, 'TFloatField', 'double', '0.10000000149011612'),
        ('sqldb', 'fb4', 'BI', 131, 'TLargeintField', 'decimal', '9007199254740993'),
        ('sqldb', 'fb3', 'II', 121, 'TLongintField', 'decimal', '2147483647'),
        ('sqldb', 'fb4', 'SI', 111, 'TSmallintField', 'decimal', '-32768'),
        # Qt 5: every scaled NUMERIC is a double, shown shortest
        ('qt5', 'fb4', 'N16', 31, 'double', 'double', '1e+12'),
        ('qt5', 'fb4', 'N16', 33, 'double', 'double', '-7064699.903100001'),
        ('qt5', 'fb3', 'N4_1', 41, 'double', 'double', '-999.9000000000001'),
        ('qt5', 'fb4', 'N18_4', 61, 'double', 'double', '922337203685477.6'),
        ('qt5', 'fb4', 'D9_3', 81, 'double', 'double', '123456.789'),
        ('qt5', 'fb4', 'DP', 93, 'double', 'double', '-0'),
        ('qt5', 'fb4', 'BI', 132, 'qlonglong', 'decimal', '-9223372036854775808'),
        ('qt5', 'fb4', 'II', 121, 'int', 'decimal', '2147483647'),
        ('qt5', 'fb3', 'SI', 111, 'int', 'decimal', '-32768'),
        # OpenDBX: the backend's own text, a NUMERIC without its leading
        # zero, a double as printf's %f
        ('opendbx', 'fb4', 'N16', 31, 'ODBX_TYPE_DECIMAL', 'text', '999999999999.9999'),
        ('opendbx', 'fb4', 'N16', 32, 'ODBX_TYPE_DECIMAL', 'text', '.1000'),
        ('opendbx', 'fb3', 'N4_1', 42, 'ODBX_TYPE_DECIMAL', 'text', '.5'),
        ('opendbx', 'fb4', 'N18_4', 61, 'ODBX_TYPE_DECIMAL', 'text', '922337203685477.5807'),
        ('opendbx', 'fb4', 'DP', 91, 'ODBX_TYPE_DOUBLE', 'text', '0.100000'),
        ('opendbx', 'fb4', 'DP', 93, 'ODBX_TYPE_DOUBLE', 'text', '-0.000000'),
        ('opendbx', 'fb4', 'FL', 102, 'ODBX_TYPE_REAL', 'text', '16777216.000000'),
        ('opendbx', 'fb4', 'BI', 131, 'ODBX_TYPE_BIGINT', 'text', '9007199254740993'),
        ('opendbx', 'fb3', 'SI', 111, 'ODBX_TYPE_SMALLINT', 'text', '-32768'),
        # npm firebird: every number a double
        ('npm-firebird', 'fb4', 'N16', 31, 'number', 'double', '1000000000000'),
        ('npm-firebird', 'fb4', 'N16', 33, 'number', 'double', '-7064699.9031'),
        ('npm-firebird', 'fb3', 'N18_4', 61, 'number', 'double', '922337203685477.6'),
        ('npm-firebird', 'fb4', 'BI', 131, 'number', 'double', '9007199254740992'),
        ('npm-firebird', 'fb4', 'BI', 132, 'number', 'double', '-9223372036854776000'),
        ('npm-firebird', 'fb4', 'DP', 93, 'number', 'double', '-0'),
        ('npm-firebird', 'fb3', 'SI', 111, 'number', 'double', '-32768'),
    ]

    # (adapter, client, column, words of every row's error): the statement
    # is prepared, and each row fails on its own
    ROW_ERRORS = [
        ('sqldb', 'fb4', 'DF34', 'Fieldtype Unknown is not supported'),
        ('sqldb', 'fb4', 'DF16', 'Fieldtype Unknown is not supported'),
        ('sqldb', 'fb4', 'I128', 'Fieldtype Unknown is not supported'),
        ('qt5', 'fb4', 'DF34', 'empty pointer to data'),
        ('qt5', 'fb4', 'N25', 'empty pointer to data'),
        ('qt5', 'fb4', 'N38_10', 'empty pointer to data'),
        ('qt5', 'fb4', 'I128', 'empty pointer to data'),
    ]

    # (adapter, client, column, words of the run-ending error)
    RUN_ERRORS = [
        ('sqldb', 'fb3', 'DF34', 'Data type unknown'),
        ('sqldb', 'fb3', 'N25', 'Data type unknown'),
        ('qt5', 'fb3', 'I128', 'Data type unknown'),
        ('opendbx', 'fb3', 'DF16', 'Data type unknown'),
        ('opendbx', 'fb3', 'N38_10', 'Data type unknown'),
        ('npm-firebird', 'fb3', 'N25', 'Data type unknown'),
        ('npm-firebird', 'fb4', 'DF34', 'unknown ISC error 0'),
        ('npm-firebird', 'fb4', 'N25', 'unknown ISC error 0'),
        ('npm-firebird', 'fb4', 'I128', 'unknown ISC error 0'),
    ]

    def test_rows(self):
        for adapter, client, column, id_, type_, as_, text in self.ROWS:
            with self.subTest(adapter=adapter, client=client, column=column, id=id_):
                run = READS[adapter, client, column]
                row = run.rows().get(id_)
                if text is None:
                    self.assertEqual(row, {'id': id_, 'type': type_, 'null': True}, run)
                else:
                    self.assertEqual(row, {'id': id_, 'type': type_, 'as': as_, 'text': text}, run)

    def test_row_errors(self):
        for adapter, client, column, words in self.ROW_ERRORS:
            with self.subTest(adapter=adapter, client=client, column=column):
                run = READS[adapter, client, column]
                self.assertIsNone(run.run_error(), run)
                rows = run.rows()
                self.assertEqual(set(rows), {i for i, c, _ in VALUES if c == column}, run)
                for row in rows.values():
                    self.assertIn(words, row.get('error', ''), run)

    def test_run_errors(self):
        for adapter, client, column, words in self.RUN_ERRORS:
            with self.subTest(adapter=adapter, client=client, column=column):
                run = READS[adapter, client, column]
                self.assertIn(words, run.run_error() or '', run)

    def test_sqldb_reads_the_highest_numeric_18_4_as_an_error_and_goes_on(self):
        # 922337203685477.5807 made a double is past the highest Currency
        run = READS['sqldb', 'fb4', 'N18_4']
        self.assertEqual(run.rows()[61], {'id': 61, 'error': 'Invalid floating point operation'}, run)
        self.assertEqual(run.rows()[62]['text'], '0.0001', run)

    def test_opendbx_hands_over_what_it_cannot_convert_as_bytes(self):
        # DECFLOAT and INT128 come as the raw buffer; an INTEGER, and a
        # NUMERIC over one, read 8 bytes of which the engine filled 4
        for column, id_, value in (('DF34', 1, '0.1'), ('I128', 142, '-1'), ('N25', 21, '9007199254.740995000000000'),
                                   ('II', 121, '2147483647'), ('N9_2', 52, '-0.01'), ('D9_3', 81, '123456.789')):
            for client in CLIENTS:
                run = READS['opendbx', client, column]
                if run.run_error():
                    continue  # Firebird 3's client cannot describe DECFLOAT or INT128 (RUN_ERRORS)
                with self.subTest(column=column, client=client):
                    row = run.rows()[id_]
                    self.assertEqual(set(row), {'id', 'type', 'as', 'text'}, run)
                    self.assertNotEqual(row['text'], value, run)
                    expected = 'ODBX_TYPE_UNKNOWN' if column in ('DF34', 'I128', 'N25') else row['type']
                    self.assertEqual(row['type'], expected, run)


class PinnedWrites(unittest.TestCase):
    """What each layer's write stored, or why it did not, as measured."""

    # (adapter, client, column, bind, id, bound, type, as, stored by the engine)
    STORED_ROWS = [
        ('sqldb', 'fb4', 'N16', 'text', 1, '0.1', 'string', 'text', '0.1000'),
        ('sqldb', 'fb4', 'N16', 'native', 3, '-2.5', 'Double', 'double', '-2.5000'),
        ('sqldb', 'fb4', 'BI', 'native', 2, '9007199254740992', 'Double', 'double', '9007199254740992'),
        ('sqldb', 'fb4', 'BI', 'text', 2, '9007199254740993', 'string', 'text', '9007199254740993'),
        # a string for an INTEGER goes through a 32-bit conversion of its own
        ('sqldb', 'fb4', 'II', 'text', 2, '9007199254740993', 'string', 'text', '1'),
        ('sqldb', 'fb4', 'DP', 'native', 4, 'NaN', 'Double', 'double', 'nan'),
        ('qt5', 'fb4', 'N16', 'text', 2, '9007199254740993', 'QString', 'text', '-922337203685477.5808'),
        ('qt5', 'fb4', 'N16', 'native', 4, 'nan', 'double', 'double', '-922337203685477.5808'),
        ('qt5', 'fb4', 'BI', 'text', 3, '-2.5', 'QString', 'text', '0'),
        ('qt5', 'fb4', 'BI', 'text', 2, '9007199254740993', 'QString', 'text', '9007199254740993'),
        ('qt5', 'fb4', 'DP', 'text', 4, 'NaN', 'QString', 'text', 'nan'),
        ('opendbx', 'fb4', 'DF34', 'text', 2, '9007199254740993', 'string literal', 'text', '9007199254740993'),
        ('opendbx', 'fb4', 'DF34', 'text', 4, 'NaN', 'string literal', 'text', 'NaN'),
        ('opendbx', 'fb4', 'DF34', 'native', 2, '9007199254740992', 'double', 'double', '9007199254740992'),
        ('opendbx', 'fb4', 'N25', 'text', 2, '9007199254740993', 'string literal', 'text',
         '9007199254740993.000000000000000'),
        ('opendbx', 'fb4', 'I128', 'native', 3, '-2.5', 'double', 'double', '-3'),
        ('npm-firebird', 'fb4', 'N16', 'native', 4, 'NaN', 'number', 'double', '-922337203685477.5808'),
        # a string for a scaled BIGINT is read as a 32-bit integer and not scaled
        ('npm-firebird', 'fb4', 'N16', 'text', 3, '-2.5', 'string', 'text', '-0.0002'),
        ('npm-firebird', 'fb4', 'N16', 'text', 1, '0.1', 'string', 'text', '0.0000'),
        ('npm-firebird', 'fb4', 'BI', 'text', 2, '9007199254740993', 'string', 'text', '0'),
        ('npm-firebird', 'fb4', 'DP', 'text', 2, '9007199254740993', 'string', 'text', '9007199254740992.'),
    ]

    # (adapter, client, column, bind, id, words of the row's error)
    ROW_ERRORS = [
        ('sqldb', 'fb4', 'DF34', 'text', 1, "Parameters of the type 'String' are not (yet) supported"),
        ('sqldb', 'fb4', 'N25', 'native', 3, "Parameters of the type 'Float' are not (yet) supported"),
        ('sqldb', 'fb4', 'BI', 'text', 1, 'Invalid variant type cast'),
        ('sqldb', 'fb4', 'N16', 'native', 4, 'Invalid floating point operation'),
        # SQLdb prepares the INSERT again for every row
        ('sqldb', 'fb3', 'DF16', 'text', 1, 'Data type unknown'),
        ('qt5', 'fb4', 'DF34', 'text', 1, 'empty pointer to data'),
        ('qt5', 'fb4', 'N38_10', 'native', 3, 'empty pointer to data'),
        ('opendbx', 'fb4', 'DF34', 'native', 4, 'SQL has no numeric literal'),
        ('opendbx', 'fb4', 'N16', 'text', 2, 'numeric value is out of range'),
        ('opendbx', 'fb4', 'BI', 'text', 4, 'conversion error from string "NaN"'),
    ]

    # (adapter, client, column, bind, words of the run-ending error)
    RUN_ERRORS = [
        ('npm-firebird', 'fb4', 'DF34', 'text', 'unknown ISC error 0'),
        ('npm-firebird', 'fb3', 'N25', 'native', 'Data type unknown'),
    ]

    def test_stored(self):
        for adapter, client, column, bind, id_, bound, type_, as_, stored in self.STORED_ROWS:
            with self.subTest(adapter=adapter, client=client, column=column, bind=bind, id=id_):
                run = WRITES[adapter, client, column, bind]
                self.assertEqual(run.rows().get(id_), {'id': id_, 'ok': True, 'bound': bound, 'type': type_, 'as': as_},
                                 run)
                self.assertEqual(STORED.get((run_id(adapter, client, column, bind), id_)), stored, run)

    def test_row_errors(self):
        for adapter, client, column, bind, id_, words in self.ROW_ERRORS:
            with self.subTest(adapter=adapter, client=client, column=column, bind=bind, id=id_):
                run = WRITES[adapter, client, column, bind]
                self.assertIn(words, run.rows().get(id_, {}).get('error', ''), run)

    def test_run_errors(self):
        for adapter, client, column, bind, words in self.RUN_ERRORS:
            with self.subTest(adapter=adapter, client=client, column=column, bind=bind):
                self.assertIn(words, WRITES[adapter, client, column, bind].run_error() or '')


class PinnedFinds(unittest.TestCase):
    """Whether `WHERE column = ?` finds a stored value by the engine's own
    text of it, bound as text and as the language's number, as measured."""

    # (adapter, client, column, bind, id, found, rows, bound)
    ROWS = [
        ('sqldb', 'fb4', 'N16', 'text', 31, True, 1, '999999999999.9999'),
        # the double goes through a Currency and a double again, to 1000000000000
        ('sqldb', 'fb4', 'N16', 'native', 31, False, 0, '999999999999.9999'),
        ('sqldb', 'fb4', 'N16', 'native', 32, True, 1, '0.1'),
        ('qt5', 'fb4', 'N16', 'text', 31, False, 0, '999999999999.9999'),
        ('qt5', 'fb4', 'N16', 'text', 32, True, 1, '0.1000'),
        ('qt5', 'fb4', 'BI', 'native', 131, False, 0, '9007199254740992'),
        ('qt5', 'fb4', 'BI', 'text', 131, True, 1, '9007199254740993'),
        ('opendbx', 'fb4', 'N16', 'native', 31, True, 1, '999999999999.9999'),
        ('opendbx', 'fb4', 'DF34', 'native', 2, False, 0, '0.3333333333333333'),
        ('opendbx', 'fb4', 'DF34', 'text', 2, True, 1, THIRD),
        ('opendbx', 'fb4', 'BI', 'text', 132, False, 0, '-9223372036854775808'),
        ('npm-firebird', 'fb4', 'N16', 'text', 32, False, 0, '0.1000'),
        ('npm-firebird', 'fb4', 'N16', 'native', 32, True, 1, '0.1'),
        ('npm-firebird', 'fb4', 'DP', 'native', 92, True, 1, '1e+300'),
    ]

    def test_rows(self):
        for adapter, client, column, bind, id_, found, rows, bound in self.ROWS:
            with self.subTest(adapter=adapter, client=client, column=column, bind=bind, id=id_):
                run = FINDS[adapter, client, column, bind]
                row = run.rows().get(id_, {})
                self.assertEqual((row.get('found'), row.get('rows'), row.get('bound')), (found, rows, bound), run)


class OpenDbxLiterals(unittest.TestCase):
    """OpenDBX carries values as SQL text, so only number text may get there."""

    CASES = [
        # (literal, bind, stored, or None when refused)
        ('-0.5', 'native', '-0.5'),
        ('+.5E-3', 'text', '0.0005'),
        ('-Infinity', 'text', '-Infinity'),
        ("0.1'); DELETE FROM CONFORMANCE_VALUES; --", 'text', None),
        ("0.1' || '2", 'text', None),
        ('0.1; COMMIT', 'native', None),
        ('1E', 'native', None),
        ('0x10', 'native', None),
        ('', 'text', None),
    ]

    def test_only_number_text_reaches_the_statement(self):
        stdin = ''.join('%d\t%s\n' % (i, case[0]) for i, case in enumerate(self.CASES, 1))
        for bind in ('text', 'native'):
            with self.subTest(bind=bind):
                run = Run('opendbx', 'fb4', ['write', 'DF34', bind, 'literals/' + bind], stdin)
                self.assertEqual(run.status, 0, run)
                rows = run.rows()
                for i, (literal, case_bind, stored) in enumerate(self.CASES, 1):
                    if case_bind == bind and stored is None:
                        self.assertIn('not a number literal', rows[i]['error'], run)
                    elif case_bind == bind:
                        self.assertTrue(rows[i].get('ok'), run)
        listing = isql(DATABASE, "SET LIST ON;\nSELECT ID, CAST(DF34 AS VARCHAR(60)) AS STORED FROM CONFORMANCE_WRITES"
                                 " WHERE RUN_ID STARTING WITH 'literals/' ORDER BY ID;\n"
                                 "SELECT COUNT(*) AS KEPT FROM CONFORMANCE_VALUES;\n")
        fields = [line.split() for line in listing.splitlines() if line.strip()]
        stored = {int(f[1]): s[1] for f, s in zip(fields[::2], fields[1::2]) if f[0] == 'ID'}
        expected = {i: case[2] for i, case in enumerate(self.CASES, 1) if case[2] is not None}
        self.assertEqual(stored, expected, listing)
        self.assertIn(['KEPT', str(len(VALUES))], fields, listing)


class NpmFirebirdLogin(unittest.TestCase):
    """The npm package firebird keeps 20 bytes of a password."""

    def test_the_package_fails_a_login_whose_password_is_longer(self):
        self.assertGreater(len(os.environ['ISC_PASSWORD']), 20)
        script = ("const c = require('firebird').createConnection();"
                  " try { c.connectSync(process.env.NUMBENCH_DB, process.env.ISC_USER, process.env.ISC_PASSWORD, '');"
                  " console.log('connected'); } catch (e) { console.log(e.message); } process.exit(0);")
        env = dict(os.environ, **CLIENTS['fb4'], **DB_ENV)
        done = subprocess.run(['node', '-e', script], env=env, capture_output=True, text=True, timeout=RUN_LIMIT)
        self.assertIn('Your user name and password are not defined', done.stdout, done.stderr)

    def test_the_adapter_says_so_without_trying(self):
        run = Run('npm-firebird', 'fb4', ['read', 'N16'],
                  login={'ISC_USER': os.environ['ISC_USER'], 'ISC_PASSWORD': os.environ['ISC_PASSWORD']})
        self.assertEqual(run.status, 1, run)
        self.assertIn('cuts a password to its first 20 bytes, and this one has 32', run.run_error() or '', run)
        self.assertEqual(len(run.lines), 2, run)


class Crashes(unittest.TestCase):
    """Where a layer takes its process down, as measured."""

    def test_a_node_program_that_loaded_npm_firebird_dies_on_its_way_out(self):
        # the adapter ends with process.exit, which it survives
        for ending, status in (('', -signal.SIGSEGV), ('process.exit(3);', 3)):
            with self.subTest(ending=ending):
                env = dict(os.environ, **CLIENTS['fb4'])
                done = subprocess.run(['node', '-e', "require('firebird'); console.log('loaded');" + ending],
                                      env=env, capture_output=True, text=True, timeout=RUN_LIMIT)
                self.assertEqual((done.stdout, done.returncode), ('loaded\n', status), done.stderr)

    def test_opendbx_aborts_after_the_lowest_numeric_18_4(self):
        # the backend's text of 0.0001 in NUMERIC(18,4) is empty, and the
        # process is aborted before the end of its cursor
        for client in CLIENTS:
            with self.subTest(client=client):
                run = READS['opendbx', client, 'N18_4']
                self.assertEqual(run.status, -signal.SIGABRT, run)
                self.assertEqual(run.rows()[62]['text'], '', run)


def dump():
    """Prints what every run gave, for pinning a layer's answers."""
    for key, run in sorted(READS.items()):
        print('READ', key, run.status, run.text.strip().replace('\n', '\n    '))
    for key, run in sorted(WRITES.items()):
        print('WRITE', key, run.status, run.text.strip().replace('\n', '\n    '))
        for i, _ in LITERALS:
            print('    stored', i, STORED.get((run_id(*key), i)))
    for key, run in sorted(FINDS.items()):
        print('FIND', key, run.status, run.text.strip().replace('\n', '\n    '))


if __name__ == '__main__':
    if sys.argv[1:] == ['--dump']:
        setUpModule()
        dump()
    else:
        unittest.main(verbosity=2)
