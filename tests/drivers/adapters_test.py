#!/usr/bin/env python3
"""The access-layer adapters of drivers/ against a Firebird 4 server.

Runs under scripts/with-test-server.sh (NUMBENCH_TEST_SERVER, ISC_USER,
ISC_PASSWORD, and the alias FB3TYPES_ALIAS for a database with
DataTypeCompatibility = 3.0). Each adapter reads every column, writes a few
literals in both modes and looks every value up by the engine's own text of
it (find), on Firebird 4's client and on Debian's Firebird 3 one, and reads a
column whose first value the engine cannot hand over in the old types. Every line it prints must be what drivers/README.md says; a
few of the layers' answers are pinned as measured, so that a layer that
changes shows up here first.

Environment: NUMBENCH_FIREBIRD_ROOT (the runtime), NODE_PATH (the build's
drivers/node_modules), NUMBENCH_DRIVERS (the drivers/ folder).
"""
import glob
import json
import os
import subprocess
import unittest

ROOT = os.environ.get('NUMBENCH_FIREBIRD_ROOT', '')
DRIVERS = os.environ.get('NUMBENCH_DRIVERS', '')
ISQL = os.path.join(ROOT, 'bin', 'isql')
# Every column of the test tables and its declared type: the four of the
# generated corpus, and the storages of real schemas at their limits.
COLUMN_TYPES = [
    ('DF34', 'DECFLOAT(34)'), ('DF16', 'DECFLOAT(16)'), ('N25', 'NUMERIC(25,15)'), ('N16', 'NUMERIC(16,4)'),
    ('N41', 'NUMERIC(4,1)'), ('N92', 'NUMERIC(9,2)'), ('N184', 'NUMERIC(18,4)'), ('N3810', 'NUMERIC(38,10)'),
    ('DP', 'DOUBLE PRECISION'), ('FL', 'FLOAT'), ('I128', 'INT128'),
]
COLUMNS = tuple(c for c, _ in COLUMN_TYPES)
# Written with the LITERALS below; the other columns are written their own values.
LITERAL_COLUMNS = ('DF34', 'DF16', 'N25', 'N16')

ADAPTERS = {
    'perl': 'dbd_firebird.pl',
    'php': 'pdo_firebird.php',
    'node-firebird': 'node_firebird.js',
    'native': 'node_firebird_driver_native.js',
    'isql': 'isql.sh',
}

THIRD = '0.3333333333333333333333333333333333'
HELD_AS = {'double', 'decimal', 'scaled-integer', 'text'}
# What the database holds: (id, column, value as SQL), one column a row.
VALUES = [
    (1, 'DF34', '0.1'), (2, 'DF34', '1E+300'), (3, 'DF34', THIRD), (4, 'DF34', "'NaN'"), (5, 'DF34', "'-0'"),
    (11, 'DF16', '-4302.515708216903'), (12, 'DF16', '1E-383'), (13, 'DF16', '0.1'),
    (21, 'N25', '9007199254.740995'), (22, 'N25', '0.1'), (23, 'N25', '-1234567890.123456789012345'),
    (31, 'N16', '123456789012.3456'), (32, 'N16', '0.1'), (33, 'N16', '9007199254.7409'),
    (34, 'N16', '999999999999.9999'),
    # each storage's largest and smallest value
    (41, 'N41', '3276.7'), (42, 'N41', '-3276.8'), (43, 'N41', '0.1'),
    (51, 'N92', '21474836.47'), (52, 'N92', '-21474836.48'), (53, 'N92', '0.1'),
    (61, 'N184', '922337203685477.5807'), (62, 'N184', '-922337203685477.5808'), (63, 'N184', '0.1'),
    (64, 'N184', '1234567890123.4567'),
    (71, 'N3810', '9999999999999999999999999999.9999999999'),
    (72, 'N3810', '-1234567890123456789012345678.0123456789'), (73, 'N3810', '0.1'),
    (81, 'DP', '0.1'), (82, 'DP', '1.7976931348623157E308'), (83, 'DP', '-4302.515708216903'),
    (91, 'FL', '0.1'), (92, 'FL', '3.4028234E38'),
    (101, 'I128', '170141183460469231731687303715884105727'),
    (102, 'I128', "'-170141183460469231731687303715884105728'"),
]
# The same columns in a database with DataTypeCompatibility = 3.0, where
# DECFLOAT comes as DOUBLE PRECISION and NUMERIC(25,15) over a 64-bit
# integer: the first value of each column fits neither, and the fetch of
# that row fails. What follows it must still be read.
OLD_TYPES_VALUES = [
    (1, 'DF34', '1E+400'), (2, 'DF34', '0.1'), (3, 'DF34', "'-0'"), (4, 'DF34', '-1E+500'), (5, 'DF34', '2.5'),
    (11, 'N25', '9007199254.740995'), (12, 'N25', '0.1'), (13, 'N25', '-1234.5'),
]
OLD_TYPES_FAILING = {1, 4, 11}

# What each adapter is given to write, in both modes, into every column.
LITERALS = [
    (1, '0.1'), (2, '1E+300'), (3, THIRD), (4, 'NaN'), (5, '9007199254.740995'),
    (6, '-4302.515708216903'), (7, '123456789012.3456'), (8, '1E-383'),
]
# node-firebird never answers a whole number past 64 bits bound as a number
# in an INSERT (pinned below on its own), and the rows after it would be lost
# with it: (adapter, bind) -> the ids of such lines.
SKIPPED_LITERALS = {('node-firebird', 'native'): {2, 71, 72, 92, 101, 102}}

RUN_LIMIT = 60      # seconds for one adapter run
HANG_LIMIT = 5      # seconds that count as "never answers" for the pinned hang


def write_input(adapter, column, bind):
    """The lines an adapter is given to write into `column`: the LITERALS,
    or for a column of a real schema's type the engine's text of its own values."""
    given = LITERALS if column in LITERAL_COLUMNS else [(i, ENGINE_TEXT[i]) for i, c, _ in VALUES if c == column]
    skipped = SKIPPED_LITERALS.get((adapter, bind), set())
    return [(i, l) for i, l in given if i not in skipped]


def find_input(column):
    """What find is given: each row of the column and the engine's own text of its value."""
    return [(i, ENGINE_TEXT[i]) for i, c, _ in VALUES if c == column]


def lines_of(pairs):
    return ''.join('%d\t%s\n' % pair for pair in pairs)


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

    def __init__(self, adapter, client, args, stdin='', limit=RUN_LIMIT, db=None, given=()):
        self.adapter, self.client, self.args = adapter, client, args
        self.given = [i for i, _ in given]  # the ids of the input lines, in order
        if given:
            stdin = lines_of(given)
        env = dict(os.environ)
        env.pop('FIREBIRD', None)
        env.update(CLIENTS[client])
        env.update(db or DB_ENV)
        try:
            done = subprocess.run([os.path.join(DRIVERS, ADAPTERS[adapter])] + args, input=stdin.encode(),
                                  env=env, capture_output=True, timeout=limit)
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


