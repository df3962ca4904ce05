#!/usr/bin/env node
// Conformance adapter for node-firebird, the pure JavaScript wire-protocol
// client: it never loads a client library, so NUMBENCH_FBCLIENT does not
// change what it does. Options are the layer's defaults, since those are
// what a program that just attaches gets.
'use strict';
const Firebird = require('node-firebird');
const { version } = require('node-firebird/package.json');

const out = (o) => process.stdout.write(JSON.stringify(o) + '\n');
const message = (e) => String((e && e.message) || e);
const typeName = (v) => (typeof v === 'object' ? v.constructor.name : typeof v);
// String() gives a number's shortest round-trip text, but "0" for -0.
const text = (v) => (Object.is(v, -0) ? '-0' : String(v));
// What a program holds: a number is a binary double, a bigint a whole number.
const heldAs = (v) => ({ number: 'double', bigint: 'decimal' })[typeof v] || 'text';
// The column name is pasted into the statements: only a plain identifier.
const columnName = /^[A-Z][A-Z0-9_]{0,62}$/;
// The input lines ID<TAB>LITERAL, each as [id, value]: the literal as it
// stands (text) or as JavaScript's number (native).
function inputLines(bind) {
  return require('fs').readFileSync(0, 'utf8').split('\n').filter((l) => l.includes('\t')).map((line) => {
    const [idText, literal] = line.split('\t');
    // Number() is how JavaScript turns text into its one numeric type.
    return [Number(idText), bind === 'native' ? Number(literal) : literal];
  });
}

async function main() {
  const args = process.argv.slice(2);
  const [mode, column, bind, runId] = args;
  const env = process.env;
  const binding = ['text', 'native'].includes(bind);
  if (!columnName.test(column || '') || !((mode === 'read' && args.length === 2)
      || (mode === 'write' && binding && args.length === 4) || (mode === 'find' && binding && args.length === 3))) {
    out({ error: 'usage: node_firebird.js read COLUMN | write COLUMN text|native RUN_ID | find COLUMN text|native'
      + ' (COLUMN: an identifier of A-Z, 0-9 and _, starting with a letter)' });
    return 1;
  }
  out({ layer: 'node-firebird', version });
  let db;
  try {
    db = await Firebird.attachAsync({
      host: env.NUMBENCH_DB_HOST, port: Number(env.NUMBENCH_DB_PORT), database: env.NUMBENCH_DB_PATH,
      user: env.ISC_USER, password: env.ISC_PASSWORD,
    });
  } catch (e) {
    out({ error: message(e) });
    return 1;
  }
  let status = 0;
  try {
    if (mode === 'read') {
      const select = `SELECT ID, ${column} FROM CONFORMANCE_VALUES WHERE ${column} IS NOT NULL`;
      const ids = (await db.executeAsync(`SELECT ID FROM CONFORMANCE_VALUES WHERE ${column} IS NOT NULL ORDER BY ID`))
        .map(([id]) => id);
      let next = 0; // the place in ids of the row to read next
      const print = ([id, v]) => {
        if (v === null || v === undefined) out({ id, type: String(v), null: true });
        else out({ id, type: typeName(v), as: heldAs(v), text: text(v) });
        next = ids.indexOf(id) + 1;
      };
      // A cursor that fails on a row is done for: the row it fell on is
      // read alone, and a new cursor goes on after it.
      while (next < ids.length) {
        try {
          await db.sequentiallyAsync(`${select} AND ID >= ? ORDER BY ID`, [ids[next]], print, true);
          break;
        } catch (e) {
          const id = ids[next];
          try {
            const [row] = await db.executeAsync(`${select} AND ID = ?`, [id]);
            if (row) print(row);
            else out({ id, error: 'the row is gone' });
          } catch (alone) {
            out({ id, error: message(alone) });
          }
          next = ids.indexOf(id) + 1;
        }
      }
    } else if (mode === 'find') {
      const transaction = await db.transactionAsync(Firebird.ISOLATION_READ_COMMITTED_READ_ONLY);
      const statement = await transaction.newStatementAsync(`SELECT ID FROM CONFORMANCE_VALUES WHERE ${column} = ?`);
      for (const [id, value] of inputLines(bind)) {
        try {
          await statement.executeAsync(transaction, [value]);
          const rows = (await statement.fetchAllAsync(transaction)) || [];
          await new Promise((resolve) => statement.close(resolve));
          out({ id, found: rows.some(([found]) => found === id), rows: rows.length, bound: text(value),
            type: typeof value, as: heldAs(value) });
        } catch (e) {
          await new Promise((resolve) => statement.close(resolve));
          out({ id, error: message(e) });
        }
      }
      await new Promise((resolve) => statement.drop(resolve));
      await transaction.commitAsync();
    } else {
      const sql = `INSERT INTO CONFORMANCE_WRITES (RUN_ID, ID, ${column}) VALUES (?, ?, ?)`;
      for (const [id, value] of inputLines(bind)) {
        try {
          await db.withTransaction((tr) => tr.queryAsync(sql, [runId, id, value]));
          out({ id, ok: true, bound: text(value), type: typeof value, as: heldAs(value) });
        } catch (e) {
          out({ id, error: message(e) });
        }
      }
    }
  } catch (e) {
    out({ error: message(e) });
    status = 1;
  }
  // Forced: a bind the layer refuses before sending it (a number past 64
  // bits) leaves a request queued that a plain detach waits for forever,
  // and every statement of the run is done by now.
  await db.detachAsync(true).catch(() => {});
  return status;
}

main().then((status) => { process.exitCode = status; },
  (e) => { out({ error: message(e) }); process.exitCode = 1; });
