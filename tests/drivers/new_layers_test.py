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