COLUMN_LIST = ', '.join('%s %s' % pair for pair in COLUMN_TYPES)
SCHEMA = [
    'CREATE TABLE CONFORMANCE_VALUES (ID INTEGER NOT NULL PRIMARY KEY, %s);' % COLUMN_LIST,
    'CREATE TABLE CONFORMANCE_WRITES (RUN_ID VARCHAR(64) NOT NULL, ID INTEGER NOT NULL, %s,'
    ' PRIMARY KEY (RUN_ID, ID));' % COLUMN_LIST,
    'COMMIT;',
]
STORED_TEXT = 'COALESCE(%s)' % ', '.join('CAST(%s AS VARCHAR(60))' % c for c in COLUMNS)


def create_database(database, values):
    isql(None, "CREATE DATABASE '%s' DEFAULT CHARACTER SET UTF8;\nCOMMIT;\n" % database, connect=False)
    script = SCHEMA + ['INSERT INTO CONFORMANCE_VALUES (ID, %s) VALUES (%d, %s);' % (c, i, v) for i, c, v in values]
    isql(database, '\n'.join(script + ['COMMIT;', '']))


def listing_of(text, key, value):
    """{key: value} of isql's LIST output, one record after another."""
    found, record = {}, {}
    for line in text.splitlines():
        name, _, field = line.partition(' ')
        if name in key + (value,):
            record[name] = field.strip()
        if name == value:
            found[tuple(record[k] for k in key) if len(key) > 1 else int(record[key[0]])] = record[value]
    return found


def setUpModule():
    global CLIENTS, DB_ENV, OLD_TYPES_ENV, DATABASE, READS, WRITES, FINDS, OLD_TYPES_READS, STORED, ENGINE_TEXT
    for name, value in (('NUMBENCH_FIREBIRD_ROOT', ROOT), ('NUMBENCH_DRIVERS', DRIVERS),
                        ('NUMBENCH_TEST_SERVER', os.environ.get('NUMBENCH_TEST_SERVER'))):
        if not value:
            raise RuntimeError(name + ' is not set: the test runs under scripts/with-test-server.sh from CTest')
    if not os.path.isdir(os.environ.get('NODE_PATH', '')):
        raise RuntimeError('no node_modules at NODE_PATH: run scripts/setup-drivers.sh BUILD_DIR')
    CLIENTS = clients()

    server = os.environ['NUMBENCH_TEST_SERVER']           # 127.0.0.1/PORT:DIR
    host_port, directory = server.split(':', 1)
    host, port = host_port.split('/')
    path = os.path.join(directory, 'adapters.fdb')
    DATABASE = '%s:%s' % (host_port, path)
    DB_ENV = {'NUMBENCH_DB': DATABASE, 'NUMBENCH_DB_HOST': host, 'NUMBENCH_DB_PORT': port,
              'NUMBENCH_DB_PATH': path, 'NUMBENCH_ISQL': ISQL}
    create_database(DATABASE, VALUES)
    # the engine's own text of every value: what find is given
    ENGINE_TEXT = listing_of(isql(DATABASE, 'SET LIST ON;\nSELECT ID, %s AS ENGINE_TEXT FROM CONFORMANCE_VALUES;\n'
                                  % STORED_TEXT), ('ID',), 'ENGINE_TEXT')
    alias = os.environ.get('FB3TYPES_ALIAS')
    if not alias:
        raise RuntimeError('FB3TYPES_ALIAS is not set: the test runs under scripts/with-test-server.sh from CTest,'
                           ' with a --database-alias of DataTypeCompatibility = 3.0')
    create_database('%s:%s' % (host_port, alias), OLD_TYPES_VALUES)
    OLD_TYPES_ENV = dict(DB_ENV, NUMBENCH_DB='%s:%s' % (host_port, alias), NUMBENCH_DB_PATH=alias)

    READS, WRITES, FINDS, OLD_TYPES_READS = {}, {}, {}, {}
    for adapter in ADAPTERS:
        for client in CLIENTS:
            for column in ('DF34', 'N25'):
                OLD_TYPES_READS[adapter, client, column] = Run(adapter, client, ['read', column], db=OLD_TYPES_ENV)
            for column in COLUMNS:
                READS[adapter, client, column] = Run(adapter, client, ['read', column])
                # the columns of real schemas are written and looked up on
                # Firebird 4's client; Firebird 3's has the four of the corpus
                if client == 'fb3' and column not in LITERAL_COLUMNS:
                    continue
                for bind in ('text', 'native'):
                    WRITES[adapter, client, column, bind] = Run(
                        adapter, client, ['write', column, bind, run_id(adapter, client, column, bind)],
                        given=write_input(adapter, column, bind))
                    FINDS[adapter, client, column, bind] = Run(adapter, client, ['find', column, bind],
                                                               given=find_input(column))

    # What the engine stored, as its own isql prints it.
    STORED = listing_of(isql(DATABASE, 'SET LIST ON;\nSELECT RUN_ID, ID, %s AS STORED FROM CONFORMANCE_WRITES;\n'
                             % STORED_TEXT), ('RUN_ID', 'ID'), 'STORED')
    STORED = {(r, int(i)): v for (r, i), v in STORED.items()}


def run_id(adapter, client, column, bind):
    return '%s/%s/%s/%s' % (adapter, client, column, bind)


def every_run():
    return list(READS.values()) + list(WRITES.values()) + list(FINDS.values()) + list(OLD_TYPES_READS.values())


