#!/usr/bin/env bash
# Runs one editing session in a real editor, through the editor's recipe in editors/, against the launcher:
#   run.sh neovim|eglot|lsp-mode LAUNCHER
# The session opens a copy of hash_lock.simf in a fresh folder, with HOME there too so that nothing the
# editor writes lands in the user's home. Exits 77 (skipped) where the editor or its client is missing;
# scripts/test installs them (scripts/install-deps --editors).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
recipes="$(cd "$here/../../editors" && pwd)"
editor="$1"
launcher="$2"
limit=55  # seconds for the whole session, editor start included

skip() {
  echo "skipped: $1; scripts/install-deps --editors installs it"
  exit 77
}

[ -x "$launcher" ] || { echo "no launcher at $launcher: build the tarnu target first"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/contract"
cp "$here/hash_lock.simf" "$work/contract/"
cd "$work/contract"
export HOME="$work" TARNU_LSP="$launcher" TARNU_FIXTURE="$work/contract/hash_lock.simf"

case "$editor" in
  neovim)
    command -v nvim >/dev/null || skip "Neovim (nvim) is not installed"
    export TARNU_RECIPE="$recipes/neovim.lua"
    session=(nvim --headless -u NONE -i NONE -n -c "luafile $here/neovim_session.lua")
    ;;
  eglot | lsp-mode)
    command -v emacs >/dev/null || skip "Emacs is not installed"
    # Not -Q: that would also drop the system's package folders, where Debian installs eglot and lsp-mode.
    # Batch Emacs reads no init file; the session activates the packages as a normal start does.
    emacs=(emacs --batch --no-site-file)
    if ! "${emacs[@]}" --eval "(progn (package-activate-all) (kill-emacs (if (locate-library \"$editor\") 0 1)))" 2>/dev/null; then
      skip "the Emacs package $editor is not installed"
    fi
    export TARNU_RECIPE="$recipes/emacs-$editor.el"
    session=("${emacs[@]}" -l "$here/emacs-session.el" -l "$here/$editor-session.el")
    ;;
  *)
    echo "unknown editor: $editor"
    exit 2
    ;;
esac

status=0
timeout -k 5 "$limit" "${session[@]}" </dev/null || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "FAIL: the $editor session did not end within $limit s"
fi
exit "$status"
