#!/usr/bin/env php
<?php
// Conformance adapter for PHP PDO with the firebird driver. The driver
// links the client library by name, so the library measured is the one
// the loader finds first on LD_LIBRARY_PATH.

function out(array $o): void
{
    echo json_encode($o, JSON_UNESCAPED_SLASHES | JSON_UNESCAPED_UNICODE | JSON_PRESERVE_ZERO_FRACTION), "\n";
}

// What a program holds: a float is a binary double, an int a whole number.
function heldAs(mixed $v): string
{
    return match (true) {
        is_float($v) => 'double',
        is_int($v) => 'decimal',
        default => 'text',
    };
}

// (string) gives a float with `precision` (14) digits; var_export gives the
// shortest text that reads back as the same float (serialize_precision -1).
function text(mixed $v): string
{
    return is_float($v) ? var_export($v, true) : (string)$v;
}

$args = array_slice($argv, 1);
[$mode, $column, $bind, $runId] = array_pad($args, 4, null);
$binding = in_array($bind, ['text', 'native'], true);
// The column name is pasted into the statements: only a plain identifier.
if (!is_string($column) || !preg_match('/\A[A-Z][A-Z0-9_]{0,62}\z/', $column)
    || !(($mode === 'read' && count($args) === 2) || ($mode === 'write' && $binding && count($args) === 4)
        || ($mode === 'find' && $binding && count($args) === 3))) {
    out(['error' => 'usage: pdo_firebird.php read COLUMN | write COLUMN text|native RUN_ID | find COLUMN text|native'
        . ' (COLUMN: an identifier of A-Z, 0-9 and _, starting with a letter)']);
    exit(1);
}

$header = ['layer' => 'PHP PDO_Firebird', 'version' => phpversion('pdo_firebird')];
try {
    // PHP 8 makes PDO throw by default; the driver's defaults otherwise,
    // autocommit included, so each insert is its own transaction.
    $pdo = new PDO('firebird:dbname=' . getenv('NUMBENCH_DB'), getenv('ISC_USER'), getenv('ISC_PASSWORD'));
} catch (PDOException $e) {
    out($header);
    out(['error' => $e->getMessage()]);
    exit(1);
}
try {
    $header['client'] = (string)$pdo->getAttribute(PDO::ATTR_CLIENT_VERSION);
} catch (PDOException $e) {
    // the driver cannot tell: the field is left out
}
out($header);

if ($mode === 'read') {
    $select = "SELECT ID, $column FROM CONFORMANCE_VALUES WHERE $column IS NOT NULL";
    try {
        $ids = $pdo->query("SELECT ID FROM CONFORMANCE_VALUES WHERE $column IS NOT NULL ORDER BY ID")
            ->fetchAll(PDO::FETCH_COLUMN);
        // Prepared once each, so that a type the client cannot describe ends the run here.
        $fromId = $pdo->prepare("$select AND ID >= ? ORDER BY ID");
        $byId = $pdo->prepare("$select AND ID = ?");
    } catch (PDOException $e) {
        out(['error' => $e->getMessage()]);
        exit(1);
    }
    $place = array_flip($ids);
    $next = 0; // the place in $ids of the row to read next
    $print = function (array $row) use (&$next, $place): void {
        [$id, $v] = $row;
        if ($v === null) {
            out(['id' => (int)$id, 'type' => 'null', 'null' => true]);
        } else {
            out(['id' => (int)$id, 'type' => get_debug_type($v), 'as' => heldAs($v), 'text' => text($v)]);
        }
        $next = $place[$id] + 1;
    };
    // A cursor that fails on a row is done for: the row it fell on is read
    // alone, and a new cursor goes on after it.
    while ($next < count($ids)) {
        try {
            $fromId->execute([$ids[$next]]);
            while (($row = $fromId->fetch(PDO::FETCH_NUM)) !== false) {
                $print($row);
            }
            break;
        } catch (PDOException $e) {
            $fromId->closeCursor();
        }
        $id = $ids[$next];
        try {
            $byId->execute([$id]);
            $row = $byId->fetch(PDO::FETCH_NUM);
            $row === false ? out(['id' => (int)$id, 'error' => 'the row is gone']) : $print($row);
        } catch (PDOException $e) {
            out(['id' => (int)$id, 'error' => $e->getMessage()]);
        }
        $byId->closeCursor();
        $next = $place[$id] + 1;
    }
    exit(0);
}

// The input lines ID<TAB>LITERAL, each as [id, value]: the literal as it
// stands (text) or as PHP's decimal-point type (native).
function inputLines(string $bind): Generator
{
    while (($line = fgets(STDIN)) !== false) {
        $parts = explode("\t", rtrim($line, "\r\n"), 2);
        if (count($parts) < 2) {
            continue;
        }
        // A cast is how PHP turns text into its decimal-point type.
        yield [(int)$parts[0], $bind === 'native' ? (float)$parts[1] : $parts[1]];
    }
}

if ($mode === 'find') {
    // Autocommit: each lookup reads in a transaction of its own, and none writes.
    try {
        $stmt = $pdo->prepare("SELECT ID FROM CONFORMANCE_VALUES WHERE $column = ?");
    } catch (PDOException $e) {
        out(['error' => $e->getMessage()]);
        exit(1);
    }
    foreach (inputLines($bind) as [$id, $value]) {
        try {
            $stmt->execute([$value]);
            $ids = $stmt->fetchAll(PDO::FETCH_COLUMN);
            $stmt->closeCursor();
            out(['id' => $id, 'found' => in_array($id, array_map('intval', $ids), true), 'rows' => count($ids),
                'bound' => (string)$value, 'type' => get_debug_type($value), 'as' => heldAs($value)]);
        } catch (PDOException $e) {
            $stmt->closeCursor();
            out(['id' => $id, 'error' => $e->getMessage()]);
        }
    }
    exit(0);
}

try {
    $stmt = $pdo->prepare("INSERT INTO CONFORMANCE_WRITES (RUN_ID, ID, $column) VALUES (?, ?, ?)");
} catch (PDOException $e) {
    out(['error' => $e->getMessage()]);
    exit(1);
}
foreach (inputLines($bind) as [$id, $value]) {
    try {
        $stmt->execute([$runId, $id, $value]);
        out(['id' => $id, 'ok' => true, 'bound' => (string)$value, 'type' => get_debug_type($value),
            'as' => heldAs($value)]);
    } catch (PDOException $e) {
        out(['id' => $id, 'error' => $e->getMessage()]);
    }
}
exit(0);