class Protocol(unittest.TestCase):
    """What drivers/README.md says an adapter prints."""

    def check_header(self, run):
        header = run.lines[0]
        self.assertLessEqual(set(header), {'layer', 'version', 'client'}, run)
        self.assertTrue(isinstance(header.get('layer'), str) and header['layer'], run)
        self.assertTrue(isinstance(header.get('version'), str) and header['version'], run)
        if 'client' in header:
            self.assertTrue(isinstance(header['client'], str) and header['client'], run)

    def check_ending(self, run):
        error = run.run_error()
        if error is None:
            self.assertEqual(run.status, 0, run)
        else:
            self.assertEqual(set(run.lines[-1]), {'error'}, run)
            self.assertTrue(isinstance(error, str) and error, run)
            self.assertEqual(run.status, 1, run)

    def test_every_run_ends_and_prints_json_lines_under_a_header(self):
        for run in every_run():
            with self.subTest(run=str(run.adapter) + ' ' + run.client + ' ' + ' '.join(run.args)):
                self.assertFalse(run.timed_out, run)
                self.assertEqual(run.bad_lines, [], run)
                run.raw.decode('utf-8')
                self.assertTrue(run.text.endswith('\n'), run)
                self.assertGreaterEqual(len(run.lines), 1, run)
                self.check_header(run)
                self.check_ending(run)
                self.assertTrue(all(isinstance(o, dict) for o in run.lines), run)

    def test_read_lines_are_rows_of_the_column_in_id_order(self):
        for (adapter, client, column), run in READS.items():
            with self.subTest(adapter=adapter, client=client, column=column):
                ids = [o['id'] for o in run.lines[1:] if 'id' in o]
                self.assertEqual(ids, sorted(ids), run)
                self.assertLessEqual(set(ids), {i for i, c, _ in VALUES if c == column}, run)
                if run.run_error() is None:
                    self.assertEqual(set(ids), {i for i, c, _ in VALUES if c == column}, run)
                for o in run.lines[1:len(run.lines) - (run.run_error() is not None)]:
                    self.assertIsInstance(o['id'], int, run)
                    keys = set(o)
                    self.assertIn(keys, ({'id', 'type', 'as', 'text'}, {'id', 'type', 'null'}, {'id', 'error'}), run)
                    if 'text' in keys:
                        self.assertIsInstance(o['text'], str, run)
                        self.assertTrue(isinstance(o['type'], str) and o['type'], run)
                        self.assertIn(o['as'], HELD_AS, run)
                    if 'null' in keys:
                        self.assertIs(o['null'], True, run)

    def test_write_lines_answer_each_input_line_in_order(self):
        for (adapter, client, column, bind), run in WRITES.items():
            with self.subTest(adapter=adapter, client=client, column=column, bind=bind):
                given = run.given
                answered = [o for o in run.lines[1:] if 'id' in o]
                if run.run_error() is None:
                    self.assertEqual([o['id'] for o in answered], given, run)
                else:
                    self.assertEqual([o['id'] for o in answered], given[:len(answered)], run)
                for o in answered:
                    if 'error' in o:
                        self.assertEqual(set(o), {'id', 'error'}, run)
                        self.assertTrue(isinstance(o['error'], str) and o['error'], run)
                    else:
                        self.assertEqual(set(o), {'id', 'ok', 'bound', 'type', 'as'}, run)
                        self.assertIs(o['ok'], True, run)
                        self.assertIn(o['as'], HELD_AS, run)
                        self.assertIsInstance(o['bound'], str, run)
                        self.assertTrue(isinstance(o['type'], str) and o['type'], run)
                        self.assertIn((run_id(adapter, client, column, bind), o['id']), STORED, run)

    def test_find_lines_answer_each_input_line_in_order(self):
        for (adapter, client, column, bind), run in FINDS.items():
            with self.subTest(adapter=adapter, client=client, column=column, bind=bind):
                answered = [o for o in run.lines[1:] if 'id' in o]
                if run.run_error() is None:
                    self.assertEqual([o['id'] for o in answered], run.given, run)
                else:
                    self.assertEqual([o['id'] for o in answered], run.given[:len(answered)], run)
                for o in answered:
                    if 'error' in o:
                        self.assertEqual(set(o), {'id', 'error'}, run)
                        self.assertTrue(isinstance(o['error'], str) and o['error'], run)
                    else:
                        self.assertEqual(set(o), {'id', 'found', 'rows', 'bound', 'type', 'as'}, run)
                        self.assertIsInstance(o['found'], bool, run)
                        self.assertIsInstance(o['rows'], int, run)
                        self.assertGreaterEqual(o['rows'], 1 if o['found'] else 0, run)
                        self.assertIn(o['as'], HELD_AS, run)
                        self.assertIsInstance(o['bound'], str, run)
                        self.assertTrue(isinstance(o['type'], str) and o['type'], run)

    def test_text_mode_binds_the_literal_as_given(self):
        for runs in (WRITES, FINDS):
            for (adapter, client, column, bind), run in runs.items():
                if bind != 'text' or adapter == 'isql':
                    continue
                literal = dict(write_input(adapter, column, bind) if runs is WRITES else find_input(column))
                for o in run.lines[1:]:
                    if o.get('ok') or 'found' in o:
                        with self.subTest(adapter=adapter, client=client, column=column, id=o['id']):
                            self.assertEqual(o['bound'], literal[o['id']], run)

    def test_find_writes_nothing(self):
        listing = isql(DATABASE, 'SET LIST ON;\nSELECT ID, %s AS KEPT FROM CONFORMANCE_VALUES;\n' % STORED_TEXT)
        self.assertEqual(listing_of(listing, ('ID',), 'KEPT'), ENGINE_TEXT)

    def test_the_password_is_never_printed(self):
        password = os.environ['ISC_PASSWORD'].encode()
        for run in every_run():
            with self.subTest(run=run.adapter + ' ' + run.client + ' ' + ' '.join(run.args)):
                self.assertNotIn(password, run.raw)
                self.assertNotIn(password, run.stderr)


class Clients(unittest.TestCase):
    """Each layer names the library it ran on, where it can tell."""

    # (adapter, client, what the header's client holds; None: left out)
    CASES = [
        ('perl', 'fb4', 'Firebird 4.0'), ('perl', 'fb3', 'Firebird 3.0'),
        ('php', 'fb4', 'Firebird 4.0'), ('php', 'fb3', 'Firebird 3.0'),
        ('native', 'fb4', '4.0'), ('native', 'fb3', '3.0'),
        ('isql', 'fb4', 'Firebird 4.0'), ('isql', 'fb3', 'Firebird 3.0'),
        ('node-firebird', 'fb4', None), ('node-firebird', 'fb3', None),
    ]

    def test_header_names_the_client_library(self):
        for adapter, client, expected in self.CASES:
            with self.subTest(adapter=adapter, client=client):
                header = READS[adapter, client, 'N16'].lines[0]
                if expected is None:
                    self.assertNotIn('client', header)
                else:
                    self.assertIn(expected, header.get('client', ''))


