#!/usr/bin/env bash
# Installs the URL Standard's reference implementation from npm into a work folder and checks the URL corpus
# against it (TARNU_UPDATE_CASES=1 rewrites the corpus instead). Exits 77 (skipped) where node, npm or the
# registry is not available; the C++ test reads the corpus as checked in, without node.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$1"
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "skipped: node and npm are needed for the URL reference implementation"
  exit 77
fi
mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$work/"
cd "$work"
# Installed again whenever the pinned versions change.
if ! cmp -s package-lock.json installed-lock.json; then
  if ! npm ci --silent --no-audit --no-fund >npm.log 2>&1; then
    echo "skipped: the URL reference implementation could not be installed from npm (see $work/npm.log)"
    exit 77
  fi
  cp package-lock.json installed-lock.json
fi
exec node "$here/url_reference.mjs" "$work" "$here/data"
