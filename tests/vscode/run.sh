#!/usr/bin/env bash
# Installs VS Code's TextMate engine from npm (the versions of package-lock.json) into a folder of the build
# tree, then runs grammar_test.js with it:
#   run.sh FOLDER
# Exits 77 (skipped) where node or npm is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
folder="$1"

for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

mkdir -p "$folder"
# npm ci starts from scratch; it runs again only when the lock file has changed.
if ! cmp -s "$here/package-lock.json" "$folder/package-lock.json" || [ ! -d "$folder/node_modules" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$folder/"
  (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error)
fi
exec node "$here/grammar_test.js" "$folder/node_modules"
