#!/bin/sh
# Checks the .deb as Debian's own tools judge a package: lintian reports nothing at all, not even
# information (its overrides, shipped in the package, say why each tag they silence does not
# apply), and each program has the hardening of Debian's builds: position independent, stack
# protector, relocations read-only (relro) and bound at start (bindnow). Fortification is
# checked by the build's own test (package.fortified_calls), since no call of the programs shows
# it.
# usage: check_deb_lint.sh PACKAGE.deb
set -eu
deb=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

command -v lintian > /dev/null || fail "lintian is not installed: scripts/install-deps.sh --tests installs it"
# Root gets a warning of lintian's own on standard error, which is not about the package.
lintian --display-info "$deb" > "$scratch/lintian" 2> "$scratch/lintian.err" ||
  fail "lintian found errors: $(cat "$scratch/lintian" "$scratch/lintian.err")"
if grep -E '^[EWIXP]: ' "$scratch/lintian" > "$scratch/tags"; then
  fail "lintian: $(cat "$scratch/tags")"
fi

dpkg-deb -x "$deb" "$scratch/root"
for program in "$scratch"/root/usr/bin/*; do
  name=$(basename "$program")
  readelf -h "$program" | grep -Eq 'Type: +DYN' || fail "$name is not position independent"
  readelf -lW "$program" | grep -q 'GNU_RELRO' || fail "$name has no read-only relocations (relro)"
  readelf -dW "$program" | grep -Eq '\(FLAGS(_1)?\).*\bNOW\b' || fail "$name is not bound at start (bindnow)"
  readelf --dyn-syms -W "$program" | grep -q '__stack_chk_fail' || fail "$name has no stack protector"
done
echo "ok: $(basename "$deb"): lintian reports nothing; PIE, stack protector, relro and bindnow"
