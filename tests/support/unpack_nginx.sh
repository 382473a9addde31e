#!/usr/bin/env bash
# Unpacks Debian's nginx for the tests that talk to it, without installing it: no service starts and nothing
# outside FOLDER changes. Does nothing when ORRIN_NGINX is set or FOLDER holds nginx already.
#
#   unpack_nginx.sh FOLDER     nginx ends up at FOLDER/usr/sbin/nginx
#
# `./dev` calls it before the tests, and CTest runs it first for any test that needs a peer, so a plain `ctest`
# works too. It needs apt's package lists; `./dev` refreshes them when they are missing.
set -euo pipefail

readonly folder=${1:?usage: unpack_nginx.sh FOLDER}
[[ -n ${ORRIN_NGINX:-} || -x $folder/usr/sbin/nginx ]] && exit 0

if ! command -v apt-get >/dev/null || ! command -v dpkg-deb >/dev/null; then
  echo "unpack_nginx: no apt-get here; set ORRIN_NGINX to an nginx binary" >&2
  exit 1
fi

download=$(mktemp -d)
trap 'rm -rf "$download"' EXIT
# As root apt warns that it downloads without its sandbox user; that is expected here.
if ! (cd "$download" && apt-get download -qq nginx 2>download.log); then
  echo "unpack_nginx: apt-get download nginx failed (no package lists? 'sudo apt-get update' or ./dev fixes that):" >&2
  cat "$download/download.log" >&2
  exit 1
fi
# Unpacked beside its place and renamed, so that tests running at once never see half a tree.
mkdir -p "$(dirname "$folder")"
staging=$(mktemp -d "$folder.XXXXXX")
dpkg-deb -x "$download"/nginx_*.deb "$staging"
mv -T "$staging" "$folder" 2>/dev/null || rm -rf "$staging"  # another run may have won the race
echo "unpack_nginx: nginx unpacked into $folder" >&2
