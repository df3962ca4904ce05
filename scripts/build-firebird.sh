#!/usr/bin/env bash
# Builds the Firebird 4 runtime from Debian's firebird4.0 source package
# (Debian 12 ships only Firebird 3, which lacks DECFLOAT and INT128) and
# caches it, keyed by version, outside the clone. Prints nothing costly
# when the cache is already there.
set -euo pipefail

version=4.0.5.3140.ds6-17+deb13u1
# Bumped whenever the runtime's layout changes, so an older cache is rebuilt.
layout=2
cache_root=${NUMBENCH_CACHE:-/var/cache/numbench}
runtime="$cache_root/firebird-$version-$layout"

if [ -f "$runtime/.complete" ]; then
  exit 0
fi

work="$cache_root/build-$version"
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/src"

# A private sources list with one deb-src line for trixie, on the mirror and
# keyring the machine's own apt configuration names, so that configuration
# stays untouched and is the only source of packages.
sources_files=(/etc/apt/sources.list.d/*.sources)
# The first deb stanza's mirror and its own keyring (deb822 paragraphs).
read -r uri keyring < <(awk 'BEGIN{RS=""} /(^|\n)Types:[^\n]*deb( |\n|$)/ {
    u=""; k=""; n=split($0, l, "\n")
    for (i=1;i<=n;i++) { if (l[i] ~ /^URIs:/) {split(l[i], f, " "); u=f[2]}
                         if (l[i] ~ /^Signed-By:/) {split(l[i], f, " "); k=f[2]} }
    if (u != "") {print u, k; exit} }' "${sources_files[@]}" 2>/dev/null || true) || true
if [ -z "$uri" ]; then
  uri=$(awk '$1=="deb" {for (i=2;i<=NF;i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' \
          /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | head -n 1 || true)
fi
if [ -z "$uri" ]; then
  echo "build-firebird: the machine's apt configuration names no Debian mirror." >&2
  echo "build-firebird: add one to /etc/apt/sources.list.d/debian.sources (Types: deb, URIs: <mirror>)" >&2
  echo "build-firebird: and run this again; the firebird4.0 source package is fetched from it." >&2
  exit 1
fi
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
# The engine loads ib_util at every attach and logs a failure when it is missing.
cp -a "$built"/lib/libib_util.so "$runtime/lib/"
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
strip --strip-unneeded "$runtime"/lib/libfbclient.so.* "$runtime"/lib/libib_util.so "$runtime/plugins/libEngine13.so" \
  "$runtime"/intl/*.so 2>/dev/null || true
# Ordinary modes whatever the build's umask left: data 0644, programs 0755.
chmod -R u=rwX,go=rX "$runtime"
touch "$runtime/.complete"
rm -rf "$work"
echo "build-firebird: runtime ready in $runtime"
