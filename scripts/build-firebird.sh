#!/usr/bin/env bash
# Builds the Firebird 4 runtime from Debian's firebird4.0 source package
# (Debian 12 ships only Firebird 3, which lacks DECFLOAT and INT128) and
# caches it, keyed by version, outside the clone. Prints nothing costly
# when the cache is already there.
set -euo pipefail

version=4.0.5.3140.ds6-17+deb13u1
cache_root=${NUMBENCH_CACHE:-/var/cache/numbench}
runtime="$cache_root/firebird-$version"

if [ -f "$runtime/.complete" ]; then
  exit 0
fi

work="$cache_root/build-$version"
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/src"

# A private sources list with one deb-src line for trixie, on the machine's
# own mirror and keyring, so the machine's apt configuration stays untouched.
uri=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
keyring=$(awk '/^Signed-By:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
uri=${uri:-http://deb.debian.org/debian}
keyring=${keyring:-/usr/share/keyrings/debian-archive-keyring.gpg}
echo "deb-src [signed-by=$keyring] $uri trixie main" > "$work/sources.list"
apt_opts=(-o "Dir::Etc::sourcelist=$work/sources.list" -o "Dir::Etc::sourceparts=-"
          -o "Dir::State::Lists=$work/lists" -o "APT::Get::List-Cleanup=0")

echo "build-firebird: fetching the firebird4.0 source package"
apt-get "${apt_opts[@]}" update -qq
(cd "$work/src" && apt-get "${apt_opts[@]}" source --download-only "firebird4.0=$version" >/dev/null)
(cd "$work/src" && dpkg-source -x ./*.dsc fb >/dev/null)

echo "build-firebird: configuring and building (about 12 minutes on 2 cores)"
cd "$work/src/fb"
NOCONFIGURE=1 ./autogen.sh >"$work/autogen.log" 2>&1
CXXFLAGS="-O3 -DUCHAR_TYPE=uint16_t -fno-lifetime-dse -fno-strict-aliasing" \
CFLAGS="-O3 -fno-strict-aliasing" \
  ./configure --with-system-re2 --with-system-editline --enable-binreloc >"$work/configure.log" 2>&1
make -j"$(nproc)" >"$work/make.log" 2>&1 || { tail -n 40 "$work/make.log"; exit 1; }

built="$work/src/fb/gen/Release/firebird"
rm -rf "$runtime"
mkdir -p "$runtime/lib" "$runtime/plugins" "$runtime/include"
cp -a "$built"/lib/libfbclient.so* "$runtime/lib/"
cp -a "$built/plugins/libEngine13.so" "$runtime/plugins/"
cp -a "$built/firebird.msg" "$built/firebird.conf" "$built/plugins.conf" "$runtime/"
cp -a "$built/intl" "$built/tzdata" "$runtime/"
cp -a "$built/include/." "$runtime/include/"
# the server and its tools, for anyone who wants isql or a shared server
mkdir -p "$runtime/bin"
for tool in isql firebird gbak gfix gsec; do
  [ -e "$built/bin/$tool" ] && cp -a "$built/bin/$tool" "$runtime/bin/"
done
[ -e "$built/security4.fdb" ] && cp -a "$built/security4.fdb" "$runtime/"
strip --strip-unneeded "$runtime"/lib/libfbclient.so.* "$runtime/plugins/libEngine13.so" \
  "$runtime"/intl/*.so 2>/dev/null || true
touch "$runtime/.complete"
rm -rf "$work"
echo "build-firebird: runtime ready in $runtime"
