#!/usr/bin/env node
// Conformance adapter for node-firebird-driver-native, which drives the
// client library through its OO API: the library is the one the run is
// about (NUMBENCH_FBCLIENT), or the platform's default when none is given.
'use strict';
const { createNativeClient, getDefaultLibraryFilename } = require('node-firebird-driver-native');
const { version } = require('node-firebird-driver-native/package.json');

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
    out({ error: 'usage: node_firebird_driver_native.js read COLUMN | write COLUMN text|native RUN_ID | find COLUMN text|native'
      + ' (COLUMN: an identifier of A-Z, 0-9 and _, starting with a letter)' });
    return 1;
  }
  let client;
  try {
    client = createNativeClient(env.NUMBENCH_FBCLIENT || getDefaultLibraryFilename());
  } catch (e) {
    out({ layer: 'node-firebird-driver-native', version });
    out({ error: message(e) });
    return 1;
  }
  // IUtil::getClientVersion packs major and minor into one number.
  const packed = client.util.getClientVersionSync();
  out({ layer: 'node-firebird-driver-native', version, client: `${packed >> 8}.${packed & 0xff}` });
  let attachment;
  let status = 0;
  try {
    attachment = await client.connect(env.NUMBENCH_DB, { username: env.ISC_USER, password: env.ISC_PASSWORD });
    if (mode === 'read') {
      const transaction = await attachment.startTransaction();
      const select = `SELECT ID, ${column} FROM CONFORMANCE_VALUES WHERE ${column} IS NOT NULL`;
      const ids = (await attachment.executeQuery(transaction,
        `SELECT ID FROM CONFORMANCE_VALUES WHERE ${column} IS NOT NULL ORDER BY ID`)
        .then(async (rs) => { const rows = await rs.fetch(); await rs.close(); return rows; }))
        .map(([id]) => id);
      // Prepared once each, so that a type the client cannot describe ends the run here.
      const fromId = await attachment.prepare(transaction, `${select} AND ID >= ? ORDER BY ID`);
      const byId = await attachment.prepare(transaction, `${select} AND ID = ?`);
      let next = 0; // the place in ids of the row to read next
      const print = ([id, v]) => {
        if (v === null || v === undefined) out({ id, type: String(v), null: true });
        else out({ id, type: typeName(v), as: heldAs(v), text: text(v) });
        next = ids.indexOf(id) + 1;
      };
      // A fetch that fails is the end of its cursor (the rows before it come
      // first: the layer holds the error back for the next fetch): the row it
      // fell on is read alone, and a new cursor goes on after it.
      while (next < ids.length) {
        let resultSet;
        try {
          resultSet = await fromId.executeQuery(transaction, [ids[next]]);
          for (let rows; (rows = await resultSet.fetch()).length;) rows.forEach(print);
          await resultSet.close();
          break;
        } catch (e) {
          if (resultSet) await resultSet.close().catch(() => {});
          const id = ids[next];
          try {
            const one = await byId.executeQuery(transaction, [id]);
            try {
              const [row] = await one.fetch();
              if (row) print(row);
              else out({ id, error: 'the row is gone' });
            } finally {
              await one.close().catch(() => {});
            }
          } catch (alone) {
            out({ id, error: message(alone) });
          }
          next = ids.indexOf(id) + 1;
        }
      }
      await fromId.dispose();
      await byId.dispose();
      await transaction.commit();
    } else if (mode === 'find') {
      const transaction = await attachment.startTransaction({ accessMode: 'READ_ONLY' });
      const statement = await attachment.prepare(transaction, `SELECT ID FROM CONFORMANCE_VALUES WHERE ${column} = ?`);
      for (const [id, value] of inputLines(bind)) {
        let resultSet;
        try {
          resultSet = await statement.executeQuery(transaction, [value]);
          const rows = await resultSet.fetch();
          out({ id, found: rows.some(([found]) => found === id), rows: rows.length, bound: text(value),
            type: typeof value, as: heldAs(value) });
        } catch (e) {
          out({ id, error: message(e) });
        }
        if (resultSet) await resultSet.close().catch(() => {});
      }
      await statement.dispose();
      await transaction.commit();
    } else {
      const sql = `INSERT INTO CONFORMANCE_WRITES (RUN_ID, ID, ${column}) VALUES (?, ?, ?)`;
      for (const [id, value] of inputLines(bind)) {
        const transaction = await attachment.startTransaction();
        try {
          await attachment.execute(transaction, sql, [runId, id, value]);
          await transaction.commit();
          out({ id, ok: true, bound: text(value), type: typeof value, as: heldAs(value) });
        } catch (e) {
          await transaction.rollback().catch(() => {});
          out({ id, error: message(e) });
        }
      }
    }
  } catch (e) {
    out({ error: message(e) });
    status = 1;
  }
  if (attachment) await attachment.disconnect().catch(() => {});
  await client.dispose().catch(() => {});
  return status;
}

main().then((status) => { process.exitCode = status; },
  (e) => { out({ error: message(e) }); process.exitCode = 1; });
