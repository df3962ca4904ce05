#!/usr/bin/env php
<?php
// Conformance adapter for PHP PDO with the firebird driver. The driver
// links the client library by name, so the library measured is the one
// the loader finds first on LD_LIBRARY_PATH.

function out(array $o): void
{
    echo json_encode($o, JSON_UNESCAPED_SLASHES | JSON_UNESCAPED_UNICODE | JSON_PRESERVE_ZERO_FRACTION), "\n";
}

[$mode, $column, $bind, $runId] = array_pad(array_slice($argv, 1), 4, null);
if (!in_array($column, ['DF34', 'DF16', 'N25', 'N16'], true)
    || !($mode === 'read' || ($mode === 'write' && in_array($bind, ['text', 'native'], true) && $runId !== null))) {
    out(['error' => 'usage: pdo_firebird.php read COLUMN | write COLUMN text|native RUN_ID']);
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
    try {
        $stmt = $pdo->query("SELECT ID, $column FROM CONFORMANCE_VALUES WHERE $column IS NOT NULL ORDER BY ID");
        while (($row = $stmt->fetch(PDO::FETCH_NUM)) !== false) {
            [$id, $v] = $row;
            if ($v === null) {
                out(['id' => (int)$id, 'type' => 'null', 'null' => true]);
            } else {
                out(['id' => (int)$id, 'type' => get_debug_type($v), 'text' => (string)$v]);
            }
        }
    } catch (PDOException $e) {
        out(['error' => $e->getMessage()]);
        exit(1);
    }
    exit(0);
}

try {
    $stmt = $pdo->prepare("INSERT INTO CONFORMANCE_WRITES (RUN_ID, ID, $column) VALUES (?, ?, ?)");
} catch (PDOException $e) {
    out(['error' => $e->getMessage()]);
    exit(1);
}
while (($line = fgets(STDIN)) !== false) {
    $parts = explode("\t", rtrim($line, "\r\n"), 2);
    if (count($parts) < 2) {
        continue;
    }
    [$id, $literal] = $parts;
    // A cast is how PHP turns text into its decimal-point type.
    $value = $bind === 'native' ? (float)$literal : $literal;
    try {
        $stmt->execute([$runId, (int)$id, $value]);
        out(['id' => (int)$id, 'ok' => true, 'bound' => (string)$value, 'type' => get_debug_type($value)]);
    } catch (PDOException $e) {
        out(['id' => (int)$id, 'error' => $e->getMessage()]);
    }
}
exit(0);
