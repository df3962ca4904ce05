#!/usr/bin/env node
// Conformance adapter for the npm package `firebird` (node-firebird-libfbclient),
// a native addon over the client library's old C API. The addon is linked
// against libfbclient.so.2 by name, so LD_LIBRARY_PATH decides which client
// it runs on. Its synchronous calls are what its README shows programs.
'use strict';
const fb = require('firebird');
const { version } = require('firebird/package.json');

const out = (o) => process.stdout.write(JSON.stringify(o) + '\n');
const message = (e) => String((e && e.message) || e).trim();
const typeName = (v) => (typeof v === 'object' ? v.constructor.name : typeof v);
// String() gives a number's shortest round-trip text, but "0" for -0.
const text = (v) => (Object.is(v, -0) ? '-0' : String(v));
const heldAs = (v) => ({ number: 'double', bigint: 'decimal' })[typeof v] || 'text';

function main() {
  const [mode, column, bind, runId] = process.argv.slice(2);
  const env = process.env;
  const binds = ['text', 'native'].includes(bind);
  const usable = (mode === 'read' && process.argv.length === 4)
    || (mode === 'write' && binds && runId !== undefined && process.argv.length === 6)
    || (mode === 'find' && binds && process.argv.length === 5);
  if (!usable || !/^[A-Z][A-Z0-9_]{0,62}$/.test(column || '')) {
    out({ error: 'usage: npm_firebird.js read COLUMN | write COLUMN text|native RUN_ID | find COLUMN text|native' });
    return 1;
  }
  // The addon copies at most 20 bytes of the password into the attachment's
  // parameters (and the client then never looks at ISC_PASSWORD): a longer
  // one can only fail, and every failed login makes the server slower to
  // answer the next ones from this host, other layers' included.
  const passwordBytes = Buffer.byteLength(env.ISC_PASSWORD || '');
  if (passwordBytes > 20) {
    out({ layer: 'npm firebird', version });
    out({ error: `the package cuts a password to its first 20 bytes, and this one has ${passwordBytes}:`
      + ' its login would fail; use a login whose password is at most 20 bytes long' });
    return 1;
  }
  const con = fb.createConnection();
  try {
    con.connectSync(env.NUMBENCH_DB, env.ISC_USER || '', env.ISC_PASSWORD || '', '');
  } catch (e) {
    out({ layer: 'npm firebird', version });
    out({ error: message(e) });
    return 1;
  }
  let client = '';
  try {
    const [row] = con.querySync('SELECT MON$CLIENT_VERSION FROM MON$ATTACHMENTS'
      + ' WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION').fetchSync('all', false);
    client = String(row[0]).trim();
    con.commitSync();
  } catch (e) {
    // an engine that cannot say leaves the client out
  }
  out(client ? { layer: 'npm firebird', version, client } : { layer: 'npm firebird', version });

  let status = 0;
  try {
    if (mode === 'read') readColumn(con, column);
    else eachLine(con, column, mode, bind === 'native', runId);
  } catch (e) {
    out({ error: message(e) });
    status = 1;
  }
  con.disconnect();
  return status;
}

function readColumn(con, column) {
  const select = `SELECT ID, ${column} FROM CONFORMANCE_VALUES WHERE ${column} IS NOT NULL`;
  const ids = con.querySync(`SELECT ID FROM CONFORMANCE_VALUES WHERE ${column} IS NOT NULL ORDER BY ID`)
    .fetchSync('all', false).map(([id]) => id);
  // Prepared once each, so that a type the client cannot describe ends the run here.
  const fromId = con.prepareSync(`${select} AND ID >= ? ORDER BY ID`);
  const byId = con.prepareSync(`${select} AND ID = ?`);
  let next = 0; // the place in ids of the row to read next
  const print = ([id, v]) => {
    if (v === null || v === undefined) out({ id, type: String(v), null: true });
    else out({ id, type: typeName(v), as: heldAs(v), text: text(v) });
    next = ids.indexOf(id) + 1;
  };
  // A fetch that fails is the end of its cursor: the row it fell on is read
  // alone, and a new cursor goes on after it. All rows in one fetchSync: with
  // a count, fetchSync fetches one row more than it returns and drops it.
  while (next < ids.length) {
    try {
      fromId.execSync(ids[next]);
      fromId.fetchSync('all', false).forEach(print);
      break;
    } catch (e) {
      if (next >= ids.length) break;
      const id = ids[next];
      try {
        byId.execSync(id);
        const [row] = byId.fetchSync('all', false);
        if (row) print(row);
        else out({ id, error: 'the row is gone' });
      } catch (alone) {
        out({ id, error: message(alone) });
      }
      next = ids.indexOf(id) + 1;
    }
  }
  con.commitSync();
}

function eachLine(con, column, mode, native, runId) {
  const statement = mode === 'find'
    ? con.prepareSync(`SELECT ID FROM CONFORMANCE_VALUES WHERE ${column} = ?`)
    : con.prepareSync(`INSERT INTO CONFORMANCE_WRITES (RUN_ID, ID, ${column}) VALUES (?, ?, ?)`);
  const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter((l) => l.length);
  for (const line of lines) {
    const tab = line.indexOf('\t');
    if (tab < 0 || !/^-?[0-9]+$/.test(line.slice(0, tab)))
      throw new Error(`an input line is not ID<TAB>LITERAL: ${line}`);
    const id = Number(line.slice(0, tab));
    const literal = line.slice(tab + 1);
    // Number() is how JavaScript turns text into its one numeric type.
    const value = native ? Number(literal) : literal;
    const bound = { bound: text(value), type: typeof value, as: heldAs(value) };
    try {
      if (mode === 'find') {
        statement.execSync(value);
        const rows = statement.fetchSync('all', false);
        out({ id, found: rows.some(([found]) => found === id), rows: rows.length, ...bound });
      } else {
        statement.execSync(runId, id, value);
        con.commitSync();
        out({ id, ok: true, ...bound });
      }
    } catch (e) {
      if (mode === 'write') {
        try {
          con.rollbackSync();
        } catch (ignored) {
          // nothing was started
        }
      }
      out({ id, error: message(e) });
    }
  }
  if (mode === 'find') con.commitSync();
}

// process.exit, not the end of the event loop: under Node 20 a process that
// loaded the addon and ends on its own dies with SIGSEGV on its way out (a
// static of the addon is destroyed after V8); one that calls process.exit
// ends with its status.
process.exit(main());