class PinnedReads(unittest.TestCase):
    """What each layer hands a program, as measured; a change is news."""

    # (adapter, client, column, id, type, as, text); text None: the layer said NULL
    ROWS = [
        ('isql', 'fb4', 'DF34', 3, 'DECFLOAT(34)', 'text', THIRD),
        ('isql', 'fb4', 'DF34', 4, 'DECFLOAT(34)', 'text', 'NaN'),
        ('isql', 'fb4', 'DF34', 5, 'DECFLOAT(34)', 'text', '-0'),
        ('isql', 'fb4', 'DF16', 12, 'DECFLOAT(16)', 'text', '1E-383'),
        ('isql', 'fb4', 'N25', 21, 'INT128 scale -15', 'text', '9007199254.740995000000000'),
        ('isql', 'fb4', 'N16', 31, 'INT64 scale -4', 'text', '123456789012.3456'),
        ('native', 'fb4', 'DF34', 3, 'string', 'text', THIRD),
        ('native', 'fb4', 'DF34', 5, 'string', 'text', '-0'),
        ('native', 'fb4', 'DF16', 11, 'string', 'text', '-4302.515708216903'),
        ('native', 'fb4', 'N25', 22, 'string', 'text', '0.100000000000000'),
        # NUMERIC over BIGINT is read as a double
        ('native', 'fb4', 'N16', 33, 'number', 'double', '9007199254.7409'),
        ('native', 'fb3', 'N16', 31, 'number', 'double', '123456789012.3456'),
        # the default numeric mode: a number while the coefficient is safe, else exact text
        ('node-firebird', 'fb4', 'N25', 21, 'string', 'text', '9007199254.740995000000000'),
        ('node-firebird', 'fb4', 'N25', 22, 'number', 'double', '0.1'),
        ('node-firebird', 'fb3', 'N16', 31, 'number', 'double', '123456789012.3456'),
        # DBD::Firebird 1.34 predates DECFLOAT and INT128: a placeholder text, no error
        ('perl', 'fb4', 'DF34', 1, 'string', 'text', '** unknown **'),
        ('perl', 'fb4', 'DF16', 13, 'string', 'text', '** unknown **'),
        ('perl', 'fb4', 'N25', 21, 'string', 'text', '** unknown **'),
        ('perl', 'fb4', 'N16', 32, 'string', 'text', '0.1000'),
        # PDO gives NULL for DECFLOAT, and an INT128 cut to 64 bits
        ('php', 'fb4', 'DF34', 1, 'null', None, None),
        ('php', 'fb4', 'DF16', 11, 'null', None, None),
        ('php', 'fb4', 'N25', 21, 'string', 'text', '4611.686021427387904'),
        ('php', 'fb4', 'N25', 22, 'string', 'text', '0.100000000000000'),
        ('php', 'fb3', 'N16', 31, 'string', 'text', '123456789012.3456'),
        # the storages of real schemas at their limits
        ('isql', 'fb4', 'N41', 41, 'SHORT scale -1', 'text', '3276.7'),
        ('isql', 'fb4', 'N92', 53, 'LONG scale -2', 'text', '0.10'),
        ('isql', 'fb4', 'N184', 62, 'INT64 scale -4', 'text', '-922337203685477.5808'),
        ('isql', 'fb4', 'N3810', 71, 'INT128 scale -10', 'text', '9999999999999999999999999999.9999999999'),
        ('isql', 'fb4', 'FL', 92, 'FLOAT', 'text', '3.4028235e+38'),
        ('isql', 'fb4', 'I128', 102, 'INT128', 'text', '-170141183460469231731687303715884105728'),
        ('perl', 'fb4', 'N41', 41, 'number', 'double', '3276.7'),
        ('perl', 'fb4', 'N184', 61, 'string', 'text', '922337203685477.5807'),
        ('perl', 'fb4', 'N3810', 71, 'string', 'text', '** unknown **'),
        ('perl', 'fb4', 'I128', 101, 'string', 'text', '** unknown **'),
        ('perl', 'fb4', 'FL', 91, 'number', 'double', '0.10000000149011612'),
        # PDO: the smallest BIGINT's digits cut apart, an INT128 cut to its
        # low 64 bits, a plain INT128 as NULL, a double as text
        ('php', 'fb4', 'N184', 62, 'string', 'text', '-922337203685477.-5808'),
        ('php', 'fb4', 'N3810', 71, 'string', 'text', '68739955.1400673279'),
        ('php', 'fb4', 'I128', 101, 'null', None, None),
        ('php', 'fb4', 'DP', 82, 'string', 'text', '1.797693134862316E+308'),
        ('node-firebird', 'fb4', 'N16', 34, 'number', 'double', '1000000000000'),
        ('node-firebird', 'fb4', 'N3810', 71, 'string', 'text', '9999999999999999999999999999.9999999999'),
        ('node-firebird', 'fb4', 'N3810', 73, 'number', 'double', '0.1'),
        ('node-firebird', 'fb4', 'I128', 101, 'string', 'text', '170141183460469231731687303715884105727'),
        ('native', 'fb4', 'N16', 34, 'number', 'double', '1000000000000'),
        ('native', 'fb4', 'N184', 61, 'number', 'double', '922337203685477.6'),
        ('native', 'fb4', 'N3810', 73, 'string', 'text', '0.1000000000'),
        ('native', 'fb4', 'DP', 82, 'number', 'double', '1.7976931348623157e+308'),
    ]

    # (adapter, client, column, words of the run-ending error): the client
    # cannot describe the column, so no row is read at all
    RUN_ERRORS = [
        ('native', 'fb3', 'DF34', 'Data type unknown'),
        ('native', 'fb3', 'N25', 'Data type unknown'),
        ('perl', 'fb3', 'DF34', 'Data type unknown'),
        ('php', 'fb3', 'N25', 'Data type unknown'),
        ('isql', 'fb3', 'DF16', 'Data type unknown'),
        ('isql', 'fb3', 'N3810', 'Data type unknown'),
        ('perl', 'fb3', 'I128', 'Data type unknown'),
        ('php', 'fb3', 'N3810', 'Data type unknown'),
        ('native', 'fb3', 'I128', 'Data type unknown'),
    ]

    # (adapter, client, column, words of every row's error): the statement
    # is prepared, and each row fails on its own
    ROW_ERRORS = [
        ('node-firebird', 'fb4', 'DF34', 'SQLDA missing or incorrect version'),
        ('node-firebird', 'fb3', 'DF16', 'SQLDA missing or incorrect version'),
    ]

    def test_rows(self):
        for adapter, client, column, id_, type_, as_, text in self.ROWS:
            with self.subTest(adapter=adapter, client=client, column=column, id=id_):
                run = READS[adapter, client, column]
                row = run.rows().get(id_)
                self.assertIsNotNone(row, run)
                if text is None:
                    self.assertEqual(row, {'id': id_, 'type': type_, 'null': True}, run)
                else:
                    self.assertEqual(row, {'id': id_, 'type': type_, 'as': as_, 'text': text}, run)

    def test_run_errors(self):
        for adapter, client, column, words in self.RUN_ERRORS:
            with self.subTest(adapter=adapter, client=client, column=column):
                run = READS[adapter, client, column]
                self.assertIn(words, run.run_error() or '', run)

    def test_row_errors(self):
        for adapter, client, column, words in self.ROW_ERRORS:
            with self.subTest(adapter=adapter, client=client, column=column):
                run = READS[adapter, client, column]
                self.assertIsNone(run.run_error(), run)
                rows = run.rows()
                self.assertEqual(set(rows), {i for i, c, _ in VALUES if c == column}, run)
                for row in rows.values():
                    self.assertIn(words, row.get('error', ''), run)


