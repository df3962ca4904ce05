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
const columns = ['DF34', 'DF16', 'N25', 'N16'];

async function main() {
  const [mode, column, bind, runId] = process.argv.slice(2);
  const env = process.env;
  if (!columns.includes(column) || !(mode === 'read' || (mode === 'write' && ['text', 'native'].includes(bind) && runId))) {
    out({ error: 'usage: node_firebird.js read COLUMN | write COLUMN text|native RUN_ID' });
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
      const rows = await db.executeAsync(
        `SELECT ID, ${column} FROM CONFORMANCE_VALUES WHERE ${column} IS NOT NULL ORDER BY ID`);
      for (const [id, v] of rows) {
        if (v === null || v === undefined) out({ id, type: String(v), null: true });
        else out({ id, type: typeName(v), text: String(v) });
      }
    } else {
      const sql = `INSERT INTO CONFORMANCE_WRITES (RUN_ID, ID, ${column}) VALUES (?, ?, ?)`;
      const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter((l) => l.includes('\t'));
      for (const line of lines) {
        const [idText, literal] = line.split('\t');
        const id = Number(idText);
        // Number() is how JavaScript turns text into its one numeric type.
        const value = bind === 'native' ? Number(literal) : literal;
        try {
          await db.withTransaction((tr) => tr.queryAsync(sql, [runId, id, value]));
          out({ id, ok: true, bound: String(value), type: typeof value });
        } catch (e) {
          out({ id, error: message(e) });
        }
      }
    }
  } catch (e) {
    out({ error: message(e) });
    status = 1;
  }
  await db.detachAsync().catch(() => {});
  return status;
}

main().then((status) => { process.exitCode = status; },
  (e) => { out({ error: message(e) }); process.exitCode = 1; });
