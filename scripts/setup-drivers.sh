#!/usr/bin/env bash
# Installs the JavaScript access layers pinned in drivers/package.json into
# BUILD_DIR/drivers/node_modules (the adapters find them through NODE_PATH),
# then checks that every layer an adapter runs on loads:
#
#   scripts/setup-drivers.sh BUILD_DIR
#
# Nothing is installed globally or in the source tree, so two build folders
# never share a layer and a clean build starts from the pinned versions.
# A layer that cannot be had fails the script, named: a conformance run
# without one of its layers would quietly measure less than it claims.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
mkdir -p "$1/drivers"
dest=$(cd "$1/drivers" && pwd)

fail() {
  echo "setup-drivers: $1" >&2
  exit 1
}

command -v node >/dev/null || fail "no node: the JavaScript layers need Node.js (scripts/setup.sh)"
command -v npm >/dev/null || fail "no npm: the JavaScript layers are installed with it (scripts/setup.sh)"

# The stamp ties what is installed to the pinned list and to the node whose
# headers the native addon was compiled against; either changing means a
# fresh install, anything else reuses what is there.
stamp="$dest/node_modules/.numbench-installed"
want=$({ cat "$root/drivers/package.json"; node --version; } | sha256sum | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  echo "setup-drivers: installing the JavaScript layers into $dest"
  rm -rf "$dest/node_modules" "$dest/package-lock.json"
  cp "$root/drivers/package.json" "$dest/package.json"
  # Install scripts stay off for the whole tree; only the one package whose
  # addon the native layer needs is then built, by name.
  (cd "$dest" && npm install --ignore-scripts --no-audit --no-fund --loglevel=error) \
    || fail "npm could not install drivers/package.json into $dest"
  # Debian's nodejs ships its headers in /usr/include/node; pointing node-gyp
  # there keeps it from downloading them.
  nodedir=$(dirname "$(dirname "$(command -v node)")")
  [ -f "$nodedir/include/node/node_api.h" ] \
    || fail "no Node.js headers in $nodedir/include/node: node-firebird-native-api cannot be built"
  (cd "$dest" && npm_config_nodedir="$nodedir" npm rebuild node-firebird-native-api \
      --foreground-scripts --loglevel=error >"$dest/native-build.log" 2>&1) \
    || { tail -n 30 "$dest/native-build.log" >&2
         fail "node-firebird-native-api did not build (node-firebird-driver-native needs it); log in $dest/native-build.log"; }
  # The npm package firebird is an addon over the client library's C API,
  # linked with -lfbclient. Debian ships the client only as libfbclient.so.2
  # (the unversioned name comes with firebird-dev and its headers, which the
  # bench must not see), so the link is given that name in a folder of its
  # own; at run time LD_LIBRARY_PATH picks the client, as for the other
  # layers that link it by name.
  fbclient=$(ls /usr/lib/*-linux-gnu/libfbclient.so.2 2>/dev/null | head -n 1)
  [ -n "$fbclient" ] || fail "no Debian Firebird client (libfbclient.so.2, package libfbclient2): firebird cannot be built (scripts/setup.sh)"
  mkdir -p "$dest/fbclient-link"
  ln -sf "$fbclient" "$dest/fbclient-link/libfbclient.so"
  (cd "$dest" && LIBRARY_PATH="$dest/fbclient-link" npm_config_nodedir="$nodedir" npm rebuild firebird \
      --foreground-scripts --loglevel=error >"$dest/firebird-build.log" 2>&1) \
    || { grep -m 1 -i -E 'error|ERR!' "$dest/firebird-build.log" >&2
         fail "the npm package firebird did not build; log in $dest/firebird-build.log"; }
  echo "$want" > "$stamp"
fi

# Each layer as its adapter loads it, so a half-installed one is named here
# rather than in the middle of a conformance run.
(cd "$dest" && node -e "require('node-firebird')" 2>/dev/null) \
  || fail "node-firebird does not load from $dest/node_modules"
(cd "$dest" && node -e "require('node-firebird-driver-native')" 2>/dev/null) \
  || fail "node-firebird-driver-native does not load from $dest/node_modules"
# A process that loaded the firebird addon and ends on its own dies with a
# segmentation fault on its way out under this Node (its adapter ends with
# process.exit): what it printed counts here, not its exit status.
loaded=$(cd "$dest" && LD_LIBRARY_PATH="$(dirname "$(ls /usr/lib/*-linux-gnu/libfbclient.so.2 | head -n 1)")" \
    node -e "require('firebird'); console.log('loaded')" 2>/dev/null) || true
[ "$loaded" = loaded ] || fail "the npm package firebird does not load from $dest/node_modules"
perl -MDBI -MDBD::Firebird -e 1 2>/dev/null \
  || fail "Perl DBD::Firebird does not load (Debian package libdbd-firebird-perl, scripts/setup.sh)"
php -r 'exit(in_array("firebird", PDO::getAvailableDrivers(), true) ? 0 : 1);' 2>/dev/null \
  || fail "PHP PDO has no firebird driver (Debian package php8.2-interbase, scripts/setup.sh)"