class CursorThatFailsOnItsFirstValue(unittest.TestCase):
    """With DataTypeCompatibility = 3.0 the fetch of a value beyond the old
    type fails. Every layer's cursor dies there; the adapter goes on, so
    the failing rows are errors and every other row is read."""

    # (adapter, what a program holds of a DOUBLE PRECISION, its text of -0)
    NEGATIVE_ZERO = [
        ('isql', 'text', '-0.000000000000000'),
        ('perl', 'double', '-0'),
        ('php', 'text', '-0'),
        ('node-firebird', 'double', '-0'),
        ('native', 'double', '-0'),
    ]

    # node-firebird-driver-native asks the client for a double of a scaled
    # integer itself, so the engine never makes it a 64-bit one
    READ_ANYWAY = {('native', 11)}

    def test_each_failing_row_is_an_error_and_every_other_row_is_read(self):
        for (adapter, client, column), run in OLD_TYPES_READS.items():
            with self.subTest(adapter=adapter, client=client, column=column):
                self.assertIsNone(run.run_error(), run)
                rows = run.rows()
                self.assertEqual(list(rows), [i for i, c, _ in OLD_TYPES_VALUES if c == column], run)
                for id_, row in rows.items():
                    if id_ in OLD_TYPES_FAILING and (adapter, id_) not in self.READ_ANYWAY:
                        self.assertEqual(set(row), {'id', 'error'}, run)
                    else:
                        self.assertIn('text', row, run)

    def test_a_double_keeps_the_sign_of_zero(self):
        for adapter, as_, text in self.NEGATIVE_ZERO:
            for client in CLIENTS:
                with self.subTest(adapter=adapter, client=client):
                    row = OLD_TYPES_READS[adapter, client, 'DF34'].rows().get(3, {})
                    self.assertEqual((row.get('as'), row.get('text')), (as_, text), row)


class PinnedWrites(unittest.TestCase):
    """What each layer's write stored, or why it did not, as measured."""

    # (adapter, client, column, bind, id, bound, type, as, stored by the engine)
    STORED_ROWS = [
        ('isql', 'fb4', 'DF34', 'text', 3, "'%s'" % THIRD, 'string literal', 'text', THIRD),
        ('isql', 'fb3', 'DF34', 'native', 3, THIRD, 'exact numeric literal', 'decimal', THIRD),
        ('isql', 'fb4', 'DF34', 'native', 2, '1E+300', 'approximate numeric literal', 'double', '1E+300'),
        ('isql', 'fb4', 'N16', 'native', 7, '123456789012.3456', 'exact numeric literal', 'decimal', '123456789012.3456'),
        ('native', 'fb4', 'DF34', 'text', 3, THIRD, 'string', 'text', THIRD),
        ('native', 'fb4', 'N25', 'text', 5, '9007199254.740995', 'string', 'text', '9007199254.740995000000000'),
        # the driver turns the string for a BIGINT column into a double: NaN lands as the lowest BIGINT
        ('native', 'fb4', 'N16', 'text', 4, 'NaN', 'string', 'text', '-922337203685477.5808'),
        ('native', 'fb3', 'N16', 'native', 4, 'NaN', 'number', 'double', '-922337203685477.5808'),
        # a double goes to DECFLOAT as a double, with all its binary digits
        ('node-firebird', 'fb4', 'DF34', 'native', 1, '0.1', 'number', 'double', '0.10000000000000001'),
        ('node-firebird', 'fb3', 'DF34', 'text', 3, THIRD, 'string', 'text', THIRD),
        # DBD::Firebird parses BIGINT-backed NUMERIC text itself and drops the exponent
        ('perl', 'fb4', 'N16', 'text', 8, '1E-383', 'string', 'text', '-383.0000'),
        ('perl', 'fb4', 'N16', 'text', 2, '1E+300', 'string', 'text', '1.0000'),
        ('perl', 'fb3', 'N16', 'native', 7, '123456789012.346', 'number', 'double', '123456789012.3460'),
        # PHP turns a float into text with 14 digits before PDO sees it
        ('php', 'fb4', 'DF34', 'native', 3, '0.33333333333333', 'float', 'double', '0.33333333333333'),
        ('php', 'fb4', 'DF34', 'native', 2, '1.0E+300', 'float', 'double', '1.0E+300'),
        ('php', 'fb4', 'DF34', 'text', 3, THIRD, 'string', 'text', THIRD),
        ('php', 'fb4', 'N16', 'native', 7, '123456789012.35', 'float', 'double', '123456789012.3500'),
        # a double past the BIGINT range wraps round, with no error
        ('perl', 'fb4', 'N184', 'native', 61, '922337203685478', 'number', 'double', '-922337203685477.1616'),
        ('node-firebird', 'fb4', 'N184', 'native', 61, '922337203685477.6', 'number', 'double',
         '-922337203685477.5808'),
        ('native', 'fb4', 'N184', 'text', 61, '922337203685477.5807', 'string', 'text', '-922337203685477.5808'),
        # text past the largest double is stored as infinity
        ('perl', 'fb4', 'DP', 'text', 82, '1.797693134862316e+308', 'string', 'text', 'inf'),
        ('native', 'fb4', 'DP', 'text', 82, '1.797693134862316e+308', 'string', 'text', 'inf'),
        ('php', 'fb4', 'N3810', 'native', 71, '1.0E+28', 'float', 'double', '10000000000000000000000000000.0000000000'),
        ('php', 'fb4', 'I128', 'text', 102, '-170141183460469231731687303715884105728', 'string', 'text',
         '-170141183460469231731687303715884105728'),
        ('isql', 'fb4', 'N3810', 'native', 71, '9999999999999999999999999999.9999999999', 'exact numeric literal',
         'decimal', '9999999999999999999999999999.9999999999'),
        ('isql', 'fb4', 'N41', 'text', 42, "'-3276.8'", 'string literal', 'text', '-3276.8'),
    ]

    # (adapter, client, column, bind, id, words of the row's error)
    ROW_ERRORS = [
        ('isql', 'fb4', 'DF34', 'native', 4, 'no numeric literal for NaN'),
        ('native', 'fb4', 'DF34', 'native', 1, 'must be of type string'),
        ('native', 'fb3', 'DF34', 'text', 1, 'Data type unknown'),
        ('perl', 'fb4', 'DF34', 'text', 1, 'empty pointer to data'),
        ('perl', 'fb4', 'N25', 'native', 1, 'empty pointer to data'),
        ('node-firebird', 'fb4', 'N25', 'text', 4, 'Conversion error from string "NaN"'),
        ('perl', 'fb4', 'N3810', 'text', 71, 'empty pointer to data'),
        ('php', 'fb4', 'N184', 'native', 61, 'numeric value is out of range'),
        ('native', 'fb4', 'I128', 'native', 101, 'must be of type string'),
        ('isql', 'fb4', 'FL', 'text', 92, 'numeric value is out of range'),
    ]

    # (adapter, client, column, bind, words of the run-ending error)
    RUN_ERRORS = [
        ('perl', 'fb3', 'DF34', 'text', 'Data type unknown'),
        ('php', 'fb3', 'DF16', 'native', 'Data type unknown'),
    ]

    def test_stored(self):
        for adapter, client, column, bind, id_, bound, type_, as_, stored in self.STORED_ROWS:
            with self.subTest(adapter=adapter, client=client, column=column, bind=bind, id=id_):
                run = WRITES[adapter, client, column, bind]
                self.assertEqual(run.rows().get(id_),
                                 {'id': id_, 'ok': True, 'bound': bound, 'type': type_, 'as': as_}, run)
                self.assertEqual(STORED.get((run_id(adapter, client, column, bind), id_)), stored, run)

    def test_row_errors(self):
        for adapter, client, column, bind, id_, words in self.ROW_ERRORS:
            with self.subTest(adapter=adapter, client=client, column=column, bind=bind, id=id_):
                run = WRITES[adapter, client, column, bind]
                self.assertIn(words, run.rows().get(id_, {}).get('error', ''), run)
                self.assertNotIn((run_id(adapter, client, column, bind), id_), STORED)

    def test_run_errors(self):
        for adapter, client, column, bind, words in self.RUN_ERRORS:
            with self.subTest(adapter=adapter, client=client, column=column, bind=bind):
                run = WRITES[adapter, client, column, bind]
                self.assertIn(words, run.run_error() or '', run)

    def test_node_firebird_never_answers_a_number_past_64_bits(self):
        for column in ('DF34', 'N25'):
            with self.subTest(column=column):
                run = Run('node-firebird', 'fb4', ['write', column, 'native', 'hang/' + column],
                          '1\t1E+20\n', limit=HANG_LIMIT)
                self.assertTrue(run.timed_out, run)
                self.assertEqual(len(run.lines), 1, run)


class PinnedFinds(unittest.TestCase):
    """Whether a program finds its own value by `WHERE COLUMN = ?`, the
    value bound as text or as the language's number, as measured."""

    # (adapter, client, column, bind, the answer for each row of the column
    # in ID order): F that row came back, alone; M no row came back; O only
    # another row came back; E the lookup failed. node-firebird loads no
    # client library: its answers are the same on both.
    FOUND = [
        # DBD::Firebird binds no DECFLOAT or INT128 parameter at all
        ('perl', 'fb4', 'DF34', 'text', 'E E E E E'),
        ('perl', 'fb4', 'DF34', 'native', 'E E E E E'),
        ('perl', 'fb4', 'DF16', 'text', 'E E E'),
        ('perl', 'fb4', 'DF16', 'native', 'E E E'),
        ('perl', 'fb4', 'N25', 'text', 'E E E'),
        ('perl', 'fb4', 'N25', 'native', 'E E E'),
        ('perl', 'fb4', 'N16', 'text', 'F F F F'),
        # Perl's double goes to DBD::Firebird as its 15-digit text
        ('perl', 'fb4', 'N16', 'native', 'M F F M'),
        ('perl', 'fb4', 'N41', 'text', 'F F F'),
        ('perl', 'fb4', 'N41', 'native', 'F F F'),
        ('perl', 'fb4', 'N92', 'text', 'F F F'),
        ('perl', 'fb4', 'N92', 'native', 'F F F'),
        ('perl', 'fb4', 'N184', 'text', 'F F F F'),
        ('perl', 'fb4', 'N184', 'native', 'M M F M'),
        ('perl', 'fb4', 'N3810', 'text', 'E E E'),
        ('perl', 'fb4', 'N3810', 'native', 'E E E'),
        ('perl', 'fb4', 'DP', 'text', 'F M F'),
        ('perl', 'fb4', 'DP', 'native', 'F M F'),
        ('perl', 'fb4', 'FL', 'text', 'F F'),
        ('perl', 'fb4', 'FL', 'native', 'F F'),
        ('perl', 'fb4', 'I128', 'text', 'E E'),
        ('perl', 'fb4', 'I128', 'native', 'E E'),
        ('perl', 'fb3', 'N16', 'text', 'F F F F'),
        ('perl', 'fb3', 'N16', 'native', 'M F F M'),
        # a NaN or -0 bound to DECFLOAT(34) fails the engine's comparison
        ('php', 'fb4', 'DF34', 'text', 'F F F E E'),
        ('php', 'fb4', 'DF34', 'native', 'F F E E E'),
        ('php', 'fb4', 'DF16', 'text', 'F F F'),
        ('php', 'fb4', 'DF16', 'native', 'M M F'),
        ('php', 'fb4', 'N25', 'text', 'F F F'),
        ('php', 'fb4', 'N25', 'native', 'M F M'),
        ('php', 'fb4', 'N16', 'text', 'F F F F'),
        ('php', 'fb4', 'N16', 'native', 'M F F M'),
        ('php', 'fb4', 'N41', 'text', 'F F F'),
        ('php', 'fb4', 'N41', 'native', 'F F F'),
        ('php', 'fb4', 'N92', 'text', 'F F F'),
        ('php', 'fb4', 'N92', 'native', 'F F F'),
        ('php', 'fb4', 'N184', 'text', 'F F F F'),
        # PHP's double past the BIGINT range is refused; a 17-digit value rounds
        ('php', 'fb4', 'N184', 'native', 'E E F M'),
        ('php', 'fb4', 'N3810', 'text', 'F F F'),
        ('php', 'fb4', 'N3810', 'native', 'M M F'),
        ('php', 'fb4', 'DP', 'text', 'F E F'),
        ('php', 'fb4', 'DP', 'native', 'F E M'),
        ('php', 'fb4', 'FL', 'text', 'F E'),
        ('php', 'fb4', 'FL', 'native', 'F E'),
        ('php', 'fb4', 'I128', 'text', 'F F'),
        ('php', 'fb4', 'I128', 'native', 'E E'),
        ('php', 'fb3', 'N16', 'text', 'F F F F'),
        ('php', 'fb3', 'N16', 'native', 'M F F M'),
        # the lookup fails on the column's NaN row, whatever is bound
        ('node-firebird', 'fb4', 'DF34', 'text', 'E E E E E'),
        ('node-firebird', 'fb4', 'DF34', 'native', 'E E E E E'),
        ('node-firebird', 'fb4', 'DF16', 'text', 'F F F'),
        ('node-firebird', 'fb4', 'DF16', 'native', 'F M F'),
        ('node-firebird', 'fb4', 'N25', 'text', 'F F F'),
        ('node-firebird', 'fb4', 'N25', 'native', 'M F M'),
        ('node-firebird', 'fb4', 'N16', 'text', 'F F F F'),
        ('node-firebird', 'fb4', 'N16', 'native', 'F F F M'),
        ('node-firebird', 'fb4', 'N41', 'text', 'F F F'),
        ('node-firebird', 'fb4', 'N41', 'native', 'F F F'),
        ('node-firebird', 'fb4', 'N92', 'text', 'F F F'),
        ('node-firebird', 'fb4', 'N92', 'native', 'F F F'),
        ('node-firebird', 'fb4', 'N184', 'text', 'F F F F'),
        # the largest value, as a double, wraps round to the smallest: another row comes back
        ('node-firebird', 'fb4', 'N184', 'native', 'O F F M'),
        ('node-firebird', 'fb4', 'N3810', 'text', 'F F F'),
        ('node-firebird', 'fb4', 'N3810', 'native', 'E E F'),
        ('node-firebird', 'fb4', 'DP', 'text', 'F E F'),
        ('node-firebird', 'fb4', 'DP', 'native', 'F M F'),
        ('node-firebird', 'fb4', 'FL', 'text', 'F E'),
        ('node-firebird', 'fb4', 'FL', 'native', 'F E'),
        ('node-firebird', 'fb4', 'I128', 'text', 'F F'),
        ('node-firebird', 'fb4', 'I128', 'native', 'E E'),
        ('native', 'fb4', 'DF34', 'text', 'F F F E E'),
        ('native', 'fb4', 'DF34', 'native', 'E E E E E'),
        ('native', 'fb4', 'DF16', 'text', 'F F F'),
        ('native', 'fb4', 'DF16', 'native', 'E E E'),
        ('native', 'fb4', 'N25', 'text', 'F F F'),
        ('native', 'fb4', 'N25', 'native', 'E E E'),
        # text for a BIGINT column goes through a double: 999999999999.9999 is missed
        ('native', 'fb4', 'N16', 'text', 'F F F M'),
        ('native', 'fb4', 'N16', 'native', 'F F F M'),
        ('native', 'fb4', 'N41', 'text', 'F F F'),
        ('native', 'fb4', 'N41', 'native', 'F F F'),
        ('native', 'fb4', 'N92', 'text', 'F F F'),
        ('native', 'fb4', 'N92', 'native', 'F F F'),
        ('native', 'fb4', 'N184', 'text', 'O F F M'),
        ('native', 'fb4', 'N184', 'native', 'O F F M'),
        ('native', 'fb4', 'N3810', 'text', 'F F F'),
        ('native', 'fb4', 'N3810', 'native', 'E E E'),
        ('native', 'fb4', 'DP', 'text', 'F M F'),
        ('native', 'fb4', 'DP', 'native', 'F M F'),
        ('native', 'fb4', 'FL', 'text', 'F E'),
        ('native', 'fb4', 'FL', 'native', 'F E'),
        ('native', 'fb4', 'I128', 'text', 'F F'),
        ('native', 'fb4', 'I128', 'native', 'E E'),
        ('native', 'fb3', 'N16', 'text', 'F F F M'),
        ('native', 'fb3', 'N16', 'native', 'F F F M'),
        ('isql', 'fb4', 'DF34', 'text', 'E E E E E'),
        ('isql', 'fb4', 'DF34', 'native', 'E E E E E'),
        ('isql', 'fb4', 'DF16', 'text', 'F F F'),
        ('isql', 'fb4', 'DF16', 'native', 'F F F'),
        ('isql', 'fb4', 'N25', 'text', 'F F F'),
        ('isql', 'fb4', 'N25', 'native', 'F F F'),
        ('isql', 'fb4', 'N16', 'text', 'F F F F'),
        ('isql', 'fb4', 'N16', 'native', 'F F F F'),
        ('isql', 'fb4', 'N41', 'text', 'F F F'),
        ('isql', 'fb4', 'N41', 'native', 'F F F'),
        ('isql', 'fb4', 'N92', 'text', 'F F F'),
        ('isql', 'fb4', 'N92', 'native', 'F F F'),
        # the engine itself misses the smallest NUMERIC(18,4) given as a string literal
        ('isql', 'fb4', 'N184', 'text', 'F M F F'),
        ('isql', 'fb4', 'N184', 'native', 'F F F F'),
        ('isql', 'fb4', 'N3810', 'text', 'F F F'),
        ('isql', 'fb4', 'N3810', 'native', 'F F F'),
        # the engine's own 16-digit text of the largest double is another double
        ('isql', 'fb4', 'DP', 'text', 'F M F'),
        ('isql', 'fb4', 'DP', 'native', 'F M F'),
        ('isql', 'fb4', 'FL', 'text', 'F M'),
        ('isql', 'fb4', 'FL', 'native', 'F M'),
        ('isql', 'fb4', 'I128', 'text', 'F F'),
        ('isql', 'fb4', 'I128', 'native', 'F F'),
        ('isql', 'fb3', 'DF34', 'text', 'E E E E E'),
        ('isql', 'fb3', 'DF34', 'native', 'E E E E E'),
        ('isql', 'fb3', 'DF16', 'text', 'F F F'),
        ('isql', 'fb3', 'DF16', 'native', 'F F F'),
        ('isql', 'fb3', 'N25', 'text', 'F F F'),
        ('isql', 'fb3', 'N25', 'native', 'F F F'),
        ('isql', 'fb3', 'N16', 'text', 'F F F F'),
        ('isql', 'fb3', 'N16', 'native', 'F F F F'),
    ]

    # (adapter, client, column, bind, id, words of that line's error)
    ROW_ERRORS = [
        ('perl', 'fb4', 'N3810', 'text', 71, 'empty pointer to data'),
        ('php', 'fb4', 'N184', 'native', 61, 'numeric value is out of range'),
        ('php', 'fb4', 'DF34', 'text', 4, 'Decimal float invalid operation'),
        ('node-firebird', 'fb4', 'N3810', 'native', 71, 'out of range'),
        ('node-firebird', 'fb4', 'DF34', 'text', 1, 'Decimal float invalid operation'),
        ('native', 'fb4', 'I128', 'native', 101, 'must be of type string'),
        ('isql', 'fb4', 'DF34', 'native', 4, 'no numeric literal for NaN'),
        ('isql', 'fb4', 'DF34', 'text', 1, 'Decimal float invalid operation'),
    ]

    # (adapter, client, column, bind, words of the run-ending error): the
    # client cannot describe the parameter
    RUN_ERRORS = [
        ('perl', 'fb3', 'DF34', 'text', 'Data type unknown'),
        ('php', 'fb3', 'N25', 'native', 'Data type unknown'),
        ('native', 'fb3', 'DF16', 'text', 'Data type unknown'),
    ]

    CODES = {(True, 1): 'F', (False, 0): 'M'}

    def test_found(self):
        for adapter, client, column, bind, expected in self.FOUND:
            with self.subTest(adapter=adapter, client=client, column=column, bind=bind):
                run = FINDS[adapter, client, column, bind]
                answers = [o for o in run.lines[1:] if 'id' in o]
                codes = ['E' if 'error' in o else self.CODES.get((o['found'], o['rows']), 'O' if o['rows'] else '?')
                         for o in answers]
                self.assertEqual(' '.join(codes), expected, run)

    def test_row_errors(self):
        for adapter, client, column, bind, id_, words in self.ROW_ERRORS:
            with self.subTest(adapter=adapter, client=client, column=column, bind=bind, id=id_):
                run = FINDS[adapter, client, column, bind]
                self.assertIn(words, run.rows().get(id_, {}).get('error', ''), run)

    def test_run_errors(self):
        for adapter, client, column, bind, words in self.RUN_ERRORS:
            with self.subTest(adapter=adapter, client=client, column=column, bind=bind):
                run = FINDS[adapter, client, column, bind]
                self.assertIn(words, run.run_error() or '', run)
        # no run ends for any other reason
        for (adapter, client, column, bind), run in FINDS.items():
            if run.run_error() is not None:
                with self.subTest(adapter=adapter, client=client, column=column, bind=bind):
                    self.assertEqual(client, 'fb3', run)
                    self.assertIn('Data type unknown', run.run_error(), run)


class Usage(unittest.TestCase):
    """A column name goes into the adapters' statements as it stands: only an
    identifier of A-Z, 0-9 and _, a letter first, at most 63 characters."""

    # (arguments, whether the command line is a usage error)
    CASES = [
        (['find', 'N16;DROP', 'text'], True),
        (['read', 'N16 OR 1=1'], True),
        (['write', "N16) VALUES ('x', 1, 1); --", 'text', 'usage/1'], True),
        (['find', 'n16', 'native'], True),
        (['find', '_N16', 'text'], True),
        (['find', '1N16', 'text'], True),
        (['read', '"N16"'], True),
        (['read', 'N\u00c416'], True),
        (['read', 'N' * 64], True),
        (['read', ''], True),
        (['find', 'N16', 'exact'], True),
        (['find', 'N16'], True),
        (['find', 'N16', 'text', 'extra'], True),
        (['write', 'N16', 'text'], True),
        (['look', 'N16', 'text'], True),
        ([], True),
        # the rule lets these through: the engine has no such column
        (['read', 'N' * 63], False),
        (['find', 'NO_SUCH_COLUMN_9', 'text'], False),
    ]

    def test_column_names_and_modes(self):
        for adapter in ADAPTERS:
            for args, refused in self.CASES:
                with self.subTest(adapter=adapter, args=args):
                    run = Run(adapter, 'fb4', args, '1\t0.1\n')
                    self.assertEqual(run.bad_lines, [], run)
                    if refused:
                        self.assertEqual(run.status, 1, run)
                        self.assertEqual(len(run.lines), 1, run)
                        self.assertEqual(set(run.lines[0]), {'error'}, run)
                        self.assertIn('usage', run.lines[0]['error'], run)
                    else:
                        # measured, and the engine names the column it does not know
                        self.assertIn('layer', run.lines[0], run)
                        errors = ' '.join(o.get('error', '') for o in run.lines[1:])
                        self.assertIn('Column unknown', errors, run)
                        self.assertIn(args[1], errors, run)
        listing = isql(DATABASE, "SET LIST ON;\nSELECT COUNT(*) AS WRITTEN FROM CONFORMANCE_WRITES"
                                 " WHERE RUN_ID STARTING WITH 'usage/';\n")
        self.assertIn('WRITTEN 0', ' '.join(listing.split()), listing)


class IsqlLiterals(unittest.TestCase):
    """isql carries values as SQL text, so only number text may get there."""

    CASES = [
        # (literal, bind, stored, or None when refused)
        ('-0.5', 'native', '-0.5'),
        ('+.5E-3', 'text', '0.0005'),
        ('-Infinity', 'text', '-Infinity'),
        ('sNaN', 'text', 'sNaN'),
        ("0.1'); DELETE FROM CONFORMANCE_VALUES; --", 'text', None),
        ('0.1; COMMIT', 'native', None),
        ('1E', 'native', None),
        ('0x10', 'native', None),
        ('', 'text', None),
    ]

    def test_only_number_text_reaches_the_statement(self):
        stdin = ''.join('%d\t%s\n' % (i, case[0]) for i, case in enumerate(self.CASES, 1))
        for bind in ('text', 'native'):
            with self.subTest(bind=bind):
                run = Run('isql', 'fb4', ['write', 'DF34', bind, 'literals/' + bind], stdin)
                self.assertEqual(run.status, 0, run)
                rows = run.rows()
                for i, (literal, case_bind, stored) in enumerate(self.CASES, 1):
                    if case_bind != bind:
                        continue
                    if stored is None:
                        self.assertIn('not a number literal', rows[i]['error'], run)
                    else:
                        self.assertTrue(rows[i].get('ok'), run)
        listing = isql(DATABASE, "SET LIST ON;\nSELECT ID, CAST(DF34 AS VARCHAR(60)) AS STORED FROM CONFORMANCE_WRITES"
                                 " WHERE RUN_ID STARTING WITH 'literals/' ORDER BY ID;\n"
                                 "SELECT COUNT(*) AS KEPT FROM CONFORMANCE_VALUES;\n")
        fields = [line.split() for line in listing.splitlines() if line.strip()]
        stored = {int(f[1]): s[1] for f, s in zip(fields[::2], fields[1::2]) if f[0] == 'ID'}
        expected = {i: case[2] for i, case in enumerate(self.CASES, 1) if case[2] is not None}
        self.assertEqual(stored, expected, listing)
        self.assertIn(['KEPT', str(len(VALUES))], fields, listing)


if __name__ == '__main__':
    unittest.main(verbosity=2)
